/*
 * Gives the game its entry points into the platform: registration, login, sign-out, role upload
 * and payment, all run through one lasting service object. registerAppId() comes first; it stores
 * the ids and, once the network is reachable, runs the first start, which loads the game info and
 * sets up analytics and the IM kit. Login, update and pay pages share one panel window with an
 * HVUserController as its root, while the floating ball has a window of its own. Other classes
 * reach the service through notifications and installed hooks. HVGlobal's login state decides
 * which login page opens, so sign-out and account switch set it before they build a page.
 */
#include "platform/sdk/HovaneSDK.h"

#include "platform/core/HVChannerHelper.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFeature.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVMobClickHelper.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPageRoute.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserDefault.h"
#include "platform/account/HVAccountManagementView.h"
#include "platform/account/HVBindPhoneView.h"
#include "platform/account/HVRealNameInfoView.h"
#include "platform/account/HVRealNameView.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_groups/HVChatPageView.h"
#include "platform/im_groups/HVGroupPendencyView.h"
#include "platform/login/HVAgreementAlertView.h"
#include "platform/login/HVAgreementController.h"
#include "platform/login/HVAutoLoginView.h"
#include "platform/login/HVForgetPasswordView.h"
#include "platform/login/HVGameOnlieHelper.h"
#include "platform/login/HVGameUpdateView.h"
#include "platform/login/HVPhoneLoginView.h"
#include "platform/login/HVResetPasswordView.h"
#include "platform/pay/HVCouponPageView.h"
#include "platform/pay/HVPayPageView.h"
#include "platform/pay/HVPayPlug.h"
#include "platform/touch_tools/HVContinuousTouchHomeView.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVGiftPageView.h"
#include "platform/usercenter/HVSettingView.h"
#include "platform/usercenter/HVSuspensionController.h"
#include "platform/usercenter/HVUserController.h"
#include "platform/usercenter/HVWindow.h"

#include "os/foundation/Reachability.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"
#include "os/ui/Screen.h"

#include <any>
#include <cctype>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// Given with code -1 to the sign-out block, by a real sign-out and by an account switch alike.
constexpr const char* kSignoutMessage = "账号注销";
// The pay block's answer for a pay page that could not open.
constexpr long kPayFailedCode = 2;
constexpr const char* kPayFailedMessage = "支付失败";
// Leaves the player a second to see why the session ends before signout() swaps the page.
constexpr auto kStatusSignoutDelay = 1s;

