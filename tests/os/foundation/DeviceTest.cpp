/*
 * Checks the facts a Device reports: phone defaults, values taken from the environment or from
 * Linux, and setters that override them. The vendor id is kept in a file beneath the home
 * directory, so the fixture points that setting at a fresh folder for each test and clears it
 * afterwards. A newly made Device stands for a new launch. Tests that change environment variables
 * do so through ScopedEnv.
 */
#include "os/foundation/Device.h"

#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include "TestSupport.h"

#include <ctime>
#include <regex>
#include <vector>

namespace foundation {
namespace {

using test::ScopedTempDir;
using test::writeTextFile;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { setHomeDirectory(m_home.path()); }
    // Clears the setting while m_home still exists, so no later test is left with a path to this
    // folder.
    void TearDown() override { setHomeDirectory(""); }

    ScopedTempDir m_home;
};

TEST_F(DeviceTest, FactsDefaultToAPhoneAndFollowTheirSettings)
{
    Device device;
    EXPECT_EQ(device.model(), "iPhone");
    EXPECT_EQ(device.systemName(), "iOS");
    EXPECT_EQ(device.systemVersion(), "16.0");
    EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::Phone);
    EXPECT_EQ(device.machine(), "iPhone14,2");

    device.setModel("iPad");
    device.setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    device.setMachine("iPad13,1");
    device.setSystemVersion("15.4");
    EXPECT_EQ(device.model(), "iPad");
    EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::Pad);
    EXPECT_EQ(device.machine(), "iPad13,1");
    EXPECT_EQ(device.systemVersion(), "15.4");
}

