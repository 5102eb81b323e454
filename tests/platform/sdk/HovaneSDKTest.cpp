/*
 * Drives the HovaneSDK entry against an in-process service, checking which page the panel roots,
 * which requests arrive and what the sign-out block hears. Typically a test saves the agreement,
 * registers an app id, roots a login page with enterLogin and then puts a player in game with
 * enterGame. HVGlobal, the default service, the notification centre and the reachability source
 * are shared by the whole process, so the fixture sets up or resets much of that state around each
 * test. Delayed steps are driven by settle on the manual clock, while answers from the service are
 * awaited with waitFor.
 */
#include "platform/sdk/HovaneSDK.h"

#include "platform/account/HVAccountManagementView.h"
#include "platform/account/HVBindPhoneView.h"
#include "platform/account/HVRealNameInfoView.h"
#include "platform/account/HVRealNameView.h"
#include "platform/account/HVSelectAccountView.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFeature.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPageRoute.h"
#include "platform/core/HVUserDefault.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_groups/HVChatPageView.h"
#include "platform/login/HVAgreementController.h"
#include "platform/login/HVAutoLoginView.h"
#include "platform/login/HVGameUpdateView.h"
#include "platform/login/HVPhoneLoginView.h"
#include "platform/login/HVResetPasswordView.h"
#include "platform/pay/HVCouponPageView.h"
#include "platform/pay/HVPayPageView.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVGiftPageView.h"
#include "platform/usercenter/HVSettingView.h"
#include "platform/usercenter/HVUserController.h"
#include "platform/usercenter/HVWindow.h"

#include "../core/PlatformApiTestSupport.h"
#include "../../vendors/im/ImServiceTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/Reachability.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/ui/Automation.h"
#include "os/ui/ProgressHUD.h"
#include "vendors/analytics/Analytics.h"
#include "vendors/im/V2TIMManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The entry against the in-process stand-in, on the manual clock, with the
// network state fixed (reachable unless a test takes it away) and the game's
// sign-out block recorded.
class HovaneSDKTest : public platformtest::PlatformApiTest {
protected:
    // The base fixture comes first, and the manual clock is put in place before a test calls the
    // entry, so that the timers a test starts run on it.
    void SetUp() override
    {
        PlatformApiTest::SetUp();
        foundation::setClock(&m_clock);
        foundation::ReachabilitySource::shared().setFlags(foundation::kReachabilityReachable);
        vendors::analytics::Analytics::shared().reset();
        HVFeatureSettingHelper::defaultFeature().setFeature(nullptr);
        // The block captures the fixture, so it must not be called once the test object is gone.
        // Each call is recorded as the code, a space and the message, for example "-1 账号注销".
        HovaneSDK::signoutWithCallBack([this](long code, const std::string& msg) {
            signouts.push_back(std::to_string(code) + " " + msg);
        });
    }
    void TearDown() override
    {
        // Two seconds of clock time pass before the resets, so that short delayed work, such as
        // the sign-out a second after an IM notice, runs out while the objects it touches still
        // exist.
        settle(2s);
        HovaneSDK::resetForTesting();
        ImKitEntry::sharedInstance().resetForTesting();
        vendors::im::V2TIMManager::resetForTesting();
        HVFeatureSettingHelper::defaultFeature().setFeature(nullptr);
        foundation::ReachabilitySource::shared().detectFromSystem();
        // The shared clock pointer refers to a member of this fixture, so it is taken back before
        // the fixture is destroyed, but after the settle above, which still needs it.
        foundation::setClock(nullptr);
        PlatformApiTest::TearDown();
    }

