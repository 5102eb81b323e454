/*
 * Checks the JSON fingerprint built from device facts, the fallbacks for facts that cannot be
 * read, and the choice of carrier name. Tests write facts into the shared Device object and then
 * ask the shared tools instance, which reads them at call time. The full set of facts in
 * setFullDevice is the common starting point, and the fallback test removes facts from it one by
 * one. Carrier choice has its own table of cases, since it depends on the system version, the
 * single subscriber provider and the providers listed by slot.
 */
#include "channel/startup/TarvoSDKIdfbTools.h"

#include "ChannelTestSupport.h"

#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/Device.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace {

using channeltest::ChannelBundleScope;
using foundation::CellularProvider;
using foundation::Device;

// The device facts these tests change, put back afterwards. The Linux facts
// cannot be unset, so each test sets every one it reads.
class IdfbToolsTest : public ::testing::Test {
protected:
    // The tools instance is shared, so this longer wait would stay in force for later tests if
    // TearDown did not set it back to 500 milliseconds.
    void SetUp() override { TarvoSDKIdfbTools::instance().setCarrierWait(std::chrono::seconds(30)); }
    void TearDown() override
    {
        TarvoSDKIdfbTools::instance().setCarrierWait(std::chrono::milliseconds(500));
        Device& device = Device::current();
        device.setName(m_name);
        device.setSystemVersion(m_version);
        device.setSubscriberCellularProvider(m_subscriber);
        device.setServiceSubscriberCellularProviders(m_services);
    }

    static void setFullDevice()
    {
        Device& device = Device::current();
        device.setBootTimeSeconds(1700000000);
        device.setLocaleCountryCode("CN");
        device.setPreferredLanguages({ "zh-Hans-CN", "en-US" });
        device.setName("Lan's phone");
        device.setSystemVersion("16.0");
        device.setMachine("iPhone14,2");
        device.setSubscriberCellularProvider(CellularProvider { "AT&T", "310", "410", "us" });
        // With no slot providers the carrier comes from the subscriber above, whose name is
        // expected unchanged as "AT&T".
        device.setServiceSubscriberCellularProviders({});
        device.setPhysicalMemory(6000000000);
        device.setFileSystemSize(128000000000);
        // The nanoseconds tell the two time formats apart. Here 500000000 ns appears as ".500000",
        // with six digits, while the 5 ns of "/var/mobile" below appear as ".000000005", with
        // nine.
        device.setBirthTime("/var/mobile/Library/UserConfigurationProfiles", timespec { 1600000000, 500000000 });
        device.setHardwareModel("D63AP");
        device.setTimeZoneSecondsFromGMT(28800);
        // The expected mnt_id is what follows "com.apple.os.update-", including the "@" and the
        // device path.
        device.setRootMountSource("com.apple.os.update-0A1B2C@/dev/disk1s1");
        device.setBirthTime("/var/mobile", timespec { 1600000000, 5 });
    }

    ChannelBundleScope m_bundle;
    const std::string m_name = Device::current().name();
    const std::string m_version = Device::current().systemVersion();
    const std::optional<CellularProvider> m_subscriber = Device::current().subscriberCellularProvider();
    const std::map<std::string, CellularProvider> m_services = Device::current().serviceSubscriberCellularProviders();
};

TEST_F(IdfbToolsTest, TheFingerprintIsCompactJsonOfEveryFact)
{
    setFullDevice();
    const std::string text = TarvoSDKIdfbTools::instance().getTarvoSDKIdfbInfo();
    // The device name contains a space, but it enters the JSON as an MD5 digest, so any space
    // found here would come from the formatting.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
    // Comparing whole objects makes a missing or an extra key fail, while key order does not
    // matter. Numbers are expected as strings, so 28800 without quotes would not match.
    const nlohmann::json expected = {
        { "boot_time_in_sec", "1700000000" },
        { "country_code", "CN" },
        { "language", "zh-Hans-CN" },
        { "devicename2", TarvoSDKUtils::TarvoSDKMd5("Lan's phone") },
        { "system_version", "16.0" },
        { "machine", "iPhone14,2" },
        { "carrier_info", "AT&T" },
        { "memory", "6000000000" },
        { "disk", "128000000000" },
        { "sys_file_time", "1600000000.500000" },
        { "model", "D63AP" },
        { "time_zone", "28800" },
        { "mnt_id", "0A1B2C@/dev/disk1s1" },
        { "device_init_time", "1600000000.000000005" },
    };
    EXPECT_EQ(nlohmann::json::parse(text), expected);
}

