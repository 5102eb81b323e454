/*
 * Builds the form for the phone number and the SMS code, lays it out and runs its two requests.
 * The constructor ties the controls to the methods: the code button leads through
 * sendSmsRequestWithSender to hvform::sendSmsCode, the submit button to the server check in
 * sendResetPasswordSmsRequest. Both read the fields at the moment of the tap and stop with a
 * warning, sending nothing, when a check fails. The change token is the one thing handed on to the
 * next page.
 */
#include "platform/login/HVForgetPasswordSmsView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUnicode.h"
#include "platform/core/HVCodeButton.h"
#include "platform/login/HVFormParts.h"
#include "platform/login/HVForgetPasswordView.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"

#include <nlohmann/json.hpp>

HVForgetPasswordSmsView::HVForgetPasswordSmsView()
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("手机找回密码");
    m_phoneTextField = hvform::textField("输入手机号码", 13);
    m_phoneTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    m_phoneTextField->setTextAlignment(ui::TextAlignment::Right);
    m_phoneTextField->setLeftView(hvform::countryLabelHolder());
    m_codeTextField = hvform::textField("输入验证码", 13);
    m_codeTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    m_codeTextField->setTextAlignment(ui::TextAlignment::Right);
    // The code button is not kept as a member: it lives inside the field's left view, where
    // codeButton() looks it up.
    m_codeTextField->setLeftView(hvform::codeButtonHolder([this](HVCodeButton& sender) { sendSmsRequestWithSender(sender); }));
    m_nextButton = hvform::submitButton("下一步", 15, [this] { sendResetPasswordSmsRequest(); });
    // The list type is spelled out because the pointers have different types and must all convert
    // to ui::View pointers.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_backButton, m_titleLabel, m_phoneTextField, m_codeTextField, m_nextButton })
        addSubview(view);
}

HVCodeButton& HVForgetPasswordSmsView::codeButton() const
{
    // Relies on the code button being the first subview of the holder. The cast checks nothing, so
    // a holder with another view in front would break this.
    return static_cast<HVCodeButton&>(*m_codeTextField->leftView()->subviews().front());
}

void HVForgetPasswordSmsView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const double width = bounds().width();
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    // The title comes before the fields, whose top is measured from its lower edge.
    hvform::layoutTitle(*m_titleLabel, *m_backButton, HVInterfaceHelper::hv_interfaceHorizontalWidth());
    ui::Rect field(dp(50), m_titleLabel->frame().maxY() + dp(20), width - dp(100), dp(40));
    m_phoneTextField->setFrame(field);
    // The same rectangle is moved down for the second field. With the first field at 100 and dp()
    // taken as 1:1, the second starts at 100 + 40 + 10 = 150 and the submit button at 210.
    field.origin.y = field.maxY() + dp(10);
    m_codeTextField->setFrame(field);
    m_nextButton->setFrame(ui::Rect(dp(50), field.maxY() + dp(20), width - dp(100), dp(40)));
}

void HVForgetPasswordSmsView::backEvent()
{
    hvform::popPage();
}

void HVForgetPasswordSmsView::sendSmsRequestWithSender(HVCodeButton& sender)
{
    const std::string phone = m_phoneTextField->text();
    if (hv_isEmptyString(phone)) {
        HVProgressHUD::hv_showWarn("请填写您的手机号", nullptr);
        return;
    }
    // shared_from_this() works only once a shared_ptr owns the page, so this must not be called
    // from the constructor.
    hvform::sendSmsCode(phone, "change", shared_from_this(), sender, m_codeTextField);
}

void HVForgetPasswordSmsView::sendResetPasswordSmsRequest()
{
    const std::string phone = m_phoneTextField->text();
    const std::string code = m_codeTextField->text();
    if (hv_isEmptyString(phone)) {
        HVProgressHUD::hv_showWarn("请填写您的手机号！", nullptr);
        return;
    }
    // A length of 3 is stopped here and 4 goes through; whether the code is right is for the
    // server to say.
    if (hvLength(code) < 4) {
        HVProgressHUD::hv_showWarn("请填写您的验证码！", nullptr);
        return;
    }
    HVNetworkHelper::requestForgetPswSmsCheckWithParameters({ { "mobile", phone }, { "smsCode", code } },
        [](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // The key must be known to exist before the lookup below, since operator[] on a const
            // json object cannot add a missing one.
            if (!success || !data.is_object() || !data.contains("changeToken"))
                return;
            const nlohmann::json& token = data["changeToken"];
            auto next = std::make_shared<HVForgetPasswordView>();
            // A text token is taken with get, because dump() would put quotes around it; a number
            // such as 123 becomes the text "123".
            next->setChangeToken(token.is_string() ? token.get<std::string>() : token.dump());
            hvform::pushPage(next);
        });
}
