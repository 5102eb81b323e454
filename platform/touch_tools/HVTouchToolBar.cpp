#include "platform/touch_tools/HVTouchToolBar.h"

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
    setCenter({ centerNow.x + location.x - m_touchBeginPoint.x, centerNow.y + location.y - m_touchBeginPoint.y });
}

void HVTouchToolBar::report(int64_t event)
{
    if (m_delegate)
        m_delegate->touchToolBar(*this, event);
}
