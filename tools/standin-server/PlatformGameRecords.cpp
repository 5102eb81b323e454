/*
 * Answers a game platform's requests from records that the constructor reads out of a scenario,
 * and updates them as requests arrive. answer() routes a path to a handler, and the handlers wrap
 * their result in envelope(). placeOrder() adds to m_orders, which orderStatus(), weChatH5() and
 * setPayStatus() then read by trade number. A coupon passes through two of these steps:
 * placeOrder() ties it to an order, and it is used up when that order becomes paid, either there
 * or later in setPayStatus(). Balances and players' coupons stay outside, reached through the
 * callbacks passed in.
 */
#include "tools/standin-server/PlatformGameRecords.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace standin {

namespace {

// Refusals leave data out and so still carry an empty object, which keeps the reply's three keys
// the same for success and failure.
nlohmann::json envelope(int code, const std::string& msg, nlohmann::json data = nlohmann::json::object())
{
    return { { "code", code }, { "msg", msg }, { "data", std::move(data) } };
}

// A parameter as text; empty when missing or not text.
std::string stringParameter(const nlohmann::ordered_json& parameters, const char* key)
{
    const auto found = parameters.find(key);
    return found != parameters.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Returns a copy, and an empty object when the key is missing or holds another type. That lets
// lookups be chained, as in couponMoneyOf(), without a check at each level.
nlohmann::json objectAt(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_object() ? *found : nlohmann::json::object();
}

// Unlike objectAt(), this keeps "missing" apart from "empty": answer() leaves a list path
// unanswered when the scenario has no array for it, but answers an empty array with an empty page.
std::optional<nlohmann::json> arrayAt(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_array())
        return std::nullopt;
    return *found;
}

// The page asked for: a whole number or its text; 1 when missing; 0 for
// anything else, which lists nothing.
int64_t pageParameter(const nlohmann::ordered_json& parameters)
{
    const auto found = parameters.find("page");
    if (found == parameters.end())
        return 1;
    if (found->is_number_integer())
        return found->get<int64_t>();
    if (!found->is_string())
        return 0;
    const std::string text = found->get<std::string>();
    int64_t page = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
    // The whole text has to be consumed: "2" gives 2, while "2x", "" and a number too large for
    // int64_t give 0. "-3" parses as -3, which pageOf() turns away with its page >= 1 test.
    return error == std::errc() && end == text.data() + text.size() ? page : 0;
}

// The text at key, or fallback when it is missing or not text.
std::string textAt(const nlohmann::json& json, const char* key, const char* fallback)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string(fallback);
}

// A decimal number from text or a JSON number; 0 otherwise.
double decimalOf(const nlohmann::json& value)
{
    if (value.is_number())
        return value.get<double>();
    // strtod reads the leading number and ignores what follows, so "6.5x" gives 6.5 and text
    // without a leading number gives 0.
    return value.is_string() ? std::strtod(value.get<std::string>().c_str(), nullptr) : 0;
}

// The money of every discount coupon the scenario's coupon-list replies
// show, by id.
std::map<std::string, double> couponMoneyOf(const nlohmann::json& scenario)
{
    std::map<std::string, double> money;
    const nlohmann::json replies = objectAt(scenario, "replies");
    const auto lists = replies.find("v1/Remission/index");
    if (lists == replies.end() || !lists->is_array())
        return money;
    for (const nlohmann::json& reply : *lists) {
        const nlohmann::json data = objectAt(objectAt(reply, "json"), "data");
        // value_or returns a new array by value, which the loop keeps alive; a reply without a
        // list simply contributes nothing.
        for (const nlohmann::json& coupon : arrayAt(data, "list").value_or(nlohmann::json::array())) {
            // A numeric id is turned into its text, so 901 and "901" share one key and match the
            // text sent as "remissionId". When an id is listed twice, the later entry's money
            // wins.
            if (coupon.is_object() && coupon.contains("id") && coupon.contains("money"))
                money[coupon["id"].is_string() ? coupon["id"].get<std::string>() : coupon["id"].dump()]
                    = decimalOf(coupon["money"]);
        }
    }
    return money;
}

} // namespace

