#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// One voucher of the voucher list; the reply's "id" is its couponId.
struct HVCashCounponCellData {
    std::string couponId;
    std::string djq_name;
    std::string money;
    double create_time = 0;
    double due_time = 0;
    int64_t djq_num = 0; // vouchers left to claim
    bool is_receive = false;
    std::string gamename;
};

void from_json(const nlohmann::json& json, HVCashCounponCellData& data);
