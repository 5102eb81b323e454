/*
 * Runs the account and password login page. The constructor builds every view but the
 * saved-accounts menu, which is made on the first tap of the arrow. The login button checks the
 * input and sends the request; a successful reply goes to handleLoginReply(), which stores the
 * password and passes the user data to HVLoginHelper. The menu reports back through the delegate
 * methods, which fill the two fields and reset the arrow. The global login state is set to
 * requesting before the call and back to logged out when it fails.
 */
#include "platform/login/HVAccountLoginView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVKeychainHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVViewFrame.h"
#include "platform/core/HVViewLayers.h"
#include "platform/login/HVForgetPasswordSmsView.h"
#include "platform/login/HVFormParts.h"
#include "platform/login/HVLoginControls.h"
#include "platform/login/HVLoginHelper.h"
#include "platform/login/HVPhoneLoginView.h"
#include "platform/login/HVPhoneRegisterView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Image.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

// The bundle image redrawn at 0.6 of its own size for the state.
void setSmallImage(ui::Button& button, const std::string& name, ui::ControlState state)
{
    // A missing image, or one that cannot be resized, leaves the button without a picture for that
    // state. A 40 × 20 image is drawn at 24 × 12.
    if (auto image = hv_imagePathForResource(name)) {
        const ui::Size size = image->size();
        if (auto resized = hv_imageResizeTo(*image, ui::Size(size.width * 0.6, size.height * 0.6)))
            button.setImage(*resized, state);
    }
}

// A 50 × 40 right view holding the button, which fills it.
std::shared_ptr<ui::View> rightViewHolding(const std::shared_ptr<ui::Button>& button)
{
    auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, 50, 40));
    button->setFrame(ui::Rect(0, 0, 50, 40));
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    // The button must remain the holder's last subview: passwordMenuViewDidClose() finds the arrow
    // by that position.
    holder->addSubview(button);
    return holder;
}

void setSideViews(ui::TextField& field, std::shared_ptr<ui::View> right)
{
    // The empty left view, 10 wide, indents the text from the field's edge.
    field.setLeftView(std::make_shared<ui::View>(ui::Rect(0, 0, 10, 40)));
    field.setLeftViewMode(ui::TextFieldViewMode::Always);
    field.setRightView(std::move(right));
    field.setRightViewMode(ui::TextFieldViewMode::Always);
}

} // namespace

HVAccountLoginView::HVAccountLoginView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
}

void HVAccountLoginView::setupUI()
{
    m_versionLabel = hv_makeVersionLabel();
    m_logoImageView = hv_makeLoginLogo();
    m_titleLabel = hv_makeLabel("登录" + hv_appName(), hv_regularFontOfSize(13), hv_themeColor(), ui::TextAlignment::Center);
    makeFields();
    m_loginButton = hv_makeThemeButton("立即登陆", hv_mediumFontOfSize(15), 8);
    m_loginButton->addTouchUpInsideAction([this](ui::Button&) { sendAccountLoginRequest(); });
    m_selectButton = hv_makeTickButton(15);
    m_textView = hv_makeAgreementTextView("同意",
        { { "《第三方信息共享清单》", "thirdList://" }, { "及", "" }, { "《儿童隐私保护协议》", "child://" },
            { "和", "" }, { "《用户隐私协议》", "user://" } },
        4);
    m_textView->setShouldInteractWithURLHandler(
        [this](ui::TextView&, const std::string& url, const ui::TextRange&) { return textViewShouldInteractWithURL(url); });
    makeLinks();
    m_backButton = hvform::backButton([this] { backToPhoneLogin(); });
    m_backButton->setBackgroundColor(hv_themeDarkBgColor());

    // The list reads the members that makeFields() and makeLinks() create, so both must run before
    // it; a view made later would go in as a null pointer.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_versionLabel, m_logoImageView,
             m_titleLabel, m_accountTextField, m_passWordTextField, m_loginButton, m_registerButton, m_line1,
             m_selectButton, m_textView, m_phoneLoginButton, m_line2, m_forgetButton, m_backButton })
        addSubview(view);
}

