/*
 * Runs the install-time lookup under a hand-set clock and checks that the first answer is written
 * to the user defaults and comes back unchanged three days later.
 */
#include "channel/startup/TarvoSDKAppInfo.h"

#include "ChannelTestSupport.h"

#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/Clock.h"
#include "os/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using channeltest::ChannelBundleScope;

TEST(TarvoSDKAppInfo, TheFirstLaunchTimeIsStoredOnceAndKept)
{
    ChannelBundleScope bundle;
    foundation::UserDefaults& defaults = foundation::UserDefaults::standard();
    // Both keys must be gone before the lookup, because a date kept in the shared defaults would
    // win over the clock's time.
    defaults.removeObjectForKey(tarvoSDKStr("TarvoSDKHasLanched"));
    defaults.removeObjectForKey(tarvoSDKStr("TarvoSDKAppInstalledDate"));
    // 2024-01-01 00:00:00 UTC is 08:00 in China.
    foundation::ManualClock clock(std::chrono::steady_clock::now(), std::chrono::system_clock::from_time_t(1704067200));
    foundation::setClock(&clock);

    const std::string first = TarvoSDKAppInfo::appInfoTarvoSDK().getTarvoSDKAppInstallTime();
    EXPECT_EQ(first, "2024-01-01 08:00:00");
    EXPECT_EQ(defaults.stringForKey(tarvoSDKStr("TarvoSDKAppInstalledDate")), first);
    // A time computed afresh would now read 2024-01-04 08:00:00, so equality shows that the stored
    // text is used.
    clock.advance(24h * 3);
    EXPECT_EQ(TarvoSDKAppInfo::appInfoTarvoSDK().getTarvoSDKAppInstallTime(), first);

    // The clock is a local variable, so the global pointer to it is cleared before the function
    // ends.
    foundation::setClock(nullptr);
    defaults.removeObjectForKey(tarvoSDKStr("TarvoSDKHasLanched"));
    defaults.removeObjectForKey(tarvoSDKStr("TarvoSDKAppInstalledDate"));
}

} // namespace