    // Durations here are time on the manual clock, which is why a test can step through several
    // 300 s beats.
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(m_clock, duration); }

    // Wraps the game record under the "game" key of a scenario, so call it before the entry asks
    // the service about the game.
    void setGame(nlohmann::json game) { service->loadScenario({ { "game", std::move(game) } }); }

    // Panel and controller are looked up anew at each call, because a test may begin without them
    // and the entry makes them later. Both can be null before that.
    std::shared_ptr<ui::Window> panel() const { return HVInterfaceHelper::hv_interfaceWindow(); }
    std::shared_ptr<HVUserController> controller() const { return HVInterfaceHelper::userController(); }
    // Null means either that there is no controller or that the root page has another type, so a
    // failed check does not tell the two apart.
    template<typename Page> std::shared_ptr<Page> rootAs() const
    {
        auto c = controller();
        return c ? std::dynamic_pointer_cast<Page>(c->rootView()) : nullptr;
    }

    // Runs the login entry until the panel's navigator shows a new page.
    void enterLogin()
    {
        // The old root is kept as a shared pointer and compared by address. A new page of the same
        // type therefore counts as a change, and the old page's address cannot be reused while the
        // wait goes on.
        auto before = controller() ? controller()->rootView() : nullptr;
        HovaneSDK::loadInterfaceWithloginCallBack(nullptr);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(waitFor([&] { return controller() && controller()->rootView() && controller()->rootView() != before; }));
    }

    // Looks at direct subviews only and skips progress HUDs that no longer show, so the result is
    // the list of texts on the window at this moment, in subview order.
    std::vector<std::string> toastsOn(const ui::Window& window) const
    {
        std::vector<std::string> texts;
        for (const auto& view : window.subviews()) {
            if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(view); hud && hud->isShowing())
                texts.push_back(hud->labelText());
        }
        return texts;
    }

    // A player in game: token, account, user record and the ball with its timer.
    void enterGame()
    {
        // The state is written straight into HVGlobal instead of going through a login. The
        // notification has to come last: its handler makes no ball while there is no user, as the
        // pay test without a user checks.
        HVGlobal& global = HVGlobal::global();
        global.setLoginState(HVLoginStateInGame);
        global.setLoginStyle(HVLoginStyleMobile);
        global.setLoginToken("tok1");
        global.setLoginAccount("13800000000");
        global.setUserInfo(signedInUser());
        HVNotification::postNotificationName(HVNotification_suspensionWindow_create);
    }
    // Makes a new record at each call, so a test can change the fields of its user without
    // touching a record set earlier.
    static std::shared_ptr<HVUserInfo> signedInUser()
    {
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "501";
        return user;
    }

    foundation::ManualClock m_clock;
    std::vector<std::string> signouts;
};

// No agreement is saved here, so the panel's root controller is the agreement itself, and no
// setting request may go out before the player accepts.
TEST_F(HovaneSDKTest, FirstLaunchShowsTheAgreementAndAcceptingLeadsToThePhonePage)
{
    HovaneSDK::registerAppId("1001", "123", 24);
    // The third argument of the registration is the orientation mask, handed back unchanged: 24
    // in, 24 out.
    EXPECT_EQ(HovaneSDK::supportedInterfaceOrientationMask(), 24u);
    HovaneSDK::loadInterfaceWithloginCallBack(nullptr);

    auto window = panel();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->tag(), 30);
    auto agreement = std::dynamic_pointer_cast<HVAgreementController>(window->rootViewController());
    ASSERT_TRUE(agreement);
    EXPECT_TRUE(requestsTo("v1/Toolbox/setting").empty());

    // Accept is pressed twice in a row. The request counts of one further down show that the
    // second press starts nothing more.
    agreement->alertView()->acceptButton()->sendTouchUpInside();
    agreement->alertView()->acceptButton()->sendTouchUpInside();
    ASSERT_TRUE(waitFor([&] { return rootAs<HVPhoneLoginView>() != nullptr; }));

    EXPECT_TRUE(HVConfigure::imei().has_value());
    // Accepting saves "1" under this key, the same value other tests write beforehand to go
    // straight to the login pages.
    EXPECT_EQ(HVUserDefault::hv_objectForKey("hovanesdk.agreement"), "1");
    EXPECT_EQ(requestsTo("v1/Toolbox/setting").size(), 1u);
    EXPECT_EQ(requestsTo("v1/Login/forceUpdate").size(), 1u);
    EXPECT_TRUE(rootAs<HVPhoneLoginView>());
    // The window that showed the agreement is still the panel, so accepting swaps its content and
    // makes no second window.
    EXPECT_EQ(panel(), window);
}

