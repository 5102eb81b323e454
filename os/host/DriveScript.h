#pragma once

#include "os/host/ApplicationLifecycle.h"
#include "os/host/Touch.h"
#include "os/ui/Automation.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

class TouchInput;

// One step of a drive script: what a person would do at a given screen
// refresh.
struct DriveStep {
    enum class Kind {
        Tap,       // a touch that begins and ends at one point
        TapView,   // a tap at the centre of a shown view found by text, id or class
        Touch,     // one phase of a touch with its own id
        Type,      // typed text
        Backspace, // the Backspace key
        Return,    // the Return key
        Swipe,     // a touch moving from one point to another over some refreshes
        Wait,      // later steps hold until a text shows
        Dump,      // the window tree written as JSON
        Snapshot,  // the presented screen written as PNG
        App,       // a lifecycle event, or the end of the run
        OpenUrl,   // a URL handed to the app delegate
        Web,       // the frontmost shown web view acts as its page would
        LongPress, // a touch held on the centre of a shown view for some refreshes
        Compose,   // the text an input method composes (empty ends the composition)
        Shake,     // one user-acceleration sample of the device's motion sensors
    };
    // Web: what the page does.
    enum class WebAction { Navigate, OpenInNewWindow, Alert, Confirm, Message, Terminate };
    enum class ViewKey { Text, Id, Class, Link };

    // The script line the step came from (from 1).
    size_t line = 0;
    // The refresh (counted from 0) at whose start the step runs.
    uint64_t frame = 0;
    // Instead of frame: this many refreshes after the previous step ran (0
    // runs it in the same refresh).
    std::optional<uint64_t> after;
    Kind kind = Kind::Tap;
    // Tap, Touch and the start of Swipe: the location in screen points.
    double x = 0;
    double y = 0;
    // Shake: the sample's z (x and y above), in g with gravity removed.
    double z = 0;
    // Swipe: where it ends, in screen points.
    double toX = 0;
    double toY = 0;
    // Touch: its id and phase.
    int64_t touchId = 0;
    TouchPhase phase = TouchPhase::Began;
    // TapView and LongPress: what identifies the view.
    ViewKey viewKey = ViewKey::Text;
    // TapView and LongPress: how far from the view's centre (a link's first
    // character) the touch lands, in screen points.
    double offsetX = 0;
    double offsetY = 0;
    // Type, Compose, Wait, TapView and LongPress: the text; Dump and
    // Snapshot: the path; OpenUrl: the URL.
    std::string text;
    // Swipe and LongPress: the refreshes it lasts; Wait: the most it waits.
    uint64_t frames = 0;
    // Wait: what ends it: the text showing, the text gone, the
    // application asked to open a URL beginning with the text, the text
    // showing at full opacity (any fade-in over), every HTTP request of
    // the app answered and its answer handled ("idle": "network"), a
    // file at the path (a cue from whoever runs the script), or the
    // keyboard up or down ("keyboard": "shown" or "hidden"; its keys take
    // the touches on their area, so a script cannot look past them).
    enum class WaitFor { Shown, Gone, Opened, Opaque, NetworkIdle, File, Keyboard };
    WaitFor waitFor = WaitFor::Shown;
    // App: the event; nullopt ends the run ("terminate").
    std::optional<LifecycleEvent> event;
    // Web: the action; text holds the URL, the dialog's message or the
    // handler's name, webBody the message's body as JSON text.
    WebAction webAction = WebAction::Navigate;
    std::string webBody;
};

