#pragma once

#include "os/ui/Application.h"
#include "os/ui/Touch.h"
#include "os/ui/View.h"

#include <string>
#include <vector>

namespace ui::test {

// A view that writes down every touch it receives: the phase, where it was in
// the view and how many touches the event held.
class TouchRecorder : public View {
public:
    struct Entry {
        TouchPhase phase;
        Point location;
        size_t allTouches;
    };

    using View::View;

    void touchesBegan(const TouchSet& touches, const Event* event) override { record(TouchPhase::Began, touches, event); }
    void touchesMoved(const TouchSet& touches, const Event* event) override { record(TouchPhase::Moved, touches, event); }
    void touchesEnded(const TouchSet& touches, const Event* event) override { record(TouchPhase::Ended, touches, event); }
    void touchesCancelled(const TouchSet& touches, const Event* event) override
    {
        record(TouchPhase::Cancelled, touches, event);
    }

    std::vector<Entry> entries;

private:
    void record(TouchPhase phase, const TouchSet& touches, const Event* event)
    {
        for (const auto& touch : touches)
            entries.push_back({phase, touch->locationInView(this), event ? event->allTouches.size() : 0});
    }
};

// One tap (began and ended) at a screen point.
inline void tapAt(Point point, int64_t id = 1)
{
    Application::shared().sendTouch(id, TouchPhase::Began, point, 1);
    Application::shared().sendTouch(id, TouchPhase::Ended, point, 2);
}

} // namespace ui::test
