/*
 * Feeds a login's user record to HVLoginHelper and checks which page follows, which login state is
 * left, and whether the IM login and the game's login callback took place. The later tests turn to
 * ImKitEntry: control calls make the IM service raise events, and observers record the
 * notifications that come out. Answers arrive asynchronously, so a test triggers a step, waits for
 * a condition and then reads the results; a further settle gives an unwanted effect time to
 * appear. The login globals, the notification centre and the IM manager are shared objects, so an
 * observer that captures locals of a test has to be removed before those locals go.
 */
#include "LoginRoadTestSupport.h"

#include "platform/account/HVRealNameView.h"
#include "platform/account/HVSelectAccountView.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/usercenter/HVAdvertView.h"
#include "platform/usercenter/HVMainPageView.h"
#include "platform/usercenter/HVNoticeView.h"

#include "os/foundation/NotificationCenter.h"

#include <algorithm>
#include <any>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// Starts at the point where a login page has received its reply, so the form and the login request
// of a page take no part here.
class HVLoginHelperTest : public LoginRoadTest {
protected:
    // The login as a page hands it over, with login state 2 set first.
    void login(const nlohmann::json& data, const std::string& account = "13800138000", bool isRegister = false)
    {
        // The real-name page leaves this state as it is, which is why its rows in the page table
        // below still expect Requesting. The select, notice and advert pages change it to
        // Verified, and the game entry ends in InGame.
        HVGlobal::global().setLoginState(HVLoginStateRequesting);
        HVLoginHelper::processWithUserInfo(data, account, HVLoginStyleMobile, isRegister);
        // The pause lets queued work run, and the layout pass then brings the page that has just
        // been shown up to date before a test reads it.
        settle(100ms);
        panel->layoutIfNeeded();
    }

    // Accepts more calls than asked for, so an extra callback does not show up here. A test that
    // forbids a second one compares the size itself afterwards.
    bool waitForLoginCalls(size_t count)
    {
        return waitFor([&] { return loginCalls.size() >= count; });
    }

    // Compares whole texts with the toasts found at the time of the call. A text that comes with a
    // reply has to be polled for through waitFor, as one call may be too early.
    bool toastShown(const std::string& text) const
    {
        const auto shown = panelToasts();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }

    // Closes the advert page that a login with an advert due shows.
    std::shared_ptr<HVAdvertView> loginToAdvert(nlohmann::json data = userData())
    {
        // The page is returned still open, and the result is null when some other page became the
        // root. The game entry starts when the caller invokes closeEvent on it. The record is
        // taken by value, so setting the flag does not touch the caller's copy.
        data["isAdverts"] = true;
        login(data);
        return rootAs<HVAdvertView>();
    }
};

TEST_F(HVLoginHelperTest, EnteringTheGameRunsItsStepsInOrderAndStoresTheLogin)
{
    // Order is proved by reading the effects of the other steps inside the notification. At that
    // moment the panel is hidden and the voice login is made, while the state is still 2 and the
    // login callback has not run.
    std::vector<std::string> atNotice;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(HVNotification_suspensionWindow_create,
        [&](const foundation::Notification&) {
            atNotice.push_back(std::string(panel->isHidden() ? "panel hidden" : "panel shown") + ", state "
                + std::to_string(HVGlobal::global().loginState()) + ", logins " + std::to_string(loginCalls.size())
                + ", voice " + std::to_string(vendors::voice_scenario::VoiceRoomClient::sharedInstance().logins().size()));
        });
    auto data = userData();
    data["username"] = "";
    login(data, "13800138000");
    ASSERT_TRUE(waitForLoginCalls(1));
    // The handler writes to atNotice through a reference, so it must be off the notification
    // centre before this test returns.
    foundation::NotificationCenter::defaultCenter().removeObserver(token);

    // A single element also shows that the notification was posted once, since a second post would
    // add a second line.
    EXPECT_EQ(atNotice, (std::vector<std::string> { "panel hidden, state 2, logins 0, voice 1" }));
    // The three parts are the alt account's login time, user name and sign. The test that picks
    // alt2 shows the same order with 1700000002, alt2 and s2.
    EXPECT_EQ(loginCalls, (std::vector<std::string> { "1700000000|alt1|s1" }));
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateInGame);
    EXPECT_TRUE(rootAs<HVMainPageView>());
    const auto voice = vendors::voice_scenario::VoiceRoomClient::sharedInstance().logins();
    // This has to stop the test on failure, because the next lines index the first voice login.
    ASSERT_EQ(voice.size(), 1u);
    EXPECT_EQ(voice[0].userId, "u1");
    EXPECT_EQ(voice[0].sdkAppID, HVConfigure::TIMAppId());

    const auto user = HVGlobal::global().userInfo();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->accountUserName, "alt1");
    // The level is filled into the same user object by an answer of its own, which may come after
    // the login callback. Reading it without the wait would depend on which of the two is faster.
    ASSERT_TRUE(waitFor([&] { return !user->rLevel.empty(); }));
    EXPECT_EQ(user->rLevel, "王者");
    EXPECT_EQ(user->rLevelBackground, "http://bg/1.png");
    // The own profile gets the face and name, but never the IM credential.
    ASSERT_TRUE(waitFor([&] { return im->service().profileOf("u1").value_or(nullptr).value("nickName", "") == "Nick"; }));
    const auto profile = *im->service().profileOf("u1");
    EXPECT_EQ(profile.value("faceURL", ""), "http://face/1.png");
    EXPECT_EQ(profile.value("selfSignature", ""), "my own words");

    // An empty user name in the reply keeps the account the page passed.
    EXPECT_EQ(HVGlobal::global().loginAccount(), "13800138000");
    EXPECT_EQ(HVGlobal::global().loginStyle(), HVLoginStyleMobile);
    EXPECT_EQ(HVGlobal::global().loginToken(), "tok1");
    EXPECT_EQ(analyticsEvents().size(), 1u) << "a plain login sends only the login event";
}

