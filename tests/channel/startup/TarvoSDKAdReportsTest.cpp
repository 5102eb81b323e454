/*
 * Checks the reports sent to the attribution service (registration, role login, level-up and
 * install) and the activation post to the channel server that brings an install report with it.
 * Each fixture starts local servers and rewrites the string table so that the code under test
 * calls them. The tests then run the main loop until the expected number of reports has arrived.
 * Device, table and utility objects are shared, so values a test replaces on the device are put
 * back. Much of the checking concerns signs and values that contain query separators.
 */
#include "channel/core/TarvoSDKUtils.h"

#include "ChannelServerSupport.h"

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/startup/TarvoSDKIdfbTools.h"

#include "os/foundation/Device.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "tools/standin-server/AdService.h"
#include "tools/standin-server/ChannelSearchAds.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/RunningServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using channeltest::ChannelBundleScope;
using foundation::CellularProvider;
using foundation::Device;

TEST(TarvoSDKAdGid, IsThePackageIdPlus2000)
{
    // The package id may be a number or text: 1234 gives 1234 + 2000 = 3234 either way. A missing
    // id, text that is no number, and 0 all count as 0 and give 2000.
    const std::pair<nlohmann::json, const char*> rows[] = {
        { 1234, "3234" }, { "1234", "3234" }, { nullptr, "2000" }, { "abc", "2000" }, { 0, "2000" },
    };
    for (const auto& [packageId, gid] : rows) {
        nlohmann::json params = nlohmann::json::object();
        // The null row leaves the key out altogether instead of storing a null.
        if (!packageId.is_null())
            params["TarvoSDK_GamePackageId"] = packageId;
        // The scope has to live until the call below, which reads the package id from the bundle
        // it installs.
        ChannelBundleScope bundle(nlohmann::json { { "TarvoSDKParams", params } });
        EXPECT_EQ(TarvoSDKUtils::getSharedInstance().getTarvoSDKADGid(), gid) << packageId.dump();
    }
}

// The stand-in attribution service on a loopback port, the table pointed at
// it, and a device whose carrier is "AT&T".
class AdReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nlohmann::json table = channeltest::sourceTable();
        // Takes the original address, since the mount prefix comes from it. The table is pointed
        // at the loopback port only once the server runs and its port is known.
        m_service = std::make_shared<standin::AdService>(table["TarvoSDKAdURL"].get<std::string>(),
            table["TarvoSDKAdSecret"].get<std::string>());
        standin::Router router;
        ASSERT_TRUE(standin::mountAdService(router, m_service));
        m_server = std::make_unique<standin::test::RunningServer>(std::move(router));
        ASSERT_TRUE(m_server->listening());
        table["TarvoSDKAdURL"] = "http://127.0.0.1:" + std::to_string(m_server->port()) + m_service->mountPrefix();
        TarvoSDKStringUtil::instance().setDicTarvoSDK(table);
        // The "&" in the carrier name would cut the query in two if it were sent unescaped.
        Device::current().setSubscriberCellularProvider(CellularProvider { "AT&T", "310", "410", "us" });
        // The tools object is shared, so this long wait lasts until TearDown sets 500 milliseconds
        // again.
        TarvoSDKIdfbTools::instance().setCarrierWait(std::chrono::seconds(30));
    }
    void TearDown() override
    {
        Device::current().setSubscriberCellularProvider(m_provider);
        TarvoSDKIdfbTools::instance().setCarrierWait(std::chrono::milliseconds(500));
        TarvoSDKUtils::getSharedInstance().TarvoSDKIdfa.clear();
    }

    // Returns all reports received so far in the test, not only new ones. The count is therefore a
    // running total, and a caller may find more than it asked for.
    nlohmann::json waitForReports(size_t count)
    {
        EXPECT_TRUE(foundation::RunLoop::main().runUntil(
            [&] { return m_service->reports().size() >= count; }, std::chrono::seconds(20)));
        return m_service->reports();
    }

    // Package id 1234 makes the expected gid 3234.
    ChannelBundleScope m_bundle { { { "TarvoSDKParams", { { "TarvoSDK_GamePackageId", 1234 } } } } };
    // Read while the fixture is constructed, before SetUp replaces the provider, so that TearDown
    // can put the earlier one back.
    const std::optional<CellularProvider> m_provider = Device::current().subscriberCellularProvider();
    std::shared_ptr<standin::AdService> m_service;
    std::unique_ptr<standin::test::RunningServer> m_server;
};

