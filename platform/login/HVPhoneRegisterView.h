#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVNetwork.h"

#include <memory>

namespace ui {
class Button;
class Label;
class TextField;
class TextView;
}

class HVCodeButton;

// The page on which a player makes an account from a mobile number, an SMS
// code and a password. A registration sets login state 2 and, on success,
// saves the password in the keychain under the number and logs the new
// account in (phone style, as a registration); a failure sets state 1. The
// register button takes no touches while its request runs, and a new attempt
// cancels the one before. "普通注册" leads to the account registration.
// Main thread.
class HVPhoneRegisterView : public HVBaseView {
public:
    HVPhoneRegisterView();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Button>& accountButton() const { return m_accountButton; }
    const std::shared_ptr<ui::TextField>& phoneTextField() const { return m_phoneTextField; }
    const std::shared_ptr<ui::TextField>& codeTextField() const { return m_codeTextField; }
    const std::shared_ptr<ui::TextField>& passwordTextField() const { return m_passwordTextField; }
    const std::shared_ptr<ui::Button>& selectButton() const { return m_selectButton; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& registerButton() const { return m_registerButton; }
    HVCodeButton& codeButton() const;

    void backEvent();
    void accountButtonEvent();
    void sendSmsRequestWithSender(HVCodeButton& sender);
    void sendPhoneRegisterRequestWithSender(ui::Button& sender);

protected:
    void layoutSubviews() override;

private:
    void setupUI();

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_accountButton;
    std::shared_ptr<ui::TextField> m_phoneTextField;
    std::shared_ptr<ui::TextField> m_codeTextField;
    std::shared_ptr<ui::TextField> m_passwordTextField;
    std::shared_ptr<ui::Button> m_selectButton;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Button> m_registerButton;
    HVRequestTask m_registerTask;
};
