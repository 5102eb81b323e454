#pragma once

#include "platform/core/HVBaseView.h"

#include <cstdint>
#include <memory>

namespace ui {
class Button;
class Label;
class TextField;
}

class HVCodeButton;

// The phone-binding page: a number, the SMS code sent to it (event
// "mobile") and "确定绑定", which binds the number to the account. Style 0
// binds a first number ("手机绑定"), any other style ends a change ("手机换绑");
// both send the same request. After a successful bind the user record holds
// the new number, "HVNotification_BindMobile" is posted and, 1.5 s later,
// the page closes while it is still the top page. Values go out as typed.
// Main thread; make it with std::make_shared.
class HVBindPhoneView : public HVBaseView {
public:
    HVBindPhoneView();

    int64_t style() const { return m_style; }
    // Called once by the opener, before the push.
    void setStyle(int64_t style);

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TextField>& phoneTextField() const { return m_phoneTextField; }
    const std::shared_ptr<ui::TextField>& codeTextField() const { return m_codeTextField; }
    const std::shared_ptr<ui::Button>& confirmButton() const { return m_confirmButton; }
    HVCodeButton& codeButton() const;

    void backEvent();
    void sendSmsRequestWithSender(HVCodeButton& sender);
    void sendChangeMobileRequestWithSender();

protected:
    void layoutSubviews() override;

private:
    void setupUI();
    void layoutUI();

    int64_t m_style = 0;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextField> m_phoneTextField;
    std::shared_ptr<ui::TextField> m_codeTextField;
    std::shared_ptr<ui::Button> m_confirmButton;
};