TEST_F(AdReportsTest, ReportsAreSignedAndCarryTheirValuesWhole)
{
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    utils.TarvoSDKIdfa = "11111111-2222-3333-4444-555555555555";
    // The user name holds both separators. Unescaped, the server would read user_name as "u=1" and
    // find an extra field x with the value 2.
    utils.doTarvoSDKNewAdRegister("u=1&x=2");
    const nlohmann::json registered = waitForReports(1)[0];
    EXPECT_TRUE(registered["signOk"]);
    const nlohmann::json& query = registered["query"];
    EXPECT_EQ(query["do"], "reg");
    EXPECT_EQ(query["gid"], "3234");
    EXPECT_EQ(query["net_isp"], "AT&T");
    EXPECT_EQ(query["user_name"], "u=1&x=2") << "a value split the query";
    EXPECT_FALSE(query.contains("x"));
    EXPECT_EQ(query["idfa"], utils.TarvoSDKIdfa);
    // Parsing without exceptions turns bad text into a value that is not an object, so the next
    // check fails and prints it. The machine data is JSON inside one query value, where the "&"
    // must survive as well.
    const nlohmann::json machine = nlohmann::json::parse(query["machine_info"].get<std::string>(), nullptr, false);
    ASSERT_TRUE(machine.is_object()) << query["machine_info"];
    EXPECT_EQ(machine["carrier_info"], "AT&T");

    utils.doTarvoSDKNewAdRoleLogin("u1", "r1", "s1");
    utils.doTarvoSDKNewAdRoleLevelUp("u1", "r1", "s1", "12");
    // Three includes the registration above. The other two are told apart by their "do" value, as
    // their order of arrival is not fixed.
    const nlohmann::json reports = waitForReports(3);
    for (const auto& report : reports) {
        EXPECT_TRUE(report["signOk"]) << report.dump();
        if (report["query"]["do"] == "update_level") {
            // A level-up sends "0" for the advertising id even though one is set, while
            // registration and login send the real one.
            EXPECT_EQ(report["query"]["idfa"], "0");
            EXPECT_EQ(report["query"]["level"], "12");
            EXPECT_FALSE(report["query"].contains("adid"));
        } else if (report["query"]["do"] == "login") {
            EXPECT_EQ(report["query"]["role_id"], "r1");
            EXPECT_EQ(report["query"]["idfa"], utils.TarvoSDKIdfa);
        }
    }
}