TEST_F(HVLoginHelperTest, TheUserRecordDecidesWhichPageComesAfterTheLogin)
{
    // A row lists just the fields in which its record differs from userData(), along with the page
    // and the login state expected once login() has run.
    struct Row {
        const char* name;
        nlohmann::json changes;
        std::string page;
        HVLoginState state;
    };
    // Rows that set several flags fix the priority: the first has no alt account but also a notice
    // and an advert due, and selection wins; the second has both notice and advert, and the notice
    // wins. The last row changes nothing, so it depends on userData() describing an unverified
    // player of type 2.
    const Row rows[] = {
        { "no alt account beats notice and advert",
            { { "altaccount", nullptr }, { "noticeStatus", true }, { "isAdverts", true } }, "select",
            HVLoginStateVerified },
        { "notice before advert", { { "noticeStatus", true }, { "isAdverts", true } }, "notice", HVLoginStateVerified },
        { "advert alone", { { "isAdverts", true } }, "advert", HVLoginStateVerified },
        { "type 0 unverified", { { "realType", "0" } }, "realname", HVLoginStateRequesting },
        { "no type, unverified", { { "realType", nullptr } }, "realname", HVLoginStateRequesting },
        { "type 1 verified", { { "realType", "1" }, { "isrealname", true } }, "main", HVLoginStateInGame },
        { "type 2 unverified", nlohmann::json::object(), "main", HVLoginStateInGame },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The flag starts as true so that the select row can show that it gets cleared. The panel
        // is shown again because a row that enters the game hides it for the rows after it.
        controller->setIsSwitchAccount(true);
        panel->setHidden(false);
        // The IM login count runs on through the whole test, so a row is judged by the difference
        // from its own start.
        const size_t before = imLogins();
        auto data = userData();
        // update replaces top-level keys and stores null as a value, so the first row carries a
        // null altaccount. This differs from erase, used in a later test, which takes the key out;
        // both ways lead to the select page.
        data.update(row.changes);
        login(data);
        const bool entersGame = row.page == "main";
        if (entersGame) {
            // Entering the game depends on the IM login's answer and therefore needs a wait. The
            // other pages are expected to be the root as soon as login() returns.
            ASSERT_TRUE(waitFor([&] { return HVGlobal::global().loginState() == HVLoginStateInGame; }));
        }

        // A page that matches nothing stays "other". A real-name page counts just with toType 1,
        // and another type gets its own text, so a failure message tells a wrong page from a wrong
        // type.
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
        // An entry costs one IM login. A row that stops at a page must cost none, because the IM
        // login is put off until that page has been dealt with.
        EXPECT_EQ(imLogins() - before, entersGame ? 1u : 0u);
        if (row.page == "select") {
            EXPECT_FALSE(controller->isSwitchAccount());
        }
    }
}

