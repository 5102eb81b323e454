#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// A discount coupon as the pay flow needs it. An empty (or blank) id stands
// for no coupon.
struct HVDiscountCouponBase {
    virtual ~HVDiscountCouponBase() = default;
    std::string id;
    std::string money; // yuan taken off, decimal text
};

void from_json(const nlohmann::json& json, HVDiscountCouponBase& coupon);
