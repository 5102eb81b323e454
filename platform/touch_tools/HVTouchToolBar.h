#pragma once

#include "os/ui/View.h"

#include <cstdint>

class HVTouchToolBar;

// The drag reports of a touch-tool bar: 0 the finger touched it, 1 it moved
// and the bar followed, 2 the finger left after the last move.
enum HVTouchToolBarEvent : int64_t {
    HVTouchToolBarEventBegan = 0,
    HVTouchToolBarEventMoved = 1,
    HVTouchToolBarEventEnded = 2,
};

class HVTouchToolBarMoveObserver {
public:
    virtual ~HVTouchToolBarMoveObserver() = default;
    virtual void touchToolBar(HVTouchToolBar&, int64_t /*event*/) { }
};

// The base of every touch-tool bar: one finger drags it anywhere, even off
// the screen, keeping the grabbed point under the finger. A cancelled drag
// moves nothing more and reports nothing. Main thread.
class HVTouchToolBar : public ui::View {
public:
    using ui::View::View;

    // Not owned: the bar's tool window, which outlives it.
    HVTouchToolBarMoveObserver* delegate() const { return m_delegate; }
    void setDelegate(HVTouchToolBarMoveObserver* delegate) { m_delegate = delegate; }
    ui::Point touchBeginPoint() const { return m_touchBeginPoint; }

    // Where the tools put a bar `width` wide when it first shows: 40 points in
    // from the right edge of `screen`, 60 high and centred in its height.
    static ui::Rect defaultFrame(const ui::Rect& screen, double width);
    // Gives the bar the tools' look (rounded, on the dark bar colour) and
    // puts it on its tool window.
    void addToToolWindow(ui::View& window);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;

private:
    void followTouches(const ui::TouchSet& touches);
    void report(int64_t event);

    ui::Point m_touchBeginPoint;
    HVTouchToolBarMoveObserver* m_delegate = nullptr;
};
