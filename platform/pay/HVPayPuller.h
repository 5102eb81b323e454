#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// The payment payload of a placed order ("v1/Pay/index" data).
struct HVPayPuller {
    virtual ~HVPayPuller() = default;
    int64_t payType = 0;
    std::string tradeNo; // the platform's order number
};

struct HVAliPayPuller : HVPayPuller {
    std::string aliPay; // the Alipay order string
};

struct HVWeChatPayPuller : HVPayPuller {
    std::string weChatPay; // the WeChat H5 pay address
};

struct HVUnionPayPuller : HVPayPuller {
    std::string unionPay; // the UnionPay transaction number
};

void from_json(const nlohmann::json& json, HVPayPuller& puller);
void from_json(const nlohmann::json& json, HVAliPayPuller& puller);
void from_json(const nlohmann::json& json, HVWeChatPayPuller& puller);
void from_json(const nlohmann::json& json, HVUnionPayPuller& puller);