PlatformGameRecords::PlatformGameRecords(const nlohmann::json& scenario)
{
    // With a scenario that is not an object the members keep their defaults; role uploads and
    // orders are still answered, since answer() does not need the game record for them.
    if (!scenario.is_object())
        return;
    m_game = objectAt(scenario, "game");
    m_orders = objectAt(scenario, "orders");
    m_notices = arrayAt(scenario, "notices");
    m_games = arrayAt(scenario, "games");
    // The value must be positive before the cast to size_t, where a negative one would become
    // huge. Zero would leave nothing to a page, so both keep the default of 10.
    if (const auto size = scenario.find("listPageSize"); size != scenario.end() && size->is_number_integer()
        && size->get<int64_t>() > 0)
        m_listPageSize = static_cast<size_t>(size->get<int64_t>());
    m_pay = objectAt(scenario, "pay");
    m_couponMoney = couponMoneyOf(scenario);
}

nlohmann::json PlatformGameRecords::pageOf(const nlohmann::json& records, const nlohmann::ordered_json& parameters,
    size_t pageSize)
{
    const int64_t page = pageParameter(parameters);
    nlohmann::json list = nlohmann::json::array();
    // A page far past the end lists nothing without its first index being
    // worked out.
    if (pageSize > 0 && page >= 1 && static_cast<uint64_t>(page - 1) <= records.size() / pageSize) {
        // With 25 records and 10 to a page, page 3 passes the check (2 <= 2) and lists indexes 20
        // to 24, while page 4 fails it (3 > 2). With exactly 20 records page 3 passes too, but the
        // loop ends at once and the list stays empty.
        const size_t first = static_cast<size_t>(page - 1) * pageSize;
        for (size_t i = first; i < records.size() && i < first + pageSize; ++i)
            list.push_back(records[i]);
    }
    return envelope(200, "成功", { { "list", std::move(list) } });
}

nlohmann::json PlatformGameRecords::listPage(const nlohmann::json& records, const nlohmann::ordered_json& parameters) const
{
    return pageOf(records, parameters, m_listPageSize);
}

// Without a text id in the game record no request counts as being for another game. With one, a
// request that lacks "gameId" does, because the missing parameter compares as empty text.
bool PlatformGameRecords::isOtherGame(const nlohmann::ordered_json& parameters) const
{
    const auto id = m_game.find("id");
    return id != m_game.end() && id->is_string() && stringParameter(parameters, "gameId") != id->get<std::string>();
}

std::optional<nlohmann::json> PlatformGameRecords::answer(const std::string& path,
    const nlohmann::ordered_json& parameters, const BalanceSpender& spend, const CouponKeeper& coupons)
{
    if (path == "v1/Role/set")
        return isOtherGame(parameters) ? envelope(400, "游戏不存在") : uploadRole(parameters);
    if (path == "v1/Pay/getTradeNo")
        return orderStatus(parameters);
    if (path == "v1/Notice/index" && m_notices)
        return listPage(*m_notices, parameters);
    if (path == "v1/game/index" && m_games)
        return listPage(*m_games, parameters);
    if (path == "v1/Pay/index")
        return placeOrder(parameters, spend, coupons);
    // The paths above work without a game record; those below read m_game and are left unanswered
    // when it is empty.
    if (m_game.empty())
        return std::nullopt;
    if (path == "v1/Login/forceUpdate") {
        if (isOtherGame(parameters))
            return envelope(400, "游戏不存在");
        const nlohmann::json update = objectAt(m_game, "update");
        // No update on offer is reported as status 0 rather than as an empty object.
        return envelope(200, "成功", update.empty() ? nlohmann::json { { "status", 0 } } : update);
    }
    if (path == "v1/ChatTools/gameInfo" && m_game.contains("info"))
        return isOtherGame(parameters) ? envelope(400, "游戏不存在")
                                       : envelope(200, "成功", { { "info", objectAt(m_game, "info") } });
    if (path == "v1/Login/getCpsName" && m_game.contains("channelId"))
        return envelope(200, "成功", { { "cpsid", m_game["channelId"] } });
    return std::nullopt;
}

