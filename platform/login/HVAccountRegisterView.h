#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVNetwork.h"

#include <memory>
#include <string>

namespace foundation {
class Timer;
}
namespace ui {
class Button;
class Label;
class TextField;
class TextView;
}

// The page on which a player makes an account from a name and a password.
// When editing of the name ends, the name (as typed) is checked with the
// server 0.5 s later, a later ending replacing a check not yet sent; the
// answer shows as a valid or invalid mark at the field's right. The
// registration sends the trimmed name, sets login state 2 and, on success,
// saves the password under that name and logs the new account in (account
// style, as a registration); a failure sets state 1. The mark does not stop
// a registration. Main thread.
class HVAccountRegisterView : public HVBaseView {
public:
    HVAccountRegisterView();
    ~HVAccountRegisterView() override;

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::TextField>& accountTextField() const { return m_accountTextField; }
    const std::shared_ptr<ui::TextField>& passwordTextField() const { return m_passwordTextField; }
    const std::shared_ptr<ui::TextField>& confirmPasswordTextField() const { return m_confirmPasswordTextField; }
    const std::shared_ptr<ui::Button>& selectButton() const { return m_selectButton; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& registerButton() const { return m_registerButton; }

    void backEvent();
    // Schedules the name check with the field's text.
    void startCheckAccountVaild();
    void loadCheckAccountVaild(const std::string& name);
    // Shows the valid (true) or invalid mark as the name field's right view.
    void accountTextFieldVaild(bool valid);
    void sendAccountRegisterRequestWithSender(ui::Button& sender);

protected:
    void layoutSubviews() override;

private:
    void setupUI();

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextField> m_accountTextField;
    std::shared_ptr<ui::TextField> m_passwordTextField;
    std::shared_ptr<ui::TextField> m_confirmPasswordTextField;
    std::shared_ptr<ui::Button> m_selectButton;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Button> m_registerButton;
    std::shared_ptr<foundation::Timer> m_checkTimer;
    HVRequestTask m_registerTask;
};
