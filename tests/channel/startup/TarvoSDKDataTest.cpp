/*
 * Sends analytics events and profile updates to a local HTTP service and checks what arrives
 * there. The fixture starts the service, rewrites the report URL in the string table and clears
 * the shared status object. A test then calls the static reporting functions, which keep account,
 * role and super properties in that status object. Reports arrive asynchronously, so
 * waitForRecords runs the main loop until enough have come in, then hands back their records in
 * one array. An app id has to be set before the other calls, or they have no effect.
 */
#include "channel/startup/TarvoSDKData.h"

#include "ChannelTestSupport.h"

#include "channel/core/TarvoSDKStatus.h"
#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/RunLoop.h"
#include "tools/standin-server/ReportService.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/RunningServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using channeltest::ChannelBundleScope;

// The stand-in report service on a loopback port, the string table pointed
// at it, and a fresh reporting state.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nlohmann::json table = channeltest::sourceTable();
        // The service is built from the table's original URL, so this read must come before the
        // entry is overwritten below.
        m_service = std::make_shared<standin::ReportService>(table["TarvoSDKBiUrl"].get<std::string>());
        standin::Router router;
        ASSERT_TRUE(standin::mountReportService(router, m_service));
        m_server = std::make_unique<standin::test::RunningServer>(std::move(router));
        ASSERT_TRUE(m_server->listening());
        // The port is known once the server listens, so the URL is put together here and the table
        // installed after it. A report URL is the loopback address, the service's mount prefix and
        // "report".
        table["TarvoSDKBiUrl"] = "http://127.0.0.1:" + std::to_string(m_server->port()) + m_service->mountPrefix() + "report";
        TarvoSDKStringUtil::instance().setDicTarvoSDK(table);
        // The status object outlives a single test. An account or role left in it would show up in
        // the next test's records, so it is reset both here and in TearDown.
        TarvoSDKStatus::statusTarvoSDK() = TarvoSDKStatus();
    }
    void TearDown() override { TarvoSDKStatus::statusTarvoSDK() = TarvoSDKStatus(); }

    // The records of the first count reports, once they have all arrived.
    nlohmann::json waitForRecords(size_t count)
    {
        // The count is of reports, not of records, and includes those that arrived earlier in the
        // test. After waitForRecords(1), a call with 2 therefore waits for one more.
        const bool arrived = foundation::RunLoop::main().runUntil(
            [&] { return m_service->reports().size() >= count; }, std::chrono::seconds(20));
        // A timeout does not stop the function. The reports received so far are printed and their
        // records returned, so callers that index further check the size first.
        EXPECT_TRUE(arrived) << m_service->reports().dump();
        nlohmann::json records = nlohmann::json::array();
        for (const auto& report : m_service->reports())
            for (const auto& record : report["records"])
                records.push_back(record);
        return records;
    }

    // The id "77" is what the account test later expects as game_id. Members are destroyed in
    // reverse order, so the server goes before the service it serves and the bundle goes last.
    ChannelBundleScope m_bundle { { { "TarvoSDKParams", { { "TarvoSDK_GameAppId", "77" } } } } };
    std::shared_ptr<standin::ReportService> m_service;
    std::unique_ptr<standin::test::RunningServer> m_server;
};

TEST_F(DataTest, WithoutAnAppIdNothingIsStoredOrSent)
{
    // An empty app id leaves reporting off, so the four calls after it must neither change the
    // status object nor send anything.
    TarvoSDKData::initTarvoSDKData("", "key", "0");
    TarvoSDKData::setTarvoSDKDataAccountId("u1");
    TarvoSDKData::setTarvoSDKDataRoleId("r1");
    TarvoSDKData::eventTarvoSDKData("login", { { "early", 1 } });
    TarvoSDKData::setTarvoSDKDataUserProperty({ { "vip", 1 } });
    EXPECT_EQ(TarvoSDKStatus::statusTarvoSDK().biAccountIdTarvoSDK, "");
    EXPECT_TRUE(TarvoSDKStatus::statusTarvoSDK().biPreSetParamsTarvoSDK.empty());

    // A report made afterwards is the only one the service ever sees.
    TarvoSDKData::initTarvoSDKData("1234", "key", "0");
    TarvoSDKData::eventTarvoSDKData("later");
    const nlohmann::json records = waitForRecords(1);
    // Waiting for silence proves little, so a valid report is sent last. If the "login" event or
    // the "vip" update had been sent too, the count would be above 1 or the first name would
    // differ.
    ASSERT_EQ(m_service->reports().size(), 1u);
    EXPECT_EQ(records[0]["event_name"], "later");
}

