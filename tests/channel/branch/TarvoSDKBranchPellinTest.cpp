/*
 * Drives the Pellin branch through a recording double of the Hovane platform and a recording
 * delegate, and checks both ends. A channel call on the branch must reach the double with its
 * arguments in order. The blocks held by the double are then invoked by hand, and the delegate
 * must receive the matching answer. The platform binding is shared by the whole process, so the
 * fixture installs it before a test and removes it afterwards. The last test is separate and
 * checks the formatted time against a clock set by hand.
 */
#include "channel/branch/TarvoSDKBranch_Pellin.h"

#include "channel/branch/HovaneSDKCalls.h"
#include "channel/core/TarvoSDKTime.h"

#include "ChannelDoubles.h"
#include "ChannelTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using channeltest::RecordingHovane;

// Stores callback name and payload in order of arrival, so a test can check which answer came and
// also that no second one followed.
class RecordingDelegate final : public TarvoSDKBranchDelegate {
public:
    void channel_initTarvoSDKSuccess(const nlohmann::json& r) override { add("initSuccess", r); }
    void channel_initTarvoSDKFail(const nlohmann::json& r) override { add("initFail", r); }
    void channel_loginTarvoSDKSuccess(const nlohmann::json& r) override { add("loginSuccess", r); }
    void channel_loginTarvoSDKFail(const nlohmann::json& r) override { add("loginFail", r); }
    void channel_logoutTarvoSDKSuccess(const nlohmann::json& r) override { add("logoutSuccess", r); }
    void channel_logoutTarvoSDKFail(const nlohmann::json& r) override { add("logoutFail", r); }
    void channel_RegchargTarvoSDKSuccess(const nlohmann::json& r) override { add("paySuccess", r); }
    void channel_RegchargTarvoSDKFail(const nlohmann::json& r) override { add("payFail", r); }
    // These two callbacks carry no result, so a JSON null is stored in its place.
    void channel_openTarvoSDKUserCenter() override { add("open", nullptr); }
    void channel_closeTarvoSDKUserCenter() override { add("close", nullptr); }

    void add(const char* name, const nlohmann::json& result) { answers.push_back({ name, result }); }
    std::vector<std::pair<std::string, nlohmann::json>> answers;
};

class PellinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HovaneSDKCalls::install(hovane);
        branch->setDelegate(delegate);
    }
    // The binding is not owned by the fixture and would otherwise still lead to this test's double
    // when the next test starts.
    void TearDown() override { HovaneSDKCalls::install(nullptr); }

    // Builds the bundle info the branch reads at init. The app id is text and the game id a
    // number, so the init test also shows that the number 200001 reaches the platform as text.
    nlohmann::json info(const nlohmann::json& landscape)
    {
        nlohmann::json params = { { "ChannelParams", { { "Pellin_appid", "100001" }, { "Pellin_gameid", 200001 } } } };
        // A null argument leaves the key out altogether, so that row covers a missing setting, not
        // a null one.
        if (!landscape.is_null())
            params["TarvoSDK_landscape"] = landscape;
        return { { "TarvoSDKParams", params } };
    }

    // Members are destroyed in reverse order, so the bundle info outlives the fixture's hold on
    // the branch, the delegate and the double.
    channeltest::ChannelBundleScope bundle;
    std::shared_ptr<RecordingHovane> hovane = std::make_shared<RecordingHovane>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<TarvoSDKBranch_Pellin> branch = std::make_shared<TarvoSDKBranch_Pellin>();
};