void HVAccountLoginView::makeFields()
{
    m_accountTextField = hv_makeTextField("请输入账号");
    m_arrowButton = std::make_shared<ui::Button>();
    setSmallImage(*m_arrowButton, "arrow_down", ui::ControlState::Normal);
    // Both states use the same picture; the selected state only records whether the menu is open.
    setSmallImage(*m_arrowButton, "arrow_down", ui::ControlState::Selected);
    m_arrowButton->addTouchUpInsideAction([this](ui::Button&) { arrowButtonEvent(); });
    setSideViews(*m_accountTextField, rightViewHolding(m_arrowButton));

    m_passWordTextField = hv_makeTextField("请输入密码");
    m_passWordTextField->setSecureTextEntry(true);
    m_secureButton = std::make_shared<ui::Button>();
    setSmallImage(*m_secureButton, "eye_close", ui::ControlState::Normal);
    setSmallImage(*m_secureButton, "eye_open", ui::ControlState::Selected);
    // Selected means the password is readable. The eye is flipped first and the field then set to
    // the opposite of it, so the two cannot drift apart; the field starts hidden to match the
    // unselected eye.
    m_secureButton->addTouchUpInsideAction([this](ui::Button& eye) {
        eye.setSelected(!eye.isSelected());
        m_passWordTextField->setSecureTextEntry(!eye.isSelected());
    });
    setSideViews(*m_passWordTextField, rightViewHolding(m_secureButton));
}

void HVAccountLoginView::makeLinks()
{
    m_phoneLoginButton = hv_makeLinkButton("验证码登录");
    m_registerButton = hv_makeLinkButton("注册账号");
    m_forgetButton = hv_makeLinkButton("忘记密码");
    m_phoneLoginButton->addTouchUpInsideAction([this](ui::Button&) { backToPhoneLogin(); });
    // Registration and password recovery are pushed on top of this page, while the phone link goes
    // through backToPhoneLogin() and leaves it.
    m_registerButton->addTouchUpInsideAction(
        [](ui::Button&) { hvform::pushPage(std::make_shared<HVPhoneRegisterView>()); });
    m_forgetButton->addTouchUpInsideAction(
        [](ui::Button&) { hvform::pushPage(std::make_shared<HVForgetPasswordSmsView>()); });
    m_line1 = hv_makeLinkSeparator();
    m_line2 = hv_makeLinkSeparator();
}

const std::shared_ptr<HVPasswordMenuView>& HVAccountLoginView::menuView()
{
    // The menu is made once and then kept. Its top is copied from the account field at that
    // moment, so the page must have been laid out by then, and layoutSubviews() does not move the
    // menu afterwards.
    if (!m_menuView) {
        m_menuView = std::make_shared<HVPasswordMenuView>(
            ui::Rect(dp(50), hv_top(*m_accountTextField), HVInterfaceHelper::hv_interfaceWidth() - dp(100), dp(210)));
        // shared_from_this() needs a shared_ptr that already owns the page. None exists while the
        // constructor runs, so the menu cannot be made in setupUI().
        m_menuView->setDelegate(std::static_pointer_cast<HVAccountLoginView>(shared_from_this()));
        addSubview(m_menuView);
    }
    return m_menuView;
}

void HVAccountLoginView::layoutSubviews()
{
    const double w = bounds().size.width;
    const double titleBottom = hv_layoutLoginHead(*m_versionLabel, *m_logoImageView, *m_titleLabel, w);
    // This leaves 50 on each side: at a scale of 1, a page 375 wide gives fields 275 wide.
    const double fieldWidth = w + dp(-50) - dp(50);
    m_accountTextField->setFrame(ui::Rect(dp(50), titleBottom + dp(8), fieldWidth, dp(40)));
    m_passWordTextField->setFrame(ui::Rect(dp(50), m_accountTextField->frame().maxY(), fieldWidth, dp(40)));
    for (const auto& field : { m_accountTextField, m_passWordTextField })
        hv_borderForColor(*field, hv_mediumWhiteColor(), 0.5, HVBorderLineTypeBottom);
    m_selectButton->setFrame(ui::Rect(dp(50), m_passWordTextField->frame().maxY(), dp(30), dp(30)));
    const double textLeft = m_selectButton->frame().maxX() + dp(2);
    const double textHeight = HVInterfaceHelper::hv_isHorizontalScreenGame() ? dp(40) : dp(50);
    // The text runs to the fields' right edge. At a scale of 1 and a width of 375, it starts at 50
    // + 30 + 2 = 82 and the edge is 50 + 275 = 325, so it is 243 wide.
    m_textView->setFrame(ui::Rect(textLeft, m_selectButton->frame().minY(), dp(50) + fieldWidth - textLeft, textHeight));
    m_loginButton->setFrame(ui::Rect(dp(50), m_textView->frame().maxY() + dp(10), fieldWidth, dp(42)));
    hv_layoutLinkRow(*m_phoneLoginButton, *m_line1, *m_registerButton, *m_line2, *m_forgetButton, w,
        m_loginButton->frame().maxY() + dp(8));
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
}

