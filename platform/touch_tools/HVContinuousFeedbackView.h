#pragma once

#include "platform/core/HVBaseView.h"

#include <memory>

class HVTextView;
namespace ui {
class Button;
class Label;
}

// The touch tools' feedback page ("意见反馈"): the player writes 10 to 150
// characters (UTF-16 units) and sends them; after the server accepts them the
// page shows its message and closes itself. Made with std::make_shared; main
// thread.
class HVContinuousFeedbackView : public HVBaseView {
public:
    HVContinuousFeedbackView();

    const std::shared_ptr<HVTextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Button>& commitButton() const { return m_commitButton; }
    const std::shared_ptr<ui::Label>& countLabel() const { return m_countLabel; }

    void backEvent();
    // Sends the text as typed; taps while a request runs are ignored.
    void commitEventWithSender();

    void layoutSubviews() override;

private:
    void textDidChange();

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<HVTextView> m_textView;
    std::shared_ptr<ui::Label> m_countLabel;
    std::shared_ptr<ui::Button> m_commitButton;
    bool m_sending = false;
};
