/*
 * Answers the device questions that reports ask, through static methods that keep nothing between
 * calls. Screen, idiom, language and time zone are read afresh from the system, while a row of
 * one-line getters hands its question to the shared TarvoSDKUtils. The vendor id and the random id
 * go through TarvoSDKKeyChain, which is given a key and a maker for the value, and the distinct id
 * is chosen between those two. Both notch answers share one helper for the system version and one
 * for the window's insets, and fall back to false or 0 without a window.
 */
#include "channel/startup/TarvoSDKDeviceInfo.h"

#include "channel/core/TarvoSDKKeyChain.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/Device.h"
#include "os/foundation/Tracking.h"
#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"

#include <cmath>
#include <cstdlib>

namespace {

// strtod stops at the second dot, so "11.4.1" is read as 11.4 and passes, while "10.3.3" gives
// 10.3 and fails. A text without a leading number gives 0 and counts as an older system.
bool systemFrom11()
{
    return std::strtod(foundation::Device::current().systemVersion().c_str(), nullptr) >= 11.0;
}

// The safe area of the application's first window. The app shell keeps its
// window itself and sets none on its delegate, so the first window is the
// one the game shows in.
std::optional<ui::EdgeInsets> firstWindowSafeArea()
{
    const auto windows = ui::Application::shared().windows();
    // front() on an empty list is undefined, and the list can be empty before the first window is
    // made.
    if (windows.empty())
        return std::nullopt;
    return windows.front()->safeAreaInsets();
}

} // namespace

bool TarvoSDKDeviceInfo::isIPhoneNotchScreenTarvoSDK()
{
    if (foundation::Device::current().userInterfaceIdiom() != foundation::UserInterfaceIdiom::Phone || !systemFrom11())
        return false;
    const auto insets = firstWindowSafeArea();
    return insets && insets->bottom > 0;
}

// Unlike the notch test above, this does not ask for a phone, so a tablet's inset is returned too.
double TarvoSDKDeviceInfo::getIPhoneNotchScreenHeightTarvoSDK()
{
    if (!systemFrom11())
        return 0;
    const auto insets = firstWindowSafeArea();
    if (!insets)
        return 0;
    switch (ui::Application::shared().statusBarOrientation()) {
    case ui::InterfaceOrientation::PortraitUpsideDown:
        return insets->top;
    case ui::InterfaceOrientation::LandscapeLeft:
        return insets->left;
    case ui::InterfaceOrientation::LandscapeRight:
        return insets->right;
    default:
        return insets->bottom;
    }
}

std::string TarvoSDKDeviceInfo::getTarvoSDKNetIsp() { return TarvoSDKUtils::getSharedInstance().getTarvoSDKNetIsp(); }
std::string TarvoSDKDeviceInfo::getTarvoSDKNetworktype() { return TarvoSDKUtils::getSharedInstance().getTarvoSDKNetworktype(); }
std::string TarvoSDKDeviceInfo::getTarvoSDKSystemVersion() { return TarvoSDKUtils::getSharedInstance().getTarvoSDKSystemVersion(); }
std::string TarvoSDKDeviceInfo::getTarvoSDKMac() { return TarvoSDKUtils::getSharedInstance().getTarvoSDKMac(); }
std::string TarvoSDKDeviceInfo::getTarvoSDKPhoneUserName() { return TarvoSDKUtils::getSharedInstance().getTarvoSDKPhoneUserName(); }
std::string TarvoSDKDeviceInfo::getTarvoSDKDeviceName() { return TarvoSDKUtils::getSharedInstance().getTarvoSDKDeviceName(); }
std::string TarvoSDKDeviceInfo::getTarvoSDKDeviceModel() { return TarvoSDKUtils::getSharedInstance().getTarvoSDKDeviceModel(); }
std::string TarvoSDKDeviceInfo::getTarvoSDKLocalPhoneModel() { return TarvoSDKUtils::getSharedInstance().getTarvoSDKLocalPhoneModel(); }

std::string TarvoSDKDeviceInfo::getTarvoSDKIdfa()
{
    return foundation::Tracking::shared().advertisingIdentifier();
}

std::optional<std::string> TarvoSDKDeviceInfo::getTarvoSDKIdfv()
{
    return TarvoSDKKeyChain::readOrSaveTarvoSDKKeychainValue(tarvoSDKStr("TarvoSDKKeyChainIDFV"), []() -> std::optional<std::string> {
        // An empty vendor id becomes nullopt, so that an empty text is not handed to the keychain
        // as an id to keep.
        std::string vendorId = foundation::Device::current().identifierForVendor();
        if (vendorId.empty())
            return std::nullopt;
        return vendorId;
    });
}

std::optional<std::string> TarvoSDKDeviceInfo::getTarvoSDKUUID()
{
    return TarvoSDKKeyChain::readOrSaveTarvoSDKKeychainValue(tarvoSDKStr("TarvoSDKKeyChainUUID"), [] { return foundation::makeUuid(); });
}

std::optional<std::string> TarvoSDKDeviceInfo::getTarvoSDKDistinctId()
{
    // The random id is asked for, and so made, only when there is no vendor id.
    if (auto vendorId = getTarvoSDKIdfv())
        return vendorId;
    return getTarvoSDKUUID();
}

long TarvoSDKDeviceInfo::getTarvoSDKScreenWidth()
{
    const ui::Screen& screen = ui::Screen::mainScreen();
    // Bounds are in points and the scale is pixels per point: a width of 375 at scale 3 gives
    // 1125. lround takes a fractional product to the nearest pixel instead of cutting it.
    return std::lround(screen.bounds().size.width * screen.scale());
}

long TarvoSDKDeviceInfo::getTarvoSDKScreenHeight()
{
    const ui::Screen& screen = ui::Screen::mainScreen();
    return std::lround(screen.bounds().size.height * screen.scale());
}

std::string TarvoSDKDeviceInfo::getTarvoSDKDeviceType()
{
    switch (foundation::Device::current().userInterfaceIdiom()) {
    case foundation::UserInterfaceIdiom::Phone:
        return tarvoSDKStr("TarvoSDKiPhone");
    case foundation::UserInterfaceIdiom::Pad:
        return tarvoSDKStr("TarvoSDKiPad");
    }
    // Reached by an idiom that is neither phone nor pad.
    return tarvoSDKStr("TarvoSDKTvMac");
}

long TarvoSDKDeviceInfo::timeTarvoSDKZone()
{
    // Integer division truncates toward zero: GMT-2:30 gives -2.
    return foundation::Device::current().timeZoneSecondsFromGMT() / 3600;
}

std::string TarvoSDKDeviceInfo::languageTarvoSDK()
{
    const foundation::Device& device = foundation::Device::current();
    const auto languages = device.preferredLanguages();
    const std::string language = languages.empty() ? device.localeLanguageCode() : languages.front();
    // Without a '-' find gives npos and substr takes the whole text: "en" stays "en", while
    // "zh-Hans-CN" becomes "zh".
    return language.substr(0, language.find('-'));
}