TEST_F(AdReportsTest, TheInstallReportCarriesTheSearchAdsTokenAndTheDataTheEndpointGaveForIt)
{
    // One token is answered with status 404; the other gets the service's default data. The
    // address is read here, before the table below replaces it with the local one.
    auto searchAds = std::make_shared<standin::SearchAdsService>(tarvoSDKStr("TarvoSDKAsaUrl"),
        nlohmann::json { { "refused-token", { { "status", 404 }, { "body", "unknown" } } } });
    standin::Router router;
    ASSERT_TRUE(standin::mountSearchAdsService(router, searchAds));
    standin::test::RunningServer server(std::move(router));
    ASSERT_TRUE(server.listening());
    nlohmann::json table = channeltest::sourceTable();
    // The table is rebuilt from its source, so the fixture's attribution address has to be carried
    // over or the reports would not reach the local service.
    table["TarvoSDKAdURL"] = tarvoSDKStr("TarvoSDKAdURL");
    table["TarvoSDKAsaUrl"] = "http://127.0.0.1:" + std::to_string(server.port()) + searchAds->mountPrefix() + "attribution";
    TarvoSDKStringUtil::instance().setDicTarvoSDK(table);
    // The token is device-wide and is put back at the end of the test.
    const std::optional<std::string> token = Device::current().searchAdsAttributionToken();

    // The data is a JSON text: its quotes, colons and braces arrive whole.
    const std::pair<const char*, std::string> rows[] = { { "good-token", standin::SearchAdsService::kDefaultData },
        { "refused-token", "" } };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].first);
        Device::current().setSearchAdsAttributionToken(rows[i].first);
        TarvoSDKUtils::getSharedInstance().doTarvoSDKNewAdInstall();
        // Each report is awaited before the next token is set, so the report for row i is at index
        // i: one report is awaited for index 0, then two for index 1.
        const nlohmann::json report = waitForReports(i + 1)[i];
        EXPECT_TRUE(report["signOk"]);
        EXPECT_EQ(report["query"]["do"], "active");
        EXPECT_EQ(report["query"]["apple_token"], rows[i].first);
        // A refused token does not stop the report: it still goes out with the token, and the data
        // is empty.
        EXPECT_EQ(report["query"]["apple_data"], rows[i].second);
    }
    // The endpoint is asked once for each token, in the order they were set.
    EXPECT_EQ(searchAds->tokens(), (std::vector<std::string> { "good-token", "refused-token" }));
    Device::current().setSearchAdsAttributionToken(token);
}

} // namespace

namespace {

// The channel server beside the attribution service, for the activation.
class ActivationTest : public AdReportsTest {
protected:
    void SetUp() override
    {
        AdReportsTest::SetUp();
        // Read before the channel server is set up. The table is then built anew from the source,
        // so the addresses of both servers must be written back into it.
        const std::string adUrl = tarvoSDKStr("TarvoSDKAdURL");
        m_channel = std::make_unique<channeltest::ChannelServerScope>();
        nlohmann::json table = channeltest::sourceTable();
        table["TarvoSDKServerUrl1"] = tarvoSDKStr("TarvoSDKServerUrl1");
        table["TarvoSDKAdURL"] = adUrl;
        TarvoSDKStringUtil::instance().setDicTarvoSDK(table);
        // The second server address is not taken from the table here but set as the domain on the
        // shared utilities.
        TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = m_channel->base("", "TarvoSDKServerUrl2");
    }
    void TearDown() override
    {
        // Taken down in the reverse order of set-up, the channel server before the attribution
        // service.
        m_channel.reset();
        AdReportsTest::TearDown();
    }

    size_t activeRequests() const
    {
        size_t count = 0;
        for (const auto& request : m_channel->service().receivedRequests())
            count += request["path"].get<std::string>().ends_with(tarvoSDKStr("TarvoSDKApiActive")) ? 1 : 0;
        return count;
    }
    // Sets whether the server accepts activations: 0 refuses and 1 accepts. A later call replaces
    // the earlier value, which lets one test move from refusal to acceptance.
    void answerActivation(int success)
    {
        // The server checks the sign over the nine device fields.
        m_channel->service().mergeScenario({ { "answers",
                                                 { { "TarvoSDKApiActive", { { "json", { { "success", success } } } } } } },
            { "signed",
                { { "TarvoSDKApiActive",
                    { "TarvoSDKdevicename", "TarvoSDKpackage_id", "TarvoSDKidfa", "TarvoSDKidfv", "TarvoSDKuuid",
                        "TarvoSDKimei", "TarvoSDKmac", "TarvoSDKplatform", "TarvoSDKVersion" } } } } });
    }

