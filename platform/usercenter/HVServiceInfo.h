#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// The platform's customer-service channels, the "data" of "v1/Service/index":
// the QR-code picture of the WeChat official account, the service QQ number,
// the service QQ group's number and the service WeChat id. Any may be empty.
struct HVServiceInfo {
    std::string official;
    std::string qq;
    std::string qqqun;
    std::string weixin;
};

void from_json(const nlohmann::json& json, HVServiceInfo& info);
