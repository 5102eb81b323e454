/*
 * Checks the device queries for time zone, language, notch, screen size, device type and stored
 * ids against facts set by hand. The fixture saves several of the shared device and screen values
 * when it is built, the tests overwrite them through the setters, and TearDown writes them back.
 * The queries read these process-wide objects at the time of the call, so a test sets its facts
 * first and can change one between two checks to see its effect alone.
 */
#include "channel/startup/TarvoSDKDeviceInfo.h"

#include "ChannelTestSupport.h"

#include "os/foundation/Device.h"
#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using channeltest::ChannelBundleScope;
using foundation::Device;

// Puts back the device and screen facts the tests change.
class DeviceInfoTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_window->setHidden(true);
        Device::current().setSystemVersion(m_version);
        Device::current().setUserInterfaceIdiom(foundation::UserInterfaceIdiom::Phone);
        // An empty id makes the device read its stored one again.
        Device::current().setIdentifierForVendor("");
        ui::Screen::mainScreen().setBounds(m_screenSize);
        ui::Screen::mainScreen().setScale(m_scale);
        ui::Screen::mainScreen().setSafeAreaInsets(m_safeArea);
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
    }

    ChannelBundleScope m_bundle;
    // These initializers run when the fixture is built, before the test body, so they hold the
    // values from before any change. A new fixture is built for each test.
    const std::string m_version = Device::current().systemVersion();
    const ui::Size m_screenSize = ui::Screen::mainScreen().bounds().size;
    const double m_scale = ui::Screen::mainScreen().scale();
    const ui::EdgeInsets m_safeArea = ui::Screen::mainScreen().safeAreaInsets();
    std::shared_ptr<ui::Window> m_window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 812));
};

TEST_F(DeviceInfoTest, TimeZoneHoursTruncateTowardZeroAndTheLanguageLosesItsRegion)
{
    // The offsets are chosen to tell truncation from rounding down: -9000 s is -2.5 h and gives
    // -2, and -3599 s gives 0 where rounding down would give -1. Half-hour zones lose their half,
    // so 19800 s is 5.
    const std::pair<long, long> zones[] = { { -9000, -2 }, { 28800, 8 }, { -3599, 0 }, { 19800, 5 } };
    for (auto [seconds, hours] : zones) {
        Device::current().setTimeZoneSecondsFromGMT(seconds);
        EXPECT_EQ(TarvoSDKDeviceInfo::timeTarvoSDKZone(), hours) << seconds;
    }

    struct Row {
        std::vector<std::string> preferred;
        const char* expected;
    };
    // The first preferred language counts and is cut at its first hyphen, so "zh-Hans-CN" gives
    // "zh" and not "zh-Hans". With an empty list the locale's own code, set to "de" below, is the
    // fallback.
    const Row languages[] = { { { "zh-Hans-CN", "en" }, "zh" }, { { "en-US" }, "en" }, { { "ja" }, "ja" }, { {}, "de" } };
    Device::current().setLocaleLanguageCode("de");
    for (const Row& row : languages) {
        Device::current().setPreferredLanguages(row.preferred);
        EXPECT_EQ(TarvoSDKDeviceInfo::languageTarvoSDK(), row.expected) << row.expected;
    }
}