TEST_F(DeviceTest, VendorIdIsARandomUuidKeptAcrossLaunches)
{
    // The fixed 4 is the UUID version and [89AB] its variant. Only upper-case digits match.
    const std::regex uuidV4("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::string first = Device().identifierForVendor();
    EXPECT_TRUE(std::regex_match(first, uuidV4)) << first;
    // Each Device() is a new object, so an equal id has to come from outside it.
    EXPECT_EQ(Device().identifierForVendor(), first) << "a new launch made a new id";
    // The file holds the id alone, without a line end.
    EXPECT_EQ(test::readTextFile(m_home / "Library/identifierForVendor"), first);

    ScopedTempDir otherHome;
    // A fresh home gets its own id, so the earlier one is not carried over within the process.
    setHomeDirectory(otherHome.path());
    std::string other = Device().identifierForVendor();
    EXPECT_TRUE(std::regex_match(other, uuidV4)) << other;
    EXPECT_NE(other, first);
}

TEST_F(DeviceTest, MalformedStoredVendorIdIsReplacedAndLogged)
{
    writeTextFile(m_home / "Library/identifierForVendor", "not-a-uuid");
    // Capturing starts before the id is asked for, so the single line counted below covers both
    // finding the bad text and replacing it.
    SystemLogCapture log;
    std::string id = Device().identifierForVendor();

    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(test::readTextFile(m_home / "Library/identifierForVendor"), id);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(DeviceTest, VendorIdSetForTheProcessIsNotStored)
{
    Device device;
    // Set before the id is first read, so none is generated or written.
    device.setIdentifierForVendor("00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(device.identifierForVendor(), "00000000-0000-4000-8000-000000000000");
    EXPECT_FALSE(std::filesystem::exists(m_home / "Library/identifierForVendor"));
}

TEST_F(DeviceTest, LocaleFactsComeFromTheEnvironment)
{
    struct Row {
        const char* language; // LANGUAGE, "" for unset
        const char* lang;     // LANG
        const char* country;
        const char* languageCode;
        std::vector<std::string> preferred;
    };
    // The codeset and "@euro" are dropped, and zh_CN gains the script Hans. "C" gives English with
    // no country. In the last row LANGUAGE, split at the colon, supplies the preferred list alone;
    // country and language code still follow LANG.
    const Row rows[] = {
        { "", "zh_CN.UTF-8", "CN", "zh", { "zh-Hans-CN" } },
        { "", "en_US.UTF-8@euro", "US", "en", { "en-US" } },
        { "", "C", "", "en", { "en" } },
        { "", "de", "", "de", { "de" } },
        { "fr_FR:en_GB", "ja_JP.UTF-8", "JP", "ja", { "fr-FR", "en-GB" } },
    };
    for (const Row& row : rows) {
        test::ScopedEnv env;
        // Both variables outrank LANG under POSIX rules, so a value from the machine running the
        // test could hide the row's.
        env.unset("LC_ALL");
        env.unset("LC_MESSAGES");
        env.set("LANG", row.lang);
        if (*row.language)
            env.set("LANGUAGE", row.language);
        else
            env.unset("LANGUAGE");
        Device device;
        EXPECT_EQ(device.localeCountryCode(), row.country) << row.lang;
        EXPECT_EQ(device.localeLanguageCode(), row.languageCode) << row.lang;
        EXPECT_EQ(device.preferredLanguages(), row.preferred) << row.lang;
    }
}

TEST_F(DeviceTest, TimeZoneOffsetFollowsTzUnlessSet)
{
    test::ScopedEnv env;
    // POSIX counts hours west of Greenwich as positive: +2:30 means -(2 * 3600 + 30 * 60) = -9000
    // seconds, and CST-8 lies 28800 east.
    env.set("TZ", "XST+2:30");
    Device device;
    EXPECT_EQ(device.timeZoneSecondsFromGMT(), -9000);
    env.set("TZ", "CST-8");
    // The same Device sees the new TZ, so the offset is worked out at each call until one is set.
    EXPECT_EQ(device.timeZoneSecondsFromGMT(), 28800);
    device.setTimeZoneSecondsFromGMT(3600);
    EXPECT_EQ(device.timeZoneSecondsFromGMT(), 3600);
    env.unset("TZ");
    // The C library keeps the zone it last parsed; this makes it read the now unset TZ.
    tzset();
}

TEST_F(DeviceTest, MachineFactsAreReadFromLinuxUnlessSet)
{
    Device device;
    const long now = static_cast<long>(std::time(nullptr));
    const auto boot = device.bootTimeSeconds();
    ASSERT_TRUE(boot);
    EXPECT_GT(*boot, 0);
    EXPECT_LE(*boot, now);
    EXPECT_GT(device.physicalMemory(), 0);
    const auto size = device.fileSystemSize(m_home.path());
    ASSERT_TRUE(size);
    EXPECT_GT(*size, 0);
    EXPECT_FALSE(device.fileSystemSize(std::string(m_home / "missing")));
    // Only its presence is checked, since the source differs from machine to machine.
    EXPECT_TRUE(device.rootMountSource());
    EXPECT_FALSE(device.birthTime(std::string(m_home / "missing")));
    // Not every file system keeps birth times; where one is given, it is the
    // creation of the file just made.
    writeTextFile(m_home / "made", "x");
    if (auto born = device.birthTime(std::string(m_home / "made"))) {
        // now was read at the start of the test, so the file's time is allowed a minute either
        // way.
        EXPECT_GE(born->tv_sec, now - 60);
        EXPECT_LE(born->tv_sec, now + 60);
    }

    // Setting nullopt is itself an answer, "unknown"; it does not bring back the value read from
    // Linux.
    device.setBootTimeSeconds(std::nullopt);
    device.setPhysicalMemory(4096);
    // Set without a path and returned unchanged for "/", negative or not.
    device.setFileSystemSize(-5);
    device.setRootMountSource("com.apple.os.update-ABC@/dev/disk1s1");
    // Kept by path, which need not exist on the machine: 12 seconds and 34 nanoseconds.
    device.setBirthTime("/var/mobile", timespec { 12, 34 });
    EXPECT_FALSE(device.bootTimeSeconds());
    EXPECT_EQ(device.physicalMemory(), 4096);
    EXPECT_EQ(device.fileSystemSize("/"), -5);
    EXPECT_EQ(device.rootMountSource(), "com.apple.os.update-ABC@/dev/disk1s1");
    EXPECT_EQ(device.birthTime("/var/mobile")->tv_nsec, 34);
}

} // namespace
} // namespace foundation
