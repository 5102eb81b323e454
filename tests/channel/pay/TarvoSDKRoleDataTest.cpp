/*
 * Sends role events through the facade and checks the three places they can reach: the channel
 * server, the platform branch and the attribution service. The fixture adds a local attribution
 * server to the base one and points the string table at it. Each known kind is posted to its own
 * path and handed to the branch; entering a server and levelling up are also reported to
 * attribution, and entering a server hides the age icon. An unknown kind is sent to neither
 * server.
 */
#include "channel/dialogs/AgeTipsIconTarvoSDK.h"
#include "channel/dialogs/AgeTipsModelTarvoSDK.h"

#include "PayTestSupport.h"

#include "tools/standin-server/AdService.h"

#include <gtest/gtest.h>

namespace {

using namespace paytest;

// Role events through the facade, with the stand-in channel server and the
// stand-in attribution service.
class RoleDataTest : public PayFixture {
protected:
    void SetUp() override
    {
        PayFixture::SetUp();
        // Copied after the base set-up so that the entries it made are kept when the table is set
        // again with a new attribution address.
        nlohmann::json table = *TarvoSDKStringUtil::instance().dicTarvoSDK();
        // Built from the original address and secret: the service takes its mount prefix from the
        // first and checks signs with the second. The table entry may be replaced only after this.
        m_ads = std::make_shared<standin::AdService>(table["TarvoSDKAdURL"].get<std::string>(),
            table["TarvoSDKAdSecret"].get<std::string>());
        standin::Router router;
        ASSERT_TRUE(standin::mountAdService(router, m_ads));
        m_adServer = std::make_unique<standin::test::RunningServer>(std::move(router));
        table["TarvoSDKAdURL"] = "http://127.0.0.1:" + std::to_string(m_adServer->port()) + m_ads->mountPrefix();
        TarvoSDKStringUtil::instance().setDicTarvoSDK(table);
    }

    nlohmann::json role() const
    {
        // The level is a number here, while the server and attribution are expected to get the
        // text "12".
        return { { "TarvoSDK_ROLE_ID", "r-1" }, { "TarvoSDK_ROLE_NAME", "阿青" }, { "TarvoSDK_ROLE_LEVEL", 12 },
            { "TarvoSDK_ROLE_CREATE_TIME", "1700000000" }, { "TarvoSDK_ROLE_VIP", "3" },
            { "TarvoSDK_SERVER_ID", "s-3" }, { "TarvoSDK_SERVER_NAME", "三区" } };
    }
    nlohmann::json adQueries() const
    {
        nlohmann::json queries = nlohmann::json::array();
        for (const auto& report : m_ads->reports()) {
            // The sign is checked while the queries are gathered, so any test that reads them also
            // fails on a badly signed report.
            EXPECT_TRUE(report.value("signOk", false));
            queries.push_back(report["query"]);
        }
        return queries;
    }

