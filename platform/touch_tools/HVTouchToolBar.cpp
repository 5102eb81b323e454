/*
 * Lets a finger drag a bar and reports each stage to the delegate. The began handler stores the
 * grabbed point in the bar's own coordinates; moves and the end shift the centre by the distance
 * from it, then report, so the delegate reads the updated frame.
 */
#include "platform/touch_tools/HVTouchToolBar.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

ui::Rect HVTouchToolBar::defaultFrame(const ui::Rect& screen, double width)
{
    // Only the size of the screen rectangle counts, not its origin.
    return { screen.width() - width - dp(40), (screen.height() - dp(60)) / 2, width, dp(60) };
}

void HVTouchToolBar::addToToolWindow(ui::View& window)
{
    setCornerRadius(dp(16));
    setBackgroundColor(hv_blackBarBgColor());
    // shared_from_this needs the bar to be owned by a shared_ptr already.
    window.addSubview(shared_from_this());
}

void HVTouchToolBar::touchesBegan(const ui::TouchSet& touches, const ui::Event* event)
{
    ui::View::touchesBegan(touches, event);
    if (touches.empty() || !touches.front())
        return;
    m_touchBeginPoint = touches.front()->locationInView(this);
    report(HVTouchToolBarEventBegan);
}

void HVTouchToolBar::touchesMoved(const ui::TouchSet& touches, const ui::Event* event)
{
    ui::View::touchesMoved(touches, event);
    followTouches(touches);
    report(HVTouchToolBarEventMoved);
}

void HVTouchToolBar::touchesEnded(const ui::TouchSet& touches, const ui::Event* event)
{
    ui::View::touchesEnded(touches, event);
    followTouches(touches);
    report(HVTouchToolBarEventEnded);
}

void HVTouchToolBar::followTouches(const ui::TouchSet& touches)
{
    if (touches.empty() || !touches.front())
        return;
    const ui::Point location = touches.front()->locationInView(this);
    const ui::Point centerNow = center();
    // The location is relative to the bar, which moves along, so the difference is just this step:
    // grabbed at x 10 and now at 14, the centre moves by 4 and the finger is at 10 again.
    setCenter({ centerNow.x + location.x - m_touchBeginPoint.x, centerNow.y + location.y - m_touchBeginPoint.y });
}

void HVTouchToolBar::report(int64_t event)
{
    if (m_delegate)
        m_delegate->touchToolBar(*this, event);
}
