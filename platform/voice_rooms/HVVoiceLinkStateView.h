#pragma once

#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
}

// The room screen's line under the header while the audio room's link is
// down: a text that says so, and a button that tries again once the room
// client stopped trying by itself. Sizes itself to its content
// (sizeThatFits). Main thread.
class HVVoiceLinkStateView : public ui::View {
public:
    HVVoiceLinkStateView();

    // The text; with an action the button shows and runs it when tapped.
    void setState(const std::string& text, std::function<void()> retry);

    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Button>& retryButton() const { return m_retryButton; }

    ui::Size sizeThatFits(ui::Size size) const override;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Button> m_retryButton;
    std::function<void()> m_retry;
};