    std::shared_ptr<standin::AdService> m_ads;
    std::unique_ptr<standin::test::RunningServer> m_adServer;
};

TEST_F(RoleDataTest, EachKindPostsTheSixRoleFieldsToItsPathAndReachesTheBranch)
{
    // Pairs the kind the game sends with the table name of the path it must be posted to.
    const char* const kinds[][2] = {
        { "TarvoSDK_SUBMIT_CHOOSE_SERVER", "TarvoSDKChooseServer" },
        { "TarvoSDK_SUBMIT_CHOOSE_ROLE", "TarvoSDKChooseRole" },
        { "TarvoSDK_SUBMIT_ROLE_CREATE", "TarvoSDKCreateRole" },
        { "TarvoSDK_SUBMIT_ROLE_ENTERSERVER", "TarvoSDKRoleLogin" },
        { "TarvoSDK_SUBMIT_ROLE_LEVELUP", "TarvoSDKRoleLevelUp" },
    };
    for (const auto& [kind, path] : kinds) {
        SCOPED_TRACE(kind);
        const size_t branchCalls = hovane->roles.size();
        facade->sendTarvoSDKData(kind, role());
        // The branch is called within the send itself, so this needs no wait, unlike the post
        // checked next.
        EXPECT_EQ(hovane->roles.size(), branchCalls + 1);
        ASSERT_TRUE(runUntil([&] { return requestsTo(path).size() == 1; }));
        const nlohmann::json fields = requestsTo(path)[0];
        EXPECT_EQ(fields[k("TarvoSDKserverid")], "s-3");
        EXPECT_EQ(fields[k("TarvoSDKservername")], "三区");
        EXPECT_EQ(fields[k("TarvoSDKroleid")], "r-1");
        EXPECT_EQ(fields[k("TarvoSDKrolename")], "阿青");
        EXPECT_EQ(fields[k("TarvoSDKRoleLevel")], "12");
        EXPECT_EQ(fields[k("TarvoSDKRoleCreateTime")], "1700000000");
        EXPECT_EQ(fields[k("TarvoSDKuserid")], "u-100");
        EXPECT_TRUE(fields.contains(k("TarvoSDKbundleid"))) << "the client fields follow";
        // Signed over the device, user and role fields, not the client ones.
        std::vector<std::string> signedNames;
        for (const char* key : { "TarvoSDKdevicename", "TarvoSDKpackage_id", "TarvoSDKidfa", "TarvoSDKidfv",
                 "TarvoSDKuuid", "TarvoSDKimei", "TarvoSDKmac", "TarvoSDKplatform", "TarvoSDKVersion", "TarvoSDKuserid",
                 "TarvoSDKserverid", "TarvoSDKservername", "TarvoSDKroleid", "TarvoSDKrolename", "TarvoSDKRoleLevel",
                 "TarvoSDKRoleCreateTime" })
            signedNames.push_back(k(key));
        // Recomputed from the fields as received, so a value changed after signing, or a client
        // field such as the bundle id in the signed text, would give a different sign.
        EXPECT_EQ(fields[k("TarvoSDKsign")], standin::ChannelService::signOf(fields, signedNames, channeltest::kTestSecret));
    }
    // Lets late reports arrive first; otherwise an unwanted third one could be missed by the
    // count.
    settle();
    EXPECT_EQ(adQueries().size(), 2u) << "only role logins and level-ups reach attribution";
}

TEST_F(RoleDataTest, EnterServerHidesTheAgeIconAndSendsTheRoleLoginLevelUpSendsTheLevel)
{
    auto icon = AgeTipsIconTarvoSDK::initTarvoSDKSDKAgeTipsIcon(0, 0, "", "");
    AgeTipsModelTarvoSDK::instance().ageTipsIconTarvoSDK = icon;
    // The icon needs a parent view, because losing that parent is how the test sees that it was
    // hidden.
    root->view()->addSubview(icon);

    facade->sendTarvoSDKData("TarvoSDK_SUBMIT_ROLE_CREATE", role());
    EXPECT_NE(icon->superview(), nullptr) << "only entering a server hides it";
    facade->sendTarvoSDKData("TarvoSDK_SUBMIT_ROLE_ENTERSERVER", role());
    EXPECT_EQ(icon->superview(), nullptr);
    facade->sendTarvoSDKData("TarvoSDK_SUBMIT_ROLE_LEVELUP", role());
    // Three events were sent, but creating a role makes no report, so two are awaited.
    ASSERT_TRUE(runUntil([&] { return m_ads->reports().size() == 2; }));
    // The shared model would otherwise keep this test's icon for the tests that follow.
    AgeTipsModelTarvoSDK::instance().ageTipsIconTarvoSDK = nullptr;

    // The two reports travel on separate connections, so they may arrive in
    // either order.
    nlohmann::json login;
    nlohmann::json levelUp;
    // Sorts the reports by their "do" value; one that is not a login is taken for the level-up and
    // has its own "do" checked below.
    for (const auto& query : adQueries())
        (query.value("do", "") == "login" ? login : levelUp) = query;
    EXPECT_EQ(login["user_name"], "u-100");
    EXPECT_EQ(login["role_id"], "r-1");
    EXPECT_EQ(login["server_id"], "s-3");
    EXPECT_EQ(levelUp["do"], "update_level");
    EXPECT_EQ(levelUp["level"], "12");
}

TEST_F(RoleDataTest, AnUnknownKindSendsNothingAndBeforeLoginNoUserIdIsSent)
{
    facade->sendTarvoSDKData("TarvoSDK_SUBMIT_SOMETHING", role());
    settle();
    EXPECT_TRUE(server.service().receivedRequests().empty());
    EXPECT_TRUE(m_ads->reports().empty());

    // An empty user id is the state before login.
    TarvoSDKUtils::getSharedInstance().TarvoSDKUserId.clear();
    facade->sendTarvoSDKData("TarvoSDK_SUBMIT_CHOOSE_SERVER", { { "TarvoSDK_SERVER_ID", "s-3" } });
    ASSERT_TRUE(runUntil([&] { return requestsTo("TarvoSDKChooseServer").size() == 1; }));
    const nlohmann::json fields = requestsTo("TarvoSDKChooseServer")[0];
    // A value that is not known is left out altogether, not sent as an empty field.
    EXPECT_FALSE(fields.contains(k("TarvoSDKuserid")));
    EXPECT_FALSE(fields.contains(k("TarvoSDKroleid"))) << "missing role values stay out";
    EXPECT_EQ(fields[k("TarvoSDKserverid")], "s-3");
}

} // namespace
