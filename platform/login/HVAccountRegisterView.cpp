/*
 * Builds the registration form and runs two separate requests from it. When editing of the name
 * ends, a one-shot timer passes the captured text to a check, whose outcome becomes an icon inside
 * the name field. The submit button validates locally, then hands the values to the shared
 * registration helper. The timer and the registration task are members so that a newer one can
 * replace the older. The timer and check callbacks hold the page weakly, as they can outlast it.
 */
#include "platform/login/HVAccountRegisterView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVKeychainHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUnicode.h"
#include "platform/login/HVFormParts.h"
#include "platform/login/HVLoginHelper.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/UrlSession.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <chrono>

HVAccountRegisterView::HVAccountRegisterView()
{
    setBackgroundColor(hv_themeBgColor());
    setupUI();
}

HVAccountRegisterView::~HVAccountRegisterView()
{
    if (m_checkTimer)
        m_checkTimer->invalidate();
}

void HVAccountRegisterView::setupUI()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("普通注册");
    m_accountTextField = hvform::textField("输入账号名(6~12位字母或数字)", 14);
    m_accountTextField->setDidEndEditingHandler([this](ui::TextField&) { startCheckAccountVaild(); });
    m_passwordTextField = hvform::textField("输入6~16位登录密码", 14);
    m_passwordTextField->setSecureTextEntry(true);
    m_confirmPasswordTextField = hvform::textField("再输入一次密码", 14);
    m_confirmPasswordTextField->setSecureTextEntry(true);
    m_selectButton = hvform::agreementTick();
    m_textView = hvform::agreementLine();
    m_registerButton = hvform::submitButton("立即注册", 16, [this] {
        endEditing();
        sendAccountRegisterRequestWithSender(*m_registerButton);
    });
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_backButton,
             m_titleLabel, m_accountTextField, m_passwordTextField, m_confirmPasswordTextField, m_selectButton,
             m_textView, m_registerButton })
        addSubview(view);
}

void HVAccountRegisterView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const double width = bounds().width();
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    hvform::layoutTitle(*m_titleLabel, *m_backButton, HVInterfaceHelper::hv_interfaceHorizontalWidth());
    // One rectangle slides down the form. Counted in dp from the title's bottom, the name field
    // spans 20 to 70, the password 80 to 130, the confirmation 140 to 190, the tick 200 to 230 and
    // the button 250 to 300.
    ui::Rect field(dp(50), m_titleLabel->frame().maxY() + dp(20), width - dp(100), dp(50));
    m_accountTextField->setFrame(field);
    field.origin.y = field.maxY() + dp(10);
    m_passwordTextField->setFrame(field);
    field.origin.y = field.maxY() + dp(10);
    m_confirmPasswordTextField->setFrame(field);
    m_selectButton->setFrame(ui::Rect(field.origin.x, field.maxY() + dp(10), dp(30), dp(30)));
    const ui::Rect tick = m_selectButton->frame();
    // The line starts 5 dp after the tick; taking 55 dp off the remaining width ends it 50 dp from
    // the page's edge, level with the fields.
    m_textView->setFrame(ui::Rect(tick.maxX() + dp(5), tick.midY() - dp(15), width - tick.maxX() - dp(55), dp(30)));
    m_registerButton->setFrame(ui::Rect(dp(50), tick.maxY() + dp(20), width - dp(100), dp(50)));
}

void HVAccountRegisterView::backEvent()
{
    hvform::popPage();
}

void HVAccountRegisterView::startCheckAccountVaild()
{
    // Restarts the wait: if editing ends twice 300 ms apart, only the second text is sent, 500 ms
    // after the second ending.
    if (m_checkTimer)
        m_checkTimer->invalidate();
    // Needs a page owned by a shared_ptr; otherwise the weak pointer is empty and the timer fires
    // without checking anything.
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    m_checkTimer = foundation::RunLoop::main().scheduleTimer(std::chrono::milliseconds(500),
        foundation::TimerRepeat::Once, [weakPage, name = m_accountTextField->text()](foundation::Timer&) {
            if (auto page = weakPage.lock())
                static_cast<HVAccountRegisterView&>(*page).loadCheckAccountVaild(name);
        });
}

