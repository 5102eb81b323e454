/*
 * Logs a player in by mobile number and SMS code. The code button requests the code, and the login
 * button checks the form, marks the global login state as requesting and sends the number and
 * code. The reply either goes on to HVLoginHelper, opens the set-password page with the number and
 * token from the server, or puts the state back to logged out. Network callbacks hold the page
 * weakly, so a reply doesn't keep a closed page alive.
 */
#include "platform/login/HVPhoneLoginView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUnicode.h"
#include "platform/core/HVViewLayers.h"
#include "platform/login/HVAccountLoginView.h"
#include "platform/login/HVForgetPasswordSmsView.h"
#include "platform/login/HVFormParts.h"
#include "platform/login/HVLoginControls.h"
#include "platform/login/HVLoginHelper.h"
#include "platform/login/HVMobileRegisterView.h"
#include "platform/login/HVPhoneRegisterView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Image.h"
#include "os/ui/Window.h"

namespace {

constexpr int32_t kCodeTimeOut = 60;
// Only a lower bound is checked before sending: "123" is refused here, while four or more
// characters go to the server to decide.
constexpr size_t kMinimumCodeLength = 4;

std::string textOf(const ui::TextField& field)
{
    return field.text();
}

} // namespace

HVPhoneLoginView::HVPhoneLoginView()
    : HVPhoneLoginView(ui::Rect())
{
}

HVPhoneLoginView::HVPhoneLoginView(const ui::Rect& frame)
    : HVBaseView(frame)
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
}

// makeFields and makeLinks must run before the loop at the end, which adds the views they create.
// The order in that loop is also the stacking order. The code button is missing from it because it
// sits inside the left view of the code field.
void HVPhoneLoginView::setupUI()
{
    m_versionLabel = hv_makeVersionLabel();
    m_logoImageView = hv_makeLoginLogo();
    m_titleLabel = hv_makeLabel("登录" + hv_appName(), hv_regularFontOfSize(13), hv_themeColor(), ui::TextAlignment::Center);
    makeFields();
    m_selectButton = hv_makeTickButton(15);
    m_textView = hv_makeAgreementTextView("同意",
        { { "《第三方信息共享清单》", "thirdList://" }, { "《儿童隐私保护协议》", "child://" },
            { "《用户隐私协议》", "user://" } },
        4);
    m_textView->setShouldInteractWithURLHandler(
        [this](ui::TextView&, const std::string& url, const ui::TextRange&) { return textViewShouldInteractWithURL(url); });
    m_loginButton = hv_makeThemeButton("立即登陆", hv_mediumFontOfSize(15), 8);
    m_loginButton->addTouchUpInsideAction([this](ui::Button&) { sendPhoneLoginRequest(); });
    makeLinks();
    m_tipLabel = hv_makeLabel("*未注册的手机验证后自动登录", hv_regularFontOfSize(10), hv_mediumWhiteColor());

    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_versionLabel, m_logoImageView,
             m_titleLabel, m_phoneTextField, m_codeTextField, m_selectButton, m_textView, m_loginButton,
             m_registerButton, m_line1, m_phoneLoginButton, m_line2, m_forgetButton, m_tipLabel })
        addSubview(view);
}

