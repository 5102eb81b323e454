#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

class HVUserInfo;

// The player's balances ("v1/Pay/getMoney").
struct HVPersonalAsset {
    std::string djq; // voucher balance in yuan, decimal text
    std::string ptb; // platform-coin balance, integer text
};

void from_json(const nlohmann::json& json, HVPersonalAsset& asset);

// Copies the balances into the user record the way every reader does: ptb
// when its integer value is 0 or more, djq when its decimal value is 0 or
// more (a missing value reads as 0 and is copied as missing).
void hv_copyPersonalAsset(const HVPersonalAsset& asset, HVUserInfo& user);
