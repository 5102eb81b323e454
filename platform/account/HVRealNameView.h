#pragma once

#include "platform/core/HVBaseView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class TextField;
class TextView;
}

// The real-name form: the name on the identity card and its number, sent to
// the platform's check. With type 1 (the login's real-name gate) a passed
// check goes on along the login road 1.5 s later; with any other type the
// form pops itself then, provided it is still the top page. From a passed
// check until that step has run the submit button takes no taps, so a check
// is never sent twice. The notice under the button links to the
// anti-addiction policy card. Main thread.
class HVRealNameView : public HVBaseView {
public:
    HVRealNameView();

    int64_t toType() const { return m_toType; }
    // The login gate (1) must be passed and offers no way back; opened from
    // the user page or the status page the form shows its back button.
    void setToType(int64_t type);

    const std::shared_ptr<ui::TextField>& realNameTextField() const { return m_realNameTextField; }
    const std::shared_ptr<ui::TextField>& cardNumberTextField() const { return m_cardNumberTextField; }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& subTitleLabel() const { return m_subTitleLabel; }
    const std::shared_ptr<ui::Button>& submitButton() const { return m_submitButton; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }

    void submitButtonEvent();
    void sendRealNameRequestWithSender(ui::View& sender);
    void backEvent();
    // The notice's link handler: "privacy://" opens the policy card and
    // nothing else; any other link is left to the text view.
    bool textViewShouldInteractWithURL(const std::string& url);
    void showPrivacyView();

protected:
    void layoutSubviews() override;

private:
    void setupUI();
    void layoutUI();

    int64_t m_toType = 0;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_subTitleLabel;
    std::shared_ptr<ui::TextField> m_realNameTextField;
    std::shared_ptr<ui::TextField> m_cardNumberTextField;
    std::shared_ptr<ui::Button> m_submitButton;
    std::shared_ptr<ui::TextView> m_textView;
};

// The white card with the anti-addiction policy; "确定" runs the close block.
class HVRealNamePrivaceView : public ui::View {
public:
    HVRealNamePrivaceView();

    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& confirmButton() const { return m_confirmButton; }
    void setCloseBlock(std::function<void()> block) { m_closeBlock = std::move(block); }

    void hiddenEvent();

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Button> m_confirmButton;
    std::function<void()> m_closeBlock;
};