TEST_F(HovaneSDKTest, NextLaunchChoosesTheFirstPageByLoginStateAndUpdate)
{
    HVUserDefault::hv_setObject("1", "hovanesdk.agreement");
    HovaneSDK::registerAppId("1001", "123", 2);
    struct Case {
        HVLoginState state;
        bool autoLogin;
    };
    // The token is set in every round, so the login state alone decides: LoggedOut with "tok1"
    // still gives the phone page, while Verified with the same token gives the auto-login page.
    for (const Case& c : { Case { HVLoginStateNone, false }, Case { HVLoginStateLoggedOut, false },
             Case { HVLoginStateRequesting, false }, Case { HVLoginStateVerified, true },
             Case { HVLoginStateInGame, true } }) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // With a token the auto-login page waits 2 s before its request.
        HVGlobal::global().setLoginToken("tok1");
        HVGlobal::global().setLoginState(c.state);
        // Neighbouring cases can root the same page type, as None and LoggedOut both do. The
        // address check in enterLogin makes sure that each round looks at a page of its own.
        enterLogin();
        EXPECT_EQ(static_cast<bool>(rootAs<HVAutoLoginView>()), c.autoLogin);
        EXPECT_EQ(static_cast<bool>(rootAs<HVPhoneLoginView>()), !c.autoLogin);
    }

    // An update is shown before the login pages until the player put it off.
    setGame({ { "id", "123" }, { "update", { { "status", 2 }, { "version", "2.0" }, { "downUrl", "https://d/x" } } } });
    // LoggedOut would lead to the phone page, so seeing the update page here shows that the served
    // update takes precedence over the login state.
    HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
    enterLogin();
    auto update = rootAs<HVGameUpdateView>();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->updateInfo().status, 2);
    // The put-off is a flag on the controller. The service still offers the same update at the
    // second load, yet the phone page is rooted now.
    controller()->setIsLaterUpdate(true);
    enterLogin();
    EXPECT_TRUE(rootAs<HVPhoneLoginView>());
}

TEST_F(HovaneSDKTest, TheEntryInstallsThePagesThatLowerFoldersOpen)
{
    // Emptying the routes first matters: pages installed earlier in the process would otherwise
    // let the checks below pass without the entry doing anything.
    HVPageRoute::reset();
    EXPECT_FALSE(HVPageRoute::makePage(HVPageName::RealNameForm));
    // The reset also installs the page factories again, which is what fills the emptied routes.
    HovaneSDK::resetForTesting();
    EXPECT_TRUE(std::dynamic_pointer_cast<HVRealNameView>(HVPageRoute::makePage(HVPageName::RealNameForm)));
    EXPECT_TRUE(std::dynamic_pointer_cast<HVRealNameInfoView>(HVPageRoute::makePage(HVPageName::RealNameStatus)));
    EXPECT_TRUE(std::dynamic_pointer_cast<HVResetPasswordView>(HVPageRoute::makePage(HVPageName::ResetPassword)));
    EXPECT_TRUE(std::dynamic_pointer_cast<HVAccountManagementView>(HVPageRoute::makePage(HVPageName::AccountManagement)));
    EXPECT_TRUE(std::dynamic_pointer_cast<HVSettingView>(HVPageRoute::makePage(HVPageName::Setting)));
    EXPECT_TRUE(std::dynamic_pointer_cast<HVChatPageView>(HVPageRoute::makeTabPage(HVTabPageName::Chat)));
    EXPECT_TRUE(std::dynamic_pointer_cast<HVGiftPageView>(HVPageRoute::makeTabPage(HVTabPageName::Gift)));
    EXPECT_TRUE(std::dynamic_pointer_cast<HVCouponPageView>(HVPageRoute::makeTabPage(HVTabPageName::Coupon)));
    auto bind = std::dynamic_pointer_cast<HVBindPhoneView>(HVPageRoute::makePage(HVPageName::BindPhone));
    ASSERT_TRUE(bind);
    // The route hands out the bind page with style 0, so code that opens it by name gets that
    // style without asking for it.
    EXPECT_EQ(bind->style(), 0);
}

