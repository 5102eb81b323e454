// The channel module's payment, role, reward-ad and game-box requests: the
// payment route, order creation with limit codes, product mapping, the order
// query, the five role reports, the ad zone configuration, ad order and
// action reports, the box role upload, and the pay page.

#include "tools/standin-server/ChannelService.h"

#include <cstdlib>
#include <vector>

namespace standin {

namespace {

// Table keys, not field names: str() maps them before signing. Their order here does not matter,
// because signOf sorts the mapped names itself.
const std::vector<const char*> kRoleFields = { "TarvoSDKuserid", "TarvoSDKserverid", "TarvoSDKservername",
    "TarvoSDKroleid", "TarvoSDKrolename", "TarvoSDKRoleLevel", "TarvoSDKRoleCreateTime" };

const std::vector<const char*> kOrderFields = { "TarvoSDKCpOrderId", "TarvoSDKMoney", "TarvoSDKUnixName",
    "TarvoSDKProductId", "TarvoSDKProductNum", "TarvoSDKProductDesc", "TarvoSDKExtends", "TarvoSDKroleid",
    "TarvoSDKrolename", "TarvoSDKRoleLevel", "TarvoSDKserverid", "TarvoSDKservername", "TarvoSDKuserid",
    "TarvoSDKChannelUserid" };

const std::vector<const char*> kAdOrderFields = { "TarvoSDKCpOrderId", "TarvoSDKdevice", "TarvoSDKdevicename",
    "TarvoSDKpackage_id", "TarvoSDKextinfo1", "TarvoSDKivzoneid", "TarvoSDKrewardcount", "TarvoSDKrewardid",
    "TarvoSDKrewardname", "TarvoSDKroleid", "TarvoSDKrolename", "TarvoSDKserverid", "TarvoSDKservername",
    "TarvoSDKuserid" };

constexpr const char* kRolePaths[] = { "TarvoSDKChooseServer", "TarvoSDKChooseRole", "TarvoSDKCreateRole",
    "TarvoSDKRoleLogin", "TarvoSDKRoleLevelUp" };

// The box's role upload path, which the game passes itself.
constexpr const char* kBoxRolePath = "box/role";

std::vector<const char*> joined(std::vector<const char*> a, const std::vector<const char*>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An absent field and one that is not a string both read as empty, so callers need no check of
// their own.
std::string fieldText(const nlohmann::json& fields, const std::string& name)
{
    return fields.contains(name) && fields[name].is_string() ? fields[name].get<std::string>() : std::string();
}

// The whole text has to be a number above zero: "6.00" passes, while "6.00x" stops short of the
// end and "(null)" converts nothing. The empty check is needed because strtod on "" also leaves
// end at the end of the text.
bool isPositiveAmount(const std::string& text)
{
    char* end = nullptr;
    const double amount = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && amount > 0;
}

} // namespace

std::string ChannelService::payPageHtml()
{
    // A cashier page a player can read and use: the two pay apps' links (to
    // their schemes, which the app hands over) as large buttons, and a close
    // button that asks the app to close the page. Placed at fixed spots, so
    // that scripted taps find them.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>收银台</title><style>"
           "body{margin:0;font-family:sans-serif;background:#fff;color:#222}"
           "h1{position:absolute;left:16px;top:8px;margin:0;font-size:20px}"
           "#tip{position:absolute;left:16px;top:44px;margin:0;font-size:15px;color:#666}"
           ".pay{position:absolute;left:16px;width:300px;height:48px;line-height:48px;text-align:center;"
           "font-size:18px;color:#fff;text-decoration:none;border-radius:6px}"
           "#wechat{top:100px;background:#1aad19}#alipay{top:160px;background:#1677ff}"
           "#close{position:absolute;left:16px;top:220px;width:300px;height:48px;font-size:18px;"
           "background:#eee;border:1px solid #ccc;border-radius:6px}"
           "#plain{position:absolute;left:340px;top:116px;font-size:15px}"
           "</style></head><body><h1>收银台</h1><p id=\"tip\">请选择支付方式</p>"
           "<a class=\"pay\" id=\"wechat\" href=\"weixin://wap/pay?prepayid=wx01\">微信支付</a>"
           "<a class=\"pay\" id=\"alipay\" href=\"alipays://platformapi/startapp?appId=20000067\">支付宝支付</a>"
           "<a id=\"plain\" href=\"about:blank\">返回</a>"
           "<button id=\"close\" onclick=\"window.webkit.messageHandlers.closeJHWebView.postMessage('close')\">"
           "关闭</button></body></html>";
}

// Flips the stored flag that the order query reports as status 1. An unknown id returns false, and
// marking the same order twice changes nothing more.
bool ChannelService::markOrderPaid(const std::string& orderId)
{
    std::lock_guard lock(m_mutex);
    auto order = m_orders.find(orderId);
    if (order == m_orders.end())
        return false;
    order->second = true;
    return true;
}

// Takes m_mutex through mountPrefixes, so a caller must not hold it.
std::string ChannelService::payPageAddress(const Request& request, const std::string& path,
    const std::string& orderId) const
{
    // The page is served under the mount prefix that the request came in by.
    std::string mount = "/";
    // The longest matching prefix wins. With prefixes "/" and "/7/", a request for "/7/x" matches
    // both and gets "/7/".
    for (const std::string& prefix : mountPrefixes()) {
        if (path.starts_with(prefix) && prefix.size() > mount.size())
            mount = prefix;
    }
    // The client's own Host value is reused, so the page address leads back to the host and port
    // it already reached; loopback stands in when the header is absent.
    const auto host = request.find(http::field::host);
    const std::string authority = host == request.end() ? std::string("127.0.0.1") : std::string(host->value());
    return "http://" + authority + mount + "pay/page?oderid=" + orderId;
}

// Handles one payment, role, ad or box request: the path picks a key, the key picks the sign rule,
// and then a scenario answer or a built reply goes out. An empty result means that the path
// belongs to none of them, and handleChannel goes on to its remaining paths.
std::optional<Response> ChannelService::handlePayRequest(const Request& request, const std::string& path,
    const nlohmann::json& fields)
{
    // Holds the table key rather than the path, since the sign rules, the scenario's "answers" and
    // the reply branches are all chosen by it. A later match replaces an earlier one.
    std::string key;
    for (const char* candidate : { "TarvoSDKApiGetWwlhxh", "TarvoSDKApiOrderCreate", "TarvoSDKApizgipakm",
             "TarvoSDKApiQueryOrder", "TarvoSDKIvZoneConfig", "TarvoSDKIvReportindex", "TarvoSDKIvOrdercreate" }) {
        if (path.ends_with("/" + str(candidate)))
            key = candidate;
    }
    for (const char* candidate : kRolePaths) {
        if (path.ends_with("/" + str(candidate)))
            key = candidate;
    }
    if (path.ends_with(std::string("/") + kBoxRolePath))
        key = kBoxRolePath;
    if (key.empty())
        return std::nullopt;
    // Working on a copy gives the whole request one consistent scenario, even if a patch arrives
    // meanwhile, and leaves the mutex free for the order steps below.
    nlohmann::json scenario;
    {
        std::lock_guard lock(m_mutex);
        scenario = m_scenario;
    }
    const std::string secret = scenario.value("appSecret", std::string());
    auto f = [&](const char* tableKey) { return fieldText(fields, str(tableKey)); };
    // Unlike signOf, which leaves out absent fields, this keeps them as "name=" with nothing after
    // it.
    auto pair = [&](const char* tableKey) { return str(tableKey) + "=" + f(tableKey); };
    auto standardSign = [&](const std::vector<const char*>& tableKeys) {
        std::vector<std::string> names;
        for (const char* tableKey : tableKeys)
            names.push_back(str(tableKey));
        return signOf(fields, names, secret);
    };

    // The sign each request must carry; empty for the unsigned box upload.
    std::string expected;
    // There are two ways to sign. standardSign sorts the names that are present; the md5Hex cases
    // join fixed pairs in the order written, with the secret directly behind the last value. For
    // names p and o with values 7 and JH1 and the secret s, the order query hashes "p=7&o=JH1s".
    if (key == "TarvoSDKApiGetWwlhxh")
        expected = standardSign(joined(kChannelDeviceFields, { "TarvoSDKuserid", "TarvoSDKChannelUserid" }));
    else if (key == "TarvoSDKApiOrderCreate")
        expected = standardSign(joined(kChannelDeviceFields, kOrderFields));
    else if (key == "TarvoSDKApizgipakm")
        expected = standardSign({ "TarvoSDKpackage_id", "TarvoSDKzgipakm" });
    else if (key == "TarvoSDKApiQueryOrder")
        expected = md5Hex(pair("TarvoSDKpackage_id") + "&" + pair("TarvoSDKoderid") + secret);
    else if (key == "TarvoSDKIvZoneConfig")
        expected = md5Hex(pair("TarvoSDKpackage_id") + "&" + pair("TarvoSDKzone_id") + secret);
    else if (key == "TarvoSDKIvReportindex")
        expected = md5Hex(pair("TarvoSDKjuheorderid") + "&" + pair("TarvoSDKpackage_id") + "&" + pair("TarvoSDKtype") + "&"
            + pair("TarvoSDKzone_id") + secret);
    else if (key == "TarvoSDKIvOrdercreate")
        expected = standardSign(kAdOrderFields);
    else if (key != kBoxRolePath)
        expected = standardSign(joined(kChannelDeviceFields, kRoleFields));
    // An MD5 text has 32 characters, so an expected sign is empty only for the box upload. The
    // refusal travels in the JSON body, with HTTP status 200.
    if (!expected.empty() && f("TarvoSDKsign") != expected)
        return channelAnswer(request, { { "json", { { str("TarvoSDKsuccess"), 0 }, { str("TarvoSDKcode"), 4001 },
                                                      { str("TarvoSDKmessage"), "sign error" } } } });

    // A scenario answer replaces the built reply only after the sign has passed. It also comes
    // before the branches below, so a fixed answer for order creation stores no order.
    const nlohmann::json answers = scenario.value("answers", nlohmann::json::object());
    if (answers.contains(key))
        return channelAnswer(request, answers[key]);

    const nlohmann::json pay = scenario.value("pay", nlohmann::json::object());
    // The role reports, the ad action report and the box upload have no branch below and go out
    // with this accepted reply unchanged.
    nlohmann::json reply = defaultReply(key);
    const std::string data = str("TarvoSDKdata");
    if (key == "TarvoSDKApiGetWwlhxh") {
        reply[data] = { { str("TarvoSDKwwlhxh"), pay.value("route", nlohmann::json(1)) },
            { str("TarvoSDKwwlhxhName"), pay.value("routeName", nlohmann::json("platform")) } };
    } else if (key == "TarvoSDKApiOrderCreate") {
        // Like the real server, an order must carry an amount to pay (a
        // client sends a missing value as "(null)").
        if (!isPositiveAmount(f("TarvoSDKMoney")))
            return channelAnswer(request, { { "json", { { str("TarvoSDKsuccess"), 0 }, { str("TarvoSDKcode"), 4002 },
                                                          { str("TarvoSDKmessage"), kIncompleteOrderMessage } } } });
        // The count and the map entry change under one lock, so that two requests at once cannot
        // get the same id. From a count of 4 the next order is "JH5", stored as unpaid. The scope
        // has to end before payPageAddress is called, because that locks the same mutex.
        std::string orderId;
        {
            std::lock_guard lock(m_mutex);
            orderId = "JH" + std::to_string(++m_orderCount);
            m_orders[orderId] = false;
        }
        // The scenario can change the code and message here, but the order is already stored and
        // the success member keeps its value.
        reply[str("TarvoSDKcode")] = pay.value("orderCode", nlohmann::json(0));
        reply[str("TarvoSDKmessage")] = pay.value("orderMessage", nlohmann::json("ok"));
        reply[data] = { { str("TarvoSDKoderid"), orderId },
            { str("TarvoSDKXiaoMiMi"), pay.value("payPage", payPageAddress(request, path, orderId)) } };
    } else if (key == "TarvoSDKApizgipakm") {
        const std::string gameProduct = f("TarvoSDKzgipakm");
        const nlohmann::json products = pay.value("products", nlohmann::json::object());
        // A mapped product may be given as text or as a number, 42 becoming "42". A product
        // without a mapping gets a derived name: "gem60" becomes "channel.gem60".
        reply[data] = products.contains(gameProduct) ? jsonText(products[gameProduct]) : "channel." + gameProduct;
    } else if (key == "TarvoSDKApiQueryOrder") {
        std::lock_guard lock(m_mutex);
        auto order = m_orders.find(f("TarvoSDKoderid"));
        // The whole reply is replaced for an unknown order, so no empty data member from the
        // default remains in it.
        if (order == m_orders.end())
            reply = { { str("TarvoSDKsuccess"), 0 }, { str("TarvoSDKcode"), 4004 }, { str("TarvoSDKmessage"), "no order" } };
        else
            reply[data] = { { str("TarvoSDKOrderStatus"), order->second ? 1 : 0 } };
    } else if (key == "TarvoSDKIvZoneConfig") {
        // The configuration goes beside the data member, not inside it. The zone asked for is
        // echoed under a plain key that does not come from the table.
        reply[str("TarvoSDKconfig")] = { { str("TarvoSDKjuhezoneid"), pay.value("adZone", nlohmann::json("Z100")) },
            { "requested_zone", f("TarvoSDKzone_id") } };
    } else if (key == "TarvoSDKIvOrdercreate") {
        // Ad orders have their own count and are not entered in m_orders, so the order query and
        // markOrderPaid do not know them.
        std::lock_guard lock(m_mutex);
        reply[data] = { { str("TarvoSDKoderid"), "AD" + std::to_string(++m_adOrderCount) } };
    }
    return channelAnswer(request, { { "json", reply } });
}

} // namespace standin
