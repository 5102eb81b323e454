/*
 * Fills the payment payloads of a placed order from JSON, the shared fields first and then the one
 * field of each channel.
 */
#include "platform/pay/HVPayPuller.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::json& json, HVPayPuller& puller)
{
    // Cleared first, so a reused object keeps nothing of an earlier order.
    puller.payType = 0;
    puller.tradeNo.clear();
    hvMapInteger(json, "payType", puller.payType);
    hvMapText(json, "tradeNo", puller.tradeNo);
}

void from_json(const nlohmann::json& json, HVAliPayPuller& puller)
{
    // The cast picks the base overload; without it this function would call itself without end.
    from_json(json, static_cast<HVPayPuller&>(puller));
    puller.aliPay.clear();
    hvMapText(json, "aliPay", puller.aliPay);
}

void from_json(const nlohmann::json& json, HVWeChatPayPuller& puller)
{
    from_json(json, static_cast<HVPayPuller&>(puller));
    puller.weChatPay.clear();
    hvMapText(json, "weChatPay", puller.weChatPay);
}

void from_json(const nlohmann::json& json, HVUnionPayPuller& puller)
{
    from_json(json, static_cast<HVPayPuller&>(puller));
    puller.unionPay.clear();
    hvMapText(json, "unionPay", puller.unionPay);
}