TEST_F(HovaneSDKTest, SignoutClearsTheLoginAndCallsTheBlockOnce)
{
    HVUserDefault::hv_setObject("1", "hovanesdk.agreement");
    HovaneSDK::registerAppId("1001", "123", 2);
    enterLogin();
    enterGame();
    auto ball = HovaneSDK::defaultService().currentSuspensionWindow();
    ASSERT_TRUE(ball);
    EXPECT_FALSE(ball->isHidden());
    EXPECT_EQ(ball->tag(), 20);
    // The timer is held separately so that its validity can still be read after the ball has been
    // let go.
    auto timer = ball->timer();
    ASSERT_TRUE(timer);
    // A touch point window is given to the shared manager to show that sign-out also hides it and
    // drops the manager's reference.
    auto point = std::make_shared<HVTouchToolWindow>();
    HVContinuousManager::sharedInstance().setPointTouchWindow(point);
    // The panel is hidden beforehand, so finding it visible later proves that the sign-out brought
    // it back.
    panel()->setHidden(true);

    HovaneSDK::signout();

    // Nothing settles between the call and these checks: the sign-out must have stopped the timer,
    // hidden the ball and rooted the login page by the time it returns.
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(ball->isHidden());
    EXPECT_FALSE(HovaneSDK::defaultService().currentSuspensionWindow());
    // Once the test gives up its own pointer, the weak one expires only if no timer, service or
    // manager still owns the ball.
    std::weak_ptr<HVWindow> released = ball;
    ball.reset();
    EXPECT_TRUE(released.expired());
    EXPECT_TRUE(point->isHidden());
    EXPECT_FALSE(HVContinuousManager::sharedInstance().pointTouchWindow());
    EXPECT_FALSE(panel()->isHidden());
    EXPECT_TRUE(rootAs<HVPhoneLoginView>());
    HVGlobal& global = HVGlobal::global();
    EXPECT_EQ(global.loginState(), HVLoginStateLoggedOut);
    EXPECT_EQ(global.loginStyle(), HVLoginStyleNone);
    EXPECT_FALSE(global.loginToken());
    EXPECT_FALSE(global.loginAccount());
    EXPECT_FALSE(global.userInfo());
    EXPECT_EQ(signouts, (std::vector<std::string> { "-1 账号注销" }));
}

TEST_F(HovaneSDKTest, DefaultAccountSwitchKeepsTheTokenAndRootsTheAutoLoginPage)
{
    // The IM service the registration sets the IM entry up against; the
    // player is logged in there, and the switch must leave it so.
    imtest::InProcessImServer im(nlohmann::json { { "secret", "im-secret" } });
    ASSERT_TRUE(im.ready());
    HVUserDefault::hv_setObject("1", "hovanesdk.agreement");
    HovaneSDK::registerAppId("1001", "123", 2);
    // A second registration must not double the observations.
    HovaneSDK::registerAppId("1001", "123", 2);
    enterLogin();
    enterGame();
    auto& imUser = vendors::im::V2TIMManager::sharedInstance();
    ImKitEntry::sharedInstance().login("u1", standin::ImService::signatureFor("im-secret", "u1"), nullptr, nullptr);
    // The IM login must be complete before the switch. Otherwise the last check could not tell a
    // login that was kept from one that arrived late.
    ASSERT_TRUE(waitFor([&] { return imUser.getLoginUser() == "u1"; }));
    // Set to true here so that the check below can see the switch clear it.
    controller()->setIsSwitchAccount(true);

    // Unlike signout, this path keeps the token and the account and sets the state to Verified,
    // the state for which the login entry chooses the auto-login page. The user record is dropped
    // on both paths.
    HVNotification::postNotificationName(HVNotification_defaultAccount_switch);

    EXPECT_FALSE(HovaneSDK::defaultService().currentSuspensionWindow());
    EXPECT_FALSE(panel()->isHidden());
    EXPECT_TRUE(rootAs<HVAutoLoginView>());
    EXPECT_FALSE(controller()->isSwitchAccount());
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateVerified);
    EXPECT_EQ(HVGlobal::global().loginToken(), "tok1");
    EXPECT_EQ(HVGlobal::global().loginAccount(), "13800000000");
    EXPECT_FALSE(HVGlobal::global().userInfo());
    // One entry after two registrations shows that the notification was observed once; doubled
    // observers would have called the block twice.
    EXPECT_EQ(signouts, (std::vector<std::string> { "-1 账号注销" }));
    // Leaves time for a delayed IM logout to show itself before the user is read again.
    settle(2s);
    EXPECT_EQ(imUser.getLoginUser(), "u1");
}