    std::unique_ptr<channeltest::ChannelServerScope> m_channel;
};

TEST_F(ActivationTest, AnUnacceptedActivationIsResentWithAnInstallReportUntilAccepted)
{
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    answerActivation(0);
    utils.postTarvoSDKActiveData();
    utils.postTarvoSDKActiveData();
    // The activation and the install report go to different servers, so each needs a wait of its
    // own.
    ASSERT_TRUE(channeltest::ChannelServerScope::runMainUntil([&] { return activeRequests() >= 2; }));
    const nlohmann::json installs = waitForReports(2);
    for (const auto& report : installs) {
        EXPECT_EQ(report["query"]["do"], "active");
        EXPECT_EQ(report["query"]["apple_token"], "");
        EXPECT_TRUE(report["signOk"]);
    }
    // Both posts were answered with success 0, so no install marker may have been written; a
    // marker would stop the next attempt.
    EXPECT_FALSE(utils.checkTarvoSDKInstalled());

    answerActivation(1);
    utils.postTarvoSDKActiveData();
    // The marker appears once the answer with success 1 has been handled.
    ASSERT_TRUE(channeltest::ChannelServerScope::runMainUntil([&] { return utils.checkTarvoSDKInstalled(); }));
    // Waits for the third install report before the last call, so that a late one cannot be
    // mistaken for a report made by that call.
    waitForReports(3);

    // With the install marker, nothing at all is sent.
    foundation::SystemLogCapture log;
    utils.postTarvoSDKActiveData();
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
        [](const std::string& line) { return line.find("TarvoSDK already postTarvoSDKActiveData") != std::string::npos; }));
    // The condition is never true, so the loop runs the full 100 milliseconds and gives an
    // unwanted request time to arrive.
    foundation::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(100));
    // Two refused activations and one accepted; the call made with the marker in place adds none,
    // and the same holds for the reports.
    EXPECT_EQ(activeRequests(), 3u);
    EXPECT_EQ(m_service->reports().size(), 3u);
}

TEST_F(ActivationTest, TheH5TimingsAreSignedWithoutTheClientFields)
{
    // The arguments are the click id and then three times, of which the second is the jump time,
    // checked below as "200".
    TarvoSDKUtils::getSharedInstance().postTarvoSDKHFiveData("c1", "100", "200", "300");
    nlohmann::json fields;
    // The condition also copies the fields of the matching request. They stay null until it has
    // arrived, and that is what ends the wait.
    ASSERT_TRUE(channeltest::ChannelServerScope::runMainUntil([&] {
        for (const auto& request : m_channel->service().receivedRequests())
            if (request["path"].get<std::string>().ends_with(tarvoSDKStr("TarvoSDKApiH5exetime")))
                fields = request["fields"];
        return !fields.is_null();
    }));
    EXPECT_EQ(fields["click_id"], "c1");
    EXPECT_EQ(fields["jump_time"], "200");
    // The bundle id marks the general client fields, which this post must leave out; the app
    // version is still sent.
    EXPECT_FALSE(fields.contains("bundleid"));
    EXPECT_TRUE(fields.contains("appversion"));
    std::vector<std::string> signedNames;
    // The names are looked up in the table, because the posted fields use its values, such as
    // "click_id", and not these keys. The sign is then rebuilt from the received values of exactly
    // these fields.
    for (const char* key : { "TarvoSDKpackage_id", "TarvoSDKClickId", "TarvoSDKBeginTime", "TarvoSDKJumpTime",
             "TarvoSDKEndTime", "TarvoSDKidfa", "TarvoSDKidfv", "TarvoSDKuuid", "TarvoSDKimei", "TarvoSDKip",
             "TarvoSDKmac", "TarvoSDKplatform", "TarvoSDKVersion", "TarvoSDKdevicename" })
        signedNames.push_back(tarvoSDKStr(key));
    EXPECT_EQ(fields["sign"], standin::ChannelService::signOf(fields, signedNames, channeltest::kTestSecret));
}

} // namespace