TEST_F(DataTest, EachEventCarriesOnlyItsOwnParametersAndAValidCrc)
{
    TarvoSDKData::initTarvoSDKData("1234", "secret-key", "0");
    TarvoSDKData::setTarvoSDKDataAccountId("u1");
    TarvoSDKData::eventTarvoSDKData("first", { { "level", 3 } });
    TarvoSDKData::eventTarvoSDKData("second", { { "gold", 50 } });
    nlohmann::json records = waitForRecords(2);
    EXPECT_EQ(m_service->refusedCount(), 0) << "the CRC in the URL did not match the body";
    ASSERT_EQ(records.size(), 2u);
    // The two events may arrive in either order, so they are sorted by name before the checks by
    // index.
    if (records[0]["event_name"] != "first")
        std::swap(records[0], records[1]);
    EXPECT_EQ(records[0]["type"], "track");
    EXPECT_EQ(records[0]["data"]["level"], 3);
    EXPECT_FALSE(records[0]["data"].contains("gold"));
    EXPECT_EQ(records[1]["data"]["gold"], 50);
    EXPECT_FALSE(records[1]["data"].contains("level")) << "the first event's parameters leaked";
    EXPECT_EQ(records[1]["data"]["account_id"], "u1");
    // No role was set in this test, so the key is left out instead of being sent empty.
    EXPECT_FALSE(records[1]["data"].contains("roleid"));
    EXPECT_EQ(m_service->reports()[0]["appId"], "1234");
}

TEST_F(DataTest, ASecondAccountCallResetsTheRoleAndTheSuperProperties)
{
    // The channel id is set after SetUp's reset and before the account call, because the rebuilt
    // super properties take their channelid from it.
    TarvoSDKStatus::statusTarvoSDK().channelIdTarvoSDK = "9";
    TarvoSDKData::initTarvoSDKData("1234", "key", "0");
    TarvoSDKData::setTarvoSDKDataAccountId("u1");
    TarvoSDKData::setTarvoSDKDataRoleId("r1");
    TarvoSDKData::setTarvoSDKDataSuperProperty({ { "extra", true } });
    // Setting the same role again keeps "extra". This contrasts with the account call below, which
    // resets even though the id is the same.
    TarvoSDKData::setTarvoSDKDataRoleId("r1");
    EXPECT_TRUE(TarvoSDKStatus::statusTarvoSDK().biSuperParamsTarvoSDK.contains("extra")) << "the same role reset";

    TarvoSDKData::setTarvoSDKDataAccountId("u1");
    EXPECT_EQ(TarvoSDKStatus::statusTarvoSDK().biRoleIdTarvoSDK, "");
    // Comparing the whole object shows both that "extra" is gone and that the two base properties
    // were put back.
    EXPECT_EQ(TarvoSDKStatus::statusTarvoSDK().biSuperParamsTarvoSDK,
        (nlohmann::json { { "channelid", "9" }, { "game_id", "77" } }));
    TarvoSDKData::eventTarvoSDKData("after");
    const nlohmann::json records = waitForRecords(1);
    EXPECT_FALSE(records[0]["data"].contains("roleid"));
    EXPECT_FALSE(records[0]["data"].contains("extra"));
    EXPECT_EQ(records[0]["data"]["game_id"], "77");
}

TEST_F(DataTest, AUserPropertyReportWithoutADictionaryCarriesNoStoredProperties)
{
    TarvoSDKData::initTarvoSDKData("1234", "key", "0");
    TarvoSDKData::setTarvoSDKDataUserProperty({ { "vip", 3 } });
    waitForRecords(1);
    // Null stands in for the dictionary here. The report is still sent, but must not pick up "vip"
    // from the call before.
    TarvoSDKData::setTarvoSDKDataUserProperty(nullptr);
    const nlohmann::json records = waitForRecords(2);
    ASSERT_EQ(records.size(), 2u);
    // The records are counted together instead of by index, so the check holds in either order:
    // one has "vip", the other does not.
    int withVip = 0;
    for (const auto& record : records) {
        EXPECT_EQ(record["type"], "profile");
        EXPECT_EQ(record["data"]["action_type"], "profile_set");
        withVip += record["data"]["properties"].contains("vip") ? 1 : 0;
    }
    EXPECT_EQ(withVip, 1);
}

} // namespace