// The ball's online-time report through the entry's own upload: at once on
// game entry, then every 300 s; a second create restarts the one timer
// rather than adding another.
TEST_F(HovaneSDKTest, GameEntryReportsOnlineTimeAtOnceThenEvery300SecondsOnOneTimer)
{
    HVUserDefault::hv_setObject("1", "hovanesdk.agreement");
    HovaneSDK::registerAppId("1001", "123", 2);
    enterLogin();
    // Counts again at each call, so the lambdas below see the reports that have arrived so far.
    const auto reports = [&] { return requestsTo("v1/RealName/setTime").size(); };
    // Each beat: nothing just before it, one report once it is due. The
    // report must have reached the stand-in before the clock moves on.
    const auto expectBeat = [&](size_t before) {
        // 299 s plus 1.01 s is 300.01 s, so each beat ends 10 ms past the due time. The next quiet
        // check then falls at 599.01 s, still short of 600 s, so the small surplus does no harm
        // over these few beats.
        settle(299s);
        EXPECT_EQ(reports(), before);
        settle(std::chrono::milliseconds(1s + 10ms));
        EXPECT_TRUE(waitFor([&] { return reports() == before + 1; })) << reports();
    };
    enterGame();
    // The alt account the game entered on, which the report names.
    HVGlobal::global().userInfo()->userId = "501";
    // The names are filled in after the create notification was posted, yet the first report is
    // expected to carry them. They must be set before the wait below lets the report go out.
    HVGlobal::global().userInfo()->accountUserName = "alt1";
    ASSERT_TRUE(waitFor([&] { return reports() == 1; }));
    const nlohmann::ordered_json parameters = requestsTo("v1/RealName/setTime").front()["parameters"];
    EXPECT_EQ(parameters.value("userId", ""), "501");
    EXPECT_EQ(parameters.value("gameId", ""), "123");
    EXPECT_EQ(parameters.value("altAccount", ""), "alt1");
    expectBeat(1); // 300 s
    expectBeat(2); // 600 s
    auto ball = HovaneSDK::defaultService().currentSuspensionWindow();
    ASSERT_TRUE(ball);
    // Kept to prove that the second create stops this very timer.
    auto first = ball->timer();

    // The second create keeps the ball, replaces its timer and reports at once. Entry, 300 s and
    // 600 s made three reports, so this one is the fourth.
    HVNotification::postNotificationName(HVNotification_suspensionWindow_create);
    EXPECT_EQ(HovaneSDK::defaultService().currentSuspensionWindow(), ball);
    EXPECT_FALSE(first->isValid());
    ASSERT_TRUE(ball->timer() && ball->timer()->isValid());
    ASSERT_TRUE(waitFor([&] { return reports() == 4; }));
    // The interval counts from the restart, so the fifth report is due 300 s after the second
    // create.
    expectBeat(4);
}

