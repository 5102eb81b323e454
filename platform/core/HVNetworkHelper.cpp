/*
 * Sends the platform API's requests and turns every reply envelope into a handler call. POST puts
 * baseUrl() before the path and gives HVNetwork two callbacks, which log and then pass on to
 * commonSuccessDataWithObject or commonFailureWithFailure; those two drive the HUD and the toasts.
 * The request methods at the end are generated from the endpoint list and go through POST as well.
 * The other methods build web page addresses from the settings, the game id and a hashed user
 * token.
 */
#include "platform/core/HVNetworkHelper.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVProgressHUD.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/Settings.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/UrlEncoding.h"
#include "os/foundation/UrlSession.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr int kSuccessCode = 200;
// Given to the handler both for a reply that is not a JSON object and for an object whose "code"
// is missing or null.
constexpr int kUnreadableCode = 201;
constexpr const char* kNotJsonMessage = "返回数据不符合json格式";
constexpr const char* kNoMessage = "未获取到提示信息";
constexpr const char* kRequestFailedMessage = "请求失败！";

// The leading integer of the value's text: 200 of 200, 200.0, "200" or
// "200 OK"; 0 when there is none.
int codeOf(const nlohmann::json& value)
{
    if (value.is_number_integer())
        return static_cast<int>(value.get<int64_t>());
    if (value.is_number_float())
        return static_cast<int>(value.get<double>());
    // The JSON library does not count a boolean as a number, so it needs its own branch; true
    // becomes 1, which is not a success.
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (!value.is_string())
        return 0;
    const std::string& text = value.get_ref<const std::string&>();
    // strtol skips leading blanks and stops at the first character that is no digit, so text
    // without a leading number ends as 0 and counts as a refusal.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The message as text; a member that is not text shows as its JSON text.
std::string messageOf(const nlohmann::json& value)
{
    // dump() would put quotation marks around a string, which would then show in the toast.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The debug log names the sending method, as every line of the SDK's log does.
void logLine(int line, const std::string& text)
{
    HVLogManager::customLogWithFunction("+[HVNetworkHelper POST:parameters:encode:success:failure:]", line, text);
}

} // namespace

std::string HVNetworkHelper::baseUrl()
{
    foundation::Settings& settings = foundation::Settings::shared();
    std::string scheme = settings.stringForKey("platform.apiScheme");
    // Without a default, an unset scheme would leave an address that begins with "://". The host
    // has no such default.
    if (scheme.empty())
        scheme = "http";
    return scheme + "://" + settings.stringForKey("platform.apiHost") + "/sdk/";
}

std::string HVNetworkHelper::webOrigin()
{
    foundation::Settings& settings = foundation::Settings::shared();
    std::string scheme = settings.stringForKey("platform.webScheme");
    if (scheme.empty())
        scheme = "https";
    return scheme + "://" + settings.stringForKey("platform.webHost");
}

HVRequestTask HVNetworkHelper::POST(const std::string& path, const HVParameters& parameters, HVBodyEncoding encoding,
    HVRequestSuccessBlock success, HVRequestFailureBlock failure)
{
    // The callbacks hold their own copy of the path and own the blocks, since they may run after
    // this call has returned.
    return HVNetwork::POST(
        baseUrl() + path, parameters, encoding,
        [path, success = std::move(success)](const nlohmann::json& reply) {
            // The log switch is tested first, so a reply is neither masked nor dumped while the
            // log is off.
            if (reply.is_object() && HVLogManager::getLogEnable()) {
                // The log is for developers; the reply's secret members
                // (tokens, signatures) stay masked there as in the transcript.
                logLine(__LINE__, "请求地址：" + path + " \n响应数据："
                    + foundation::Transcript::shared().masked(reply).dump());
            }
            commonSuccessDataWithObject(reply, success);
        },
        [path, failure = std::move(failure)](const HVError& error) {
            logLine(__LINE__, "请求地址：" + path + " \n请求错误信息：errorCode:" + std::to_string(error.code)
                + " errorDescription:" + error.localizedDescription);
            commonFailureWithFailure(error, failure);
        });
}

void HVNetworkHelper::commonSuccessDataWithObject(const nlohmann::json& responseObject, const HVRequestSuccessBlock& handler)
{
    if (!responseObject.is_object()) {
        HVProgressHUD::hv_hide();
        HVProgressHUD::hv_showError(kNotJsonMessage, nullptr);
        if (handler)
            handler(false, kUnreadableCode, kNotJsonMessage, responseObject, nlohmann::json::object());
        return;
    }
    // A null member counts as a missing one, here and for the two members below. For example
    // {"code": "200", "data": null} ends as success with code 200, an empty object as data and
    // kNoMessage as the message.
    int code = kUnreadableCode;
    if (const auto found = responseObject.find("code"); found != responseObject.end() && !found->is_null())
        code = codeOf(*found);
    nlohmann::json data = nlohmann::json::object();
    if (const auto found = responseObject.find("data"); found != responseObject.end() && !found->is_null())
        data = *found;
    std::string msg = kNoMessage;
    if (const auto found = responseObject.find("msg"); found != responseObject.end() && !found->is_null())
        msg = messageOf(*found);
    // Success touches neither the HUD nor the toasts; what happens to them is left to the handler.
    if (code == kSuccessCode) {
        if (handler)
            handler(true, code, msg, responseObject, data);
        return;
    }
    // A refused request shows the server's message even when there is no handler, so a handler
    // need not show it again.
    HVProgressHUD::hv_hide();
    HVProgressHUD::hv_showWarn(msg, nullptr);
    if (handler)
        handler(false, code, msg, responseObject, data);
}

void HVNetworkHelper::commonFailureWithFailure(const HVError& error, const HVRequestFailureBlock& handler)
{
    HVProgressHUD::hv_hide();
    // A cancelled request gets no toast, but its handler still hears the error.
    if (error.code != foundation::kUrlErrorCancelled)
        HVProgressHUD::hv_showError(kRequestFailedMessage, nullptr);
    if (handler)
        handler(error);
}

std::string HVNetworkHelper::agreementUrl(const std::string& agreementPath)
{
    // The path must already hold a "?", because the game id is added with "&":
    // "v1/Agreement/index?type=userPrivacy" becomes "...?type=userPrivacy&gameId=<id>". Without a
    // game id the parameter stays, with no value.
    return baseUrl() + agreementPath + "&gameId=" + HVConfigure::gameId().value_or("");
}

std::string HVNetworkHelper::groupCreateRuleUrl()
{
    return baseUrl() + "v1/Agreement/html?type=groupCreateRule";
}

std::string HVNetworkHelper::tradeListUrl(const std::string& userId)
{
    return webOrigin() + "/Wap/Trade/index?gameId="
        + HVConfigure::gameId().value_or("") + "&sdkUserId=" + pageToken(userId);
}

std::string HVNetworkHelper::tradeDetailUrl(const std::string& tradeId, const std::string& userId)
{
    return webOrigin() + "/Wap/trade/details?tradeId=" + foundation::percentEncodedQueryComponent(tradeId)
        + "&sdkUserId=" + foundation::percentEncodedQueryComponent(pageToken(userId));
}

std::string HVNetworkHelper::pageToken(const std::string& userId)
{
    // The key comes first and the id follows with nothing between them: key "k" and id "42" hash
    // "k42". The result is 32 hexadecimal digits, so it can stand in a query with or without
    // percent-encoding.
    const std::string text = foundation::Settings::shared().stringForKey("platform.apiKey") + userId;
    return foundation::md5HexLower(text.data(), text.size());
}

// The name body is a macro parameter, so HVBodyEncoding::body is not a fixed value: the endpoint's
// third argument replaces it and picks the encoding. The subject is pasted into the method name,
// so Foo would give requestFooWithParameters.
#define HV_DEFINE_REQUEST(subject, path, body)                                                                   \
    HVRequestTask HVNetworkHelper::request##subject##WithParameters(const HVParameters& parameters,             \
        HVRequestSuccessBlock success, HVRequestFailureBlock failure)                                            \
    {                                                                                                            \
        return POST(path, parameters, HVBodyEncoding::body, std::move(success), std::move(failure));            \
    }
// The header expands the same list for the declarations, so an endpoint added there gets both.
HV_PLATFORM_ENDPOINTS(HV_DEFINE_REQUEST)
#undef HV_DEFINE_REQUEST
