#include "LoginRoadTestSupport.h"

#include "platform/account/HVRealNameView.h"
#include "platform/account/HVSelectAccountView.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/usercenter/HVAdvertView.h"
#include "platform/usercenter/HVMainPageView.h"
#include "platform/usercenter/HVNoticeView.h"

#include "os/foundation/NotificationCenter.h"

#include <any>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVLoginHelperTest : public LoginRoadTest {
protected:
    // The login as a page hands it over, with login state 2 set first.
    void login(const nlohmann::json& data, const std::string& account = "13800138000", bool isRegister = false)
    {
        HVGlobal::global().setLoginState(HVLoginStateRequesting);
        HVLoginHelper::processWithUserInfo(data, account, HVLoginStyleMobile, isRegister);
        settle(100ms);
        panel->layoutIfNeeded();
    }

    size_t imLogins() const
    {
        return static_cast<size_t>(std::count_if(im->log.begin(), im->log.end(),
            [](const std::string& line) { return line.rfind("login ", 0) == 0; }));
    }
};

TEST_F(HVLoginHelperTest, EnteringTheGameRunsItsStepsInOrderAndStoresTheLogin)
{
    im->profiles = { ImUserFullInfo { "u1", std::nullopt, std::nullopt, std::nullopt,
        { { "RLevel", R"({"name":"王者","background":"http://bg/1.png"})" } } } };
    std::vector<std::string> atNotice;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(HVNotification_suspensionWindow_create,
        [&](const foundation::Notification&) {
            atNotice.push_back(std::string(panel->isHidden() ? "panel hidden" : "panel shown") + ", state "
                + std::to_string(HVGlobal::global().loginState()) + ", logins " + std::to_string(loginCalls.size()));
        });

    auto data = userData();
    data["username"] = "";
    login(data, "13800138000");
    foundation::NotificationCenter::defaultCenter().removeObserver(token);

    // The title is read (after the entry's own profile read), then the own
    // profile is written without the user signature.
    EXPECT_EQ(im->log, (std::vector<std::string> { "login u1 sig1", "getUsersInfo u1", "getUsersInfo u1",
                           "setSelfInfo http://face/1.png|Nick|<unset>" }));
    EXPECT_EQ(atNotice, (std::vector<std::string> { "panel hidden, state 2, logins 0" }));
    EXPECT_EQ(loginCalls, (std::vector<std::string> { "1700000000|alt1|s1" }));
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateInGame);
    EXPECT_TRUE(rootAs<HVMainPageView>());
    const auto& user = HVGlobal::global().userInfo();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->accountUserName, "alt1");
    EXPECT_EQ(user->rLevel, "王者");
    EXPECT_EQ(user->rLevelBackground, "http://bg/1.png");
    // An empty user name in the reply keeps the account the page passed.
    EXPECT_EQ(HVGlobal::global().loginAccount(), "13800138000");
    EXPECT_EQ(HVGlobal::global().loginStyle(), HVLoginStyleMobile);
    EXPECT_EQ(HVGlobal::global().loginToken(), "tok1");
    EXPECT_EQ(analyticsEvents().size(), 1u) << "a plain login sends only the login event";
}

TEST_F(HVLoginHelperTest, TheUserRecordDecidesWhichPageComesAfterTheLogin)
{
    struct Row {
        const char* name;
        nlohmann::json changes;
        std::string page;
        HVLoginState state;
        size_t imLogins;
    };
    const Row rows[] = {
        { "no alt account beats notice and advert",
            { { "altaccount", nullptr }, { "noticeStatus", true }, { "isAdverts", true } }, "select",
            HVLoginStateVerified, 0 },
        { "notice before advert", { { "noticeStatus", true }, { "isAdverts", true } }, "notice", HVLoginStateVerified,
            0 },
        { "advert alone", { { "isAdverts", true } }, "advert", HVLoginStateVerified, 0 },
        { "type 0 unverified", { { "realType", "0" } }, "realname", HVLoginStateRequesting, 0 },
        { "no type, unverified", { { "realType", nullptr } }, "realname", HVLoginStateRequesting, 0 },
        { "type 1 verified", { { "realType", "1" }, { "isrealname", true } }, "main", HVLoginStateInGame, 1 },
        { "type 2 unverified", nlohmann::json::object(), "main", HVLoginStateInGame, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HVLoginHelper::resetForTesting();
        im->log.clear();
        controller->setIsSwitchAccount(true);
        auto data = userData();
        data.update(row.changes);
        login(data);

        std::string page = "other";
        if (rootAs<HVSelectAccountView>())
            page = "select";
        else if (rootAs<HVNoticeView>())
            page = "notice";
        else if (rootAs<HVAdvertView>())
            page = "advert";
        else if (auto realName = rootAs<HVRealNameView>())
            page = realName->toType() == 1 ? "realname" : "realname of another type";
        else if (rootAs<HVMainPageView>())
            page = "main";
        EXPECT_EQ(page, row.page);
        EXPECT_EQ(HVGlobal::global().loginState(), row.state);
        EXPECT_EQ(imLogins(), row.imLogins);
        if (row.page == "select") {
            EXPECT_FALSE(controller->isSwitchAccount());
        }
        panel->setHidden(false);
    }
}

TEST_F(HVLoginHelperTest, TheAccountPickedBeforeTheNoticeReachesTheAdvertAndTheGame)
{
    auto data = userData();
    data.erase("altaccount");
    data["noticeStatus"] = true;
    data["isAdverts"] = true;
    login(data);
    auto select = rootAs<HVSelectAccountView>();
    ASSERT_TRUE(select);

    auto picked = std::make_shared<HVGameAccountModel>();
    picked->username = "alt2";
    picked->login_time = "1700000002";
    picked->sign = "s2";
    select->selectAccount(picked);
    auto notice = topAs<HVNoticeView>();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->altaccount(), picked);

    controller->closeButtonEvent();
    auto advert = rootAs<HVAdvertView>();
    ASSERT_TRUE(advert);
    EXPECT_EQ(advert->altaccount(), picked);
    EXPECT_EQ(imLogins(), 0u);

    advert->closeEvent();
    settle(100ms);
    EXPECT_EQ(loginCalls, (std::vector<std::string> { "1700000002|alt2|s2" }));
}

TEST_F(HVLoginHelperTest, AnImFailureOnlyToastsAndTheNextTryMayEnter)
{
    im->loginAnswer = RecordingImService::LoginAnswer::Fail;
    auto data = userData();
    data["isAdverts"] = true;
    login(data);
    auto advert = rootAs<HVAdvertView>();
    ASSERT_TRUE(advert);

    advert->closeEvent();
    settle(100ms);
    EXPECT_EQ(panelToasts(), (std::vector<std::string> { "UserSig is expired" }));
    EXPECT_TRUE(loginCalls.empty());
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(controller->rootView(), advert);
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateVerified);
    EXPECT_EQ(im->log.size(), 1u) << "no profile calls after a failed IM login";

    im->loginAnswer = RecordingImService::LoginAnswer::Succeed;
    advert->closeEvent();
    settle(100ms);
    EXPECT_EQ(loginCalls.size(), 1u);
}

TEST_F(HVLoginHelperTest, ASecondEntryWhileTheImLoginRunsIsIgnored)
{
    im->loginAnswer = RecordingImService::LoginAnswer::Hold;
    auto data = userData();
    data["isAdverts"] = true;
    login(data);
    auto advert = rootAs<HVAdvertView>();
    ASSERT_TRUE(advert);

    advert->closeEvent();
    advert->closeEvent();
    HVLoginHelper::processLoginWithSelectAccount(HVGlobal::global().userInfo()->altaccount);
    ASSERT_EQ(im->held.size(), 1u);
    im->held.front().first();
    settle(100ms);
    EXPECT_EQ(loginCalls.size(), 1u);
}

TEST_F(HVLoginHelperTest, AnAdminAnswerForAnEarlierUserLeavesTheNewUserAlone)
{
    service->loadScenario({ { "replies",
        { { "v1/Login/isAdmin",
            { { { "match", { { "userId", "u1" } } }, { "delayMs", 200 },
                  { "json", { { "code", 200 }, { "msg", "ok" }, { "data", { { "isAdmin", "1" } } } } } },
                { { "match", { { "userId", "u2" } } }, { "delayMs", 2000 },
                    { "json", { { "code", 500 }, { "msg", "u2 answered" } } } } } } } } });
    im->loginAnswer = RecordingImService::LoginAnswer::Hold;
    login(userData());
    auto second = userData();
    second["id"] = "u2";
    HVLoginHelper::resetForTesting();
    login(second);

    // u2's answer comes well after u1's.
    ASSERT_TRUE(waitFor([&] {
        const auto shown = panelToasts();
        return std::find(shown.begin(), shown.end(), "u2 answered") != shown.end();
    }));
    ASSERT_EQ(HVGlobal::global().userInfo()->userId, "u2");
    EXPECT_FALSE(HVGlobal::global().userInfo()->isManager);
}

TEST_F(HVLoginHelperTest, OnlyATitleMessageOfTheNoticeAdministratorChangesTheTitle)
{
    auto data = userData();
    data["noticeAdmin"] = "admin";
    data["rLevel"] = "old";
    im->loginAnswer = RecordingImService::LoginAnswer::Hold;
    login(data);
    const auto user = HVGlobal::global().userInfo();
    const std::string title = R"({"customMsg_type":"rechargeLevel","data":{"name":"%s","background":"b"}})";
    auto message = [&](std::string sender, int type, std::optional<std::string> body) {
        auto msg = std::make_shared<ImMessage>();
        msg->sender = std::move(sender);
        msg->elemType = type;
        msg->customData = std::move(body);
        return msg;
    };
    auto titled = [&](const std::string& name) {
        std::string text = title;
        return text.replace(text.find("%s"), 2, name);
    };

    std::vector<std::shared_ptr<const ImMessage>> posted;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(ImKitNotification_TIMMessageListener,
        [&](const foundation::Notification& note) {
            posted.push_back(std::any_cast<std::shared_ptr<const ImMessage>>(note.object));
        });
    const std::shared_ptr<const ImMessage> ignored[] = {
        message("someone", ImMessage::kElemTypeCustom, titled("other sender")),
        message("admin", 1, titled("not custom")),
        message("admin", ImMessage::kElemTypeCustom, std::nullopt),
        message("admin", ImMessage::kElemTypeCustom, "not json"),
        message("admin", ImMessage::kElemTypeCustom, R"({"customMsg_type":"gift","data":{"name":"gift"}})"),
    };
    for (const auto& msg : ignored)
        ImKitEntry::sharedInstance().onRecvNewMessage(msg);
    settle(50ms);
    ImKitEntry::sharedInstance().onRecvNewMessage(message("admin", ImMessage::kElemTypeCustom, titled("new")));
    ASSERT_TRUE(waitFor([&] { return user->rLevel != "old"; }));
    foundation::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_EQ(user->rLevel, "new");
    EXPECT_EQ(user->rLevelBackground, "b");
    EXPECT_EQ(posted.size(), std::size(ignored) + 1) << "every message is posted";
}

} // namespace