TEST_F(HovaneSDKTest, ImAccountStatusWarnsAndSignsOutASecondLater)
{
    HVUserDefault::hv_setObject("1", "hovanesdk.agreement");
    HovaneSDK::registerAppId("1001", "123", 2);
    enterLogin();
    struct Case {
        int32_t status;
        const char* toast; // null: the notice is ignored
    };
    // Statuses 0, 1 and 2 each have a warning of their own and lead to a sign-out. 5 and -1 stand
    // for values outside that set and must change nothing.
    for (const Case& c : { Case { 0, "您的帐号于另一台设备上登录!" }, Case { 1, "设备网络连接异常" },
             Case { 2, "您的帐号登录验证已过期请重新登录!" }, Case { 5, nullptr }, Case { -1, nullptr } }) {
        SCOPED_TRACE(c.status);
        // The rounds share one recorder, so calls from the round before are cleared first.
        signouts.clear();
        // A handled status ends signed out, so each round has to put the player back in game.
        enterGame();
        // The status travels in a std::any, which gives its value back only for the exact type
        // stored. The field is int32_t for that reason; a long or an enum would not be read as
        // one.
        foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMUserStatusListener,
            std::any(c.status));
        const auto toasts = toastsOn(*panel());
        if (!c.toast) {
            EXPECT_TRUE(toasts.empty());
            // Half a second past the moment when a handled status signs out, so an empty record
            // means that it was ignored and not merely early.
            settle(1500ms);
            EXPECT_TRUE(signouts.empty());
            EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateInGame);
            continue;
        }
        EXPECT_EQ(toasts, (std::vector<std::string> { c.toast }));
        // Nothing at 900 ms and one call at 1100 ms place the sign-out around the one-second mark,
        // after the player has had time to read the toast.
        settle(900ms);
        EXPECT_TRUE(signouts.empty());
        settle(200ms);
        EXPECT_EQ(signouts.size(), 1u);
        EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut);
        // Gives this toast time to leave the panel, because the next round expects to find only
        // its own text or none.
        settle(3s);
    }
}

TEST_F(HovaneSDKTest, FirstStartWaitsForTheNetworkAndRunsOnce)
{
    setGame({ { "id", "123" }, { "info", { { "id", "123" }, { "gamename", "Demo" }, { "pic1", "http://p/1.png" } } } });
    // The network is taken away before the registration, so the first start has to wait instead of
    // running at once.
    foundation::ReachabilitySource::shared().setFlags(0);
    HovaneSDK::registerAppId("1001", "123", 2);
    settle(100ms);
    // The unfinished flag and the empty analytics list show that registering without a network
    // starts nothing.
    EXPECT_FALSE(HovaneSDK::defaultService().isFinish());
    EXPECT_TRUE(vendors::analytics::Analytics::shared().starts().empty());

    // The change to reachable is what sets off the delayed first start; the test makes no further
    // call to the entry.
    foundation::ReachabilitySource::shared().setFlags(foundation::kReachabilityReachable);
    ASSERT_TRUE(waitFor([&] { return HVGlobal::global().gameInfo() != nullptr; }));
    EXPECT_TRUE(HovaneSDK::defaultService().isFinish());
    EXPECT_EQ(HVGlobal::global().gameInfo()->name, "Demo");
    EXPECT_EQ(vendors::analytics::Analytics::shared().starts().size(), 1u);
    EXPECT_EQ(ImKitEntry::sharedInstance().config().avatarType, vendors::im::ImKitAvatarType::Circle);
    ASSERT_TRUE(waitFor([&] { return requestsTo("v1/Login/getCpsName").size() == 1; }));

    // No channel was saved (the stand-in has none), so only the channel
    // check runs again at the next reachable moment.
    foundation::ReachabilitySource::shared().setFlags(0);
    // The loss gets time to be noticed before the network returns, so the return counts as a new
    // reachable moment.
    settle(100ms);
    foundation::ReachabilitySource::shared().setFlags(foundation::kReachabilityReachable);
    ASSERT_TRUE(waitFor([&] { return requestsTo("v1/Login/getCpsName").size() == 2; }));
    settle(100ms);
    // The channel request has gone out twice by now, while the game record was fetched once and
    // analytics started once, so the one-time part did not repeat.
    EXPECT_EQ(requestsTo("v1/ChatTools/gameInfo").size(), 1u);
    EXPECT_EQ(vendors::analytics::Analytics::shared().starts().size(), 1u);
}

