#include "platform/core/HVRequestHelper.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserInfo.h"

#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

// The logged-in user's id; empty without a user record.
std::string loggedInUserId()
{
    const auto& user = HVGlobal::global().userInfo();
    return user ? user->userId : std::string();
}

// A value as the server is sent it: a missing one becomes the empty text.
std::string orEmpty(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

// The integer a reply field holds, read through its text form so that 1 and
// "1" are alike; none when the text is not an integer.
std::optional<int64_t> integerOf(const nlohmann::json& value)
{
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number())
        return static_cast<int64_t>(value.get<double>());
    if (!value.is_string())
        return std::nullopt;
    const std::string text = value.get<std::string>();
    size_t used = 0;
    try {
        const long long number = std::stoll(text, &used);
        return static_cast<int64_t>(number);
    } catch (...) {
        return std::nullopt;
    }
}

// The answer an order status reply gives.
std::pair<int64_t, std::string> orderAnswer(const nlohmann::json& data)
{
    const auto payStatus = data.is_object() ? data.find("payStatus") : data.end();
    if (!data.is_object() || payStatus == data.end())
        return { -1, "订单状态查询，返回数据异常" };
    const auto status = integerOf(*payStatus);
    if (!status)
        return { -1, "订单状态查询，返回数据异常" };
    if (*status == 0)
        return { 0, "订单未支付" };
    if (*status == 1)
        return { 1, "支付成功" };
    return { *status, "支付失败" };
}

} // namespace

void HVRequestHelper::uploadUserInfoWithRoleId(const std::optional<std::string>& roleId,
    const std::optional<std::string>& roleName, const std::optional<std::string>& roleLevel,
    const std::optional<std::string>& zoneId, const std::optional<std::string>& zoneName,
    const std::optional<std::string>& attach, UploadHandler handler)
{
    const auto refuse = [&handler](const char* message) {
        if (handler)
            handler(false, message);
    };
    const std::string userId = loggedInUserId();
    if (hv_isEmptyString(userId))
        return refuse("未获取到账号信息");
    if (hv_isEmptyString(roleId))
        return refuse("请填写 roleId");
    if (hv_isEmptyString(roleName))
        return refuse("请填写 roleName");
    if (hv_isEmptyString(zoneId))
        return refuse("请填写 zoneId");

    HVParameters parameters = { { "userId", userId }, { "gameId", orEmpty(HVConfigure::gameId()) },
        { "roleId", *roleId }, { "roleName", *roleName }, { "roleLevel", orEmpty(roleLevel) },
        { "zoneId", *zoneId }, { "zoneName", orEmpty(zoneName) }, { "ext", orEmpty(attach) } };
    HVNetworkHelper::requestGameSetRoleInfoWithParameters(
        parameters,
        [handler](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            if (handler)
                handler(success, msg);
        },
        [handler](const HVError&) {
            if (handler)
                handler(false, "请求失败");
        });
}

void HVRequestHelper::checkOrderPayStatusWithOrderNumber(const std::optional<std::string>& orderNumber,
    OrderHandler handler)
{
    const auto answer = [handler](int64_t status, const std::string& message) {
        if (handler)
            handler(status, message);
    };
    if (hv_isEmptyString(orderNumber))
        return answer(-1, "订单号不能为空");
    // Only a logged-in player has orders; without one nothing is asked.
    const std::string userId = loggedInUserId();
    if (hv_isEmptyString(userId))
        return answer(-1, "订单状态查询失败");

    HVNetworkHelper::requestOrderPayStatusCheckWithParameters(
        { { "userId", userId }, { "tradeNo", *orderNumber } },
        [answer](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            if (!success)
                return answer(-1, "订单状态查询失败");
            const auto [status, message] = orderAnswer(data);
            answer(status, message);
        },
        [answer](const HVError&) { answer(-1, "订单状态查询，请求失败"); });
}

void HVRequestHelper::updateGameInfoHandler(UpdateHandler handler)
{
    const auto answer = [handler](const HVGameUpdateInfo& info) {
        if (handler)
            handler(info);
    };
    // Before registration there is no game to ask about: no update is due.
    const auto gameId = HVConfigure::gameId();
    if (hv_isEmptyString(gameId))
        return answer(HVGameUpdateInfo {});

    HVParameters parameters = { { "gameId", *gameId }, { "deviceType", "iOS" },
        { "cpsName", HVConfigure::chanelName() } };
    HVProgressHUD::hv_showLoading("", HVInterfaceHelper::hv_topVisibleWindow().get());
    HVNetworkHelper::requestGameUpateWithParameters(
        parameters,
        [answer](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // Hiding the HUD also takes away the warning the client has just
            // shown for a refused check: a missed update check stays silent.
            HVProgressHUD::hv_hide();
            HVGameUpdateInfo info;
            if (success && data.is_object())
                info = data.get<HVGameUpdateInfo>();
            answer(info);
        },
        [answer](const HVError&) {
            HVProgressHUD::hv_hide();
            answer(HVGameUpdateInfo {});
        });
}
