#pragma once

#include "os/ui/Geometry.h"
#include "os/ui/Surface.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class ManualClock;
}

namespace ui {

class View;
class Window;

// What to look for: the accessibility identifier, a shown text (a label's,
// a button's title, a field's or text view's text; the whole text, exactly)
// or a class name without namespaces ("Button", "OstrelEAGLView"), or the
// URL of a link a text view shows (a tap on such a view lands on the link).
struct ViewQuery {
    enum class By { Text, Identifier, Class, Link };
    By by = By::Text;
    std::string value;
};

// Drives the view layer as a person would, for tests and for the host's drive
// scripts: finds shown views, taps and swipes through the application's touch
// dispatch, types through its keyboard input, moves a manual clock, and
// writes the window tree and pictures of it. Only views that show count: in
// a shown window, not hidden and not nearly transparent, nor any view above
// them. Main thread.
class Automation {
public:
    // The shown views that match, frontmost window first and, within a
    // window, front subviews before the ones behind them.
    static std::vector<std::shared_ptr<View>> findAll(const ViewQuery& query);
    // The first of findAll; null when none.
    static std::shared_ptr<View> find(const ViewQuery& query);
    // Whether some shown view's text contains text.
    static bool isTextShown(const std::string& text);
    // Whether some shown view's text contains text and it is drawn at full
    // opacity: no fade of it or of a view around it is under way.
    static bool isTextShownOpaque(const std::string& text);

    // A touch that begins and ends at the view's centre, on the screen,
    // moved by `offset` screen points (to land beside the view); false when
    // the view is in no window. The windows' pending layout runs first, as
    // the host's refresh runs it before anything is seen.
    static bool tap(const View& view, Point offset = {});
    // Taps the first view found (for a link, the link's first character),
    // moved by `offset`; false when none is.
    static bool tap(const ViewQuery& query, Point offset = {});
    // A touch held down at a view's centre, for presses that last over
    // several refreshes (a drive file's long press); endPress lifts it.
    struct Press {
        int64_t id = 0;
        // In screen points.
        Point location;
    };
    // Nullopt when the view is in no window.
    static std::optional<Press> beginPress(const View& view, Point offset = {});
    static void endPress(const Press& press);
    // Holds a touch on the first view found for `duration` of the manual
    // clock (moved as advance moves it), then lifts it; false when no view
    // is found.
    static bool longPress(const ViewQuery& query, foundation::ManualClock& clock, std::chrono::nanoseconds duration);
    // One touch from `from` to `to` (screen points) with `moves` moves in
    // between (at least 1).
    static void swipe(Point from, Point to, int moves);
    // Text for the first responder, as the keyboard sends it.
    static void type(const std::string& text);

    // Moves the clock forward in screen-refresh steps, running the main run
    // loop's due work after each, so timers and animations move as they
    // would in a run.
    static void advance(foundation::ManualClock& clock, std::chrono::nanoseconds time);
    // Advances the clock until isTextShown(text) or timeout; whether it
    // showed.
    static bool waitForText(foundation::ManualClock& clock, const std::string& text, std::chrono::nanoseconds timeout);
    // Advances the clock until !isTextShown(text) or timeout; whether it
    // went.
    static bool waitForTextGone(foundation::ManualClock& clock, const std::string& text, std::chrono::nanoseconds timeout);

    // The shown windows back to front, each with its tree: per view its
    // class, frame on the screen, identifier, text, the size in points of an
    // image view's image, a text view's content offset and content size,
    // hidden flag, alpha and subviews; per window also its level.
    static nlohmann::json dumpWindows();
    // The windows drawn by level over a transparent screen at the main
    // screen's scale.
    static Surface snapshotScreen();
    [[nodiscard]] static bool snapshotScreenPNG(const std::string& path);
    [[nodiscard]] static bool snapshotWindowPNG(Window& window, const std::string& path);
};

} // namespace ui
