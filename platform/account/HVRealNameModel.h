#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// The player's real-name record as the platform keeps it: the name and the
// ID card number submitted, and the verification status as the decimal text
// the server sent. Read from the "data" object of the status reply.
struct HVRealNameModel {
    std::string realname;
    std::string id_card;
    std::string status;

    // The status as a number: the text's leading integer (blanks skipped, an
    // optional sign), 0 when it has no leading digits.
    int64_t statusValue() const;
    // The status in words: "未知" for a blank or unknown status, "未认证",
    // "已认证", "认证中" or "认证失败" for 0 to 3.
    std::string statusString() const;
};

void from_json(const nlohmann::json& json, HVRealNameModel& model);
