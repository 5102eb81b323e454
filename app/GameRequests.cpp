/*
 * Turns the game's JSON texts into dictionaries for the channel SDK and builds the login result
 * that goes back. The two request builders parse the text into an object, pick fields with
 * passedValue and copy them under the channel's keys with put, so a missing or unsuitable field
 * leaves its key out. The clock reading is an argument, and no state is kept between calls.
 */
#include "app/GameRequests.h"

#include <ctime>

namespace app::GameRequests {
namespace {

using Json = nlohmann::json;

// The parsed text when it is a JSON object; an empty object otherwise.
Json parseObject(const std::string& value)
{
    // With exceptions turned off a broken text gives a discarded value, which is not an object, so
    // it takes the same path as an array or a bare number.
    Json parsed = Json::parse(value, nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

// The game's value when it is a string or a number.
std::optional<Json> passedValue(const Json& source, const char* key)
{
    const auto found = source.find(key);
    if (found == source.end() || !(found->is_string() || found->is_number()))
        return std::nullopt;
    return *found;
}

// The value as text: a string as it is, a number in its shortest form; ""
// for anything else.
std::string textOf(const std::optional<Json>& value)
{
    if (!value)
        return {};
    if (value->is_string())
        return value->get<std::string>();
    return value->dump();
}

void put(Json& target, const char* key, const std::optional<Json>& value)
{
    if (value)
        target[key] = *value;
}

// The integer value of "living", as the game may send it as a number or as
// digits; 0 when neither.
long livingOf(const Json& source)
{
    const std::optional<Json> living = passedValue(source, "living");
    if (!living)
        return 0;
    // A fraction is cut toward zero, so 2.9 counts as 2. Text goes through strtol: "3" gives 3,
    // and text that does not begin with a number gives 0, which roleEventFromUpdate rejects.
    if (living->is_number())
        return living->is_number_float() ? static_cast<long>(living->get<double>()) : living->get<long>();
    return std::strtol(living->get<std::string>().c_str(), nullptr, 10);
}

} // namespace

std::string orderTime(std::chrono::system_clock::time_point now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

Json purchaseFromRecharge(const std::string& value, std::chrono::system_clock::time_point now)
{
    const Json game = parseObject(value);
    const std::optional<Json> itemName = passedValue(game, "itemName");
    const std::optional<Json> price = passedValue(game, "price");
    // Missing parts stay empty but keep their underscores: server 7, account u1 and product 3 give
    // 7_u1_3_ and the 14 digits, while an empty object gives three underscores and the digits.
    const std::string orderId = textOf(passedValue(game, "serverId")) + "_" + textOf(passedValue(game, "account"))
        + "_" + textOf(passedValue(game, "productId")) + "_" + orderTime(now);

    Json purchase = Json::object();
    put(purchase, "TarvoSDK_IOS_PRODUCT_NAME", itemName);
    // The channel's product id is the price: the server maps it to its own
    // product.
    put(purchase, "TarvoSDK_IOS_PRODUCT_ID", price);
    purchase["TarvoSDK_IOS_CP_ORDERID"] = orderId;
    put(purchase, "TarvoSDK_IOS_PRODUCT_DESC", itemName);
    put(purchase, "TarvoSDK_IOS_PRODUCT_PRICE", price);
    purchase["TarvoSDK_IOS_GOODS_NUM"] = "1";
    purchase["TarvoSDK_IOS_EXTRA"] = orderId;
    put(purchase, "TarvoSDK_IOS_ROLE_ID", passedValue(game, "account"));
    put(purchase, "TarvoSDK_IOS_ROLE_NAME", passedValue(game, "playerName"));
    put(purchase, "TarvoSDK_IOS_ROLE_LEVEL", passedValue(game, "level"));
    put(purchase, "TarvoSDK_IOS_SERVER_ID", passedValue(game, "serverId"));
    put(purchase, "TarvoSDK_IOS_SERVER_NAME", passedValue(game, "serverName"));
    return purchase;
}

std::optional<RoleEvent> roleEventFromUpdate(const std::string& value, std::chrono::system_clock::time_point now)
{
    const Json game = parseObject(value);
    static const char* const kKinds[] = { "TarvoSDK_SUBMIT_ROLE_ENTERSERVER", "TarvoSDK_SUBMIT_ROLE_CREATE",
        "TarvoSDK_SUBMIT_ROLE_LEVELUP" };
    const long living = livingOf(game);
    // living is a one-based index into kKinds, so the range check must come before the lookup: 2
    // picks entry 1, TarvoSDK_SUBMIT_ROLE_CREATE. Reordering the table would change which event is
    // sent.
    if (living < 1 || living > 3)
        return std::nullopt;

    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    Json role = Json::object();
    put(role, "TarvoSDK_ROLE_ID", passedValue(game, "account"));
    put(role, "TarvoSDK_ROLE_LEVEL", passedValue(game, "level"));
    put(role, "TarvoSDK_ROLE_NAME", passedValue(game, "playerName"));
    role["TarvoSDK_ROLE_CREATE_TIME"] = std::to_string(seconds);
    put(role, "TarvoSDK_SERVER_ID", passedValue(game, "serverId"));
    put(role, "TarvoSDK_SERVER_NAME", passedValue(game, "serverName"));
    put(role, "TarvoSDK_ROLE_VIP", passedValue(game, "role_vip"));
    put(role, "TarvoSDK_ROLE_POWER", passedValue(game, "power"));
    put(role, "TarvoSDK_ROLE_PARTY", passedValue(game, "guild_name"));
    put(role, "TarvoSDK_ROLE_BALANCE", passedValue(game, "gamegird"));
    put(role, "TarvoSDK_ROLE_ZSLevel", passedValue(game, "transLevel"));
    role["TarvoSDK_ROLE_EXTENDS"] = { { "key1", "value1" }, { "key2", "value2" } };
    return RoleEvent { kKinds[living - 1], std::move(role) };
}

std::string safeAreaValue(double bottomInset)
{
    // An inset of 0.9 truncates to 0 and gives "", while 34 gives "44": the inset decides whether
    // there is a value, not how large it is.
    return static_cast<long>(bottomInset) > 0 ? "44" : "";
}

Json loginSucceeded(const Json& channelResult, const std::string& gameId, const std::string& sdkTag,
    const std::string& safeArea, const std::string& bundleId)
{
    // A missing key or a value that is not a string becomes empty text, so the game finds token
    // and userid in the result either way.
    const auto text = [&](const char* key) {
        const auto found = channelResult.find(key);
        return found != channelResult.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    return { { "loginstate", 1 }, { "token", text("sdk_token") }, { "userid", text("sdk_userid") },
        { "game_id", gameId }, { "sdk", sdkTag }, { "safeArea", safeArea }, { "sessid", bundleId } };
}

std::string loggableResult(const Json& result)
{
    // Works on a copy, so the caller's result keeps its token. The replace handler swaps invalid
    // UTF-8 for a substitute character, where the default handler would throw in the middle of
    // logging.
    Json shown = result;
    if (shown.is_object() && shown.contains("sdk_token"))
        shown["sdk_token"] = "<hidden>";
    return shown.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace app::GameRequests
