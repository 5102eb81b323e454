#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace standin {

class PlatformLoginModel;

// What the platform offers the players of the game to claim, and what each
// player has claimed, from the scenario's "welfare" section:
//
//   {"welfare": {"vouchers": [{"id": "801", "djq_name": "…", "money": "6",
//                              "djq_num": 50, "gamename": "…", …}],
//                "packs": [{"id": "601", "name": "…", "remain_num": 57,
//                           "card_num": 100, "is_vip": 0, "card_general": 1,
//                           "codes": ["XS601-8K2Q"], …}],
//                "coupons": [{"id": "901", "money": "5", "title": "…",
//                             "satisfy_type": 0, "satisfy": "0",
//                             "num_type": 0, "num": 0, "take_num": 0, …}],
//                "pageSize": 10}}
//
// Each player's claims live in the player's own record of the login model
// (PlatformLoginModel.h), beside the balances, as
//   "claims": {"vouchers": ["801"], "packs": {"601": "code handed out"},
//              "coupons": {"901": "held" | "used"}}
// which a scenario may also give a user to start with.
//
// Listing: "v1/Coupon/index" pages the vouchers with "is_receive" for the
// player asking; "v1/Gift/index" lists the packs the player has not claimed
// ("type" "0") or has claimed ("type" "1", each with its code as
// "card_info"); "v1/Remission/index" pages every coupon with "is_receive"
// ("type" "list") or only the coupons the player holds unused that apply to
// the order's "amount" ("type" "normal").
//
// Claiming checks the player: only a player logged in on this server claims,
// for itself, and each thing once. A voucher ("v1/Coupon/take", "couponId")
// adds its money to the player's voucher balance and lowers "djq_num"; a pack
// ("v1/Gift/take", "giftId") hands out its next code (the first one to
// everybody when "card_general" is 1), lowers "remain_num" and moves to the
// claimed list; month-card packs go only to month-card members
// ("isMonthcard_vip" of the record). A coupon ("v1/Remission/take", "tid")
// is held until an order that names it is paid (useCoupon), after which it
// is no longer offered for orders and still lists as claimed; an order
// cancelled or failed in the payment app leaves it held. Refusals answer
// code 400 with the message the player reads. Not thread-safe: the service
// calls it under its lock.
class PlatformClaimsModel {
public:
    explicit PlatformClaimsModel(const nlohmann::json& scenario);

    // True when the scenario has a "welfare" section.
    bool isActive() const { return m_active; }

    // The reply to a request on path, or none when the model does not serve
    // the path (or has no section).
    [[nodiscard]] std::optional<nlohmann::json> answer(const std::string& path,
        const nlohmann::ordered_json& parameters, PlatformLoginModel& players);

    // The money of the coupon couponId when the user holds it unused and it
    // applies to an order of amount yuan; none otherwise.
    [[nodiscard]] std::optional<double> usableCouponMoney(const nlohmann::json& user, const std::string& couponId,
        double amount) const;
    // Marks the user's held coupon used by a paid order.
    static void useCoupon(nlohmann::json& user, const std::string& couponId);

private:
    nlohmann::json voucherList(const nlohmann::ordered_json& parameters, PlatformLoginModel& players) const;
    nlohmann::json claimVoucher(const nlohmann::ordered_json& parameters, PlatformLoginModel& players);
    nlohmann::json packList(const nlohmann::ordered_json& parameters, PlatformLoginModel& players) const;
    nlohmann::json claimPack(const nlohmann::ordered_json& parameters, PlatformLoginModel& players);
    nlohmann::json couponList(const nlohmann::ordered_json& parameters, PlatformLoginModel& players) const;
    nlohmann::json claimCoupon(const nlohmann::ordered_json& parameters, PlatformLoginModel& players);
    // The page asked for of records.
    nlohmann::json page(const nlohmann::json& records, const nlohmann::ordered_json& parameters) const;

    bool m_active = false;
    nlohmann::json m_vouchers = nlohmann::json::array();
    nlohmann::json m_packs = nlohmann::json::array();
    nlohmann::json m_coupons = nlohmann::json::array();
    size_t m_pageSize = 10;
};

} // namespace standin