void HVPhoneLoginView::makeFields()
{
    m_phoneTextField = hv_makeTextField("请输入手机号");
    m_phoneTextField->setTextAlignment(ui::TextAlignment::Right);
    m_phoneTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    auto prefix = hv_makeLabel("+86中国", hv_regularFontOfSize(12), hv_themeColor(), ui::TextAlignment::Center);
    // The prefix is measured first, since its box is sized around it. A text 50 wide and 14 high
    // gives a box 70 wide at y 13 in the 40 high field; the label fills it from 10 to 70, so its
    // right border falls on the edge of the box.
    const ui::Size prefixSize = hv_fittingSize(*prefix);
    auto prefixBox = std::make_shared<ui::View>(
        ui::Rect(0, (40 - prefixSize.height) / 2, prefixSize.width + 20, prefixSize.height));
    prefix->setFrame(ui::Rect(10, 0, prefixSize.width + 10, prefixSize.height));
    hv_borderForColor(*prefix, hv_mediumWhiteColor(), 0.5, HVBorderLineTypeRight);
    prefixBox->addSubview(prefix);
    m_phoneTextField->setLeftView(prefixBox);
    m_phoneTextField->setLeftViewMode(ui::TextFieldViewMode::Always);
    // The empty view keeps the right-aligned number 20 points off the field's edge.
    m_phoneTextField->setRightView(std::make_shared<ui::View>(ui::Rect(0, 0, 20, 40)));
    m_phoneTextField->setRightViewMode(ui::TextFieldViewMode::Always);

    m_codeTextField = hv_makeTextField("请输入验证码");
    m_codeTextField->setTextAlignment(ui::TextAlignment::Right);
    m_codeTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    auto codeBox = std::make_shared<ui::View>(ui::Rect(0, 0, 90, 40));
    // The button is centred in its 90 by 40 box: 10 + 70 + 10 across and 7 + 26 + 7 down.
    m_codeButton = std::make_shared<HVCodeButton>(ui::Rect(10, 7, 70, 26));
    m_codeButton->setTimeOut(kCodeTimeOut);
    m_codeButton->setTitle("获取验证码");
    m_codeButton->setTitleColor(ui::Color::whiteColor());
    m_codeButton->setTitleFont(hv_regularFontOfSize(10));
    m_codeButton->setBackgroundColor(hv_themeColor());
    m_codeButton->setCornerRadius(4);
    m_codeButton->setClipsToBounds(true);
    m_codeButton->addTouchUpInsideAction([this](ui::Button&) { sendSmsRequestWithSender(*m_codeButton); });
    codeBox->addSubview(m_codeButton);
    m_codeTextField->setLeftView(codeBox);
    m_codeTextField->setLeftViewMode(ui::TextFieldViewMode::Always);
    m_codeTextField->setRightView(std::make_shared<ui::View>(ui::Rect(0, 0, 20, 40)));
    m_codeTextField->setRightViewMode(ui::TextFieldViewMode::Always);
}

void HVPhoneLoginView::makeLinks()
{
    m_registerButton = hv_makeLinkButton("注册账号");
    m_phoneLoginButton = hv_makeLinkButton("密码登录");
    m_forgetButton = hv_makeLinkButton("忘记密码");
    // The link actions capture nothing from this page, and each tap builds a fresh page, so
    // nothing typed earlier on the target page carries over.
    m_registerButton->addTouchUpInsideAction(
        [](ui::Button&) { hvform::pushPage(std::make_shared<HVPhoneRegisterView>()); });
    m_forgetButton->addTouchUpInsideAction(
        [](ui::Button&) { hvform::pushPage(std::make_shared<HVForgetPasswordSmsView>()); });
    m_phoneLoginButton->addTouchUpInsideAction(
        [](ui::Button&) { hvform::pushPage(std::make_shared<HVAccountLoginView>()); });
    m_line1 = hv_makeLinkSeparator();
    m_line2 = hv_makeLinkSeparator();
}

// Places the views from top to bottom, each from the frame of the one above it. The order of the
// steps matters: moving one up would make it read a frame from the previous pass.
void HVPhoneLoginView::layoutSubviews()
{
    const double w = bounds().size.width;
    const double titleBottom = hv_layoutLoginHead(*m_versionLabel, *m_logoImageView, *m_titleLabel, w);
    // This leaves a margin of dp(50) on both sides: at a width of 375 and a scale of 1 the fields
    // are 275 wide and end at 325.
    const double fieldWidth = w + dp(-50) - dp(50);
    m_phoneTextField->setFrame(ui::Rect(dp(50), titleBottom + dp(8), fieldWidth, dp(40)));
    m_codeTextField->setFrame(ui::Rect(dp(50), m_phoneTextField->frame().maxY(), fieldWidth, dp(40)));
    for (const auto& field : { m_phoneTextField, m_codeTextField })
        hv_borderForColor(*field, hv_mediumWhiteColor(), 0.5, HVBorderLineTypeBottom);
    const ui::Size tipSize = hv_fittingSize(*m_tipLabel);
    m_tipLabel->setFrame(ui::Rect(dp(50), m_codeTextField->frame().maxY() + dp(10), tipSize.width, tipSize.height));
    m_selectButton->setFrame(ui::Rect(dp(50), m_tipLabel->frame().maxY(), dp(30), dp(30)));
    const double textLeft = m_selectButton->frame().maxX() + dp(2);
    const double textHeight = HVInterfaceHelper::hv_isHorizontalScreenGame() ? dp(40) : dp(50);
    // The agreement text ends level with the fields. In the same example it starts at 50 + 30 + 2
    // = 82 and is 50 + 275 - 82 = 243 wide, which again ends at 325. It is given less height on a
    // horizontal screen.
    m_textView->setFrame(ui::Rect(textLeft, m_selectButton->frame().minY(), dp(50) + fieldWidth - textLeft, textHeight));
    m_loginButton->setFrame(ui::Rect(dp(50), m_textView->frame().maxY() + dp(10), fieldWidth, dp(42)));
    hv_layoutLinkRow(*m_phoneLoginButton, *m_line1, *m_registerButton, *m_line2, *m_forgetButton, w,
        m_loginButton->frame().maxY() + dp(8));
}

