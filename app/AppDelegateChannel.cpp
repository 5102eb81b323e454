// The game's requests that go to the channel SDK, and the channel's login and
// logout results.

#include "app/AppDelegate.h"

#include "app/AppSettings.h"
#include "app/GameRequests.h"
#include "channel/TarvoSDK.h"
#include "os/foundation/Bundle.h"
#include "os/foundation/SystemLog.h"

#include <chrono>

namespace app {

void AppDelegate::login()
{
    if (m_gameAsked && m_channelReady)
        channel().startTarvoSDKLogin();
}

void AppDelegate::onLogout(const std::string&)
{
    channel().startTarvoSDKLogout();
}

void AppDelegate::onRecharge(const std::string& value)
{
    channel().startTarvoSDKRegcharg(GameRequests::purchaseFromRecharge(value, std::chrono::system_clock::now()));
}

void AppDelegate::onUpdate(const std::string& value)
{
    const auto event = GameRequests::roleEventFromUpdate(value, std::chrono::system_clock::now());
    if (event)
        channel().sendTarvoSDKData(event->kind, event->role);
}

void AppDelegate::loginTarvoSDKSuccess(const nlohmann::json& result)
{
    foundation::systemLog("loginSuccess : " + GameRequests::loggableResult(result));
    channel().showTarvoSDKFloatView();
    const std::string safeArea = GameRequests::safeAreaValue(firstWindowBottomInset());
    if (!safeArea.empty())
        foundation::systemLog("刘海屏========>" + safeArea);
    invokeOstrel(GameRequests::loginSucceeded(result, AppSettings::gameId(), AppSettings::sdkTag(), safeArea,
        foundation::Bundle::mainBundle().bundleIdentifier()));
}

void AppDelegate::logoutTarvoSDKSuccess(const nlohmann::json& result)
{
    foundation::systemLog("logoutSuccess , result = " + GameRequests::loggableResult(result));
    channel().hideTarvoSDKFloatView();
    invokeOstrel({ { "loginstate", 3 } });
}

void AppDelegate::logoutTarvoSDKFail(const nlohmann::json& result)
{
    foundation::systemLog("logoutFail , result = " + GameRequests::loggableResult(result));
    // The channel reports a failed logout only after the platform has signed
    // out (its server call failed), so the game logs out as well; otherwise it
    // would stay logged in while the platform is not.
    channel().hideTarvoSDKFloatView();
    invokeOstrel({ { "loginstate", 3 } });
}

} // namespace app
