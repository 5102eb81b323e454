#pragma once

#include "platform/pay/HVDiscountCouponBase.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// One discount coupon of the coupon lists.
struct HVDiscountCoupon : HVDiscountCouponBase {
    std::string title;
    std::string expire_time;
    int64_t status = 0;
    int64_t game_type = 0; // 1: every game; else the one game `gamename`
    std::string gamename;
    int64_t satisfy_type = 0; // 0: no minimum spend; else from `satisfy` yuan
    std::string satisfy;
    bool selected = false; // the picker's current choice; local only
    bool is_receive = false; // claimed by this player
    int64_t num_type = 0; // 0: unlimited; else `num` issued, `take_num` claimed
    int64_t take_num = 0;
    int64_t num = 0;

    bool isSelected() const { return selected; }
};

void from_json(const nlohmann::json& json, HVDiscountCoupon& coupon);
