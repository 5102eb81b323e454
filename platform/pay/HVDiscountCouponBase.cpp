/*
 * Decodes the id and money, clearing both first so that old text cannot survive.
 */
#include "platform/pay/HVDiscountCouponBase.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::json& json, HVDiscountCouponBase& coupon)
{
    coupon.id.clear();
    coupon.money.clear();
    hvMapText(json, "id", coupon.id);
    hvMapText(json, "money", coupon.money);
}
