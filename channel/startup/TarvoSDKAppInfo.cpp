/*
 * Answers questions about the running app through one shared object. Bundle id, name and versions
 * are passed on from TarvoSDKUtils, and the top view controller comes from
 * tarvoSDKTopViewController. Only the install time is worked out here, from two entries in the
 * standard user defaults.
 */
#include "channel/startup/TarvoSDKAppInfo.h"

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKTime.h"
#include "channel/core/TarvoSDKTopController.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/UserDefaults.h"
#include "os/ui/ViewController.h"

TarvoSDKAppInfo& TarvoSDKAppInfo::appInfoTarvoSDK()
{
    static TarvoSDKAppInfo info;
    return info;
}

std::optional<std::string> TarvoSDKAppInfo::getTarvoSDKBundleId() const
{
    return TarvoSDKUtils::getSharedInstance().getTarvoSDKBundleId();
}

std::optional<std::string> TarvoSDKAppInfo::getTarvoSDKAppName() const
{
    return TarvoSDKUtils::getSharedInstance().getTarvoSDKAppName();
}

std::optional<std::string> TarvoSDKAppInfo::getTarvoSDKAppVersion() const
{
    return TarvoSDKUtils::getSharedInstance().getTarvoSDKAppVersion();
}

std::optional<std::string> TarvoSDKAppInfo::getTarvoSDKAppBuildVersion() const
{
    return TarvoSDKUtils::getSharedInstance().getTarvoSDKAppBuildVersion();
}

std::string TarvoSDKAppInfo::getTarvoSDKAppInstallTime() const
{
    foundation::UserDefaults& defaults = foundation::UserDefaults::standard();
    const std::string launchedKey = tarvoSDKStr("TarvoSDKHasLanched");
    const std::string dateKey = tarvoSDKStr("TarvoSDKAppInstalledDate");
    // The flag alone decides: once it is set, the stored date is returned as it is, without a new
    // reading of the clock.
    if (defaults.boolForKey(launchedKey))
        return defaults.stringForKey(dateKey);
    const std::string now = TarvoSDKTime::getTarvoSDKFormatTime();
    // Date first, flag second: a flag without its date would make later calls return a time that
    // was never stored.
    defaults.setObject(dateKey, now);
    defaults.setObject(launchedKey, true);
    return now;
}

std::shared_ptr<ui::ViewController> TarvoSDKAppInfo::getTarvoSDKCurrentVC() const
{
    return tarvoSDKTopViewController();
}

std::shared_ptr<ui::View> TarvoSDKAppInfo::getTarvoSDKCurrentView() const
{
    auto controller = getTarvoSDKCurrentVC();
    return controller ? controller->view() : nullptr;
}
