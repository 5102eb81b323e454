/*
 * Takes the password for a new account registered by mobile number and turns a successful answer
 * into a login. The number comes in through setMobile and has to be set before the player submits,
 * since it is both the key of the stored password and the account name handed to the login. A tap
 * on the submit button checks the input, sends one request at a time and, on success, goes through
 * registered to HVLoginHelper, which chooses the next page.
 */
#include "platform/login/HVMobileRegisterView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVKeychainHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/login/HVFormParts.h"
#include "platform/login/HVLoginControls.h"
#include "platform/login/HVLoginHelper.h"
#include "platform/usercenter/HVBackWebView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Window.h"

namespace {

// Returns nothing, so a failed check can warn and leave in one return statement.
void showWarn(const std::string& text)
{
    HVProgressHUD::hv_showWarn(text, HVInterfaceHelper::hv_topVisibleWindow().get());
}

std::shared_ptr<ui::TextField> makePasswordField(const std::string& placeholder)
{
    auto field = hv_makeTextField(placeholder);
    field->setBackgroundColor(hv_mediumDarkBgColor());
    field->setCornerRadius(dp(5));
    field->setClipsToBounds(true);
    field->setSecureTextEntry(true);
    field->setTextAlignment(ui::TextAlignment::Left);
    // Each pass makes a pad of its own, since one view cannot sit at both edges. The pads keep the
    // text away from the rounded ends.
    for (bool left : { true, false }) {
        auto pad = std::make_shared<ui::View>(ui::Rect(0, 0, dp(20), dp(50)));
        left ? field->setLeftView(pad) : field->setRightView(pad);
    }
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setRightViewMode(ui::TextFieldViewMode::Always);
    return field;
}

} // namespace

// The zero frame does no harm, as the controls get their places in layoutSubviews.
HVMobileRegisterView::HVMobileRegisterView()
    : HVMobileRegisterView(ui::Rect())
{
}

HVMobileRegisterView::HVMobileRegisterView(const ui::Rect& frame)
    : HVBaseView(frame)
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
}

// Runs inside the constructor, where shared_from_this cannot be used yet, so the handlers capture
// a plain this. A strong pointer kept in a child's handler would also keep the page alive through
// its own controls.
void HVMobileRegisterView::setupUI()
{
    m_backButton = std::make_shared<ui::Button>();
    if (auto arrow = hv_imagePathForResource("arrow_back"))
        m_backButton->setImage(*arrow);
    m_backButton->setBackgroundColor(hv_mediumDarkBgColor());
    m_backButton->setCornerRadius(dp(15));
    m_backButton->setClipsToBounds(true);
    m_backButton->setAccessibilityIdentifier("back");
    // The controller is looked up at the tap; without one the tap does nothing.
    m_backButton->addTouchUpInsideAction([](ui::Button&) {
        if (auto controller = HVInterfaceHelper::userController())
            controller->popViewAnimated(true);
    });
    m_titleLabel = hv_makeLabel("设置密码", hv_mediumFontOfSize(15), hv_themeColor(), ui::TextAlignment::Center);
    m_mobileLabel = hv_makeLabel("", hv_mediumFontOfSize(12), hv_LightWhiteColor());
    m_passwordTextField = makePasswordField("输入6~16位登录密码");
    m_confirmPasswordTextField = makePasswordField("再输入一次密码");
    m_selectButton = hv_makeTickButton(dp(15));
    // The link's scheme has to match the one textViewShouldInteractWithURL compares with, so
    // change both together.
    m_textView = hv_makeAgreementTextView("同意", { { "《用户注册协议》", "register://" } }, dp(4));
    m_textView->setShouldInteractWithURLHandler(
        [this](ui::TextView&, const std::string& url, const ui::TextRange&) { return textViewShouldInteractWithURL(url); });
    m_submitButton = hv_makeThemeButton("立即注册", hv_mediumFontOfSize(15), dp(8));
    m_submitButton->addTouchUpInsideAction([this](ui::Button&) { sendResetPasswordRequest(); });

    // The list copies the pointers, so each control has to be made before this point.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_backButton, m_titleLabel,
             m_mobileLabel, m_passwordTextField, m_confirmPasswordTextField, m_selectButton, m_textView,
             m_submitButton })
        addSubview(view);
}