nlohmann::json PlatformGameRecords::uploadRole(const nlohmann::ordered_json& parameters)
{
    for (const char* required : { "userId", "roleId", "roleName", "zoneId" }) {
        if (stringParameter(parameters, required).empty())
            return envelope(400, std::string("缺少参数 ") + required);
    }
    // Keys the request lacks are stored as empty text, so the comparisons below find userId,
    // zoneId and roleId in each kept role.
    nlohmann::json role = nlohmann::json::object();
    for (const char* key : { "userId", "gameId", "roleId", "roleName", "roleLevel", "zoneId", "zoneName", "ext" })
        role[key] = stringParameter(parameters, key);
    for (auto& kept : m_roles) {
        // The match leaves out the name and level, so a renamed or levelled-up role replaces its
        // old entry and keeps its place in the order of upload.
        if (kept["userId"] == role["userId"] && kept["zoneId"] == role["zoneId"] && kept["roleId"] == role["roleId"]) {
            kept = std::move(role);
            return envelope(200, "上传成功");
        }
    }
    m_roles.push_back(std::move(role));
    return envelope(200, "上传成功");
}

nlohmann::json PlatformGameRecords::orderStatus(const nlohmann::ordered_json& parameters) const
{
    const auto order = m_orders.find(stringParameter(parameters, "tradeNo"));
    if (order == m_orders.end() || !order->is_object())
        return envelope(400, "订单不存在");
    // An order is only told to the player who placed it.
    const auto owner = order->find("userId");
    // Another player's order gets the same reply as an unknown one, so the answer does not reveal
    // that it exists. An order without a text "userId" is told to whoever asks.
    if (owner != order->end() && owner->is_string() && owner->get<std::string>() != stringParameter(parameters, "userId"))
        return envelope(400, "订单不存在");
    return envelope(200, "成功", { { "payStatus", order->value("payStatus", nlohmann::json(0)) } });
}