TEST_F(HovaneSDKTest, PayEntryPushesThePayPageAndShowsThePanel)
{
    HVUserDefault::hv_setObject("1", "hovanesdk.agreement");
    HovaneSDK::registerAppId("1001", "123", 2);
    enterLogin();
    enterGame();
    panel()->setHidden(true);
    // Remembered to show that paying in game pushes a page on top and leaves the root as it was.
    auto root = controller()->rootView();

    HovaneSDK::loadPayPageWithRoleId("r1", "s1", "Gems", "Gems", "6.00", "order-9", nullptr);

    auto page = std::dynamic_pointer_cast<HVPayPageView>(controller()->topView());
    ASSERT_TRUE(page);
    EXPECT_EQ(controller()->rootView(), root);
    // The second argument, "s1", comes back as the service id and the sixth, "order-9", as the
    // attached text. Several arguments are plain strings, so their order matters.
    EXPECT_EQ(page->payInfo()->serviceId, "s1");
    EXPECT_EQ(page->payInfo()->attach, "order-9");
    EXPECT_FALSE(panel()->isHidden());
    // The ball is hidden while the pay page is up but still exists; the pointer would be null here
    // after a sign-out.
    EXPECT_TRUE(HovaneSDK::defaultService().currentSuspensionWindow()->isHidden());
}

TEST_F(HovaneSDKTest, PayEntryWithoutAPanelMakesOneWithThePayPageAtItsRoot)
{
    HovaneSDK::registerAppId("1001", "123", 2);
    // The user is set by hand because the login entry never ran. Without one the pay entry would
    // root the login page instead of the pay page.
    HVGlobal::global().setUserInfo(signedInUser());
    HovaneSDK::loadPayPageWithRoleId("r1", "s1", "Gems", "Gems", "6.00", "order-9", nullptr);
    ASSERT_TRUE(controller());
    EXPECT_TRUE(rootAs<HVPayPageView>());
    EXPECT_FALSE(panel()->isHidden());
}

// A recharge the game asks for while nobody is logged in (before the first
// login, or after a sign-out it may not have heard of yet): no pay page and
// no request in an empty user's name; the login page shows and the game
// hears that nothing was paid.
TEST_F(HovaneSDKTest, PayEntryWithoutAUserShowsTheLoginPageAndSendsNothing)
{
    HVUserDefault::hv_setObject("1", "hovanesdk.agreement");
    HovaneSDK::registerAppId("1001", "123", 2);
    std::vector<std::string> answers;
    const auto pay = [&] {
        // The callback holds a reference to a local vector, so both answers have to arrive before
        // the test function ends. The settle further down gives them that time.
        HovaneSDK::loadPayPageWithRoleId("r1", "s1", "Gems", "Gems", "6.00", "order-9",
            [&](long code, const std::string& msg, const std::string& order) {
                answers.push_back(std::to_string(code) + " " + msg + " [" + order + "]");
            });
    };

    pay();
    ASSERT_TRUE(controller());
    EXPECT_TRUE(rootAs<HVPhoneLoginView>());
    // A single view means that the login page stands alone, with no pay page pushed on top of it.
    EXPECT_EQ(controller()->views().size(), 1u);
    EXPECT_FALSE(panel()->isHidden());

    // Signed out in game: the login page the sign-out rooted stays as it is.
    enterLogin();
    enterGame();
    HovaneSDK::signout();
    // Compared by address afterwards: the pay entry must show the page already there and not
    // replace it with another of the same type.
    const auto loginPage = controller()->rootView();
    panel()->setHidden(true);
    pay();
    EXPECT_EQ(controller()->rootView(), loginPage);
    EXPECT_EQ(controller()->views().size(), 1u);
    EXPECT_FALSE(panel()->isHidden());
    EXPECT_FALSE(HovaneSDK::defaultService().currentSuspensionWindow());

    settle(500ms);
    // One answer for each of the two calls, with code 2, the failure message and an empty order
    // number between the brackets.
    EXPECT_EQ(answers, (std::vector<std::string> { "2 支付失败 []", "2 支付失败 []" }));
    EXPECT_TRUE(requestsTo("v1/Pay/getMoney").empty());
    EXPECT_TRUE(requestsTo("v1/Remission/getDefault").empty());

    // And no floating ball (the user centre) for nobody.
    HVNotification::postNotificationName(HVNotification_suspensionWindow_create);
    EXPECT_FALSE(HovaneSDK::defaultService().currentSuspensionWindow());
}