TEST_F(DeviceInfoTest, TheNotchIsTheFirstWindowsSafeAreaOnTheSideOfTheOrientation)
{
    ui::Screen::mainScreen().setBounds(ui::Size(375, 812));
    // Four different insets are used so that the returned number shows which side was read.
    ui::Screen::mainScreen().setSafeAreaInsets(ui::EdgeInsets { 44, 10, 34, 20 });
    Device::current().setSystemVersion("16.0");
    m_window->makeKeyAndVisible();
    EXPECT_TRUE(TarvoSDKDeviceInfo::isIPhoneNotchScreenTarvoSDK());

    // Portrait gives 34, the third inset, and upside down gives 44, the first. An unknown
    // orientation is treated as portrait.
    const std::pair<ui::InterfaceOrientation, double> sides[] = {
        { ui::InterfaceOrientation::Portrait, 34 },
        { ui::InterfaceOrientation::PortraitUpsideDown, 44 },
        { ui::InterfaceOrientation::LandscapeLeft, 10 },
        { ui::InterfaceOrientation::LandscapeRight, 20 },
        { ui::InterfaceOrientation::Unknown, 34 },
    };
    for (auto [orientation, inset] : sides) {
        ui::Application::shared().setStatusBarOrientation(orientation);
        EXPECT_EQ(TarvoSDKDeviceInfo::getIPhoneNotchScreenHeightTarvoSDK(), inset) << static_cast<int>(orientation);
    }

    Device::current().setUserInterfaceIdiom(foundation::UserInterfaceIdiom::Pad);
    EXPECT_FALSE(TarvoSDKDeviceInfo::isIPhoneNotchScreenTarvoSDK());
    // The idiom goes back to Phone before the version drops, so that the version alone explains
    // the next result.
    Device::current().setUserInterfaceIdiom(foundation::UserInterfaceIdiom::Phone);
    Device::current().setSystemVersion("10.3");
    EXPECT_FALSE(TarvoSDKDeviceInfo::isIPhoneNotchScreenTarvoSDK());
    // The screen still has its insets here, so the height of 0 comes from the old system version.
    EXPECT_EQ(TarvoSDKDeviceInfo::getIPhoneNotchScreenHeightTarvoSDK(), 0);
    Device::current().setSystemVersion("16.0");
    // A first inset of 20 with nothing on the other sides is not taken for a notch, so a nonzero
    // inset alone is not enough.
    ui::Screen::mainScreen().setSafeAreaInsets(ui::EdgeInsets { 20, 0, 0, 0 });
    EXPECT_FALSE(TarvoSDKDeviceInfo::isIPhoneNotchScreenTarvoSDK());
}

TEST_F(DeviceInfoTest, ScreenSizeIsInPixelsAndTheDeviceTypeFollowsTheIdiom)
{
    ui::Screen::mainScreen().setBounds(ui::Size(375, 667));
    // The scale makes both products end in a half: 375 * 2.5 is 937.5 and 667 * 2.5 is 1667.5. The
    // expected 938 and 1668 show rounding, as truncation would give 937 and 1667.
    ui::Screen::mainScreen().setScale(2.5);
    EXPECT_EQ(TarvoSDKDeviceInfo::getTarvoSDKScreenWidth(), 938);
    EXPECT_EQ(TarvoSDKDeviceInfo::getTarvoSDKScreenHeight(), 1668);
    EXPECT_EQ(TarvoSDKDeviceInfo::getTarvoSDKDeviceType(), "iPhone");
    Device::current().setUserInterfaceIdiom(foundation::UserInterfaceIdiom::Pad);
    EXPECT_EQ(TarvoSDKDeviceInfo::getTarvoSDKDeviceType(), "iPad");
}

TEST_F(DeviceInfoTest, TheDistinctIdIsTheVendorIdKeptInTheKeychain)
{
    const auto first = TarvoSDKDeviceInfo::getTarvoSDKDistinctId();
    ASSERT_TRUE(first);
    // This holds on a first read, when no id is saved yet and the vendor id is taken over.
    EXPECT_EQ(*first, Device::current().identifierForVendor());
    // The vendor id now differs from the saved one, so an equal result below must come from the
    // saved copy.
    Device::current().setIdentifierForVendor("00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(TarvoSDKDeviceInfo::getTarvoSDKDistinctId(), first) << "a saved id was replaced";
    const auto uuid = TarvoSDKDeviceInfo::getTarvoSDKUUID();
    ASSERT_TRUE(uuid);
    // The UUID is kept apart from the distinct id, and a second read must return the same value
    // too.
    EXPECT_NE(*uuid, *first);
    EXPECT_EQ(TarvoSDKDeviceInfo::getTarvoSDKUUID(), uuid);
}

} // namespace