void HVPhoneLoginView::sendSmsRequestWithSender(HVCodeButton& sender)
{
    if (hv_isEmptyString(textOf(*m_phoneTextField)))
        return hv_showLoginWarn("请填写您的手机号");
    HVParameters parameters = { { "mobile", textOf(*m_phoneTextField) }, { "event", "login" } };
    // shared_from_this() needs the page to be owned by a shared_ptr already, so this can't be
    // called from the constructor.
    std::weak_ptr<HVPhoneLoginView> weak = std::static_pointer_cast<HVPhoneLoginView>(shared_from_this());
    // The button is tracked apart from the page and only as a ui::View; the reply casts it back
    // and skips the countdown if it is gone.
    std::weak_ptr<ui::View> button = sender.shared_from_this();
    HVNetworkHelper::requestSmsCodeWithParameters(parameters,
        [weak, button](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            auto self = weak.lock();
            // Without a success the countdown doesn't start, so the button isn't put into its
            // waiting state for a code that was not sent.
            if (!success || !self)
                return;
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
            if (auto codeButton = std::dynamic_pointer_cast<HVCodeButton>(button.lock()))
                codeButton->startCountdown();
            self->m_codeTextField->becomeFirstResponder();
        });
}

void HVPhoneLoginView::sendPhoneLoginRequest()
{
    // Both values are read once, so the checks and the request work on the same text. The first
    // failed check ends the method: with no number and a code of "12", only the warning about the
    // number appears.
    const std::string mobile = textOf(*m_phoneTextField);
    const std::string code = textOf(*m_codeTextField);
    if (hv_isEmptyString(mobile))
        return hv_showLoginWarn("请填写您的手机号");
    if (hvLength(code) < kMinimumCodeLength)
        return hv_showLoginWarn("请正确填写您的验证码！");
    if (!m_selectButton->isSelected())
        return hv_showLoginWarn("请仔细阅读并同意相关协议");

    HVProgressHUD::hv_showLoading("登录中...", HVInterfaceHelper::hv_topVisibleWindow().get());
    // The state is set before the request goes out. A refused reply and the error callback below
    // both put it back to logged out; after a success, handleLoginReply decides what follows.
    HVGlobal::global().setLoginState(HVLoginStateRequesting);
    const HVParameters parameters = hvform::loginParameters({ { "mobile", mobile }, { "smsCode", code } });
    std::weak_ptr<HVPhoneLoginView> weak = std::static_pointer_cast<HVPhoneLoginView>(shared_from_this());
    HVNetworkHelper::requestMobileLoginNewWithParameters(parameters,
        [weak](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            if (!success) {
                HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
                return;
            }
            if (auto self = weak.lock())
                self->handleLoginReply(data);
        },
        [](const HVError&) { HVGlobal::global().setLoginState(HVLoginStateLoggedOut); });
}

// Sorts a successful reply by its "register" entry: without one the account is known and the login
// goes on, "1" means that a password must be set first, and any other value ends the attempt as
// logged out.
void HVPhoneLoginView::handleLoginReply(const nlohmann::json& data)
{
    HVProgressHUD::hv_hide();
    // The object test has to come first: it also covers the value() calls below, which throw on
    // JSON that is not an object.
    if (!data.is_object() || !data.contains("register")) {
        HVLoginHelper::processWithUserInfo(data, textOf(*m_phoneTextField), HVLoginStyleMobile);
        return;
    }
    if (hv_descriptionOf(data["register"]) != "1") {
        HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
        return;
    }
    auto page = std::make_shared<HVMobileRegisterView>();
    // A missing key yields a JSON null here instead of an exception. Number and token are set
    // before the push, so the page has both when it appears.
    page->setMobile(hv_descriptionOf(data.value("mobile", nlohmann::json())));
    page->setRegToken(hv_descriptionOf(data.value("regToken", nlohmann::json())));
    // Without a user controller there is nowhere to push, and the new page is simply released.
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(page, true);
}

bool HVPhoneLoginView::textViewShouldInteractWithURL(const std::string& url)
{
    return hv_openLoginAgreementLink(url);
}
