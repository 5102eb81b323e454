/*
 * Takes the new password twice and sends it together with the change token, which has to be set
 * before the player submits because it is read when the request is built. A successful reply shows
 * the toast and starts a delay, after which the page on the panel is replaced. Only a weak pointer
 * to this page passes through the reply and the delay, so neither keeps it alive, and the last
 * step checks again that it still matters.
 */
#include "platform/login/HVForgetPasswordView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"
#include "platform/login/HVAccountLoginView.h"
#include "platform/login/HVFormParts.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"

#include <chrono>

std::shared_ptr<HVBaseView> hvAccountLoginPage()
{
    return std::make_shared<HVAccountLoginView>();
}

HVForgetPasswordView::HVForgetPasswordView()
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("手机找回密码");
    m_passwordTextField = hvform::textField("输入6~16位新登录密码", 13);
    m_passwordTextField->setSecureTextEntry(true);
    m_confirmPasswordTextField = hvform::textField("再输入一次新密码", 13);
    m_confirmPasswordTextField->setSecureTextEntry(true);
    m_submitButton = hvform::submitButton("确定提交", 15, [this] { sendResetPasswordRequest(); });
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_backButton, m_titleLabel, m_passwordTextField, m_confirmPasswordTextField, m_submitButton })
        addSubview(view);
}

void HVForgetPasswordView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const double width = bounds().width();
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    hvform::layoutTitle(*m_titleLabel, *m_backButton, HVInterfaceHelper::hv_interfaceHorizontalWidth());
    ui::Rect field(dp(50), m_titleLabel->frame().maxY() + dp(20), width - dp(100), dp(40));
    m_passwordTextField->setFrame(field);
    field.origin.y = field.maxY() + dp(10);
    m_confirmPasswordTextField->setFrame(field);
    // Measured from the bottom of the page, not from the fields: with a height of 300 and dp()
    // taken as 1:1, the button runs from 230 to 270.
    m_submitButton->setFrame(ui::Rect(dp(50), bounds().height() - dp(70), width - dp(100), dp(40)));
}

void HVForgetPasswordView::backEvent()
{
    hvform::popPage();
}

void HVForgetPasswordView::sendResetPasswordRequest()
{
    const std::string password = m_passwordTextField->text();
    // Tested before the comparison, because two empty fields are equal and would pass it.
    if (hv_isEmptyString(password)) {
        HVProgressHUD::hv_showWarn("请填写您的密码！", nullptr);
        return;
    }
    // An exact comparison: a trailing space in one field alone counts as a difference.
    if (password != m_confirmPasswordTextField->text()) {
        HVProgressHUD::hv_showWarn("您填写的密码不一致！", nullptr);
        return;
    }
    // weak_from_this() gives a pointer to the base ui::View, hence the cast back to HVBaseView
    // below.
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    HVNetworkHelper::requestForgetPasswordWithParameters({ { "changeToken", m_changeToken }, { "passWord", password } },
        [weakPage](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            // A failure leaves the fields and the token as they were, so the player can submit
            // again from here.
            if (!success)
                return;
            HVProgressHUD::hv_showSuccess(msg, nullptr);
            foundation::RunLoop::main().postAfter(std::chrono::milliseconds(1500), [weakPage] {
                // Only while this page is still on the panel: a player who has
                // moved on meanwhile keeps the page they are on.
                auto page = weakPage.lock();
                auto controller = HVInterfaceHelper::userController();
                // The locked pointer is tested first, as the stack check needs a live page. The
                // cast holds because the pointer was taken from this page.
                if (!page || !controller || !hvform::isOnPanelStack(static_cast<HVBaseView&>(*page)))
                    return;
                controller->setRootView(hvAccountLoginPage(), true);
            });
        });
}
