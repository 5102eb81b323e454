#include "platform/voice_rooms/HVVoiceLinkStateView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <algorithm>
#include <utility>

namespace {

// Design points of the line: height, side insets, gap before the button,
// button width.
constexpr double kLineHeight = 20;
constexpr double kInset = 8;
constexpr double kGap = 6;
constexpr double kButtonWidth = 56;

} // namespace

HVVoiceLinkStateView::HVVoiceLinkStateView()
{
    setBackgroundColor(hv_mediumDarkBgColor());
    setCornerRadius(dp(kLineHeight / 2));
    setClipsToBounds(true);
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_regularFontOfSize(11));
    // Red as the seat count's own number: the room is not as it looks.
    m_textLabel->setTextColor(ui::Color::systemRedColor());
    addSubview(m_textLabel);
    m_retryButton = std::make_shared<ui::Button>();
    m_retryButton->setTitle("重新连接", ui::ControlState::Normal);
    m_retryButton->setTitleFont(hv_mediumFontOfSize(11));
    m_retryButton->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
    m_retryButton->setBackgroundColor(hv_themeColor());
    m_retryButton->setCornerRadius(dp(kLineHeight / 2 - 2));
    m_retryButton->setAccessibilityIdentifier("voiceRoom.reconnect");
    m_retryButton->addTouchUpInsideAction([this](ui::Button&) {
        // The action may change this view's state, and with it m_retry.
        if (std::function<void()> retry = m_retry)
            retry();
    });
    addSubview(m_retryButton);
}

void HVVoiceLinkStateView::setState(const std::string& text, std::function<void()> retry)
{
    m_textLabel->setText(text);
    m_retry = std::move(retry);
    m_retryButton->setHidden(!m_retry);
    setNeedsLayout();
}

ui::Size HVVoiceLinkStateView::sizeThatFits(ui::Size size) const
{
    const ui::Size text = m_textLabel->sizeThatFits(size);
    // The button sits 2 in from the right end, the text alone kInset.
    const double end = m_retryButton->isHidden() ? dp(kInset) : dp(kGap) + dp(kButtonWidth) + dp(2);
    return ui::Size(dp(kInset) + text.width + end, dp(kLineHeight));
}

void HVVoiceLinkStateView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Rect box = bounds();
    const ui::Size text = m_textLabel->sizeThatFits(box.size);
    m_textLabel->setFrame(ui::Rect(dp(kInset), (box.height() - text.height) / 2, text.width, text.height));
    m_retryButton->setFrame(
        ui::Rect(std::max(0.0, box.width() - dp(2) - dp(kButtonWidth)), dp(2), dp(kButtonWidth), box.height() - dp(4)));
}