TEST_F(HVLoginHelperTest, OnlyAVerifiedPlayerOfRealNameTypeOneReportsThePlayStartAfterTheLoginBlock)
{
    struct Row {
        const char* name;
        nlohmann::json changes;
        bool withBlock;
    };
    // The entry that reports comes last: the stand-in has long received any
    // report of the entries before it when the awaited one arrives.
    const Row rows[] = {
        { "type 1 verified, no login block", { { "realType", "1" }, { "isrealname", true } }, false },
        { "type 2 verified", { { "realType", "2" }, { "isrealname", true } }, true },
        { "type 1 verified", { { "realType", "1" }, { "isrealname", true } }, true },
    };
    // Holds how many reports had reached the service when the login block ran. Both rows with a
    // block must give 0: for type 2 no report is sent, and for type 1 it goes out after the block.
    // The row without a block adds no element, hence two entries for three rows.
    std::vector<size_t> reportsAtBlock;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controller->setIsSwitchAccount(true);
        panel->setHidden(false);
        if (row.withBlock) {
            controller->setLoginCallBack([&](const std::string&, const std::string&, const std::string&) {
                reportsAtBlock.push_back(requestsTo("v1/RealName/login").size());
            });
        } else {
            controller->setLoginCallBack(nullptr);
        }
        const size_t before = imLogins();
        auto data = userData();
        data.update(row.changes);
        login(data);
        // The login block is replaced or absent here, so progress is read from the IM login count
        // and the login state instead of loginCalls.
        ASSERT_TRUE(waitFor([&] { return imLogins() > before; }));
        ASSERT_TRUE(waitFor([&] { return HVGlobal::global().loginState() == HVLoginStateInGame; }));
        settle(100ms);
    }
    // Waiting for the first report and then a little longer lets a second one arrive before the
    // count is compared with exactly 1.
    ASSERT_TRUE(waitForRequests("v1/RealName/login", 1));
    settle(100ms);
    const auto reports = requestsTo("v1/RealName/login");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["parameters"]["userId"], "u1");
    EXPECT_EQ(reportsAtBlock, (std::vector<size_t> { 0, 0 })) << "the report follows the login block";
}

TEST_F(HVLoginHelperTest, TheAccountPickedBeforeTheNoticeReachesTheAdvertAndTheGame)
{
    auto data = userData();
    // Without the key there is no alt account to enter with, so the select page comes first
    // although a notice and an advert are both due.
    data.erase("altaccount");
    data["noticeStatus"] = true;
    data["isAdverts"] = true;
    login(data);
    auto select = rootAs<HVSelectAccountView>();
    ASSERT_TRUE(select);

    // Compared by shared pointer on the notice and on the advert page below, so the pages must
    // pass on this very object; an equal copy would fail the test.
    auto picked = std::make_shared<HVGameAccountModel>();
    picked->username = "alt2";
    picked->login_time = "1700000002";
    picked->sign = "s2";
    select->selectAccount(picked);
    // After a pick the notice is looked up as the top page, whereas a login that leads straight to
    // a notice makes it the root, as the page table expects.
    auto notice = topAs<HVNoticeView>();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->altaccount(), picked);

    // Closing the notice goes through the controller, after which the pending advert becomes the
    // root. The IM login count is still 0 at that point, as the game entry waits for the advert to
    // be closed too.
    controller->closeButtonEvent();
    auto advert = rootAs<HVAdvertView>();
    ASSERT_TRUE(advert);
    EXPECT_EQ(advert->altaccount(), picked);
    EXPECT_EQ(imLogins(), 0u);

    advert->closeEvent();
    ASSERT_TRUE(waitForLoginCalls(1));
    EXPECT_EQ(loginCalls, (std::vector<std::string> { "1700000002|alt2|s2" }));
}

TEST_F(HVLoginHelperTest, AnImFailureOnlyToastsAndTheNextTryMayEnter)
{
    // Has to be set before the advert is closed, since closing it starts the IM login. The failure
    // applies to one attempt: the second closeEvent below gets a normal answer without any further
    // control call.
    ASSERT_EQ(im->control("failLogin", R"({"userId":"u1","code":6206,"desc":"UserSig is expired"})"), 200u);
    auto advert = loginToAdvert();
    ASSERT_TRUE(advert);

    advert->closeEvent();
    ASSERT_TRUE(waitFor([&] { return toastShown("UserSig is expired"); }));
    settle(100ms);
    // Nothing that belongs to the entry may have happened after the failure: no callback, no
    // hidden panel, no voice login. The advert stays the root in state Verified, so the player can
    // try again from it.
    EXPECT_TRUE(loginCalls.empty());
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(controller->rootView(), advert);
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateVerified);
    EXPECT_TRUE(vendors::voice_scenario::VoiceRoomClient::sharedInstance().logins().empty());

    // The retry uses the same page object, so a failed attempt must not keep a later one out. The
    // count of 2 includes the failed IM login.
    advert->closeEvent();
    ASSERT_TRUE(waitForLoginCalls(1));
    EXPECT_EQ(imLogins(), 2u);
}

