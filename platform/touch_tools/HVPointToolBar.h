#pragma once

#include "platform/touch_tools/HVTouchToolBar.h"

#include <cstdint>

class HVPointToolBar;

// Button presses of a point tool bar: 0 play, 1 add, 2 settings, 3 pause,
// 4 record.
class HVPointToolBarDelegate : public HVTouchToolBarMoveObserver {
public:
    virtual void pointToolBar(HVPointToolBar&, uint64_t /*event*/) { }
};

// The button bar of the tool windows: style 0 the normal bar ("播放",
// "增加", "设置"), 1 the pause bar ("暂停"), 2 the record bar ("录制"); any
// other style builds the normal bar. The owner gives it its frame and looks.
// Main thread.
class HVPointToolBar : public HVTouchToolBar {
public:
    explicit HVPointToolBar(uint64_t style);

    uint64_t style() const { return m_style; }
    void setDelegate(HVPointToolBarDelegate* delegate)
    {
        HVTouchToolBar::setDelegate(delegate);
        m_pointDelegate = delegate;
    }

    void layoutSubviews() override;

private:
    void addBarButton(const char* title, const char* image, int event, bool tinted);

    uint64_t m_style;
    HVPointToolBarDelegate* m_pointDelegate = nullptr;
};
