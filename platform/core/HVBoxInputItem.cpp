/*
 * Switches the box between its active and idle looks and runs the cursor from a repeating timer
 * that exists only while the box is active. Text and colours go to the label, while the bar is
 * shown and hidden by blink.
 */
#include "platform/core/HVBoxInputItem.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include "os/ui/Screen.h"

#include <chrono>

HVBoxInputItem::HVBoxInputItem()
{
    setBackgroundColor(ui::Color::colorWithWhite(0, 0.5));
    setCornerRadius(dp(5));
    m_label->setFont(hv_regularFontOfSize(14));
    m_label->setTextAlignment(ui::TextAlignment::Center);
    m_label->setAccessibilityIdentifier("label");
    m_twinkleLine->setBackgroundColor(hv_themeColor());
    m_twinkleLine->setHidden(true);
    m_twinkleLine->setAccessibilityIdentifier("twinkle_line");
    addSubview(m_label);
    addSubview(m_twinkleLine);
}

HVBoxInputItem::~HVBoxInputItem()
{
    destroy();
}

void HVBoxInputItem::setActivated(bool activated)
{
    HVCodeViewItem::setActivated(activated);
    if (activated) {
        setBackgroundColor(hv_colorWithColor(hv_themeColor(), 0.1));
        m_label->setTextColor(hv_themeColor());
        if (!m_timer) {
            // The timer's block must not keep the box alive, so it holds it weakly. The box has to
            // be owned by a shared_ptr by now.
            std::weak_ptr<ui::View> weakSelf = weak_from_this();
            m_timer = foundation::RunLoop::main().scheduleTimer(std::chrono::milliseconds(500),
                foundation::TimerRepeat::Repeating, [weakSelf](foundation::Timer&) {
                    if (auto self = weakSelf.lock())
                        static_cast<HVBoxInputItem&>(*self).blink();
                });
            // Shows the bar at once instead of after the first half second; this relies on it
            // being hidden whenever the box is idle.
            blink();
        }
        return;
    }
    setBackgroundColor(hv_mediumDarkBgColor());
    m_label->setTextColor(hv_LightWhiteColor());
    destroy();
    m_twinkleLine->setHidden(true);
}

void HVBoxInputItem::setText(const std::string& text)
{
    HVCodeViewItem::setText(text);
    m_label->setText(text);
}

void HVBoxInputItem::destroy()
{
    // The check lets destroy run twice, as it does when HVCodeView's destructor calls it before
    // the box's own.
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
}

void HVBoxInputItem::layoutSubviews()
{
    const ui::Size size = bounds().size;
    m_label->setFrame(ui::Rect(0, 0, size.width, size.height));
    // Four screen pixels wide.
    const double width = 4 / ui::Screen::mainScreen().scale();
    const double height = dp(15);
    // At scale 2 the bar is 4 / 2 = 2 points wide, so in a box 40 wide it starts at x = 19.
    m_twinkleLine->setFrame(ui::Rect((size.width - width) / 2, (size.height - height) / 2, width, height));
}

void HVBoxInputItem::blink()
{
    if (activated())
        m_twinkleLine->setHidden(!m_twinkleLine->isHidden());
}
