#pragma once

#include "platform/core/HVBaseView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class TextField;
}

// The page the panel shows as its only page once a forgotten password is
// reset: a new account login page.
std::shared_ptr<HVBaseView> hvAccountLoginPage();

// The second step of a forgotten password: the new password twice, sent
// with the change token of the first step (the server judges the password).
// On success a toast shows and, 1.5 s later, the account login page becomes
// the panel's only page, provided this page is still on the panel's stack:
// a player who went elsewhere meanwhile keeps where they are. Main thread.
class HVForgetPasswordView : public HVBaseView {
public:
    HVForgetPasswordView();

    const std::string& changeToken() const { return m_changeToken; }
    void setChangeToken(const std::string& token) { m_changeToken = token; }

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::TextField>& passwordTextField() const { return m_passwordTextField; }
    const std::shared_ptr<ui::TextField>& confirmPasswordTextField() const { return m_confirmPasswordTextField; }
    const std::shared_ptr<ui::Button>& submitButton() const { return m_submitButton; }

    void backEvent();
    void sendResetPasswordRequest();

protected:
    void layoutSubviews() override;

private:
    std::string m_changeToken;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextField> m_passwordTextField;
    std::shared_ptr<ui::TextField> m_confirmPasswordTextField;
    std::shared_ptr<ui::Button> m_submitButton;
};
