/*
 * Fills a coupon record from one JSON object, base fields first and then the list's own.
 */
#include "platform/pay/HVDiscountCoupon.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::json& json, HVDiscountCoupon& coupon)
{
    // Starting from defaults means a reused record keeps no field from an earlier decode.
    coupon = HVDiscountCoupon {};
    // The cast picks the base overload; without it this function would call itself endlessly.
    from_json(json, static_cast<HVDiscountCouponBase&>(coupon));
    hvMapText(json, "title", coupon.title);
    hvMapText(json, "expire_time", coupon.expire_time);
    hvMapInteger(json, "status", coupon.status);
    hvMapInteger(json, "game_type", coupon.game_type);
    hvMapText(json, "gamename", coupon.gamename);
    hvMapInteger(json, "satisfy_type", coupon.satisfy_type);
    hvMapText(json, "satisfy", coupon.satisfy);
    hvMapBool(json, "selected", coupon.selected);
    hvMapBool(json, "is_receive", coupon.is_receive);
    hvMapInteger(json, "num_type", coupon.num_type);
    hvMapInteger(json, "take_num", coupon.take_num);
    hvMapInteger(json, "num", coupon.num);
}
