#pragma once

#include "os/ui/Geometry.h"

#include <memory>
#include <vector>

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger (or the mouse) on the screen, from the moment it touches to the
// moment it lifts. The input layer makes it and updates it as it moves; views
// read it in their touch handlers. Main thread.
class Touch {
public:
    Touch(std::shared_ptr<Window> window, Point locationInWindow, double timestamp);

    TouchPhase phase() const { return m_phase; }
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }
    // The window and the view the touch began in (the view its hit test
    // found); null once they are gone.
    std::shared_ptr<Window> window() const { return m_window.lock(); }
    std::shared_ptr<View> view() const { return m_view.lock(); }

    // The location in the given view's coordinates; in the window's when view
    // is null.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;

    // For the input layer: a move to a new location in the window.
    void update(TouchPhase phase, Point locationInWindow, double timestamp);
    void setView(const std::shared_ptr<View>& view) { m_view = view; }
    void setTapCount(int count) { m_tapCount = count; }

    // Whether the touch was made by software (a replay of recorded touches)
    // rather than by a finger; false unless set. Set before the touch's
    // first event is sent, never cleared.
    bool isSimulatedTouch() const { return m_simulated; }
    void setIsSimulatedTouch(bool simulated) { m_simulated = simulated; }

private:
    Point convertFromWindow(Point point, const View* view) const;

    std::weak_ptr<Window> m_window;
    std::weak_ptr<View> m_view;
    TouchPhase m_phase = TouchPhase::Began;
    Point m_location;
    Point m_previousLocation;
    double m_timestamp = 0;
    int m_tapCount = 1;
    bool m_simulated = false;
};

// Who made a touch the application is handed.
enum class TouchMark { Person, Simulated };

using TouchSet = std::vector<std::shared_ptr<Touch>>;

// The touch event a touch handler receives with the touches that changed.
struct Event {
    double timestamp = 0;
    // Every touch on the screen, changed or not.
    TouchSet allTouches;
};

} // namespace ui