TEST_F(HVLoginHelperTest, ASecondEntryWhileTheImLoginRunsIsIgnored)
{
    auto advert = loginToAdvert();
    ASSERT_TRUE(advert);

    // Three entries follow each other without a wait, two through the advert and one straight
    // through the helper, so the first IM login is still unanswered when the others come.
    advert->closeEvent();
    advert->closeEvent();
    HVLoginHelper::processLoginWithSelectAccount(HVGlobal::global().userInfo()->altaccount);
    ASSERT_TRUE(waitForLoginCalls(1));
    // Gives a second entry time to finish if one had started. Checking right after the first
    // callback could miss it.
    settle(500ms);
    EXPECT_EQ(loginCalls.size(), 1u);
    EXPECT_EQ(imLogins(), 1u);
}

// A sign-out while the IM login of the game entry is under way (the game
// was told the player left): its answer enters nothing, and the next login
// enters as usual.
TEST_F(HVLoginHelperTest, AnImLoginAnsweredAfterASignOutEntersNothing)
{
    size_t entries = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(HVNotification_suspensionWindow_create,
        [&](const foundation::Notification&) { ++entries; });
    // login() is not used here because it settles for 100 ms, in which the IM answer could already
    // arrive. The sign-out below has to come before that answer.
    HVGlobal::global().setLoginState(HVLoginStateRequesting);
    HVLoginHelper::processWithUserInfo(userData(), "13800138000", HVLoginStyleMobile);
    // What the sign-out does to the login while the IM login is on its way.
    HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
    HVGlobal::global().setUserInfo(nullptr);
    // The IM login still reaches the service after the sign-out. The test waits until it is
    // counted and then 500 ms more, so that its answer has been handled before the checks that
    // nothing happened.
    ASSERT_TRUE(waitFor([&] { return imLogins() == 1; }));
    settle(500ms);
    EXPECT_TRUE(loginCalls.empty());
    EXPECT_EQ(entries, 0u);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut);
    EXPECT_FALSE(rootAs<HVMainPageView>());

    // The dropped answer must leave nothing behind that blocks or doubles the next entry: entries
    // goes from 0 to 1 and the callback runs once.
    login(userData());
    ASSERT_TRUE(waitForLoginCalls(1));
    EXPECT_EQ(loginCalls, (std::vector<std::string> { "1700000000|alt1|s1" }));
    EXPECT_EQ(entries, 1u);
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(HVLoginHelperTest, AnAdminAnswerForAnEarlierUserLeavesTheNewUserAlone)
{
    // Replies are matched by userId. The one for u1 grants admin rights after 200 ms; the one for
    // u2 fails after 2000 ms, so it grants nothing itself, and its message serves as the sign that
    // both answers are in. If isManager were true at the end, u1's answer would have been written
    // to u2's record.
    service->loadScenario({ { "replies",
        { { "v1/Login/isAdmin",
            { { { "match", { { "userId", "u1" } } }, { "delayMs", 200 },
                  { "json", { { "code", 200 }, { "msg", "ok" }, { "data", { { "isAdmin", "1" } } } } } },
                { { "match", { { "userId", "u2" } } }, { "delayMs", 2000 },
                    { "json", { { "code", 500 }, { "msg", "u2 answered" } } } } } } } } });
    // The advert holds both logins back from the game. Each login settles for 100 ms against the
    // 200 ms delay of u1's answer, so u2's record is in place before that answer comes.
    loginToAdvert(userData("u1"));
    loginToAdvert(userData("u2"));

    // u2's answer comes well after u1's.
    ASSERT_TRUE(waitFor([&] { return toastShown("u2 answered"); }));
    ASSERT_EQ(HVGlobal::global().userInfo()->userId, "u2");
    EXPECT_FALSE(HVGlobal::global().userInfo()->isManager);
}

