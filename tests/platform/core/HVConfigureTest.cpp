/*
 * Checks that the payment and callback schemes end in the game id, that the referer also takes the
 * web domain from the settings, and that a reset clears the game id and orientation mask.
 */
#include "platform/core/HVConfigure.h"

#include "os/foundation/Settings.h"

#include <gtest/gtest.h>

namespace {

TEST(HVConfigure, SchemesAndTheRefererFollowTheGameIdAndTheBundleSettings)
{
    HVConfigure::setGameId("123");
    const std::string domain = foundation::Settings::shared().stringForKey("platform.webDomain");
    // An empty domain would reduce the referer check to a bare trailing dot.
    ASSERT_FALSE(domain.empty());
    const std::pair<std::string, std::string> cases[] = {
        { HVConfigure::wxPayScheme(), "hovanesdk.wePay123" },
        { HVConfigure::aliPayScheme(), "hovanesdk.aliPay123" },
        { HVConfigure::unionPayScheme(), "hovanesdk.unionPay123" },
        { HVConfigure::sdkCallScheme(), "hovanesdk.callscheme123" },
        { HVConfigure::wxPayH5Refer(), "hovanesdk.wePay123." + domain },
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
    // The IM application id is a ten-digit number from the settings.
    EXPECT_GE(HVConfigure::TIMAppId(), 1000000000);
    // The configuration is static, so this also keeps the game id from reaching later tests.
    HVConfigure::resetForTesting();
    EXPECT_FALSE(HVConfigure::gameId());
    EXPECT_EQ(HVConfigure::orientationMask(), 0u);
}

} // namespace