namespace {

// The value of a query's field, as sent (not decoded); empty when missing.
std::string queryField(const std::string& query, const std::string& name)
{
    size_t at = 0;
    while (at <= query.size()) {
        // At the last field find() returns npos and min() cuts it to the query's size; at then
        // becomes size + 1, which ends the loop.
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        // Matching from the start of the pair including "=" keeps a longer name that merely ends
        // or begins with this one from matching. The first match wins.
        if (pair.rfind(name + "=", 0) == 0)
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

} // namespace

// An amount of "30" with 5 off costs (30 - 5) * 10 = 250 coins, or 30 from the voucher balance,
// where the discount is ignored. A coupon worth more than the amount brings the price to 0, not
// below.
double PlatformGameRecords::balancePrice(const nlohmann::ordered_json& parameters, const std::string& payType,
    double discount) const
{
    const double amount = decimalOf(stringParameter(parameters, "amount"));
    if (payType == "djq")
        return amount;
    return std::max(0.0, amount - discount) * 10;
}

// The order of steps matters: the refusals, including a balance that falls short, come before a
// trade number is taken, an earlier order is closed or a coupon is used, so a refused request
// leaves the records as they were.
nlohmann::json PlatformGameRecords::placeOrder(const nlohmann::ordered_json& parameters, const BalanceSpender& spend,
    const CouponKeeper& coupons)
{
    const std::string userId = stringParameter(parameters, "userId");
    const std::string payType = stringParameter(parameters, "payType");
    if (userId.empty())
        return envelope(400, "缺少参数 userId");
    if (payType != "zfb" && payType != "wx" && payType != "yl" && payType != "djq" && payType != "ptb")
        return envelope(400, "不支持的支付方式");
    // Vouchers never take a coupon.
    const std::string couponId = payType == "djq" ? std::string() : stringParameter(parameters, "remissionId");
    double discount = 0;
    if (!couponId.empty() && coupons.usableMoney) {
        const auto money = coupons.usableMoney(userId, couponId, decimalOf(stringParameter(parameters, "amount")));
        if (!money)
            return envelope(400, "优惠券不可用");
        // With a keeper, an unusable coupon has already refused the order; without one, an id
        // missing from m_couponMoney just gives no discount.
        discount = *money;
    } else if (const auto listed = m_couponMoney.find(couponId); listed != m_couponMoney.end()) {
        discount = listed->second;
    }
    nlohmann::json payStatus = m_pay.value("payStatus", nlohmann::json(0));
    if ((payType == "djq" || payType == "ptb") && spend) {
        if (!spend(userId, payType, balancePrice(parameters, payType, discount)))
            return envelope(400, textAt(m_pay, "shortOfBalance", "余额不足"));
        payStatus = 1;
    }
    std::string tradeNo;
    // The first number tried is SO20260001. Numbers the scenario already gave to its own orders
    // are skipped, since assigning to one would overwrite that order.
    do
        tradeNo = "SO" + std::to_string(20260000 + ++m_placed);
    while (m_orders.contains(tradeNo));
    nlohmann::json order = { { "userId", userId }, { "payType", payType }, { "amount", stringParameter(parameters, "amount") },
        { "roleId", stringParameter(parameters, "roleId") }, { "payStatus", payStatus } };
    if (!couponId.empty() && coupons.use) {
        // The coupon goes with this order from now on: an unpaid order that
        // held it is closed, so that the two can never both be paid with it.
        closeOrdersHolding(userId, couponId);
        // Recorded just when a keeper can use coupons, so that setPayStatus() can later find which
        // one to use. This order enters m_orders after closeOrdersHolding() has run and therefore
        // does not close itself.
        order["remissionId"] = couponId;
        // An order that is paid on placement uses its coupon here, because setPayStatus() would
        // see it as already paid and skip the use.
        if (payStatus == 1)
            coupons.use(userId, couponId);
    }
    m_orders[tradeNo] = std::move(order);
    nlohmann::json data = { { "tradeNo", tradeNo } };
    if (payType == "zfb") {
        data["aliPay"] = "app_id=2021000100000000&biz_content={\"out_trade_no\":\"" + tradeNo + "\",\"total_amount\":\""
            + stringParameter(parameters, "amount") + "\"}&method=alipay.trade.app.pay&sign=standin";
    } else if (payType == "yl") {
        data["unionPay"] = "tn" + tradeNo;
    } else if (payType == "wx") {
        // The product text holds an escape that the client must keep.
        data["weChatPay"] = "http://{host}/sdk/h5pay/wechat?tradeNo=" + tradeNo + "&body=Game%20Recharge";
    }
    return envelope(200, "成功", std::move(data));
}

void PlatformGameRecords::closeOrdersHolding(const std::string& userId, const std::string& couponId)
{
    for (nlohmann::json& order : m_orders) {
        // Paid orders stay untouched; a status other than the number 1 counts as unpaid.
        if (order.is_object() && order.value("userId", "") == userId && order.value("remissionId", "") == couponId
            && order.value("payStatus", nlohmann::json(0)) != 1)
            order["closed"] = true;
    }
}

PlatformGameRecords::Payment PlatformGameRecords::setPayStatus(const std::string& tradeNo, int payStatus,
    const CouponKeeper& coupons)
{
    const auto order = m_orders.find(tradeNo);
    if (order == m_orders.end() || !order->is_object())
        return Payment::UnknownOrder;
    // A closed order gave its coupon to a later one; paying it now could
    // spend that coupon twice.
    if (order->value("closed", false))
        return Payment::ClosedOrder;
    // Read before the status is overwritten, so that a repeated report of payment for a paid order
    // does not use the coupon a second time.
    const bool wasPaid = order->value("payStatus", nlohmann::json(0)) == 1;
    (*order)["payStatus"] = payStatus;
    const std::string couponId = order->value("remissionId", "");
    if (payStatus == 1 && !wasPaid && !couponId.empty() && coupons.use)
        coupons.use(order->value("userId", ""), couponId);
    return Payment::Done;
}

PlatformGameRecords::H5Answer PlatformGameRecords::weChatH5(const std::string& query, const std::string& referer,
    const std::string& webDomain) const
{
    // WeChat serves its H5 pay page only to the merchant's registered
    // domain, which the app names as its return scheme.
    const std::string suffix = "." + webDomain + "://";
    // The size test demands something in front of the suffix, so a Referer consisting of the
    // suffix alone is refused. An empty domain is refused as well, since its suffix would name no
    // domain.
    if (webDomain.empty() || referer.size() <= suffix.size() || !referer.ends_with(suffix))
        return { 403, {}, "<html><head><title>商家参数格式有误</title></head><body>商家参数格式有误，请联系商家解决</body></html>" };
    const std::string tradeNo = queryField(query, "tradeNo");
    // The number goes into the redirect locations exactly as sent, so it must first equal the key
    // of a known order.
    if (!m_orders.contains(tradeNo))
        return { 404, {}, "<html><head><title>订单不存在</title></head><body>订单不存在</body></html>" };
    const auto road = m_pay.find("weChatH5");
    if (road != m_pay.end() && *road == "backtohome")
        return { 302, "https://" + webDomain + "/pay/backtohome?tradeNo=" + tradeNo, {} };
    return { 302, "weixin://wap/pay?prepayid=wx" + tradeNo + "&package=standin", {} };
}

} // namespace standin
