/*
 * Builds and runs a form that changes the logged-in user's password with an SMS code. The
 * constructor creates the controls and wires them to the event methods, and layoutSubviews stacks
 * them down the page. The user record supplies the number for the label and the code request, and
 * the user id for the reset. It is read afresh for these uses, so the label keeps the text it had
 * at creation while a request takes the record as it is then. Input is checked on the page before
 * a reset request goes out.
 */
#include "platform/login/HVResetPasswordView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUnicode.h"
#include "platform/core/HVUserInfo.h"
#include "platform/core/HVCodeButton.h"
#include "platform/login/HVFormParts.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace {

// A missing user record gives an empty string, the same as a record without a number, so callers
// have one case to test.
std::string userMobile()
{
    const auto& user = HVGlobal::global().userInfo();
    return user ? user->mobile : std::string();
}

// "验证码将发送至：" and the number, masked when it is a mobile number, in a
// larger, lighter font.
ui::AttributedString mobileText()
{
    std::string mobile = userMobile();
    // Text that fails the mobile check is shown unmasked.
    if (hv_isMobileLengh(mobile))
        mobile = hv_securityMobileString(mobile);
    ui::AttributedString text("验证码将发送至：", hv_mediumWhiteColor(), hv_regularFontOfSize(13));
    if (!mobile.empty())
        text.append(mobile, hv_LightWhiteColor(), hv_mediumFontOfSize(15));
    return text;
}

} // namespace

// The button closures hold a bare this, so they must not fire once the page has been destroyed.
HVResetPasswordView::HVResetPasswordView()
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("登录密码");
    m_mobileLabel = std::make_shared<ui::Label>();
    m_mobileLabel->setAttributedText(mobileText());
    m_codeTextField = hvform::textField("输入验证码", 13);
    m_codeTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    // codeButton() looks for its button inside this right view, so replacing the view breaks that
    // lookup.
    m_codeTextField->setRightView(hvform::codeButtonHolder([this](HVCodeButton& sender) { sendSmsRequestWithSender(sender); }));
    m_passwordTextField = hvform::textField("输入6~16位新密码", 13);
    m_passwordTextField->setSecureTextEntry(true);
    m_confirmPasswordTextField = hvform::textField("再输入一次密码", 13);
    m_confirmPasswordTextField->setSecureTextEntry(true);
    m_confirmButton = hvform::submitButton("确定修改", 15, [this] {
        endEditing();
        sendResetPasswordRequestWithSender(*m_confirmButton);
    });
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_backButton,
             m_titleLabel, m_mobileLabel, m_codeTextField, m_passwordTextField, m_confirmPasswordTextField,
             m_confirmButton })
        addSubview(view);
}

HVCodeButton& HVResetPasswordView::codeButton() const
{
    // The cast is unchecked and front() needs a subview: this relies on the holder having the code
    // button as its first child.
    return static_cast<HVCodeButton&>(*m_codeTextField->rightView()->subviews().front());
}

// Frames start from the bottom edge of the control above, so the order of these steps matters. The
// three fields share one rectangle that moves down by its height and a gap: with the first at 200
// dp, the next two begin at 250 and 300, and the confirm button at 360.
void HVResetPasswordView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const double width = bounds().width();
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    hvform::layoutTitle(*m_titleLabel, *m_backButton, width);
    const ui::Size mobile = m_mobileLabel->sizeThatFits(ui::Size(0, 0));
    m_mobileLabel->setFrame(ui::Rect(dp(50), m_titleLabel->frame().maxY() + dp(20), mobile.width, mobile.height));
    ui::Rect field(dp(50), m_mobileLabel->frame().maxY() + dp(20), width - dp(100), dp(40));
    m_codeTextField->setFrame(field);
    field.origin.y = field.maxY() + dp(10);
    m_passwordTextField->setFrame(field);
    field.origin.y = field.maxY() + dp(10);
    m_confirmPasswordTextField->setFrame(field);
    m_confirmButton->setFrame(ui::Rect(dp(50), field.maxY() + dp(20), width - dp(100), dp(40)));
}

void HVResetPasswordView::backEvent()
{
    hvform::popPage();
}

// The page must be owned by a shared_ptr, as shared_from_this() needs an owner. The number is read
// at the tap, not taken from the label, whose text may be masked.
void HVResetPasswordView::sendSmsRequestWithSender(HVCodeButton& sender)
{
    const std::string mobile = userMobile();
    if (hv_isEmptyString(mobile)) {
        HVProgressHUD::hv_showWarn("未获取到手机号！", nullptr);
        return;
    }
    hvform::sendSmsCode(mobile, "change", shared_from_this(), sender, m_codeTextField);
}

void HVResetPasswordView::sendResetPasswordRequestWithSender(ui::Button& sender)
{
    const std::string code = m_codeTextField->text();
    const std::string password = m_passwordTextField->text();
    const size_t passwordLength = hvLength(password);
    // The first failing check decides the warning, and a warning ends the attempt before any
    // request. Lengths 6 and 16 pass, 5 and 17 do not; the two entries are compared once the
    // length is right.
    const char* warning = nullptr;
    if (hv_isEmptyString(code))
        warning = "请填写您的验证码！";
    else if (passwordLength < 6 || passwordLength > 16)
        warning = "请输入6~16位新密码!";
    else if (password != m_confirmPasswordTextField->text())
        warning = "您填写的密码不一致！";
    if (warning) {
        HVProgressHUD::hv_showWarn(warning, nullptr);
        return;
    }

    const auto& user = HVGlobal::global().userInfo();
    // Without a user record the request carries an empty userId.
    HVParameters parameters
        = { { "smsCode", code }, { "passWord", password }, { "userId", user ? user->userId : std::string() } };
    // Touches stay off until one of the two callbacks turns them on again, which keeps a second
    // tap from starting a parallel request.
    sender.setUserInteractionEnabled(false);
    HVProgressHUD::hv_showLoading("修改中...", nullptr);
    // The callbacks own the button, so they can enable it even after the page has gone. The page
    // itself is held weakly, so a pending request does not keep it alive.
    auto button = sender.shared_from_this();
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    HVNetworkHelper::requestResetPasswordWithParameters(parameters,
        [button, weakPage](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            button->setUserInteractionEnabled(true);
            if (!success)
                return;
            HVProgressHUD::hv_hide();
            HVProgressHUD::hv_showSuccess(msg, nullptr);
            foundation::RunLoop::main().postAfter(std::chrono::milliseconds(1500), [weakPage] {
                // Only while this page is on top: a player who already went
                // back keeps the page below.
                auto page = weakPage.lock();
                if (page && hvform::isTopPage(static_cast<HVBaseView&>(*page)))
                    hvform::popPage();
            });
        },
        [button](const HVError&) { button->setUserInteractionEnabled(true); });
}
