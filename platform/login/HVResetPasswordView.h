#pragma once

#include "platform/core/HVBaseView.h"

#include <memory>

namespace ui {
class Button;
class Label;
class TextField;
}

class HVCodeButton;

// The logged-in player's change of password: an SMS code (event "change")
// sent to the user record's number, shown masked, and the new password
// twice. On success a toast shows and the page pops itself 1.5 s later,
// provided it is still the top page; the login and the saved passwords stay
// as they are. A record without a number shows none and refuses to send a
// code. Main thread.
class HVResetPasswordView : public HVBaseView {
public:
    HVResetPasswordView();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& mobileLabel() const { return m_mobileLabel; }
    const std::shared_ptr<ui::TextField>& codeTextField() const { return m_codeTextField; }
    const std::shared_ptr<ui::TextField>& passwordTextField() const { return m_passwordTextField; }
    const std::shared_ptr<ui::TextField>& confirmPasswordTextField() const { return m_confirmPasswordTextField; }
    const std::shared_ptr<ui::Button>& confirmButton() const { return m_confirmButton; }
    HVCodeButton& codeButton() const;

    void backEvent();
    void sendSmsRequestWithSender(HVCodeButton& sender);
    void sendResetPasswordRequestWithSender(ui::Button& sender);

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_mobileLabel;
    std::shared_ptr<ui::TextField> m_codeTextField;
    std::shared_ptr<ui::TextField> m_passwordTextField;
    std::shared_ptr<ui::TextField> m_confirmPasswordTextField;
    std::shared_ptr<ui::Button> m_confirmButton;
};
