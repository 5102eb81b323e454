/*
 * Checks facts about the device and the app: the system version packed into one number, the CPU
 * name, and whether the embedded provisioning profile marks a development build. The tests change
 * the process-wide Device and main bundle, so they save the original values first and put them
 * back at the end.
 */
#include "engine/base/DeviceFacts.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Device.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ostrel::testing::TestFolder;

TEST(DeviceFactsTest, SystemVersionPackedOnce)
{
    foundation::Device& device = foundation::Device::current();
    const std::string original = device.systemVersion();
    // The major version fills the top byte, the minor the next, and the patch sits in the low
    // bits: 15.7.10 gives 0x0F, 0x07 and 0x0A. Missing parts count as 0, and a part is read only
    // up to its first non-digit, so "0b2" is 0.
    const std::pair<std::string, uint32_t> cases[] = {
        {"16.0", 0x10000000},
        {"16.4.1", 0x10040001},
        {"9", 0x09000000},
        {"15.7.10", 0x0F07000A},
        {"17.0b2.3", 0x11000003},
    };
    for (const auto& [version, expected] : cases) {
        device.setSystemVersion(version);
        // Without the reset, each row would see the number kept from the first one.
        ostrel::resetSystemVersionNumberForTesting();
        EXPECT_EQ(ostrel::systemVersionNumber(), expected) << version;
    }
    // The number is kept once read.
    device.setSystemVersion("1.0");
    EXPECT_EQ(ostrel::systemVersionNumber(), 0x11000003u);

    device.setSystemVersion(original);
    ostrel::resetSystemVersionNumberForTesting();
}

TEST(DeviceFactsTest, CpuArchitecture)
{
    EXPECT_EQ(ostrel::cpuArchitecture(), "arm64");
}

// A provisioning profile: a binary signature envelope around the XML property
// list.
std::string profileWith(const std::string& entitlementValue)
{
    // The length is given because the fourth byte is zero and would otherwise end the string.
    std::string profile("\x30\x82\x1F\x00\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02\xA0\x00", 17);
    profile += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>AppIDName</key><string>Game</string>\n"
               "<key>Entitlements</key><dict>\n"
               "<key>application-identifier</key><string>TEAM.com.example.game</string>\n";
    // An empty value leaves the key out entirely, which is a different case from a false value.
    if (!entitlementValue.empty())
        profile += "<key>get-task-allow</key>" + entitlementValue + "\n";
    profile += "</dict>\n</dict>\n</plist>";
    // Bytes after the closing tag make sure that the property list is cut out at both ends before
    // it is parsed.
    profile += std::string("\xA0\x82\x0B\x45\x00\xFF", 6);
    return profile;
}

TEST(DeviceFactsTest, DevelopmentSigningFromEmbeddedProfile)
{
    struct Case {
        const char* name;
        std::string profile; // empty: no profile in the bundle
        bool expected;
    };
    // Only a true boolean or a nonzero integer counts; the text "true" does not, and a missing or
    // unreadable profile means false.
    const Case cases[] = {
        {"development", profileWith("<true/>"), true},
        {"distribution", profileWith("<false/>"), false},
        {"integer one", profileWith("<integer>1</integer>"), true},
        {"integer zero", profileWith("<integer>0</integer>"), false},
        {"string", profileWith("<string>true</string>"), false},
        {"no entitlement", profileWith(""), false},
        {"no profile", "", false},
        {"no plist", std::string("\x30\x82 binary only", 15), false},
        {"unterminated plist", "<plist version=\"1.0\"><dict><key>Entitlements</key>", false},
        {"broken plist", "<plist version=\"1.0\"><dict><key>Entitlements</key></plist>", false},
    };
    const std::string originalBundle = foundation::Bundle::mainBundle().resourcePath();
    for (const Case& c : cases) {
        // A fresh folder for each case keeps an earlier profile from being found by the "no
        // profile" row.
        TestFolder bundle;
        bundle.write("Info.json", R"({"CFBundleIdentifier": "com.example.game"})");
        if (!c.profile.empty())
            bundle.write("embedded.mobileprovision", c.profile);
        foundation::Bundle::setMainBundlePath(bundle.path().string());
        EXPECT_EQ(ostrel::isDevelopmentSigned(), c.expected) << c.name;
    }
    foundation::Bundle::setMainBundlePath(originalBundle);
}

} // namespace