TEST_F(HVLoginHelperTest, OnlyATitleMessageOfTheNoticeAdministratorChangesTheTitle)
{
    auto data = userData();
    data["noticeAdmin"] = "admin";
    login(data);
    ASSERT_TRUE(waitForLoginCalls(1));
    const auto user = HVGlobal::global().userInfo();
    // The level of the login's own answer must be in first. If it came after the messages, it
    // would overwrite the title they set.
    ASSERT_TRUE(waitFor([&] { return user->rLevel == "王者"; }));

    std::vector<vendors::im::V2TIMMessage> posted;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(ImKitNotification_TIMMessageListener,
        [&](const foundation::Notification& note) {
            // any_cast needs the exact type that was stored and throws on another one, so this
            // also checks what the notification carries.
            posted.push_back(std::any_cast<vendors::im::V2TIMMessage>(note.object));
        });
    // Builds the title payload as a string of JSON, because the message takes its data as text and
    // not as a nested object.
    auto titled = [](const std::string& name) {
        return nlohmann::json { { "customMsg_type", "rechargeLevel" }, { "data", { { "name", name }, { "background", "b" } } } }
            .dump();
    };
    // The first four messages each miss one condition: the sender, the element type, readable JSON
    // and the customMsg_type. The last one meets them all and is the one that may set the title.
    const nlohmann::json messages[] = {
        { { "sender", "someone" }, { "elemType", "custom" }, { "data", titled("other sender") } },
        { { "sender", "admin" }, { "elemType", "text" }, { "text", titled("as text") } },
        { { "sender", "admin" }, { "elemType", "custom" }, { "data", "not json" } },
        { { "sender", "admin" }, { "elemType", "custom" }, { "data", R"({"customMsg_type":"gift","data":{"name":"gift"}})" } },
        { { "sender", "admin" }, { "elemType", "custom" }, { "data", titled("new") } },
    };
    for (const auto& message : messages)
        ASSERT_EQ(im->control("message", message.dump()), 200u);
    // Posting does not depend on the title check: all five messages must come out as
    // notifications, the one that is not JSON included.
    ASSERT_TRUE(waitFor([&] { return posted.size() == std::size(messages) && user->rLevel != "王者"; }));
    settle(100ms);
    foundation::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_EQ(user->rLevel, "new");
    EXPECT_EQ(user->rLevelBackground, "b");
    EXPECT_EQ(posted.front().sender, "someone") << "every message is posted, the sender's too";
}

TEST_F(HVLoginHelperTest, TheImEntryPostsTheAccountStatusTheServiceRaises)
{
    login(userData());
    ASSERT_TRUE(waitForLoginCalls(1));
    std::vector<int32_t> statuses;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(ImKitNotification_TIMUserStatusListener,
        [&](const foundation::Notification& note) { statuses.push_back(std::any_cast<int32_t>(note.object)); });
    for (int status : { 2, 0 })
        ASSERT_EQ(im->control("userStatus", nlohmann::json { { "userId", "u1" }, { "status", status } }.dump()), 200u);
    // The result is kept so that the observer can be removed first. An ASSERT leaves the test at
    // once, and the handler would then stay registered with a reference to a local that is gone.
    const bool both = waitFor([&] { return statuses.size() == 2; });
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(both);
    EXPECT_EQ(statuses, (std::vector<int32_t> { 2, 0 }));
}

TEST_F(HVLoginHelperTest, TheImEntryKeepsTheLatestLoginCallsIdentityAndTheLastGoodProfile)
{
    ImKitEntry& entry = ImKitEntry::sharedInstance();
    EXPECT_EQ(entry.sdkAppId(), static_cast<uint32_t>(HVConfigure::TIMAppId()));
    EXPECT_TRUE(entry.enableToast());
    // Turns the two callbacks into one return value: code 0 with an empty text for success, the
    // code and text of a failure, or -1 when no answer came in time.
    const auto loginEntry = [&](const std::string& id, const std::string& sig) {
        std::optional<std::pair<int, std::string>> outcome;
        entry.login(id, sig, [&] { outcome = std::make_pair(0, std::string()); },
            [&](int code, const std::string& desc) { outcome = std::make_pair(code, desc); });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome.value_or(std::make_pair(-1, std::string()));
    };
    const std::string sig = standin::ImService::signatureFor(kImSecret, "u1");
    ASSERT_EQ(loginEntry("u1", sig).first, 0);
    vendors::im::V2TIMUserFullInfo mine;
    mine.nickName = "阿一";
    mine.faceURL = "http://face/1.png";
    // Empty until one of the callbacks has run, then 0 for success or the error code. The other
    // optionals in these tests follow the same scheme, so has_value means answered and not
    // succeeded.
    std::optional<int> written;
    vendors::im::V2TIMManager::sharedInstance().setSelfInfo(mine, [&] { written = 0; },
        [&](int code, const std::string&) { written = code; });
    ASSERT_TRUE(waitFor([&] { return written.has_value(); }));
    // The name and face were written after the first login, so this second one is where the entry
    // is expected to have picked them up.
    ASSERT_EQ(loginEntry("u1", sig).first, 0);
    ASSERT_TRUE(waitFor([&] { return entry.nickName() == "阿一"; }));
    EXPECT_EQ(entry.faceUrl(), "http://face/1.png");

    ASSERT_EQ(im->control("failLogin", R"({"userId":"u2","code":6206,"desc":"UserSig is expired"})"), 200u);
    // The entry takes over the id and signature of the latest call even though that login fails.
    // Name and face change only with a profile that was read, so they still hold u1's values.
    EXPECT_EQ(loginEntry("u2", "sig-2"), std::make_pair(6206, std::string("UserSig is expired")));
    EXPECT_EQ(entry.userID(), "u2");
    EXPECT_EQ(entry.userSig(), "sig-2");
    EXPECT_EQ(entry.nickName(), "阿一");
    EXPECT_EQ(entry.faceUrl(), "http://face/1.png");

    // Logging out clears none of it.
    std::optional<int> out;
    entry.logout([&] { out = 0; }, [&](int code, const std::string&) { out = code; });
    ASSERT_TRUE(waitFor([&] { return out.has_value(); }));
    EXPECT_EQ(entry.userID(), "u2");
    EXPECT_EQ(entry.nickName(), "阿一");
}

