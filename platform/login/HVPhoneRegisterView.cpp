/*
 * Registers an account from a phone number, an SMS code and a password. The code button sends the
 * number for the "register" event; the register button checks the form and sends the registration,
 * keeping the running task in m_registerTask so that a new attempt can cancel it. On success the
 * password is stored under the phone number and the reply is passed on as a mobile login. The
 * account button leads to the registration without a phone.
 */
#include "platform/login/HVPhoneRegisterView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVKeychainHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUnicode.h"
#include "platform/login/HVAccountRegisterView.h"
#include "platform/core/HVCodeButton.h"
#include "platform/login/HVFormParts.h"
#include "platform/login/HVLoginHelper.h"

#include "os/foundation/UrlSession.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <nlohmann/json.hpp>

HVPhoneRegisterView::HVPhoneRegisterView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
}

void HVPhoneRegisterView::setupUI()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("手机号注册");
    m_accountButton = std::make_shared<ui::Button>();
    m_accountButton->setTitle("普通注册");
    m_accountButton->setTitleFont(hv_mediumFontOfSize(15));
    m_accountButton->setTitleColor(hv_themeColor());
    m_accountButton->addTouchUpInsideAction([this](ui::Button&) { accountButtonEvent(); });

    m_phoneTextField = hvform::textField("输入手机号码", 13);
    m_phoneTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    m_phoneTextField->setTextAlignment(ui::TextAlignment::Right);
    m_phoneTextField->setLeftView(hvform::countryLabelHolder());

    m_codeTextField = hvform::textField("输入验证码", 13);
    m_codeTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    m_codeTextField->setTextAlignment(ui::TextAlignment::Right);
    // The code button lives in the left view of this field and not in a member of its own;
    // codeButton() finds it there, so the holder must keep it as its first subview.
    m_codeTextField->setLeftView(hvform::codeButtonHolder([this](HVCodeButton& sender) { sendSmsRequestWithSender(sender); }));

    m_passwordTextField = hvform::textField("输入6~16位登录密码", 13);
    m_passwordTextField->setSecureTextEntry(true);

    m_selectButton = hvform::agreementTick();
    m_textView = hvform::agreementLine();
    // Editing ends before the form is read and sent, so no field is still being edited while the
    // request starts.
    m_registerButton = hvform::submitButton("立即注册", 15, [this] {
        endEditing();
        sendPhoneRegisterRequestWithSender(*m_registerButton);
    });

    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_backButton,
             m_titleLabel, m_accountButton, m_phoneTextField, m_codeTextField, m_passwordTextField, m_selectButton,
             m_textView, m_registerButton })
        addSubview(view);
}

// The cast is unchecked. It relies on setupUI having installed the holder, and on the holder's
// first subview being the HVCodeButton.
HVCodeButton& HVPhoneRegisterView::codeButton() const
{
    return static_cast<HVCodeButton&>(*m_codeTextField->leftView()->subviews().front());
}

void HVPhoneRegisterView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const double width = bounds().width();
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    hvform::layoutTitle(*m_titleLabel, *m_backButton, width);
    const ui::Size account = m_accountButton->sizeThatFits(ui::Size(0, 0));
    // The button ends dp(10) from the right edge and shares its vertical middle with the back
    // button. At a width of 375 and a scale of 1, a button 60 wide starts at 305.
    m_accountButton->setFrame(ui::Rect(width - account.width - dp(10), m_backButton->frame().midY() - account.height / 2,
        account.width, account.height));
    m_phoneTextField->setFrame(ui::Rect(dp(50), m_titleLabel->frame().maxY() + dp(20), width - dp(100), dp(40)));
    // One rectangle is moved down for each field, keeping its left edge and size. With a scale of
    // 1 and the phone field at y 100, the code field lands at 150, the password field at 200 and
    // the tick at 250.
    ui::Rect field = m_phoneTextField->frame();
    field.origin.y = field.maxY() + dp(10);
    m_codeTextField->setFrame(field);
    field.origin.y = field.maxY() + dp(10);
    m_passwordTextField->setFrame(field);
    m_selectButton->setFrame(ui::Rect(field.origin.x, field.maxY() + dp(10), dp(30), dp(30)));
    const ui::Rect tick = m_selectButton->frame();
    // The text is centred on the tick and ends dp(50) from the right edge, level with the fields:
    // at a width of 375 and a scale of 1 the tick ends at 80, so the text starts at 85 and is 240
    // wide, up to 325.
    m_textView->setFrame(ui::Rect(tick.maxX() + dp(5), tick.midY() - dp(15), width - tick.maxX() - dp(55), dp(30)));
    m_registerButton->setFrame(ui::Rect(dp(50), tick.maxY() + dp(20), width - dp(100), dp(40)));
}

void HVPhoneRegisterView::backEvent()
{
    hvform::popPage();
}

void HVPhoneRegisterView::accountButtonEvent()
{
    hvform::pushPage(std::make_shared<HVAccountRegisterView>());
}

void HVPhoneRegisterView::sendSmsRequestWithSender(HVCodeButton& sender)
{
    const std::string phone = m_phoneTextField->text();
    if (hv_isEmptyString(phone)) {
        HVProgressHUD::hv_showWarn("请填写您的手机号", nullptr);
        return;
    }
    hvform::sendSmsCode(phone, "register", shared_from_this(), sender, m_codeTextField);
}

void HVPhoneRegisterView::sendPhoneRegisterRequestWithSender(ui::Button& sender)
{
    // An earlier registration is cancelled before the form is checked, so a tap that ends in a
    // warning also drops the one under way.
    if (m_registerTask) {
        m_registerTask->cancel();
        m_registerTask.reset();
    }
    const std::string phone = m_phoneTextField->text();
    const std::string code = m_codeTextField->text();
    const std::string password = m_passwordTextField->text();
    const size_t passwordLength = hvLength(password);
    const char* warning = nullptr;
    // Only the first problem is reported, in the order of the fields. The password limits are
    // inclusive: 6 and 16 characters pass, 5 and 17 don't.
    if (phone.empty())
        warning = "请填写您的手机号！";
    else if (hvLength(code) < 4)
        warning = "请填写您的的验证码！";
    else if (passwordLength < 6 || passwordLength > 16)
        warning = "请正确填写您的密码！";
    else if (!m_selectButton->isSelected())
        warning = "请先同意《用户协议》";
    if (warning) {
        HVProgressHUD::hv_showWarn(warning, nullptr);
        return;
    }

    HVParameters parameters = { { "mobile", phone }, { "passWord", password }, { "smsCode", code } };
    parameters.update(hvform::deviceParameters());
    // Written after the device parameters, so this value stands even if they carry the same key.
    // Without a configured id an empty string is sent.
    parameters["appId"] = HVConfigure::appId().value_or("");
    // The callback holds copies of the number and password that were sent, so later edits in the
    // fields can't change what is stored. It doesn't capture the page.
    m_registerTask = hvform::sendRegistration(&HVNetworkHelper::requestMobileRegisterWithParameters, parameters, sender,
        [phone, password](const nlohmann::json& data) {
            HVKeychainHelper::setPassword(password, phone);
            // The final true marks this login as a registration, unlike the plain SMS login, which
            // passes the same style without it.
            HVLoginHelper::processWithUserInfo(data, phone, HVLoginStyleMobile, true);
        });
}