void HVAccountRegisterView::loadCheckAccountVaild(const std::string& name)
{
    // Looks at the field as it is now, not at the captured name: if it was cleared during the
    // wait, the old mark is hidden and no request goes out.
    if (m_accountTextField->text().empty()) {
        m_accountTextField->setRightViewMode(ui::TextFieldViewMode::Never);
        return;
    }
    HVParameters parameters = { { "userName", name } };
    parameters.update(hvform::deviceParameters());
    // Written after the merge, so a device parameter with the same key cannot override it.
    parameters["type"] = "account";
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    auto mark = [weakPage](bool valid) {
        if (auto page = weakPage.lock())
            static_cast<HVAccountRegisterView&>(*page).accountTextFieldVaild(valid);
    };
    // A refusal by the server and a failed request both end in the invalid mark.
    HVNetworkHelper::requestCheckAccountNameWithParameters(parameters,
        [mark](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json&) { mark(success); },
        [mark](const HVError&) { mark(false); });
}

void HVAccountRegisterView::accountTextFieldVaild(bool valid)
{
    // The holder is wider than the icon to leave space around it: a 22 dp image in 44 by 50 dp
    // sits at x 11, y 14. A fresh holder replaces the previous mark.
    auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, dp(44), dp(50)));
    auto image = std::make_shared<ui::ImageView>(ui::Rect((dp(44) - dp(22)) / 2, (dp(50) - dp(22)) / 2, dp(22), dp(22)));
    image->setImage(hv_imagePathForResource(valid ? "account_vaild" : "account_invaild"));
    image->setAccessibilityIdentifier(valid ? "account_vaild" : "account_invaild");
    holder->addSubview(image);
    m_accountTextField->setRightView(holder);
    m_accountTextField->setRightViewMode(ui::TextFieldViewMode::Always);
}

void HVAccountRegisterView::sendAccountRegisterRequestWithSender(ui::Button& sender)
{
    // Comes before the checks, so a tap that then fails validation still cancels a registration
    // under way.
    if (m_registerTask) {
        m_registerTask->cancel();
        m_registerTask.reset();
    }
    // Only the name is trimmed; spaces in the password count and are sent as typed.
    const std::string name = hv_trimmedWhitespaceString(m_accountTextField->text());
    const std::string password = m_passwordTextField->text();
    const size_t passwordLength = hvLength(password);
    const char* warning = nullptr;
    // The first failing check alone is reported, going down the form: a 5-character password gives
    // the length warning even if the confirmation differs too.
    if (!hv_vaildUserAccountName(name))
        warning = "请输入账号名(字母开头，6~12位字母或数字)！";
    else if (passwordLength < 6 || passwordLength > 16)
        warning = "请输入6~16位登录密码！";
    else if (password != m_confirmPasswordTextField->text())
        warning = "您填写的密码不一致！";
    else if (!m_selectButton->isSelected())
        warning = "请先阅读并同意《用户注册协议》";
    if (warning) {
        HVProgressHUD::hv_showWarn(warning, nullptr);
        return;
    }

    HVParameters parameters = { { "userName", name }, { "passWord", password } };
    parameters.update(hvform::deviceParameters());
    parameters["appId"] = HVConfigure::appId().value_or("");
    m_registerTask = hvform::sendRegistration(&HVNetworkHelper::requestAccountRegisterWithParameters, parameters,
        sender, [name, password](const nlohmann::json& data) {
            HVKeychainHelper::setPassword(password, name);
            HVLoginHelper::processWithUserInfo(data, name, HVLoginStyleAccount, true);
        });
}