TEST_F(HVLoginHelperTest, GroupEventsFromTheServiceBecomeTheImEntrysNotifications)
{
    ImKitEntry& entry = ImKitEntry::sharedInstance();
    std::optional<int> in;
    entry.login("u1", standin::ImService::signatureFor(kImSecret, "u1"), [&] { in = 0; },
        [&](int code, const std::string&) { in = code; });
    ASSERT_TRUE(waitFor([&] { return in.has_value(); }));
    ASSERT_EQ(*in, 0);
    std::vector<std::string> heard;
    std::vector<foundation::ObserverToken> tokens;
    // Listens to both families of names, because a dismissal is announced once in each.
    for (const char* name : { ImKitNotification_onKickOffFromGroup, ImKitNotification_onGroupDismissed,
             "V2TIMGroupNotify_onGroupDismissed", "V2TIMGroupNotify_onReceiveRESTCustomData" }) {
        tokens.push_back(foundation::NotificationCenter::defaultCenter().addObserver(name,
            [&heard, name](const foundation::Notification& note) {
                // The pointer form of any_cast yields null instead of throwing. The
                // ImKitNotification names carry the group id as their object and null user info;
                // the V2TIMGroupNotify names carry their fields in the user info and show "-"
                // here.
                const auto* id = std::any_cast<std::string>(&note.object);
                heard.push_back(std::string(name) + " " + (id ? *id : "-") + " " + note.userInfo.dump());
            }));
    }
    // Six posts come from five operations: one for the custom data, none for the kick of u3, one
    // for the kick that lists u1, the logged-in user, and two for each dismissal. That makes 1 + 0
    // + 1 + 2 + 2.
    for (const auto& [operation, body] : std::vector<std::pair<std::string, std::string>> {
             { "groupCustomData", R"({"groupID":"g2","data":"allMute=1"})" },
             { "kick", R"({"groupID":"g1","opUser":"owner","memberList":["u3"]})" },
             { "kick", R"({"groupID":"g1","opUser":"owner","memberList":["u2","u1"]})" },
             { "dismiss", R"({"groupID":"g2","opUser":"u1"})" },
             { "dismiss", R"({"groupID":"g3"})" },
         })
        ASSERT_EQ(im->control(operation, body), 200u) << operation << " " << body;
    const bool all = waitFor([&] { return heard.size() == 6; });
    // The wait ends at the sixth post, so this pause is what would reveal a seventh.
    settle(std::chrono::milliseconds(200));
    for (const auto& token : tokens)
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(all);
    // Within a dismissal the V2TIMGroupNotify post comes before the ImKitNotification one. The
    // dismissal of g3 names no operator, and its user info leaves the opUser key out.
    EXPECT_EQ(heard,
        (std::vector<std::string> {
            R"(V2TIMGroupNotify_onReceiveRESTCustomData - {"data":"allMute=1","groupID":"g2"})",
            "ImKitNotification_onKickOffFromGroup g1 null",
            R"(V2TIMGroupNotify_onGroupDismissed - {"groupID":"g2","opUser":{"userID":"u1"}})",
            "ImKitNotification_onGroupDismissed g2 null",
            R"(V2TIMGroupNotify_onGroupDismissed - {"groupID":"g3"})",
            "ImKitNotification_onGroupDismissed g3 null",
        }));
    // The kicked player is no member any more.
    EXPECT_EQ(im->state()["groups"]["g1"]["members"].size(), 1u);
}

