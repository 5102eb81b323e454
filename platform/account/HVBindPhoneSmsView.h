#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVCodeView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
}

class HVCodeButton;

// The first step of a phone change: an SMS code (event "mobile") goes to the
// number bound now, and filling the sixth box has the platform check it; on
// success the binding page follows in its change style, this page staying
// below it. A user record without a number sends nothing (a log line says
// why). Main thread; make it with std::make_shared.
class HVBindPhoneSmsView : public HVBaseView, public HVCodeViewDelegate {
public:
    HVBindPhoneSmsView();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& subTitleLabel() const { return m_subTitleLabel; }
    const std::shared_ptr<HVCodeView>& codeView() const { return m_codeView; }
    const std::shared_ptr<HVCodeButton>& codeButton() const { return m_codeButton; }

    void backEvent();
    void sendSmsRequestWithSender(HVCodeButton& sender);
    void sendChangeMobileCheckWithSmsCode(const std::string& smsCode);

    // HVCodeViewDelegate: the sixth box was filled.
    void codeView(HVCodeView& codeView, const std::string& fullText) override;

protected:
    void layoutSubviews() override;
    void didMoveToSuperview() override;

private:
    void setupUI();
    void layoutUI();

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_subTitleLabel;
    std::shared_ptr<HVCodeView> m_codeView;
    std::shared_ptr<HVCodeButton> m_codeButton;
};