TEST_F(IdfbToolsTest, FactsThatCannotBeReadGiveTheirFallbacksOrAreLeftOut)
{
    // Starting from a complete device means that the differences checked below come from the facts
    // taken away here.
    setFullDevice();
    Device& device = Device::current();
    device.setName("");
    device.setBirthTime("/var/mobile/Library/UserConfigurationProfiles", std::nullopt);
    device.setBootTimeSeconds(std::nullopt);
    // A negative size counts as unreadable and gives "-1", the same answer as the missing size
    // tested at the end.
    device.setFileSystemSize(-1024);
    // This mount source has no update prefix, so there is nothing to cut out and mnt_id is empty.
    device.setRootMountSource("/dev/sda1");
    device.setBirthTime("/var/mobile", std::nullopt);
    // An empty list makes the language fall back to the locale code set on the next line.
    device.setPreferredLanguages({});
    device.setLocaleLanguageCode("fr");

    const nlohmann::json info = nlohmann::json::parse(TarvoSDKIdfbTools::instance().getTarvoSDKIdfbInfo());
    // An empty name and a missing configuration birth time drop their keys altogether. The other
    // facts keep their keys and carry a fallback value, so a reader of the JSON has to handle both
    // forms.
    EXPECT_FALSE(info.contains("devicename2"));
    EXPECT_FALSE(info.contains("sys_file_time"));
    EXPECT_EQ(info["boot_time_in_sec"], "0");
    EXPECT_EQ(info["disk"], "-1");
    EXPECT_EQ(info["mnt_id"], "");
    EXPECT_EQ(info["device_init_time"], "");
    EXPECT_EQ(info["language"], "fr");

    device.setFileSystemSize(std::nullopt);
    EXPECT_EQ(TarvoSDKIdfbTools::instance().diTarvoSDKsk(), "-1");
}

TEST_F(IdfbToolsTest, TheCarrierIsNamedByTheChosenProvider)
{
    struct Row {
        const char* name;
        const char* version;
        std::optional<CellularProvider> subscriber;
        std::map<std::string, CellularProvider> services;
        std::string expected;
    };
    // The names here are Latin while the expected results are Chinese, which shows that for
    // country code 460 the answer is looked up by network code and not copied from the provider.
    const CellularProvider tietong { "Tietong", "460", "20", "cn" };
    const CellularProvider unicom { "Unicom", "460", "01", "cn" };
    // Without a network code there is nothing to look up, so the provider's own name is used.
    const CellularProvider noCode { "Blank", "460", "", "cn" };
    // An unlisted code such as 99 gives "unknown" and not the name "X". Slots are taken in key
    // order, so "a" comes before "b" although it is written second. A slot without a network code
    // is passed over: "0" is skipped and "1" gives Unicom, ahead of the Tietong subscriber. On
    // 12.0 the slots are ignored and the subscriber decides.
    const Row rows[] = {
        { "listed Chinese code", "16.0", tietong, {}, "中国铁通" },
        { "unlisted Chinese code", "16.0", CellularProvider { "X", "460", "99", "cn" }, {}, "unknown" },
        { "Chinese provider without a network code", "16.0", noCode, {}, "Blank" },
        { "foreign provider", "16.0", CellularProvider { "AT&T", "310", "410", "us" }, {}, "AT&T" },
        { "no provider", "16.0", std::nullopt, {}, "unknown" },
        { "first slot by key", "16.0", tietong, { { "b", unicom }, { "a", tietong } }, "中国铁通" },
        { "first slot lacks a network code", "16.0", tietong, { { "0", noCode }, { "1", unicom } }, "中国联通" },
        { "slots before 12.1 are not asked", "12.0", tietong, { { "0", unicom } }, "中国铁通" },
    };
    // All three inputs are set again for each row, so nothing carries over from the row before.
    for (const Row& row : rows) {
        Device& device = Device::current();
        device.setSystemVersion(row.version);
        device.setSubscriberCellularProvider(row.subscriber);
        device.setServiceSubscriberCellularProviders(row.services);
        EXPECT_EQ(TarvoSDKIdfbTools::instance().carrierTarvoSDKInfo(), row.expected) << row.name;
    }
}

} // namespace
