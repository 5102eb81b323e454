/*
 * Keeps the three registration values in one process-wide struct and answers the SDK's other
 * settings from constants, the bundle, the saved defaults and the login state. Strings that
 * contain the game id are built on each call, so they follow a later setGameId, and a scheme read
 * before registration is the bare prefix. The device id lives in the keychain, outside that
 * struct, and so is untouched when the registration values are reset.
 */
#include "platform/core/HVConfigure.h"

#include "platform/core/HVAdEventHelper.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVIMei.h"
#include "platform/core/HVKeychainHelper.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserDefault.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Settings.h"
#include "os/ui/Window.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

struct Registration {
    std::optional<std::string> appId;
    std::optional<std::string> gameId;
    uint64_t orientationMask = 0;
};

// The function-local static is created on first use, which avoids any dependence on the start-up
// order of other globals. It is returned by reference so that setters change the one shared copy;
// no lock guards it, hence the main-thread rule.
Registration& registration()
{
    static Registration values;
    return values;
}

std::string withGameId(const char* prefix)
{
    return prefix + registration().gameId.value_or("");
}

} // namespace

std::optional<std::string> HVConfigure::appId()
{
    return registration().appId;
}

void HVConfigure::setAppId(std::optional<std::string> appId)
{
    registration().appId = std::move(appId);
}

std::optional<std::string> HVConfigure::gameId()
{
    return registration().gameId;
}

void HVConfigure::setGameId(std::optional<std::string> gameId)
{
    registration().gameId = std::move(gameId);
}

uint64_t HVConfigure::orientationMask()
{
    return registration().orientationMask;
}

void HVConfigure::setOrientationMask(uint64_t mask)
{
    registration().orientationMask = mask;
}

int32_t HVConfigure::TIMAppId()
{
    const nlohmann::json value = foundation::Settings::shared().objectForKey("platform.timAppId");
    // A missing setting, or one stored as a string or a fraction, gives 0 and does not throw from
    // the conversion.
    return value.is_number_integer() ? value.get<int32_t>() : 0;
}

double HVConfigure::interfaceWindowLevel()
{
    // The levels set the stacking order: interface windows at +30 lie above the suspension window
    // at +20, which lies above the touch windows at +10. Keep these gaps when changing one.
    return ui::kWindowLevelNormal + 30;
}

int64_t HVConfigure::interfaceWindowTag()
{
    // Derived from the level, so changing the level changes the tag as well, and any lookup by tag
    // has to use this method and not a copied number.
    return static_cast<int64_t>(interfaceWindowLevel());
}

double HVConfigure::suspensionWindowLevel()
{
    return ui::kWindowLevelNormal + 20;
}

int64_t HVConfigure::suspensionWindowTag()
{
    return static_cast<int64_t>(suspensionWindowLevel());
}

double HVConfigure::pointTouchWindowLevel()
{
    return ui::kWindowLevelNormal + 10;
}

int64_t HVConfigure::pointTouchWindowTag()
{
    // The point and record windows share one level, so a tag taken from the level could not tell
    // them apart; they have the fixed tags 100 and 200 instead.
    return 100;
}

double HVConfigure::recordTouchWindowLevel()
{
    return ui::kWindowLevelNormal + 10;
}

int64_t HVConfigure::recordTouchWindowTag()
{
    return 200;
}

std::string HVConfigure::currentVersion()
{
    return "3.7.4";
}

std::string HVConfigure::gameVersion()
{
    return hv_appVersion();
}

std::string HVConfigure::chanelName()
{
    const HVLoginState state = HVGlobal::global().loginState();
    const auto& user = HVGlobal::global().userInfo();
    // The user's channel counts only in these two states, even if user info is already present in
    // another one. An empty name falls through to the saved value.
    if ((state == HVLoginStateVerified || state == HVLoginStateInGame) && user && !hv_isEmptyString(user->cpsName))
        return user->cpsName;
    const nlohmann::json saved = HVUserDefault::hv_objectForKey(channelSavedKey());
    if (saved.is_string() && !saved.get<std::string>().empty())
        return saved.get<std::string>();
    return "cps001";
}

std::string HVConfigure::channelSavedKey()
{
    return "channelSavedKey";
}

std::string HVConfigure::readChanelName()
{
    std::error_code ec;
    const std::filesystem::path folder
        = std::filesystem::path(foundation::Bundle::mainBundle().resourcePath()) / "WCAppInfo" / "Channel";
    std::vector<std::string> names;
    // With the error code passed in, a folder that cannot be opened gives an empty iteration and
    // not an exception, and the default below applies.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes the choice repeatable when the folder holds
    // several entries.
    std::sort(names.begin(), names.end());
    if (names.empty() || hv_isEmptyString(names.front()))
        return "cps001";
    return names.front();
}

std::string HVConfigure::deviceType()
{
    return "iOS";
}

std::optional<std::string> HVConfigure::imei()
{
    return HVKeychainHelper::imei();
}

void HVConfigure::storagedImei()
{
    // An id that is already stored is never replaced; this path only reports the event, so calling
    // again keeps the same id.
    const std::optional<std::string> existing = imei();
    if (existing && !existing->empty()) {
        HVAdEventHelper::sendEventWithType("active", "");
        return;
    }
    HVIMei::getIDFAStringCompletionHandler([](const std::string& idfa) {
        // An advertising identifier is stored and ends the handler here, without the event; only
        // the UUID path below goes on to send it.
        if (!idfa.empty()) {
            (void)HVKeychainHelper::storedImei(idfa);
            return;
        }
        // A failing keychain write leaves no id; the next reads answer nil,
        // as the device id's owner expects, and nothing is reported.
        (void)HVKeychainHelper::storedImei(HVIMei::UUID());
        HVAdEventHelper::sendEventWithType("active", "");
    });
}

std::string HVConfigure::wxPayScheme()
{
    return withGameId("hovanesdk.wePay");
}

std::string HVConfigure::aliPayScheme()
{
    return withGameId("hovanesdk.aliPay");
}

std::string HVConfigure::unionPayScheme()
{
    return withGameId("hovanesdk.unionPay");
}

std::string HVConfigure::sdkCallScheme()
{
    return withGameId("hovanesdk.callscheme");
}

std::string HVConfigure::wxPayH5Refer()
{
    // With game id "77" this gives "hovanesdk.wePay77." followed by the web domain, so it starts
    // with the same text as wxPayScheme() and the two must change together.
    return withGameId("hovanesdk.wePay") + "." + foundation::Settings::shared().stringForKey("platform.webDomain");
}

std::string HVConfigure::gameBoxScheme()
{
    return "BoxPellin";
}

void HVConfigure::resetForTesting()
{
    registration() = {};
}