void HVAccountLoginView::sendAccountLoginRequest()
{
    const std::string account = m_accountTextField->text();
    const std::string password = m_passWordTextField->text();
    // The checks stop at the first failure, so one tap shows one warning: account, then password,
    // then the agreement tick. Nothing is sent and the login state stays untouched until all three
    // pass.
    if (account.empty())
        return hv_showLoginWarn("请填写您的账号！");
    if (password.empty())
        return hv_showLoginWarn("请填写您的密码！");
    if (!m_selectButton->isSelected())
        return hv_showLoginWarn("请仔细阅读并同意相关协议");

    HVProgressHUD::hv_showLoading("登录中...", HVInterfaceHelper::hv_topVisibleWindow().get());
    HVGlobal::global().setLoginState(HVLoginStateRequesting);
    const HVParameters parameters = hvform::loginParameters({ { "userName", account }, { "passWord", password } });
    // A weak pointer, so that a pending request does not keep the page alive.
    std::weak_ptr<HVAccountLoginView> weak = std::static_pointer_cast<HVAccountLoginView>(shared_from_this());
    // The account and password are captured by value, so what is stored later is what was sent,
    // even if the player edits the fields while waiting.
    HVNetworkHelper::requestAccountLoginWithParameters(parameters,
        [weak, account, password](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            if (!success) {
                // A reply that reports failure and the error handler below both end the requesting
                // state the same way.
                HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
                return;
            }
            if (auto self = weak.lock())
                self->handleLoginReply(data, account, password);
        },
        [](const HVError&) { HVGlobal::global().setLoginState(HVLoginStateLoggedOut); });
}

void HVAccountLoginView::handleLoginReply(const nlohmann::json& data, const std::string& account,
    const std::string& password)
{
    HVProgressHUD::hv_hide();
    // A password that cannot be saved only costs the menu entry.
    HVKeychainHelper::setPassword(password, account);
    // The typed account goes along with the reply, and the style marks this as an account login
    // rather than another kind.
    HVLoginHelper::processWithUserInfo(data, account, HVLoginStyleAccount);
}

void HVAccountLoginView::arrowButtonEvent()
{
    endEditing();
    // The arrow is flipped first because its new state decides below whether the menu is shown.
    m_arrowButton->setSelected(!m_arrowButton->isSelected());
    // Read again on each tap, so an account saved since the last one appears in the list.
    const auto saved = HVKeychainHelper::accountsForPassword();
    const auto& menu = menuView();
    menu->setAccounts(std::make_shared<std::vector<std::string>>(saved));
    menu->setHidden(!m_arrowButton->isSelected());
}

void HVAccountLoginView::passwordMenuViewDidSelectedAccount(HVPasswordMenuView&, const std::string& account)
{
    m_accountTextField->setText(account);
    // An account without a stored password clears the field, so the password of the account chosen
    // before does not stay beside the new name.
    m_passWordTextField->setText(HVKeychainHelper::passwordForAccount(account).value_or(""));
}

void HVAccountLoginView::passwordMenuViewDidClose(HVPasswordMenuView&)
{
    const auto& right = m_accountTextField->rightView();
    if (!right || right->subviews().empty())
        return;
    // The button found here is the arrow. Flipping it when the menu closes itself brings it back
    // to unselected, so the next tap opens the menu; left selected, it would need two taps.
    if (auto button = std::dynamic_pointer_cast<ui::Button>(right->subviews().back()))
        button->setSelected(!button->isSelected());
}

bool HVAccountLoginView::textViewShouldInteractWithURL(const std::string& url)
{
    return hv_openLoginAgreementLink(url);
}

void HVAccountLoginView::backToPhoneLogin()
{
    auto controller = HVInterfaceHelper::userController();
    if (!controller)
        return;
    const auto& views = controller->views();
    // When another page lies beneath this one, going back just pops. When this page is itself the
    // root there is nothing to return to, so a new phone login page replaces it.
    if (!views.empty() && views.front().get() != this) {
        controller->popViewAnimated(true);
        return;
    }
    controller->setRootView(std::make_shared<HVPhoneLoginView>(), true);
}
