#include "os/foundation/Device.h"

#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include "TestSupport.h"

#include <regex>

namespace foundation {
namespace {

using test::ScopedTempDir;
using test::writeTextFile;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { setHomeDirectory(m_home.path()); }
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
    const std::regex uuidV4("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::string first = Device().identifierForVendor();
    EXPECT_TRUE(std::regex_match(first, uuidV4)) << first;
    EXPECT_EQ(Device().identifierForVendor(), first) << "a new launch made a new id";
    EXPECT_EQ(test::readTextFile(m_home / "Library/identifierForVendor"), first);

    ScopedTempDir otherHome;
    setHomeDirectory(otherHome.path());
    std::string other = Device().identifierForVendor();
    EXPECT_TRUE(std::regex_match(other, uuidV4)) << other;
    EXPECT_NE(other, first);
}

TEST_F(DeviceTest, MalformedStoredVendorIdIsReplacedAndLogged)
{
    writeTextFile(m_home / "Library/identifierForVendor", "not-a-uuid");
    SystemLogCapture log;
    std::string id = Device().identifierForVendor();

    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(test::readTextFile(m_home / "Library/identifierForVendor"), id);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(DeviceTest, VendorIdSetForTheProcessIsNotStored)
{
    Device device;
    device.setIdentifierForVendor("00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(device.identifierForVendor(), "00000000-0000-4000-8000-000000000000");
    EXPECT_FALSE(std::filesystem::exists(m_home / "Library/identifierForVendor"));
}

} // namespace
} // namespace foundation