// A drive script: the steps of a headless run (or a windowed one), read from
// a file of JSON lines, one step a line, in the order they run:
//   {"frame": 30, "tap": [120, 200]}
//   {"frame": 30, "tap": {"text": "OK"}}                        (or {"id": …}, {"class": …})
//   {"frame": 31, "tap": {"text": "OK", "offset": [-80, 0]}}    (that far beside its centre)
//   {"frame": 40, "touch": "began", "id": 7, "at": [10, 20]}   (began, moved, ended, cancelled)
//   {"frame": 45, "swipe": {"from": [10, 20], "to": [80, 20], "frames": 10}}
//   {"frame": 50, "type": "你好"}
//   {"frame": 51, "key": "backspace"}                           (backspace, return)
//   {"frame": 52, "long-press": {"text": "QR", "frames": 60}}   (or "id", "class"; frames 60 if left out)
//   {"frame": 55, "compose": "nihao"}                         ("" ends the composition)
//   {"frame": 60, "wait": {"text": "Done", "frames": 600}}
//   {"frame": 60, "wait": {"gone": "Loading", "frames": 600}}
//   {"frame": 60, "wait": {"opened": "weixin://", "frames": 600}}   (an app hand-off)
//   {"frame": 60, "wait": {"opaque": "Saved", "frames": 600}}   (shown, faded in whole)
//   {"frame": 60, "wait": {"idle": "network", "frames": 600}}   (no HTTP request unanswered)
//   {"frame": 60, "wait": {"file": "go", "frames": 600}}   (a file made by the one who runs it)
//   {"frame": 60, "wait": {"keyboard": "shown", "frames": 600}}   (or "hidden")
//   {"frame": 61, "dump": "tree.json"}
//   {"frame": 61, "snapshot": "screen.png"}
//   {"frame": 70, "app": "background"}      (resign, background, foreground, active, terminate)
//   {"frame": 80, "open-url": "demo://back?x=1"}
//   {"frame": 90, "web": {"navigate": "http://…"}}    (as a link on the page)
//   {"frame": 90, "web": {"open": "http://…"}}        (a link to a new window)
//   {"frame": 90, "web": {"alert": "text"}}           (the page calls alert())
//   {"frame": 90, "web": {"confirm": "text"}}         (the page calls confirm())
//   {"frame": 90, "web": {"message": "pay", "body": {…}}}   (a script message)
//   {"frame": 90, "web": "terminate"}                  (the content process ends)
//   {"frame": 95, "shake": [1.2, 0, 0]}   (one user-acceleration sample, in g)
// Blank lines and lines starting with "#" are skipped. Frames may not go
// backwards from one step to the next. A swipe, a long press and a wait hold
// the steps after them until they are done; those then run as their frames
// come (at once when their frames have passed). A step may give "after": N instead
// of "frame": it runs N refreshes after the step before it ran, which is how
// steps are timed after a wait.
struct DriveScript {
    std::vector<DriveStep> steps;

    bool hasStep(DriveStep::Kind kind) const;
};

struct DriveScriptParse {
    DriveScript script;
    // Empty on success; otherwise "line N: what is wrong".
    std::string error;
    bool ok() const { return error.empty(); }
};

[[nodiscard]] DriveScriptParse parseDriveScript(const std::string& text);

// What a drive script acts on besides the view layer. The main loop is one.
// Thread: main thread.
class DriveHost {
public:
    virtual ~DriveHost() = default;
    virtual TouchInput& input() = 0;
    // A lifecycle event; none ends the run cleanly.
    virtual void applicationEvent(std::optional<LifecycleEvent> event) = 0;
    // Hands the URL to the app delegate; its answer.
    virtual bool openURL(const std::string& url) = 0;
    // Writes the screen last presented (the game's frame with the windows
    // over it) as PNG; false when it cannot.
    virtual bool writeScreenSnapshot(const std::string& path) = 0;
    // Hands one user-acceleration sample (in g, gravity removed) to the
    // host's motion source, which the next read returns.
    virtual void shakeDevice(double x, double y, double z) = 0;
};

// Runs a script's steps as the refreshes come. Touches and keys go through
// the touch input, as the window's events do; steps that name views go
// through the view layer's automation. Main thread.
class DriveScriptRunner {
public:
    explicit DriveScriptRunner(DriveScript script)
        : m_script(std::move(script))
    {
    }

    // Runs every step due at or before `frame` that has not run yet, until a
    // swipe, a long press or a wait holds the rest. Returns what went wrong ("line N: …")
    // when a step failed (a wait ran out, a view to tap was not found, a
    // file could not be written); the script then stops.
    [[nodiscard]] std::optional<std::string> runDueSteps(uint64_t frame, DriveHost& host);
    // The same with only touches and keys: a host that has nothing else.
    [[nodiscard]] std::optional<std::string> runDueSteps(uint64_t frame, TouchInput& input);
    bool finished() const { return m_next >= m_script.steps.size(); }

private:
    // Runs the step; false while it holds the script (a swipe or a long
    // press under way, a wait not over). `failure` gets what went wrong.
    bool runStep(const DriveStep& step, uint64_t frame, DriveHost& host, std::optional<std::string>& failure);
    bool continueSwipe(const DriveStep& step, uint64_t frame, DriveHost& host);
    bool continueLongPress(const DriveStep& step, uint64_t frame, std::optional<std::string>& failure);
    bool continueWait(const DriveStep& step, uint64_t frame, std::optional<std::string>& failure);
    static bool waitIsOver(const DriveStep& step);
    void runWebStep(const DriveStep& step, std::optional<std::string>& failure);

    DriveScript m_script;
    size_t m_next = 0;
    // The refresh at which the held step (swipe, long press or wait) began.
    std::optional<uint64_t> m_heldSince;
    // When the swipe under way touched down.
    std::chrono::steady_clock::time_point m_swipeStart {};
    // The touch of a long press under way.
    std::optional<ui::Automation::Press> m_press;
    // The refresh in which the last step ran.
    uint64_t m_lastRunFrame = 0;
    bool m_failed = false;
};

} // namespace host
