#pragma once

#include "platform/core/HVBaseView.h"

#include <memory>

namespace ui {
class Button;
class Label;
class TextField;
}

class HVCodeButton;

// The first step of a forgotten password: the player's number and an SMS
// code (event "change"); "下一步" has the server check them and pushes the
// second step with the change token of each successful answer. The number
// is sent as typed. Main thread.
class HVForgetPasswordSmsView : public HVBaseView {
public:
    HVForgetPasswordSmsView();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::TextField>& phoneTextField() const { return m_phoneTextField; }
    const std::shared_ptr<ui::TextField>& codeTextField() const { return m_codeTextField; }
    const std::shared_ptr<ui::Button>& nextButton() const { return m_nextButton; }
    HVCodeButton& codeButton() const;

    void backEvent();
    void sendSmsRequestWithSender(HVCodeButton& sender);
    void sendResetPasswordSmsRequest();

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextField> m_phoneTextField;
    std::shared_ptr<ui::TextField> m_codeTextField;
    std::shared_ptr<ui::Button> m_nextButton;
};