// The truth of a stored value read as text: after blanks, a sign and leading
// zeros, "Y", "y", "T", "t" or a digit 1-9 is true, anything else false.
bool textBoolValue(const std::string& text)
{
    // " -01" is true: the blank, the sign and the zero are skipped and "1" remains. "000" runs out
    // of characters and "no" starts with the wrong letter, so both are false.
    size_t i = 0;
    // The cast is needed because isspace() is undefined for negative char values, which bytes of
    // UTF-8 text can have.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    // Reached by an empty text and by one of only blanks, a sign and zeros; reading text[i] below
    // needs a character left.
    if (i == text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The IM entry's account status: an int32_t.
std::optional<int32_t> statusOf(const std::any& object)
{
    // The pointer form of any_cast gives null instead of throwing, and it matches the exact type
    // only: a status posted as int64_t would read as no status.
    if (const auto* value = std::any_cast<int32_t>(&object))
        return *value;
    return std::nullopt;
}

// The IM kit keeps its images by value: a copy of the bundle image's pixels.
void setConfigImage(std::optional<ui::Image>& slot, const std::string& name)
{
    // When the bundle has no such image the slot keeps what it held.
    if (auto image = hv_imagePathForResource(name))
        slot.emplace(image->pixelWidth(), image->pixelHeight(), image->rgba(), image->scale(), image->renderingMode());
}

// The first login page: auto-login when a login got past verification.
std::shared_ptr<HVBaseView> loginRootPage()
{
    // signout() sets the logged-out state and so gets the phone login here.
    const HVLoginState state = HVGlobal::global().loginState();
    if (state == HVLoginStateInGame || state == HVLoginStateVerified)
        return std::make_shared<HVAutoLoginView>();
    return std::make_shared<HVPhoneLoginView>();
}

std::shared_ptr<HVUserController> panelController()
{
    // Reuses the panel's controller, so its pages and its "later" choice for updates survive. A
    // new controller is not on a window until showPanel() puts it there.
    auto controller = HVInterfaceHelper::userController();
    return controller ? controller : std::make_shared<HVUserController>();
}

void showPanel(const std::shared_ptr<HVUserController>& controller)
{
    const auto& window = HovaneSDK::defaultService().interfaceWindow();
    // Set again only when it differs, so a controller already on screen is not reinstalled. The
    // root is in place before the window becomes visible.
    if (window->rootViewController() != controller)
        window->setRootViewController(controller);
    window->setHidden(false);
}

bool hasUser()
{
    // A record without a user id counts as no user.
    const auto& user = HVGlobal::global().userInfo();
    return user && !user->userId.empty();
}

// The login page on the panel, in place of a page that needs a user while
// there is none. A login page the player is already on stays as it is.
void showLoginInstead()
{
    auto controller = panelController();
    controller->setLoginCallBack(HovaneSDK::defaultService().loginCallBack());
    // Only a login page standing alone counts. With another page pushed over it the stack holds
    // two views, and the panel starts over from the login root.
    const auto root = controller->rootView();
    const bool onLoginPage = controller->views().size() == 1
        && (std::dynamic_pointer_cast<HVPhoneLoginView>(root) || std::dynamic_pointer_cast<HVAutoLoginView>(root));
    if (!onLoginPage)
        controller->setRootView(loginRootPage(), false);
    // The ball is only hidden, not dropped, and none is created just to be hidden;
    // suspensionWindow() would create one.
    if (const auto& ball = HovaneSDK::defaultService().currentSuspensionWindow())
        ball->setHidden(true);
    showPanel(controller);
}

// The hooks the panel's own classes call back into the entry through.
void installHooks()
{
    // Runs inside the initialisation of defaultService()'s static, so nothing here may call
    // defaultService() directly: that would enter the unfinished initialisation again. The
    // closures reach the service only when they are run later.
    HVWindow::setOnlineTimeUpload([](HVWindow::OnlineTimeHandler handler) {
        HVGameOnlieHelper::gameUploadOnlineTimeWithHander(std::move(handler));
    });
    HVWindow::setSignoutHandler([] { HovaneSDK::signout(); });
    HVLoginRoute::installSignout([] { HovaneSDK::signout(); });
    // Passed in as a maker, so the update page can go on to a login page without knowing the login
    // classes.
    HVGameUpdateView::setLoginPageMaker([](HVGameUpdateView::LoginPage page) -> std::shared_ptr<HVBaseView> {
        if (page == HVGameUpdateView::LoginPage::AutoLogin)
            return std::make_shared<HVAutoLoginView>();
        return hvAccountLoginPage();
    });
    // The pages that lower folders open in higher ones.
    HVPageRoute::install(HVPageName::AccountManagement, [] { return std::make_shared<HVAccountManagementView>(); });
    HVPageRoute::install(HVPageName::BindPhone, [] {
        auto page = std::make_shared<HVBindPhoneView>();
        page->setStyle(0);
        return page;
    });
    HVPageRoute::install(HVPageName::RealNameForm, [] { return std::make_shared<HVRealNameView>(); });
    HVPageRoute::install(HVPageName::RealNameStatus, [] { return std::make_shared<HVRealNameInfoView>(); });
    HVPageRoute::install(HVPageName::ResetPassword, [] { return std::make_shared<HVResetPasswordView>(); });
    HVPageRoute::install(HVPageName::Setting, [] { return std::make_shared<HVSettingView>(); });
    HVPageRoute::installTab(HVTabPageName::Chat, [] { return std::make_shared<HVChatPageView>(); });
    HVPageRoute::installTab(HVTabPageName::Coupon, [] { return std::make_shared<HVCouponPageView>(); });
    HVPageRoute::installTab(HVTabPageName::Gift, [] { return std::make_shared<HVGiftPageView>(); });
    // Unlike the single pages above, this route yields a whole stack of pages at once.
    HVPageRoute::installStack(HVPageStackName::TouchTool, [] { return HVContinuousTouchHomeView::touchToolPages(); });
    HVPageRoute::installGroupPendency([](const std::shared_ptr<vendors::im::GroupPendencyViewModel>& viewModel) {
        auto list = std::make_shared<HVGroupPendencyView>(ui::Rect());
        list->setViewModel(viewModel);
        return list;
    });
}

} // namespace

HovaneSDK& HovaneSDK::defaultService()
{
    // The hooks are in place before the first caller gets the service. The object is never
    // deleted, so late callbacks during program exit still find it.
    static HovaneSDK* service = [] {
        installHooks();
        return new HovaneSDK;
    }();
    return *service;
}

// May be called again: clearing m_finish makes the first start run anew with the new ids, while
// the network monitor and the observers stay as they are. The ids are stored before anything that
// reads them back from HVConfigure.
void HovaneSDK::registerAppId(const std::string& appId, const std::string& gameId, uint64_t orientationMask)
{
    HovaneSDK& sdk = defaultService();
    HVConfigure::setAppId(appId);
    HVConfigure::setGameId(gameId);
    HVConfigure::setOrientationMask(orientationMask);
    sdk.m_finish = false;
    foundation::Reachability& reach = sdk.networkReach();
    if (!sdk.m_reachScheduled) {
        // The callback only posts a notification, so the service hears of a change the same way as
        // any other observer.
        reach.setCallback([](foundation::ReachabilityFlags) {
            HVNotification::postNotificationName(HVNotification_reachabilityChanged);
        });
        // Keeps the result of the scheduling, so a failed attempt is tried again at the next
        // registration.
        sdk.m_reachScheduled = reach.scheduleWithRunLoop(foundation::RunLoop::main());
    }
    // When offline the first start is not lost: reachabilityChanged() runs it once the network is
    // there.
    if (sdk.isHostReachable())
        sdk.runFirstStart(gameId);
    // Without this guard a second registration would register the three observers again.
    if (sdk.m_observing)
        return;
    sdk.m_observing = true;
    HVNotification::registerNotification(HVNotification_suspensionWindow_create, &sdk,
        [](const foundation::Notification&) { defaultService().showSuspensionWindow(); });
    HVNotification::registerNotification(HVNotification_defaultAccount_switch, &sdk,
        [](const foundation::Notification&) { defaultService().defaultAccountSwitch(); });
    HVNotification::registerNotification(HVNotification_reachabilityChanged, &sdk,
        [](const foundation::Notification&) { defaultService().reachabilityChanged(); });
}

void HovaneSDK::logEnable(bool enable)
{
    HVLogManager::setLogEnable(enable);
}

std::string HovaneSDK::currentVersion()
{
    return HVConfigure::currentVersion();
}

// The host is read once, when the monitor is made. A later change of the setting has no effect
// while that monitor lives.
foundation::Reachability& HovaneSDK::networkReach()
{
    if (!m_networkReach) {
        // The host of the platform API's base address; an unset host still
        // gets a monitor, which answers with the device's state.
        std::string host = foundation::Settings::shared().stringForKey("platform.apiHost");
        m_networkReach = foundation::Reachability::createWithName(host.empty() ? "localhost" : host);
    }
    return *m_networkReach;
}

bool HovaneSDK::isHostReachable()
{
    // Missing flags count as not reachable.
    const auto flags = networkReach().flags();
    return flags && foundation::networkReachabilityStatus(*flags) != foundation::NetworkReachabilityStatus::NotReachable;
}

// Runs on every change of the network; m_finish in runFirstStart() keeps the start itself from
// repeating.
void HovaneSDK::reachabilityChanged()
{
    if (isHostReachable())
        runFirstStart(HVConfigure::gameId());
}

void HovaneSDK::runFirstStart(const std::optional<std::string>& gameId)
{
    // Stands before the m_finish check, so the channel request is sent again at each network
    // change until a channel is saved.
    if (!HVChannerHelper::isChannelSaved())
        HVChannerHelper::sendChannelCheckRequest();
    if (m_finish)
        return;
    loadGameBaseInfoWithGameId(gameId);
    HVMobClickHelper::startAnalytics();
    configureTIM();
    // Marks the steps as begun, not as answered: the game info may still be on its way.
    m_finish = true;
}

void HovaneSDK::loadGameBaseInfoWithGameId(const std::optional<std::string>& gameId)
{
    if (!gameId || gameId->empty())
        return;
    HVNetworkHelper::requestGameBaseInfoWithParameters({ { "gameId", *gameId } },
        [](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // An unusable reply leaves the earlier game info in place. The checks come first
            // because reading a missing key of a const json object is undefined.
            if (!success || !data.is_object() || !data.contains("info") || !data["info"].is_object())
                return;
            HVGlobal::global().setGameInfo(std::make_shared<HVGameBaseInfo>(data["info"].get<HVGameBaseInfo>()));
        });
}

// Runs once for each first start, so a new registration sets the kit up again; only the observer
// below is kept to one.
void HovaneSDK::configureTIM()
{
    ImKitEntry& entry = ImKitEntry::sharedInstance();
    entry.setupWithAppId(HVConfigure::TIMAppId(), 0);
    entry.config().avatarType = vendors::im::ImKitAvatarType::Circle;
    setConfigImage(entry.config().defaultAvatarImage, "hv_suspension_icon");
    setConfigImage(entry.config().defaultGroupAvatarImage, "gameIcon_hold");
    HovaneSDK& sdk = defaultService();
    // A flag apart from m_observing, because this step waits for the network while the other
    // observers are registered at once.
    if (sdk.m_observingIm)
        return;
    sdk.m_observingIm = true;
    HVNotification::registerNotification(ImKitNotification_TIMUserStatusListener, &sdk,
        [](const foundation::Notification& notification) { defaultService().onUserStatus(notification); });
}

// The callback is stored before any page is shown, since showLoginView() reads it from the service
// when its replies arrive. A stored agreement of "1" or "true" goes straight to login; "0" or an
// empty text asks first.
void HovaneSDK::loadInterfaceWithloginCallBack(HVLoginCallBack callBack)
{
    defaultService().m_loginCallBack = std::move(callBack);
    if (textBoolValue(hv_descriptionOf(HVUserDefault::hv_objectForKey(HVAgreementAlertView::kAgreementKey))))
        showLoginView();
    else
        showAgreementAlertView();
}

void HovaneSDK::showAgreementAlertView()
{
    auto controller = std::make_shared<HVAgreementController>();
    controller->setAcceptBlock([] {
        // Called on acceptance, ahead of the requests that showLoginView() sends; the result is
        // not used here.
        HVConfigure::storagedImei();
        showLoginView();
    });
    const auto& window = defaultService().interfaceWindow();
    window->setRootViewController(controller);
    window->setHidden(false);
}

// Two requests run one after the other before a page appears: the feature settings, then the
// update info. The success flag of the first is ignored, so failed settings do not block the
// login.
void HovaneSDK::showLoginView()
{
    HVFeatureSettingHelper::defaultFeature().startRequestServerFeatureSettingsWithCompletion([](bool) {
        HVRequestHelper::updateGameInfoHandler([](const HVGameUpdateInfo& info) {
            // Looked up only now, when the reply is in, because the panel may have changed while
            // the requests ran.
            auto controller = panelController();
            controller->setLoginCallBack(defaultService().m_loginCallBack);
            std::shared_ptr<HVBaseView> page;
            // Status 1 or 2 shows the update page unless the player has put the update off. Status
            // 1 after "later", or status 0, goes to the login page.
            if ((info.status == 1 || info.status == 2) && !controller->isLaterUpdate()) {
                auto update = std::make_shared<HVGameUpdateView>();
                update->setUpdateInfo(info);
                page = update;
            } else {
                page = loginRootPage();
            }
            controller->setRootView(page, false);
            showPanel(controller);
        });
    });
}

// Stays stored after it has been called, so one registration serves every later sign-out and
// account switch.
void HovaneSDK::signoutWithCallBack(HVSignoutCallBack callBack)
{
    defaultService().m_signoutCallBack = std::move(callBack);
}

// Shows the panel at the end, creating its window if need be, because both callers go on to put a
// login page there.
void HovaneSDK::closeSuspensionWindow()
{
    if (m_suspensionWindow) {
        // The timer is cleared by hand because dropping this pointer does not end a ball that
        // someone else still holds.
        m_suspensionWindow->setTimer(nullptr);
        m_suspensionWindow->setHidden(true);
    }
    m_suspensionWindow.reset();
    interfaceWindow()->setHidden(false);
}

void HovaneSDK::forgetUserRecord()
{
    const auto& user = HVGlobal::global().userInfo();
    // The logout report goes out only for a user with realType "1" who has isrealname set, and it
    // comes before the record is cleared.
    if (user && user->realType == "1" && user->isrealname)
        HVGameOnlieHelper::gameLoginOut();
    HVGlobal::global().setUserInfo(nullptr);
}

// The order matters: the ball and tool windows go first, then the login data, then the new page,
// and the game is told last. When the sign-out block runs, the state is already logged out, so it
// may start a new login at once.
void HovaneSDK::signout()
{
    HovaneSDK& sdk = defaultService();
    ImKitEntry::sharedInstance().logout(nullptr, nullptr);
    sdk.closeSuspensionWindow();
    HVContinuousManager& tools = HVContinuousManager::sharedInstance();
    // Hidden before it is released, since another holder could otherwise keep it on screen.
    if (tools.pointTouchWindow())
        tools.pointTouchWindow()->setHidden(true);
    tools.setPointTouchWindow(nullptr);
    if (tools.recordTouchWindow())
        tools.recordTouchWindow()->setHidden(true);
    tools.setRecordTouchWindow(nullptr);
    auto controller = HVInterfaceHelper::userController();
    HVGlobal& global = HVGlobal::global();
    // Must come before loginRootPage() below: with the in-game state still set, that would open
    // the auto-login page.
    global.setLoginState(HVLoginStateLoggedOut);
    global.setLoginStyle(HVLoginStyleNone);
    global.setLoginToken(std::nullopt);
    global.setLoginAccount(std::nullopt);
    sdk.forgetUserRecord();
    // Without a controller there is no page to replace, but the data is cleared and the game is
    // told all the same.
    if (controller)
        controller->setRootView(loginRootPage(), false);
    if (sdk.m_signoutCallBack)
        sdk.m_signoutCallBack(-1, kSignoutMessage);
}

// Differs from signout() in what it keeps: the login token and account are not cleared and the
// state becomes verified, so the auto-login page can log in with the account now chosen. To the
// game it looks like a sign-out.
void HovaneSDK::defaultAccountSwitch()
{
    closeSuspensionWindow();
    auto controller = HVInterfaceHelper::userController();
    HVGlobal::global().setLoginState(HVLoginStateVerified);
    HVGlobal::global().setLoginStyle(HVLoginStyleNone);
    if (controller)
        controller->setIsSwitchAccount(false);
    forgetUserRecord();
    if (controller)
        controller->setRootView(std::make_shared<HVAutoLoginView>(), false);
    if (m_signoutCallBack)
        m_signoutCallBack(-1, kSignoutMessage);
}

void HovaneSDK::onUserStatus(const foundation::Notification& notification)
{
    const auto status = statusOf(notification.object);
    // Only 0, 1 and 2 are handled. A status of 3, or an object of another type, shows nothing and
    // signs nobody out.
    if (!status || *status < 0 || *status > 2)
        return;
    auto window = HVInterfaceHelper::hv_topVisibleWindow();
    if (*status == 0)
        HVProgressHUD::hv_showWarn("您的帐号于另一台设备上登录!", window.get());
    else if (*status == 1)
        HVProgressHUD::hv_showError("设备网络连接异常", window.get());
    else
        HVProgressHUD::hv_showWarn("您的帐号登录验证已过期请重新登录!", window.get());
    // All three notices end in a sign-out, the network error included.
    foundation::dispatchMainAfter(kStatusSignoutDelay, [] { signout(); });
}

void HovaneSDK::showSuspensionWindow()
{
    // The ball opens the user centre and reports the online time of the
    // user: without one there is nothing to show it for.
    if (!hasUser())
        return;
    // Creates the ball when there is none: sign-out drops the old one, so the next login gets a
    // fresh window.
    const auto& ball = suspensionWindow();
    ball->setHidden(false);
    ball->startTimer();
}

// Made on first use and not shown here; callers set a root controller and then unhide it. The
// result refers to the member itself, so copy the pointer if it has to outlive a reset.
const std::shared_ptr<ui::Window>& HovaneSDK::interfaceWindow()
{
    if (!m_interfaceWindow) {
        m_interfaceWindow = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
        m_interfaceWindow->setWindowLevel(HVConfigure::interfaceWindowLevel());
        // The tag is what finders know the window by, which is why resetForTesting() sets it to 0.
        m_interfaceWindow->setTag(static_cast<int>(HVConfigure::interfaceWindowTag()));
    }
    return m_interfaceWindow;
}

const std::shared_ptr<HVWindow>& HovaneSDK::suspensionWindow()
{
    if (!m_suspensionWindow) {
        const double side = HVInterfaceHelper::hv_suspensionWindowWidth();
        const ui::EdgeInsets insets = HVInterfaceHelper::hv_safeAreaInsets();
        // The ball starts in the top left corner, clear of the inset that matters for the game's
        // direction. With insets of 47 at the top and 44 at the left, it starts at (0, 47) in
        // portrait and at (44, 0) in landscape. The frame is worked out only when the window is
        // made.
        const bool landscape = HVInterfaceHelper::hv_isHorizontalScreenGame();
        const ui::Rect frame(landscape ? insets.left : 0, landscape ? 0 : insets.top, side, side);
        m_suspensionWindow = std::make_shared<HVWindow>(frame);
        m_suspensionWindow->setWindowLevel(HVConfigure::suspensionWindowLevel());
        m_suspensionWindow->setTag(static_cast<int>(HVConfigure::suspensionWindowTag()));
        m_suspensionWindow->setRootViewController(std::make_shared<HVSuspensionController>());
    }
    return m_suspensionWindow;
}

void HovaneSDK::uploadRoleInfoWithRoleId(const std::optional<std::string>& roleId,
    const std::optional<std::string>& roleName, const std::optional<std::string>& roleLevel,
    const std::optional<std::string>& zoneId, const std::optional<std::string>& zoneName,
    const std::optional<std::string>& attach, RoleUploadHandler handler)
{
    // Missing values are passed on as missing, not as empty texts.
    HVRequestHelper::uploadUserInfoWithRoleId(roleId, roleName, roleLevel, zoneId, zoneName, attach,
        std::move(handler));
}

void HovaneSDK::loadPayPageWithRoleId(const std::string& roleId, const std::string& serverId,
    const std::string& productName, const std::string& productDesc, const std::string& money,
    const std::string& attach, HVPayCallBack callBack)
{
    // The pay page asks for the user's balances and coupons and places the
    // order in the user's name: without a user it does not open, the player
    // is asked to log in instead and the game hears that nothing was paid.
    if (!hasUser()) {
        showLoginInstead();
        // The answer comes before this call returns, with an empty text as its third value.
        if (callBack)
            callBack(kPayFailedCode, kPayFailedMessage, std::string());
        return;
    }
    // The braces fill the fields by position, so their order must match HVProductPayInfo; serverId
    // lands in serviceId. All six are texts, so the compiler would not notice two that changed
    // places.
    auto info = std::make_shared<HVProductPayInfo>();
    *info = HVProductPayInfo { roleId, serverId, productName, productDesc, money, attach };
    auto page = std::make_shared<HVPayPageView>();
    page->setPayInfo(info);
    // Set before the page goes on screen, so that no result can come before there is someone to
    // take it.
    page->setCallBack(std::move(callBack));
    // Without a login flow shown there is no navigator to push on: the pay
    // page then starts a panel of its own, as its root.
    if (auto controller = HVInterfaceHelper::userController()) {
        // Pushed over the current page, which is still there when the pay page closes.
        controller->pushView(page, false);
    } else {
        auto created = std::make_shared<HVUserController>();
        // Given the login callback too, so a login made later on this panel still reaches the
        // game.
        created->setLoginCallBack(defaultService().m_loginCallBack);
        defaultService().interfaceWindow()->setRootViewController(created);
        created->setRootView(page, false);
    }
    // Hidden but not closed: the timer is left alone and the same window can be shown again.
    if (auto ball = HVInterfaceHelper::hv_suspensionWindow())
        ball->setHidden(true);
    defaultService().interfaceWindow()->setHidden(false);
}

void HovaneSDK::applicationOpenURL(const std::string& url)
{
    // The wait page leaves its callbacks with this same plug, so the game has to forward the
    // addresses its app is opened with for a pay result to reach that page.
    HVPayPlug::payPlug().handleOpenURL(url);
}

uint64_t HovaneSDK::supportedInterfaceOrientationMask()
{
    // The mask given to registerAppId(), for the game to return from its own orientation callback.
    return HVConfigure::orientationMask();
}

// Brings the service back to how it was before the first registration. The object itself stays the
// same, and values held by HVConfigure and HVGlobal are not touched here.
void HovaneSDK::resetForTesting()
{
    HovaneSDK& sdk = defaultService();
    // Has to go with clearing the two observing flags below; otherwise the next registration would
    // add a second set of observers.
    HVNotification::unRegisterAllNotificationObserver(&sdk);
    if (sdk.m_suspensionWindow)
        sdk.m_suspensionWindow->setTimer(nullptr);
    // Something of the dropped panel may still hold its window for a while:
    // untagged and empty, no finder takes it for the next panel.
    for (const auto& window : { std::static_pointer_cast<ui::Window>(sdk.m_interfaceWindow),
             std::static_pointer_cast<ui::Window>(sdk.m_suspensionWindow) }) {
        // Either window may never have been made.
        if (!window)
            continue;
        window->setHidden(true);
        window->setRootViewController(nullptr);
        window->setTag(0);
    }
    sdk.m_interfaceWindow.reset();
    sdk.m_suspensionWindow.reset();
    sdk.m_networkReach.reset();
    sdk.m_reachScheduled = false;
    sdk.m_observing = false;
    sdk.m_observingIm = false;
    sdk.m_finish = false;
    sdk.m_signoutCallBack = nullptr;
    sdk.m_loginCallBack = nullptr;
    // The initialiser in defaultService() runs only once, so hooks that a test has replaced must
    // be put back here.
    installHooks();
}