TEST_F(HovaneSDKTest, SwitchingAccountOnTheAltAccountPageSignsOut)
{
    HVUserDefault::hv_setObject("1", "hovanesdk.agreement");
    HovaneSDK::registerAppId("1001", "123", 2);
    enterLogin();
    HVGlobal::global().setLoginState(HVLoginStateVerified);
    HVGlobal::global().setUserInfo(std::make_shared<HVUserInfo>());
    // The page is rooted directly, which spares the test a login whose answer would have to lead
    // to it.
    controller()->setRootView(std::make_shared<HVSelectAccountView>(), false);
    // Settling and laying out give the button its place on the panel before the tap looks it up by
    // its text.
    settle(500ms);
    panel()->layoutIfNeeded();

    ASSERT_TRUE(ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, "切换账号" }));
    settle(500ms);
    // This switch is a full sign-out to the phone page, unlike the default-account switch, which
    // keeps the token and roots the auto-login page.
    EXPECT_TRUE(rootAs<HVPhoneLoginView>());
    EXPECT_FALSE(HVGlobal::global().userInfo());
    EXPECT_EQ(signouts, (std::vector<std::string> { "-1 账号注销" }));
}

// "切换" on the management page: the platform takes the new default once
// however often the player taps while it answers, and the entry then signs
// out to the auto-login page alone.
TEST_F(HovaneSDKTest, SwitchingOnTheManagementPageSignsOutOnceToTheAutoLoginPage)
{
    nlohmann::json rows = nlohmann::json::array();
    for (const char* name : { "a1", "a2" })
        rows.push_back({ { "username", name }, { "nickname", name }, { "show_username", name } });
    // The list is answered with two rows, while the answer to setDefault is held back for 300 ms.
    // That gap is where the second tap falls.
    service->loadScenario({ { "replies",
        { { "v1/AltAccount/list", { { { "json", { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", rows } } } } } } } },
            { "v1/AltAccount/setDefault", { { { "delayMs", 300 }, { "json", { { "code", 200 }, { "msg", "成功" } } } } } } } } });
    HVUserDefault::hv_setObject("1", "hovanesdk.agreement");
    HovaneSDK::registerAppId("1001", "123", 2);
    enterLogin();
    enterGame();
    HVGlobal::global().userInfo()->userId = "u1";
    // The player is on a1, which leaves a2 as the account to switch to.
    HVGlobal::global().userInfo()->accountUserName = "a1";
    auto page = std::dynamic_pointer_cast<HVAccountManagementView>(HVPageRoute::makePage(HVPageName::AccountManagement));
    ASSERT_TRUE(page);
    controller()->pushView(page, false);
    panel()->setHidden(false);
    // Each try moves the clock by 20 ms, so work that waits on the clock goes on while the test
    // polls for the rows.
    ASSERT_TRUE(waitFor([&] {
        settle(20ms);
        return page->dataSource().size() == 2;
    }));
    panel()->layoutIfNeeded();

    ASSERT_TRUE(ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Identifier, "hv_switch_a2" }));
    // This tap comes before the first request is answered. It must still land on the button, but
    // no second request may follow.
    ASSERT_TRUE(ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Identifier, "hv_switch_a2" }));
    ASSERT_TRUE(waitFor([&] {
        settle(20ms);
        return rootAs<HVAutoLoginView>() != nullptr;
    }));
    // The management page was pushed above the root, so one remaining view shows that the switch
    // cleared the stack as well as changing the root.
    EXPECT_EQ(controller()->views().size(), 1u);
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateVerified);
    EXPECT_EQ(signouts, (std::vector<std::string> { "-1 账号注销" }));
    // Time for a second answer, had a second request gone out.
    settle(1s);
    EXPECT_EQ(signouts.size(), 1u);
    // Counted over all received requests, so a second request would show even if its answer had no
    // visible effect.
    size_t setDefaults = 0;
    for (const auto& request : service->receivedRequests()) {
        if (request["path"] == "v1/AltAccount/setDefault") {
            ++setDefaults;
            EXPECT_EQ(request["parameters"]["altAccount"], "a2");
        }
    }
    EXPECT_EQ(setDefaults, 1u);
}

} // namespace
