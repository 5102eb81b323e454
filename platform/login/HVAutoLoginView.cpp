/*
 * Shows the remembered account with a loading animation while it tries to log in with the stored
 * token. A one-shot timer started by the constructor either sends the request or, without a token,
 * moves on to the phone login page. A refusal, a failed request and the switch button lead to that
 * same page through goToAccountLogin. Since the player can leave at any point, the timer and reply
 * paths first check that this page is still the panel's root. Login state, token and account live
 * in HVGlobal, not in the page.
 */
#include "platform/login/HVAutoLoginView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/login/HVFormParts.h"
#include "platform/login/HVLoginControls.h"
#include "platform/login/HVLoginHelper.h"
#include "platform/login/HVPhoneLoginView.h"
#include "platform/usercenter/HVUserController.h"

#include <chrono>

namespace {

constexpr auto kRequestDelay = std::chrono::seconds(2);
constexpr int kLoadingFrames = 73;
constexpr double kLoadingDuration = 0.8;

} // namespace

HVAutoLoginView::HVAutoLoginView()
    : HVAutoLoginView(ui::Rect())
{
}

HVAutoLoginView::HVAutoLoginView(const ui::Rect& frame)
    : HVBaseView(frame)
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
    // The timer calls into this page, so the destructor ends it. Without a
    // token there is nothing to send: the phone page comes on the next turn,
    // once whoever made this page has shown it.
    const auto token = HVGlobal::global().loginToken();
    const bool hasToken = token && !token->empty();
    // Both delays convert to nanoseconds, the common type of the two branches. Even the zero delay
    // matters: inside the constructor the page cannot be the panel's root yet, so the check below
    // would fail.
    m_timer = foundation::RunLoop::main().scheduleTimer(hasToken ? kRequestDelay : std::chrono::nanoseconds(0),
        foundation::TimerRepeat::Once, [this, hasToken](foundation::Timer&) {
            if (hasToken)
                autoLoginRequest();
            else if (isPanelRoot())
                goToAccountLogin();
        });
}

HVAutoLoginView::~HVAutoLoginView()
{
    if (m_timer)
        m_timer->invalidate();
}

void HVAutoLoginView::setupUI()
{
    m_logoImageView = std::make_shared<ui::ImageView>();
    m_logoImageView->setImage(hv_imagePathForResource("logo"));
    m_logoImageView->setContentMode(ui::ContentMode::ScaleToFill);
    m_accountLabel = hv_makeLabel(HVGlobal::global().loginAccount().value_or(""), hv_mediumFontOfSize(20),
        hv_themeColor(), ui::TextAlignment::Center);
    m_textLabel = hv_makeLabel("自动登录中", hv_regularFontOfSize(11), hv_mediumWhiteColor(), ui::TextAlignment::Center);
    m_loadingImageView = std::make_shared<ui::ImageView>();
    std::vector<std::shared_ptr<const ui::Image>> frames;
    // Loads loading_0 to loading_72 in order. A frame that cannot be loaded is skipped, so the
    // list holds no null images.
    for (int i = 0; i < kLoadingFrames; ++i) {
        if (auto image = hv_imagePathForCommonResource("loading/loading_" + std::to_string(i), "png"))
            frames.push_back(std::move(image));
    }
    m_loadingImageView->setAnimationImages(std::move(frames));
    m_loadingImageView->setAnimationDuration(kLoadingDuration);
    m_loadingImageView->setAnimationRepeatCount(0);
    m_loadingImageView->startAnimating();
    m_switchButton = hv_makeThemeButton("切换账号", hv_mediumFontOfSize(16), 8);
    m_switchButton->addTouchUpInsideAction([this](ui::Button&) { goToAccountLogin(); });
    m_versionLabel = hv_makeVersionLabel();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_logoImageView, m_accountLabel,
             m_textLabel, m_loadingImageView, m_switchButton, m_versionLabel })
        addSubview(view);
}

void HVAutoLoginView::layoutSubviews()
{
    // Each row is placed from the finished frame of the row above, so the order of these calls
    // matters. At a width of 390 dp the logo starts at x 165, the animation at 120, and the button
    // spans 50 to 340.
    const double w = bounds().size.width;
    m_logoImageView->setFrame(ui::Rect((w - dp(60)) / 2, dp(40), dp(60), dp(60)));
    const double centerX = m_logoImageView->center().x;
    hv_placeCentred(*m_accountLabel, centerX, m_logoImageView->frame().maxY() + dp(30));
    hv_placeCentred(*m_textLabel, centerX, m_accountLabel->frame().maxY() + dp(10));
    m_loadingImageView->setFrame(ui::Rect((w - dp(150)) / 2, m_textLabel->frame().maxY() + dp(10), dp(150), dp(75)));
    m_switchButton->setFrame(ui::Rect(dp(50), m_loadingImageView->frame().maxY() + dp(20), w - dp(100), dp(40)));
    hv_placeCentred(*m_versionLabel, centerX, m_switchButton->frame().maxY() + dp(10));
}

bool HVAutoLoginView::isPanelRoot() const
{
    // Compares identity, not type, so another auto-login page as root does not count. It is also
    // false when there is no controller.
    auto controller = HVInterfaceHelper::userController();
    return controller && controller->rootView().get() == this;
}

void HVAutoLoginView::autoLoginRequest()
{
    // Once the player switched account (or anything else took the panel),
    // a late login here would replace the page being typed into.
    if (!isPanelRoot())
        return;
    HVGlobal& global = HVGlobal::global();
    // The state stays at requesting until the reply; the failure paths put it back to logged out
    // through goToAccountLogin.
    global.setLoginState(HVLoginStateRequesting);
    const HVParameters parameters = hvform::loginParameters({ { "autoToken", global.loginToken().value_or("") } });
    // A weak pointer lets the page go while the request runs; a reply that comes after that is
    // dropped.
    std::weak_ptr<HVAutoLoginView> weak = std::static_pointer_cast<HVAutoLoginView>(shared_from_this());
    HVNetworkHelper::requestAutoLoginWithParameters(parameters,
        [weak](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            auto self = weak.lock();
            // Checked again because the player may have switched pages between the sending and the
            // reply.
            if (!self || !self->isPanelRoot())
                return;
            if (!success)
                return self->goToAccountLogin();
            auto controller = HVInterfaceHelper::userController();
            // A success is also dropped once an account switch is under way, so it cannot log the
            // old account back in.
            if (controller && controller->isSwitchAccount())
                return;
            HVGlobal& global = HVGlobal::global();
            // Nothing was typed on this page, so the account and login style are those already
            // held in the global state.
            HVLoginHelper::processWithUserInfo(data, global.loginAccount().value_or(""), global.loginStyle());
        },
        [weak](const HVError&) {
            if (auto self = weak.lock(); self && self->isPanelRoot())
                self->goToAccountLogin();
        });
}

void HVAutoLoginView::goToAccountLogin()
{
    // Reset before the controller is looked up, so the state is logged out even when there is no
    // panel to change.
    HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
    auto controller = HVInterfaceHelper::userController();
    if (!controller)
        return;
    controller->setIsSwitchAccount(true);
    // Comes last because replacing the root may release this page; its members must not be touched
    // afterwards.
    controller->setRootView(std::make_shared<HVPhoneLoginView>(), true);
}