TEST_F(HVLoginHelperTest, AnotherClientsGroupMessageReachesTheImEntryAsItsSenderSentIt)
{
    login(userData());
    ASSERT_TRUE(waitForLoginCalls(1));
    // The login callback has run by now, but the test also makes sure that the IM manager counts
    // as logged in as u1 before another client sends to it.
    ASSERT_TRUE(waitFor([] { return vendors::im::V2TIMManager::sharedInstance().getLoginUser() == "u1"; }));
    std::vector<vendors::im::V2TIMMessage> posted;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(ImKitNotification_TIMMessageListener,
        [&](const foundation::Notification& note) {
            posted.push_back(std::any_cast<vendors::im::V2TIMMessage>(note.object));
        });
    // A manager object beside the shared instance acts as a second client within the same process,
    // with its own login.
    vendors::im::V2TIMManager other;
    ASSERT_TRUE(other.initSDK(1400000001, {}));
    std::optional<int> code;
    other.login("u2", standin::ImService::signatureFor(kImSecret, "u2"), [&] { code = 0; },
        [&](int failure, const std::string&) { code = failure; });
    ASSERT_TRUE(waitFor([&] { return code.has_value(); }));
    ASSERT_EQ(*code, 0);
    // The same variable serves the login and then the send. Without the reset, the login's 0 would
    // pass for the send's result.
    code.reset();
    // The second argument is the receiving user and the third the group. An empty user with g3
    // makes this a group message; the listener table test does the reverse to reach u1 directly.
    other.sendMessage(other.createTextMessage("群里好"), "", "g3", [&](const vendors::im::V2TIMMessage&) { code = 0; },
        [&](int failure, const std::string&) { code = failure; });
    const bool arrived = waitFor([&] { return code.has_value() && !posted.empty(); });
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(*code, 0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].sender, "u2");
    EXPECT_EQ(posted[0].groupID, "g3");
    ASSERT_TRUE(posted[0].textElem);
    EXPECT_EQ(posted[0].textElem->text, "群里好");
}

TEST_F(HVLoginHelperTest, ALoginOfTheSameUserOnAnotherClientKicksThisOneThroughTheImEntry)
{
    login(userData());
    ASSERT_TRUE(waitForLoginCalls(1));
    ASSERT_TRUE(waitFor([] { return vendors::im::V2TIMManager::sharedInstance().getLoginUser() == "u1"; }));
    std::vector<int32_t> statuses;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(ImKitNotification_TIMUserStatusListener,
        [&](const foundation::Notification& note) { statuses.push_back(std::any_cast<int32_t>(note.object)); });
    vendors::im::V2TIMManager other;
    ASSERT_TRUE(other.initSDK(1400000001, {}));
    std::optional<int> code;
    other.login("u1", standin::ImService::signatureFor(kImSecret, "u1"), [&] { code = 0; },
        [&](int failure, const std::string&) { code = failure; });
    // Waits for both sides, the new client's login answer and the status posted for the old one,
    // without assuming which comes first.
    const bool kicked = waitFor([&] { return code.has_value() && !statuses.empty(); });
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(kicked);
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(statuses, (std::vector<int32_t> { 0 }));
    EXPECT_EQ(vendors::im::V2TIMManager::sharedInstance().getLoginUser(), "");
}