TEST_F(PellinTest, RegistersWithTheOrientationOfTheInfoAndAnswersInitSuccess)
{
    struct Row {
        nlohmann::json landscape;
        int mask;
    };
    // true and the text 1 both select mask 24; false and a missing key both select 2.
    for (const Row& row : { Row { true, 24 }, Row { "1", 24 }, Row { false, 2 }, Row { nullptr, 2 } }) {
        SCOPED_TRACE(row.landscape.dump());
        bundle.setInfo(info(row.landscape));
        // One branch and one pair of recorders serve all four rows, so both lists are emptied
        // here. Otherwise the counts of three calls and one answer would add up across rows.
        hovane->calls.clear();
        delegate->answers.clear();
        branch->doTarvoSDKChannelInit();
        // Init makes three platform calls in this order: register, log switch, sign-out callback.
        // The size is asserted first because the lines below index into the list.
        ASSERT_EQ(hovane->calls.size(), 3u);
        EXPECT_EQ(hovane->calls[0],
            (nlohmann::json { { "call", "register" }, { "appId", "100001" }, { "gameId", "200001" }, { "mask", row.mask } }));
        EXPECT_EQ(hovane->calls[1]["enable"], true);
        EXPECT_EQ(hovane->calls[2]["call"], "signoutWithCallBack");
        ASSERT_EQ(delegate->answers.size(), 1u);
        EXPECT_EQ(delegate->answers[0].first, "initSuccess");
        EXPECT_EQ(delegate->answers[0].second, (nlohmann::json { { "code", "1" }, { "msg", "success" } }));
    }
    // Every sign-out, whatever its code, is a logout success.
    delegate->answers.clear();
    // The block handed over by init can fire more than once, and neither the code nor the text
    // passed in shows up in the answer.
    hovane->signoutBlock(-1, "账号注销");
    hovane->signoutBlock(3, "other");
    ASSERT_EQ(delegate->answers.size(), 2u);
    for (const auto& answer : delegate->answers) {
        EXPECT_EQ(answer.first, "logoutSuccess");
        EXPECT_EQ(answer.second, (nlohmann::json { { "code", "1" }, { "msg", "logout success" } }));
    }
}

TEST_F(PellinTest, LoginAnswersWithTheChannelUserOnlyWhenThePlatformCallsBack)
{
    branch->doTarvoSDKChannelLogin();
    // Starting the login must not answer by itself; the result exists only once the platform's
    // block has run.
    EXPECT_TRUE(delegate->answers.empty());
    hovane->loginBlock("1700000000", "alice", "sig");
    ASSERT_EQ(delegate->answers.size(), 1u);
    // The block's three texts fill four entries: the second, alice, becomes both uid and username,
    // the third is the token, and the first is reported as the device id.
    EXPECT_EQ(delegate->answers[0].second, (nlohmann::json { { "channel_uid", "alice" }, { "channel_username", "alice" },
                                                { "channel_token", "sig" }, { "channel_deviceid", "1700000000" } }));
}

TEST_F(PellinTest, PaymentUsesTheLastRoleAndOnlyCodeOneIsPaid)
{
    // No role name is given, and the ids and the level are numbers. The branch keeps the number 12
    // as text and a missing name as the text (null).
    branch->doTarvoSDKChannelSendGameData("TarvoSDK_SUBMIT_ROLE_CREATE",
        { { "TarvoSDK_SERVER_ID", 12 }, { "TarvoSDK_SERVER_NAME", "一服" }, { "TarvoSDK_ROLE_ID", 99887766 },
            { "TarvoSDK_ROLE_LEVEL", 3 } });
    EXPECT_EQ(branch->serverId, "12");
    EXPECT_EQ(branch->roleId, "99887766");
    EXPECT_EQ(branch->roleName, "(null)");
    // The order follows the upload selector: role id, role name, level, zone id, zone name,
    // attach. The missing name is sent as (null) too.
    EXPECT_EQ(hovane->calls.back()["args"], (nlohmann::json { "99887766", "(null)", "3", "12", "一服", "" }));

    // The payment info names no role or server. The branch takes both from the game data sent
    // above, so that call has to come first.
    branch->doTarvoSDKChannelRegcharg({ { "TarvoSDK_IOS_PRODUCT_NAME", "钻石" }, { "TarvoSDK_IOS_PRODUCT_PRICE", "6" },
        { "TarvoSDK_IOS_ORDERID", "O-1" } });
    // The product name is used twice, as name and as description, and the order id travels in the
    // attach argument.
    EXPECT_EQ(hovane->calls.back()["args"], (nlohmann::json { "99887766", "12", "钻石", "钻石", "6", "O-1" }));
    // The three codes other than 1 share this fixed result; the platform's own text m is not
    // passed on.
    const nlohmann::json failed = { { "code", "-2" }, { "msg", "支付失败" } };
    struct Row {
        long code;
        const char* answer;
        nlohmann::json result;
    };
    // A paid order is reported with code 0, unlike init and logout, whose success code is 1.
    for (const Row& row : { Row { 1, "paySuccess", { { "code", "0" }, { "msg", "支付成功" } } },
             Row { 0, "payFail", failed }, Row { 2, "payFail", failed }, Row { -1, "payFail", failed } }) {
        delegate->answers.clear();
        hovane->payBlock(row.code, "m", "N1");
        ASSERT_EQ(delegate->answers.size(), 1u) << row.code;
        EXPECT_EQ(delegate->answers[0].first, row.answer) << row.code;
        EXPECT_EQ(delegate->answers[0].second, row.result) << row.code;
    }
}

TEST_F(PellinTest, FixedAnswersSignOutAndTheUrlHandOff)
{
    EXPECT_EQ(branch->getTarvoSDKChannelSdkVersion(), "3.7.4");
    ui::Application& application = ui::Application::shared();
    // 26 is 24 and 2 combined, so it includes both masks seen in the init test.
    EXPECT_EQ(branch->applicationSupportedInterfaceOrientationsForWindow(application, nullptr), 26u);
    // The platform does not handle the URL; the branch still answers YES.
    EXPECT_TRUE(branch->applicationOpenURLOptions(application, "game://pay?x=1", nlohmann::json::object()));
    EXPECT_EQ(hovane->calls.back()["url"], "game://pay?x=1");
    branch->doTarvoSDKChannelLogout();
    branch->doTarvoSDKChannelSwitchAccount();
    // The URL hand-off is call 0; the version and orientation queries add no platform call. Logout
    // and account switch both end in the same signout.
    EXPECT_EQ(hovane->calls.size(), 3u);
    EXPECT_EQ(hovane->calls[1]["call"], "signout");
    EXPECT_EQ(hovane->calls[2]["call"], "signout");
}

TEST_F(PellinTest, WithoutTheBindingEachCallOnlyLogsThatItIsNotLinked)
{
    // SetUp has already installed the double, so the binding is taken away again. The delegate
    // stays set and still records.
    HovaneSDKCalls::install(nullptr);
    foundation::SystemLogCapture log;
    bundle.setInfo(info(true));
    branch->doTarvoSDKChannelInit();
    branch->doTarvoSDKChannelLogin();
    branch->doTarvoSDKChannelLogout();
    branch->doTarvoSDKChannelRegcharg(nlohmann::json::object());
    branch->doTarvoSDKChannelSendGameData("k", nlohmann::json::object());
    EXPECT_TRUE(branch->applicationOpenURLOptions(ui::Application::shared(), "game://x", nlohmann::json::object()));
    // Init accounts for the first three names; login, logout, payment, role upload and URL opening
    // add one each. A missing binding must not stop the calls that follow.
    for (const char* call : { "registerAppId:gameId:orientationMask:", "logEnable:", "signoutWithCallBack:",
             "loadInterfaceWithloginCallBack:", "signout", "loadPayPageWithRoleId:serverId:productName:productDesc:money:attach:callBack:",
             "uploadRoleInfoWithRoleId:roleName:roleLevel:zoneId:zoneName:attach:handler:", "application:openURL:options:" })
        EXPECT_TRUE(log.contains(std::string("HovaneSDK not linked: ") + call)) << call;
    // Registration still answers success; the login gets no answer.
    ASSERT_EQ(delegate->answers.size(), 1u);
    EXPECT_EQ(delegate->answers[0].first, "initSuccess");
}

TEST(TarvoSDKTime, TheFormattedTimeIsChinaTimeWithTheCalendarYear)
{
    using namespace std::chrono;
    // 2024-12-30 20:00 UTC is 2024-12-31 04:00 in China, in the week that
    // belongs to 2025.
    const auto wall = system_clock::time_point(seconds(1735588800));
    foundation::ManualClock manual(steady_clock::now(), wall);
    foundation::setClock(&manual);
    // A formatter that used the week-based year would print 2025 here.
    EXPECT_EQ(TarvoSDKTime::getTarvoSDKFormatTime(), "2024-12-31 04:00:00");
    // The clock was set by pointer to a local object, so it is taken out before that object goes
    // out of scope.
    foundation::setClock(nullptr);
}

} // namespace