// Works from top to bottom, each row placed from the frame of the one before, so the order of the
// steps matters.
void HVMobileRegisterView::layoutSubviews()
{
    const double w = bounds().size.width;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    const ui::Size titleSize = m_titleLabel->sizeThatFits({});
    m_titleLabel->setFrame(ui::Rect((w - titleSize.width) / 2, m_backButton->center().y - titleSize.height / 2,
        titleSize.width, titleSize.height));
    const ui::Size mobileSize = m_mobileLabel->sizeThatFits({});
    // The back button ends at 20 + 30 = 50 design points, which lines the number up with the
    // fields below.
    m_mobileLabel->setFrame(ui::Rect(m_backButton->frame().maxX(), m_backButton->frame().maxY() + dp(20),
        mobileSize.width, mobileSize.height));
    // The right edges are "page right + D(-50)", which rounds toward zero.
    const double fieldWidth = w + dp(-50) - dp(50);
    // On a page 400 wide with one point to a design point, the fields run from 50 to 350 and are
    // 300 wide.
    m_passwordTextField->setFrame(ui::Rect(dp(50), m_mobileLabel->frame().maxY() + dp(26), fieldWidth, dp(40)));
    m_confirmPasswordTextField->setFrame(
        ui::Rect(dp(50), m_passwordTextField->frame().maxY() + dp(10), fieldWidth, dp(40)));
    // The frame is twice the side of the tick's picture, which gives the finger a larger target.
    m_selectButton->setFrame(ui::Rect(dp(50), m_confirmPasswordTextField->frame().maxY() + dp(10), dp(30), dp(30)));
    const double textLeft = m_selectButton->frame().maxX() + dp(2);
    // The width reaches from the text's left edge to the fields' right edge: in the same example
    // 350 - 82 = 268.
    m_textView->setFrame(ui::Rect(textLeft, m_selectButton->frame().minY(), dp(50) + fieldWidth - textLeft, dp(30)));
    m_submitButton->setFrame(ui::Rect(dp(50), m_textView->frame().maxY() + dp(10), fieldWidth, dp(40)));
}

void HVMobileRegisterView::setMobile(const std::string& mobile)
{
    // The full number is kept for the registration; the label shows only what
    // hv_securityMobileString makes of it. The label's size follows its text, hence the new
    // layout.
    m_mobile = mobile;
    m_mobileLabel->setText(hv_securityMobileString(mobile));
    setNeedsLayout();
}

// The first check that fails shows its warning and ends the call before the request flag is
// touched, so the player can correct the input and tap again.
void HVMobileRegisterView::sendResetPasswordRequest()
{
    if (m_requesting)
        return;
    // Read once, so the request and the keychain get the same text even if the field is edited
    // during the wait.
    const std::string password = m_passwordTextField->text();
    if (hv_isEmptyString(password))
        return showWarn("请填写您的密码！");
    if (password != m_confirmPasswordTextField->text())
        return showWarn("您填写的密码不一致！");
    if (!m_selectButton->isSelected())
        return showWarn("请先同意《用户协议》");

    // A missing configuration value is sent as an empty string, so its key is still present.
    HVParameters parameters = { { "appId", HVConfigure::appId().value_or("") },
        { "deviceType", HVConfigure::deviceType() }, { "gameId", HVConfigure::gameId().value_or("") },
        { "imei", HVConfigure::imei().value_or("") }, { "cpsName", HVConfigure::chanelName() },
        { "regToken", m_regToken }, { "passWord", password } };
    // Set before the call: if a callback ran during the call and the flag were set afterwards, it
    // would stay true and block each later tap.
    m_requesting = true;
    // Held strongly: a success after the page was popped still registers
    // the account and logs in.
    auto self = std::static_pointer_cast<HVMobileRegisterView>(shared_from_this());
    HVNetworkHelper::requestMobileRegisterNewWithParameters(parameters,
        [self, password](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // Cleared whether or not the server accepted, so a refused registration can be sent
            // again.
            self->m_requesting = false;
            if (success)
                self->registered(data, password);
        },
        [self](const HVError&) {
            self->m_requesting = false;
            HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
        });
}

void HVMobileRegisterView::registered(const nlohmann::json& data, const std::string& password)
{
    // Hidden before the login goes on, because a later hide could take away an error toast the
    // login shows.
    HVProgressHUD::hv_hide();
    HVKeychainHelper::setPassword(password, m_mobile);
    // The last argument marks a registration, so the register events are sent along with the login
    // event.
    HVLoginHelper::processWithUserInfo(data, m_mobile, HVLoginStyleMobile, true);
}

bool HVMobileRegisterView::textViewShouldInteractWithURL(const std::string& url)
{
    // Any other URL, with or without a scheme, is left to the text view, unlike in
    // hv_openLoginAgreementLink, which holds back unknown schemes.
    if (hv_urlScheme(url) != "register")
        return true;
    hvform::pushPage(HVBackWebView::initWithURL(HVNetworkHelper::agreementUrl("v1/Agreement/index?type=userRegister")));
    return false;
}