TEST_F(HVLoginHelperTest, TheImEntryPostsTheWholeListenerTableWithItsObjectsAndKeys)
{
    std::vector<std::string> heard;
    std::vector<foundation::ObserverToken> tokens;
    // The object's type differs from one notification to the next, so the caller supplies the
    // function that turns a note into text. It is captured by value, as the parameter is gone by
    // the time the handler runs.
    const auto listen = [&](const char* name, std::function<std::string(const foundation::Notification&)> show) {
        tokens.push_back(foundation::NotificationCenter::defaultCenter().addObserver(name,
            [&heard, name, show](const foundation::Notification& note) {
                heard.push_back(std::string(name) + " " + show(note));
            }));
    };
    const auto groupId = [](const foundation::Notification& note) { return std::any_cast<std::string>(note.object); };
    const auto keys = [](const foundation::Notification& note) { return note.userInfo.dump(); };
    listen(ImKitNotification_TIMConnListener,
        [](const foundation::Notification& note) { return std::to_string(std::any_cast<int32_t>(note.object)); });
    listen(ImKitNotification_TIMRefreshListener_Add, [](const foundation::Notification& note) {
        return std::any_cast<std::vector<vendors::im::V2TIMConversation>>(note.object).at(0).conversationID;
    });
    listen(ImKitNotifiction_onTotalUnreadMessageCountChanged,
        [](const foundation::Notification& note) { return std::to_string(std::any_cast<uint64_t>(note.object)); });
    listen(ImKitNotificaiton_TIMMessageModifiedListener, [](const foundation::Notification& note) {
        return std::any_cast<vendors::im::V2TIMMessage>(note.object).textElem->text;
    });
    listen(ImKitNotification_onReceiveJoinApplication, groupId);
    listen(ImKitNotification_onGroupRecycled, groupId);
    listen(ImKitNotification_onLeaveFromGroup, groupId);
    listen("V2TIMGroupNotify_onGroupRecycled", keys);
    listen("V2TIMGroupNotify_onRevokeAdministrator", keys);
    listen("V2TIMGroupNotify_onMemberLeave", keys);

    ImKitEntry& entry = ImKitEntry::sharedInstance();
    std::optional<int> in;
    entry.login("u1", standin::ImService::signatureFor(kImSecret, "u1"), [&] { in = 0; },
        [&](int code, const std::string&) { in = code; });
    // Comparing the optional with 0 is false both while there is no answer and after a failure, so
    // a failed login ends here as a timeout.
    ASSERT_TRUE(waitFor([&] { return in == 0; }));
    // The connection opens: connecting, then connected.
    ASSERT_TRUE(waitFor([&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard, (std::vector<std::string> { "ImKitNotification_TIMConnListener 1", "ImKitNotification_TIMConnListener 0" }));
    heard.clear();

    // Each control step waits for its own posts, so their order is known.
    const auto step = [&](const std::string& operation, const nlohmann::json& body, size_t posts) {
        // Clearing first keeps posts of an earlier step out of the result. heard is returned by
        // value, so the next step's clear does not affect what the caller compares.
        heard.clear();
        EXPECT_EQ(im->control(operation, body.dump()), 200u) << operation;
        EXPECT_TRUE(waitFor([&] { return heard.size() >= posts; })) << operation;
        return heard;
    };
    EXPECT_EQ(step("joinApplication", { { "groupID", "g2" }, { "fromUser", "u3" }, { "requestMsg", "hi" } }, 1),
        (std::vector<std::string> { "ImKitNotification_onReceiveJoinApplication g2" }));
    EXPECT_EQ(step("role", { { "groupID", "g1" }, { "userID", "u2" }, { "role", 300 } }, 0), std::vector<std::string> {})
        << "granting admin rights posts nothing";
    // Depends on the step before it: u2 was raised to 300 there and now goes back to 200, and it
    // is this downward change that gets posted.
    EXPECT_EQ(step("role", { { "groupID", "g1" }, { "userID", "u2" }, { "role", 200 }, { "opUser", "owner" } }, 1),
        (std::vector<std::string> {
            R"(V2TIMGroupNotify_onRevokeAdministrator {"groupID":"g1","memberList":[{"userID":"u2"}],"opUser":{"userID":"owner"}})" }));
    // Who leaves decides which notification is posted. When the logged-in u1 quits g3, it is the
    // leave notification with the group id; when u3 quits g1, it is the member notification with
    // group and member.
    EXPECT_EQ(step("quit", { { "groupID", "g3" }, { "userID", "u1" } }, 1),
        (std::vector<std::string> { "ImKitNotification_onLeaveFromGroup g3" }));
    EXPECT_EQ(step("quit", { { "groupID", "g1" }, { "userID", "u3" } }, 1),
        (std::vector<std::string> { R"(V2TIMGroupNotify_onMemberLeave {"groupID":"g1","member":{"userID":"u3"}})" }));
    EXPECT_EQ(step("recycle", { { "groupID", "g2" } }, 2),
        (std::vector<std::string> { R"(V2TIMGroupNotify_onGroupRecycled {"groupID":"g2"})",
            "ImKitNotification_onGroupRecycled g2" }));

    // Another user's message opens a conversation and raises the unread
    // total; a change of that message is posted as the modified message.
    vendors::im::V2TIMManager other;
    ASSERT_TRUE(other.initSDK(1400000001, {}));
    std::optional<int> code;
    other.login("u2", standin::ImService::signatureFor(kImSecret, "u2"), [&] { code = 0; },
        [&](int failure, const std::string&) { code = failure; });
    ASSERT_TRUE(waitFor([&] { return code == 0; }));
    // Drops whatever was posted up to the second client's login, so the count of two below refers
    // to the message alone.
    heard.clear();
    std::string msgID;
    // The id is assigned when the message is sent and is needed below to modify that same message.
    other.sendMessage(other.createTextMessage("你好"), "u1", "",
        [&](const vendors::im::V2TIMMessage& sent) { msgID = sent.msgID; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return heard.size() >= 2 && !msgID.empty(); }));
    EXPECT_EQ(heard, (std::vector<std::string> { "ImKitNotification_TIMRefreshListener_Add c2c_u2",
                         "ImKitNotifiction_onTotalUnreadMessageCountChanged 1" }));
    EXPECT_EQ(step("modifyMessage", { { "msgID", msgID }, { "text", "改了" } }, 1),
        (std::vector<std::string> { "ImKitNotificaiton_TIMMessageModifiedListener 改了" }));
    settle(std::chrono::milliseconds(100));
    for (const auto& token : tokens)
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace
