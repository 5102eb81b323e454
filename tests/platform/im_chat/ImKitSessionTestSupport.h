#pragma once

#include "platform/core/HVConfigure.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/ImKitEntry.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ImKitStrings.h"

#include "tools/standin-server/ImService.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/ImageLoader.h"

#include <chrono>
#include <string>

namespace imkittest {

// The assembled bundle's pictures and texts for the SDK and the IM kit, for
// one test; dropBundleResources puts the empty ones back.
inline void useBundleResources()
{
    foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
    hv_resetSDKResourceBundleForTesting();
    vendors::im::ImKitStrings::reloadForTesting();
}

inline void dropBundleResources()
{
    ui::ImageLoader::shared().clearMemoryCache();
    foundation::Bundle::setMainBundlePath("");
    hv_resetSDKResourceBundleForTesting();
    vendors::im::ImKitStrings::reloadForTesting();
}

// Sets the IM entry up and logs the user in to the IM service at the
// setting, with the signature of the service's secret; whether the login
// came within a bound far above any real wait.
inline bool loginKitUser(const std::string& userId, const std::string& secret)
{
    ImKitEntry::sharedInstance().setupWithAppId(HVConfigure::TIMAppId(), 0);
    bool loggedIn = false;
    ImKitEntry::sharedInstance().login(userId, standin::ImService::signatureFor(secret, userId),
        [&] { loggedIn = true; }, [](int, const std::string&) {});
    return foundation::RunLoop::main().runUntil([&] { return loggedIn; }, std::chrono::seconds(20));
}

// Drops the IM entry and the IM SDK's connection and listeners.
inline void endKitSession()
{
    ImKitEntry::sharedInstance().resetForTesting();
    vendors::im::V2TIMManager::resetForTesting();
}

} // namespace imkittest
