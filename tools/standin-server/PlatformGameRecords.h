#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace standin {

// What the stand-in platform keeps about the game and its players beyond
// scripted replies: the game's record (its id, information, channel id and
// the update on offer), the orders with their pay status, the roles the
// game uploads, and the game's notices and the platform's other games. Read
// from the scenario's "game", "orders", "notices", "games" and "pay":
//
//   {"game": {"id": "123", "channelId": "cps101",
//             "info": {"id": "123", "gamename": "…", "pic1": "…"},
//             "update": {"status": 2, "version": "2.0", "downUrl": "…", "updateInfo": "…"}},
//    "orders": {"T100": {"userId": "u1", "payStatus": 1}},
//    "notices": [{"id": "31", "name": "…", "content": "…", "addtime": 1700000000}],
//    "games": [{"id": "9", "gamename": "…", "downloadnum": 12, "downUrl": "…"}],
//    "listPageSize": 10,
//    "pay": {"payStatus": 0, "weChatH5": "weixin", "shortOfBalance": "余额不足"}}
//
// "v1/Notice/index" and "v1/game/index" answer {"list": […]} with the page
// asked for ("page", a number or its text; 1 when missing) of the notices or
// games, "listPageSize" (10 unless given) to a page; a page past the end is
// empty.
//
// A request for another game gets {"code": 400, "msg": "游戏不存在"}.
//
// Each "v1/Pay/index" places a new order for the user, with the pay status
// of the scenario's "pay" (0 when none) and the payload of its "payType":
// "zfb" an Alipay order string, "yl" a UnionPay transaction number, "wx" the
// address of the stand-in's WeChat H5 pay page ("{host}" standing for the
// stand-in's own address); vouchers and coins carry the trade number alone.
// A voucher ("djq") or coin ("ptb") order is paid at once from the player's
// balance when the balance covers it: vouchers pay the "amount" in yuan,
// coins ten to the yuan after the discount coupon sent as "remissionId" (its
// money as the player's coupons or, without them, the scenario's
// "v1/Remission/index" replies list it). An order the
// balance does not cover is refused with the "pay" object's "shortOfBalance"
// message ("余额不足" when none) and placed nowhere.
//
// A coupon is used only by a paid order. An order placed unpaid holds the
// coupon it names ("remissionId" in its record) while the player pays in
// the payment app; a payment cancelled or failed there leaves the coupon to
// the player, unused. A later order that names the same coupon takes it
// over: the earlier unpaid orders holding it are closed ("closed": true),
// still unpaid, and a payment for a closed order is refused, so one coupon
// is never paid with twice. Once an order holding it is paid, the coupon is
// used and no further order may name it.
//
// The H5 page answers a request whose "Referer" is the pay return scheme of
// the platform's web domain ("….<domain>://") with a redirect to WeChat
// ("weixin://wap/pay?…"), or, when "weChatH5" is "backtohome", to the
// platform's back-to-home address; any other Referer is refused. Not
// thread-safe: the service calls it under its lock.
class PlatformGameRecords {
public:
    explicit PlatformGameRecords(const nlohmann::json& scenario);

    // Pays amount from the user's "ptb" or "djq" balance; false when it does
    // not cover it (nothing paid).
    using BalanceSpender = std::function<bool(const std::string& userId, const std::string& balance, double amount)>;
    // The players' own coupons: the money of the coupon the user holds
    // unused for an order of amount yuan (none when the user holds no such
    // coupon), and its use by a paid order.
    struct CouponKeeper {
        std::function<std::optional<double>(const std::string& userId, const std::string& couponId, double amount)>
            usableMoney;
        std::function<void(const std::string& userId, const std::string& couponId)> use;
    };

    // The reply envelope for a request the records answer; none for a path
    // they keep nothing about. Without a spender voucher and coin orders
    // take the scenario's pay status like the others. Without a keeper a
    // coupon's money is the one the scenario's coupon-list replies show and
    // nobody's coupon is used up; with one, an order naming a coupon the
    // player does not hold unused is refused with "优惠券不可用", and the
    // coupon is used when its order is paid (see the class comment).
    [[nodiscard]] std::optional<nlohmann::json> answer(const std::string& path, const nlohmann::ordered_json& parameters,
        const BalanceSpender& spend = {}, const CouponKeeper& coupons = {});

    // The roles uploaded, in order, as {"userId", "gameId", "roleId",
    // "roleName", "roleLevel", "zoneId", "zoneName", "ext"}; a second upload
    // of the same user, zone and role replaces the first.
    const nlohmann::json& roles() const { return m_roles; }

    // Every order, placed or from the scenario, by trade number.
    const nlohmann::json& orders() const { return m_orders; }
    // The reply {"list": the page asked for ("page", a number or its text; 1
    // when missing) of records, pageSize to a page}; a page past the end is
    // empty.
    [[nodiscard]] static nlohmann::json pageOf(const nlohmann::json& records, const nlohmann::ordered_json& parameters,
        size_t pageSize);

    // Sets an order's pay status (the player paid elsewhere). Paying an
    // order that names a coupon uses that coupon through the keeper. A
    // closed order keeps its status.
    enum class Payment { Done, UnknownOrder, ClosedOrder };
    [[nodiscard]] Payment setPayStatus(const std::string& tradeNo, int payStatus, const CouponKeeper& coupons = {});

    // The WeChat H5 page's answer for the request's query and Referer:
    // a redirect's location, or a refusal's status and page.
    struct H5Answer {
        int status = 302;
        std::string location;
        std::string page;
    };
    [[nodiscard]] H5Answer weChatH5(const std::string& query, const std::string& referer,
        const std::string& webDomain) const;

private:
    bool isOtherGame(const nlohmann::ordered_json& parameters) const;
    nlohmann::json uploadRole(const nlohmann::ordered_json& parameters);
    nlohmann::json orderStatus(const nlohmann::ordered_json& parameters) const;
    nlohmann::json listPage(const nlohmann::json& records, const nlohmann::ordered_json& parameters) const;
    nlohmann::json placeOrder(const nlohmann::ordered_json& parameters, const BalanceSpender& spend,
        const CouponKeeper& coupons);
    // Closes the user's unpaid orders that hold the coupon: none of them
    // can be paid any more.
    void closeOrdersHolding(const std::string& userId, const std::string& couponId);
    // The price of a voucher or coin order in that balance's unit, less the
    // coupon's money for coins.
    double balancePrice(const nlohmann::ordered_json& parameters, const std::string& payType, double discount) const;

    nlohmann::json m_game = nlohmann::json::object();
    nlohmann::json m_orders = nlohmann::json::object();
    nlohmann::json m_roles = nlohmann::json::array();
    std::optional<nlohmann::json> m_notices;
    std::optional<nlohmann::json> m_games;
    size_t m_listPageSize = 10;
    nlohmann::json m_pay = nlohmann::json::object();
    // Discount coupons' money (yuan) by id.
    std::map<std::string, double> m_couponMoney;
    int m_placed = 0;
};

} // namespace standin
