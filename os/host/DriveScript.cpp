/*
 * Turns a text script with one JSON step per line into DriveStep values, then plays them against
 * the app as the screen refreshes. Parsing checks a step's shape up front and gives an error with
 * its line number, so the runner can rely on ranges such as a frame count of at least 1. The
 * runner takes steps strictly in order: runDueSteps starts those that are due, and a swipe, wait
 * or long press holds back the steps behind it until it is over. What such a step needs between
 * refreshes lives in the runner, with m_heldSince marking that it has begun.
 */
#include "os/host/DriveScript.h"

#include "os/foundation/Clock.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/UrlSession.h"
#include "os/host/TouchInput.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Keyboard.h"
#include "os/ui/WebView.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <utility>

namespace host {
namespace {

using nlohmann::json;

// A point given as [x, y] with finite numbers.
bool readPoint(const json& value, double& x, double& y)
{
    // The array and size tests come first because indexing a const json array past its end is
    // undefined behaviour.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return false;
    x = value[0].get<double>();
    y = value[1].get<double>();
    return std::isfinite(x) && std::isfinite(y);
}

// readStep counts these keys to find a line's single step, and stepKeyList puts them in the error
// text. A new kind of step needs its key here as well as a reader, or its lines are refused before
// the reader is looked up.
constexpr const char* kStepKeys[] = { "tap", "touch", "type", "key", "swipe", "wait", "dump", "snapshot", "app",
    "open-url", "web", "long-press", "compose", "shake" };

// The refreshes a long press lasts when its step does not say: a second,
// twice the platform's usual press duration.
constexpr uint64_t kDefaultLongPressFrames = 60;

std::string stepKeyList()
{
    std::string list;
    for (const char* key : kStepKeys)
        list += std::string(list.empty() ? "" : ", ") + "\"" + key + "\"";
    return list;
}

// Reads what names a view: exactly one of "text", "id" or "class" with a
// non-empty text, besides the other keys allowed. False when it is not so.
bool readViewKey(const json& value, DriveStep& step, size_t otherKeys)
{
    static const std::pair<const char*, DriveStep::ViewKey> kKeys[] = {
        { "text", DriveStep::ViewKey::Text }, { "id", DriveStep::ViewKey::Id }, { "class", DriveStep::ViewKey::Class },
        { "link", DriveStep::ViewKey::Link } };
    // The exact size refuses both unknown keys and a second way to name the view. With otherKeys
    // 0, {"text": "OK", "id": "ok"} has size 2 and fails; with an offset, otherKeys is 1 and
    // {"id": "ok", "offset": [0, 10]} passes with size 2.
    if (!value.is_object() || value.size() != otherKeys + 1)
        return false;
    for (const auto& [name, key] : kKeys) {
        const auto found = value.find(name);
        if (found != value.end() && found->is_string() && !found->get<std::string>().empty()) {
            step.viewKey = key;
            step.text = found->get<std::string>();
            return true;
        }
    }
    return false;
}

std::string readTap(const json& value, DriveStep& step)
{
    // The JSON type picks the kind: an array is a fixed point on the screen, and anything else is
    // read as a view to look up when the step runs.
    if (value.is_array()) {
        step.kind = DriveStep::Kind::Tap;
        if (!readPoint(value, step.x, step.y))
            return "\"tap\" expects [x, y] in points";
        return {};
    }
    step.kind = DriveStep::Kind::TapView;
    const char* usage = "\"tap\" expects [x, y] in points or one of {\"text\"|\"id\"|\"class\"|\"link\": a non-empty "
                        "text} and optionally \"offset\": [x, y] in points";
    const bool hasOffset = value.is_object() && value.contains("offset");
    if (hasOffset && !readPoint(value["offset"], step.offsetX, step.offsetY))
        return usage;
    return readViewKey(value, step, hasOffset ? 1 : 0) ? std::string() : usage;
}

std::string readLongPress(const json& value, DriveStep& step)
{
    step.kind = DriveStep::Kind::LongPress;
    step.frames = kDefaultLongPressFrames;
    const char* usage = "\"long-press\" expects one of {\"text\"|\"id\"|\"class\": a non-empty text} and optionally "
                        "\"frames\": N of 1 or more and \"offset\": [x, y] in points";
    const bool hasFrames = value.is_object() && value.contains("frames");
    if (hasFrames) {
        const json& frames = value["frames"];
        // The JSON parser stores a whole number without a minus sign as unsigned, so this refuses
        // -5 and 1.5, and also 60.0, which is a floating-point value.
        if (!frames.is_number_unsigned() || frames.get<uint64_t>() == 0)
            return usage;
        step.frames = frames.get<uint64_t>();
    }
    const bool hasOffset = value.is_object() && value.contains("offset");
    if (hasOffset && !readPoint(value["offset"], step.offsetX, step.offsetY))
        return usage;
    // Counts the optional keys that are present, so that readViewKey can insist that one single
    // key is left to name the view.
    const size_t otherKeys = (hasFrames ? 1 : 0) + (hasOffset ? 1 : 0);
    return readViewKey(value, step, otherKeys) ? std::string() : usage;
}

std::string readSwipe(const json& value, DriveStep& step)
{
    step.kind = DriveStep::Kind::Swipe;
    const char* usage = "\"swipe\" expects {\"from\": [x, y], \"to\": [x, y], \"frames\": N of 1 or more}";
    if (!value.is_object() || !value.contains("from") || !value.contains("to") || !value.contains("frames"))
        return usage;
    if (!readPoint(value["from"], step.x, step.y) || !readPoint(value["to"], step.toX, step.toY))
        return usage;
    // Zero is refused here because continueSwipe divides by the frame count to find how far along
    // the stroke is.
    if (!value["frames"].is_number_unsigned() || value["frames"].get<uint64_t>() == 0)
        return usage;
    step.frames = value["frames"].get<uint64_t>();
    return {};
}

std::string readWait(const json& value, DriveStep& step)
{
    step.kind = DriveStep::Kind::Wait;
    const char* usage = "\"wait\" expects {\"text\", \"gone\", \"opened\" or \"opaque\": a non-empty text, "
                        "\"file\": a path, \"idle\": \"network\" or \"keyboard\": \"shown\" or \"hidden\", "
                        "and \"frames\": N of 1 or more}";
    static const std::pair<const char*, DriveStep::WaitFor> kKinds[] = { { "text", DriveStep::WaitFor::Shown },
        { "gone", DriveStep::WaitFor::Gone }, { "opened", DriveStep::WaitFor::Opened },
        { "opaque", DriveStep::WaitFor::Opaque }, { "idle", DriveStep::WaitFor::NetworkIdle },
        { "file", DriveStep::WaitFor::File }, { "keyboard", DriveStep::WaitFor::Keyboard } };
    // Conditions are counted instead of stopping at the first match, so that {"text": "A", "gone":
    // "B"} is refused rather than half obeyed. The check after the loop also guarantees that key
    // is set before it is used as an index.
    const char* key = nullptr;
    int kinds = 0;
    for (const auto& [name, waitFor] : kKinds) {
        if (value.is_object() && value.contains(name)) {
            key = name;
            step.waitFor = waitFor;
            ++kinds;
        }
    }
    if (!value.is_object() || !value.contains("frames") || kinds != 1)
        return usage;
    const json& text = value[key];
    if (!text.is_string() || text.get<std::string>().empty() || !value["frames"].is_number_unsigned()
        || value["frames"].get<uint64_t>() == 0)
        return usage;
    step.text = text.get<std::string>();
    // For these two conditions the text is a fixed word, not something to search for. waitIsOver
    // later compares the keyboard word with "shown" alone, so a misspelling has to be caught here.
    if (step.waitFor == DriveStep::WaitFor::NetworkIdle && step.text != "network")
        return usage;
    if (step.waitFor == DriveStep::WaitFor::Keyboard && step.text != "shown" && step.text != "hidden")
        return usage;
    step.frames = value["frames"].get<uint64_t>();
    return {};
}

std::string readText(const json& value, DriveStep& step, DriveStep::Kind kind, const char* usage)
{
    step.kind = kind;
    if (!value.is_string() || value.get<std::string>().empty())
        return usage;
    step.text = value.get<std::string>();
    return {};
}

std::string readApp(const json& value, DriveStep& step)
{
    step.kind = DriveStep::Kind::App;
    // Terminating has no LifecycleEvent of its own, so it is stored as an empty optional and
    // reaches the host's applicationEvent in that form.
    static const std::pair<const char*, std::optional<LifecycleEvent>> kEvents[] = {
        { "resign", LifecycleEvent::ResignActive },
        { "background", LifecycleEvent::EnterBackground },
        { "foreground", LifecycleEvent::EnterForeground },
        { "active", LifecycleEvent::BecomeActive },
        { "terminate", std::nullopt },
    };
    for (const auto& [name, event] : kEvents) {
        if (value.is_string() && value.get<std::string>() == name) {
            step.event = event;
            return {};
        }
    }
    return "\"app\" expects \"resign\", \"background\", \"foreground\", \"active\" or \"terminate\"";
}

std::string readWeb(const json& value, DriveStep& step)
{
    step.kind = DriveStep::Kind::Web;
    if (value == "terminate") {
        step.webAction = DriveStep::WebAction::Terminate;
        return {};
    }
    // Tests for an object first, so the readers below can ask for a key whatever JSON type the
    // value has.
    const auto text = [&](const char* key) {
        return value.is_object() && value.contains(key) && value[key].is_string() && !value[key].get<std::string>().empty();
    };
    static const std::pair<const char*, DriveStep::WebAction> kOneTextActions[] = {
        { "navigate", DriveStep::WebAction::Navigate },
        { "open", DriveStep::WebAction::OpenInNewWindow },
        { "alert", DriveStep::WebAction::Alert },
        { "confirm", DriveStep::WebAction::Confirm },
    };
    for (const auto& [key, action] : kOneTextActions) {
        if (text(key) && value.size() == 1) {
            step.webAction = action;
            step.text = value[key].get<std::string>();
            return {};
        }
    }
    // The body may be left out, but a second key with another name is refused. A missing body
    // becomes JSON null. The body is kept as JSON text, so "null" in that case, and runWebStep
    // parses it again when the message is posted.
    if (text("message") && value.size() <= 2 && (value.size() == 1 || value.contains("body"))) {
        step.webAction = DriveStep::WebAction::Message;
        step.text = value["message"].get<std::string>();
        step.webBody = value.value("body", json()).dump();
        return {};
    }
    return "\"web\" expects {\"navigate\": a URL}, {\"open\": a URL}, {\"alert\": a text}, {\"confirm\": a text}, "
           "{\"message\": a name, \"body\": any} or \"terminate\"";
}

std::string readShake(const json& value, DriveStep& step)
{
    step.kind = DriveStep::Kind::Shake;
    if (!value.is_array() || value.size() != 3)
        return "\"shake\" expects [x, y, z] in g";
    double* const axes[] = { &step.x, &step.y, &step.z };
    for (size_t i = 0; i < 3; ++i) {
        if (!value[i].is_number() || !std::isfinite(value[i].get<double>()))
            return "\"shake\" expects [x, y, z] in g";
        *axes[i] = value[i].get<double>();
    }
    return {};
}

using StepReader = std::string (*)(const json&, DriveStep&);

// Readers for the kinds that take just their key's value. The touch, type and key steps are read
// in readStep itself, where touch needs the neighbouring "id" and "at" keys, and tap is dispatched
// there too. A reader sets the kind and returns an empty string on success.
const std::pair<const char*, StepReader> kStepReaders[] = {
    { "swipe", readSwipe },
    { "wait", readWait },
    { "dump", [](const json& v, DriveStep& s) {
         return readText(v, s, DriveStep::Kind::Dump, "\"dump\" expects a path");
     } },
    { "snapshot", [](const json& v, DriveStep& s) {
         return readText(v, s, DriveStep::Kind::Snapshot, "\"snapshot\" expects a path");
     } },
    { "app", readApp },
    { "open-url", [](const json& v, DriveStep& s) {
         return readText(v, s, DriveStep::Kind::OpenUrl, "\"open-url\" expects a URL");
     } },
    { "web", readWeb },
    { "long-press", readLongPress },
    { "shake", readShake },
    { "compose", [](const json& v, DriveStep& s) {
         s.kind = DriveStep::Kind::Compose;
         // An empty text is accepted here, unlike in readText, because it is how a script ends a
         // composition.
         if (!v.is_string())
             return std::string("\"compose\" expects a text (\"\" ends the composition)");
         s.text = v.get<std::string>();
         return std::string();
     } },
};

// Reads one line's step; returns what is wrong, or "" when it is good.
std::string readStep(const json& line, DriveStep& step)
{
    if (!line.is_object())
        return "a step is a JSON object";
    const auto frame = line.find("frame");
    const auto after = line.find("after");
    if (frame != line.end() && after != line.end())
        return "a step has \"frame\" or \"after\", not both";
    // Whether step.after holds a value later tells the parser and the runner which of the two
    // timings applies, so frame is read only when "after" is absent.
    if (after != line.end()) {
        if (!after->is_number_unsigned())
            return "\"after\" must be a whole number of 0 or more";
        step.after = after->get<uint64_t>();
    } else {
        if (frame == line.end() || !frame->is_number_unsigned())
            return "\"frame\" must be a whole number of 0 or more";
        step.frame = frame->get<uint64_t>();
    }

    // Counting first makes the order of the checks below irrelevant: a line with both "tap" and
    // "wait" is refused instead of running whichever is tested first. Keys outside the list, such
    // as "id" and "at" of a touch, are not counted.
    int kinds = 0;
    for (const char* key : kStepKeys)
        kinds += line.contains(key) ? 1 : 0;
    if (kinds != 1)
        return "a step has exactly one of " + stepKeyList();

    if (line.contains("tap"))
        return readTap(line["tap"], step);
    for (const auto& [key, reader] : kStepReaders) {
        if (line.contains(key))
            return reader(line[key], step);
    }
    if (line.contains("touch")) {
        step.kind = DriveStep::Kind::Touch;
        static const std::pair<const char*, TouchPhase> kPhases[] = {
            { "began", TouchPhase::Began },
            { "moved", TouchPhase::Moved },
            { "ended", TouchPhase::Ended },
            { "cancelled", TouchPhase::Cancelled },
        };
        const json& phase = line["touch"];
        bool known = false;
        for (const auto& [name, value] : kPhases) {
            if (phase.is_string() && phase.get<std::string>() == name) {
                step.phase = value;
                known = true;
            }
        }
        if (!known)
            return "\"touch\" expects \"began\", \"moved\", \"ended\" or \"cancelled\"";
        const auto id = line.find("id");
        // Unlike the frame numbers, an id may be negative, since this test accepts signed and
        // unsigned whole numbers alike.
        if (id == line.end() || !id->is_number_integer())
            return "a touch step needs a whole-number \"id\"";
        step.touchId = id->get<int64_t>();
        if (!line.contains("at") || !readPoint(line["at"], step.x, step.y))
            return "a touch step needs \"at\": [x, y] in points";
        return {};
    }
    if (line.contains("type")) {
        step.kind = DriveStep::Kind::Type;
        if (!line["type"].is_string() || line["type"].get<std::string>().empty())
            return "\"type\" expects a non-empty text";
        step.text = line["type"].get<std::string>();
        return {};
    }
    if (!line.contains("key"))
        return "unknown step";
    const json& key = line["key"];
    if (key == "backspace")
        step.kind = DriveStep::Kind::Backspace;
    else if (key == "return")
        step.kind = DriveStep::Kind::Return;
    else
        return "\"key\" expects \"backspace\" or \"return\"";
    return {};
}

} // namespace

// Gives either the whole script or an error, never a part: the first bad line empties the steps
// read so far and ends the parse. An empty text, or one with just blank and comment lines, gives a
// script without steps and no error.
DriveScriptParse parseDriveScript(const std::string& text)
{
    DriveScriptParse result;
    std::istringstream lines(text);
    std::string line;
    size_t number = 0;
    // The last frame given; steps timed by "after" do not count.
    uint64_t lastFrame = 0;
    while (std::getline(lines, line)) {
        // Counts blank and comment lines too, so that the number in an error or a failure matches
        // the line in the script's text.
        ++number;
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // Invalid UTF-8 and bad JSON are input errors, not exceptions.
        const json parsed = json::parse(line, nullptr, false);
        DriveStep step;
        step.line = number;
        std::string error = parsed.is_discarded() ? "not valid JSON" : readStep(parsed, step);
        // Equal frames are allowed and run in script order. Steps with "after" are left out
        // because their frame is known only at run time: frame 10, after 5, frame 12 parses, since
        // 12 is compared with 10. When played, the second step runs at 15 and the third follows in
        // that same refresh, being already due.
        if (error.empty() && !step.after && step.frame < lastFrame)
            error = "\"frame\" goes back from " + std::to_string(lastFrame);
        if (!step.after)
            lastFrame = step.frame;
        if (!error.empty()) {
            result.script = {};
            result.error = "line " + std::to_string(number) + ": " + error;
            return result;
        }
        result.script.steps.push_back(std::move(step));
    }
    return result;
}

bool DriveScript::hasStep(DriveStep::Kind kind) const
{
    for (const DriveStep& step : steps) {
        if (step.kind == kind)
            return true;
    }
    return false;
}

namespace {

// A host with only the touch input: lifecycle events and URLs go nowhere.
class InputOnlyHost final : public DriveHost {
public:
    explicit InputOnlyHost(TouchInput& input)
        : m_input(input)
    {
    }
    TouchInput& input() override { return m_input; }
    void applicationEvent(std::optional<LifecycleEvent>) override { }
    bool openURL(const std::string&) override { return false; }
    bool writeScreenSnapshot(const std::string&) override { return false; }
    // No motion source to feed.
    void shakeDevice(double, double, double) override { }

private:
    TouchInput& m_input;
};

// Taps and swipes use ids of their own, below any the window hands out.
constexpr int64_t kTapTouchId = -1;
constexpr int64_t kSwipeTouchId = -2;

// Translates a step's view key into the query that Automation understands. Text leaves the switch
// and shares the final return, which also gives the function a result on the path past the switch.
ui::ViewQuery viewQuery(const DriveStep& step)
{
    switch (step.viewKey) {
    case DriveStep::ViewKey::Id:
        return { ui::ViewQuery::By::Identifier, step.text };
    case DriveStep::ViewKey::Class:
        return { ui::ViewQuery::By::Class, step.text };
    case DriveStep::ViewKey::Link:
        return { ui::ViewQuery::By::Link, step.text };
    case DriveStep::ViewKey::Text:
        break;
    }
    return { ui::ViewQuery::By::Text, step.text };
}

const char* viewKeyName(DriveStep::ViewKey key)
{
    switch (key) {
    case DriveStep::ViewKey::Id:
        return "id";
    case DriveStep::ViewKey::Class:
        return "class";
    case DriveStep::ViewKey::Link:
        return "link";
    case DriveStep::ViewKey::Text:
        break;
    }
    return "text";
}

std::string lineText(const DriveStep& step)
{
    return "line " + std::to_string(step.line) + ": ";
}

} // namespace

// For callers without a full host. Touch and text steps work as usual, while app, URL and shake
// steps have no effect and a snapshot step fails, because InputOnlyHost answers false to it.
std::optional<std::string> DriveScriptRunner::runDueSteps(uint64_t frame, TouchInput& input)
{
    InputOnlyHost host(input);
    return runDueSteps(frame, host);
}

// Meant to be called once per refresh with a frame number that does not go down, since the held
// steps subtract their starting frame from it as unsigned values. One call can run several steps.
// Returns the text of a failure, or nothing; after a failure m_failed makes later calls do
// nothing.
std::optional<std::string> DriveScriptRunner::runDueSteps(uint64_t frame, DriveHost& host)
{
    std::optional<std::string> failure;
    while (!m_failed && m_next < m_script.steps.size()) {
        const DriveStep& step = m_script.steps[m_next];
        // "after" counts from the refresh in which the previous step finished, not from where it
        // began. A swipe of 10 frames begun at frame 100 ends at 110, so a following "after": 5 is
        // due at 115.
        const uint64_t due = step.after ? m_lastRunFrame + *step.after : step.frame;
        if (due > frame)
            break;
        // False means the step needs more refreshes. m_next then stays where it is, so the next
        // call comes back to the same step and the ones behind it wait.
        if (!runStep(step, frame, host, failure))
            break;
        // Cleared as a step finishes, because the next swipe, wait or long press takes an empty
        // value to mean that it has not begun.
        m_heldSince.reset();
        m_lastRunFrame = frame;
        ++m_next;
    }
    if (failure)
        m_failed = true;
    return failure;
}

// Returns true when the step is over, whether it worked or not, and false when it must be called
// again on a later refresh. Success and failure are told apart by the failure text alone.
bool DriveScriptRunner::runStep(const DriveStep& step, uint64_t frame, DriveHost& host, std::optional<std::string>& failure)
{
    TouchInput& input = host.input();
    switch (step.kind) {
    case DriveStep::Kind::Tap: {
        // Both touches carry the moment the step runs: the game handles the
        // touch's start before the end is handed on, and on a busy machine
        // that can take longer than a tap may last, which would turn the tap
        // into a press that makes no click.
        const auto at = foundation::clock().now();
        input.injectTouch(kTapTouchId, TouchPhase::Began, step.x, step.y, at);
        input.injectTouch(kTapTouchId, TouchPhase::Ended, step.x, step.y, at);
        return true;
    }
    case DriveStep::Kind::TapView:
        if (!ui::Automation::tap(viewQuery(step), { step.offsetX, step.offsetY }))
            failure = lineText(step) + "no shown view to tap with " + viewKeyName(step.viewKey) + " \"" + step.text + "\"";
        return true;
    case DriveStep::Kind::Touch:
        input.injectTouch(step.touchId, step.phase, step.x, step.y);
        return true;
    case DriveStep::Kind::Type:
        input.insertText(step.text);
        return true;
    case DriveStep::Kind::Backspace:
        input.deleteBackward();
        return true;
    case DriveStep::Kind::Return:
        // The return key is sent as a line break through the same path as typed text.
        input.insertText("\n");
        return true;
    case DriveStep::Kind::Swipe:
        return continueSwipe(step, frame, host);
    case DriveStep::Kind::Wait:
        return continueWait(step, frame, failure);
    case DriveStep::Kind::LongPress:
        return continueLongPress(step, frame, failure);
    case DriveStep::Kind::Compose:
        input.setMarkedText(step.text);
        return true;
    // The replace handler puts a replacement character where a string holds invalid UTF-8; the
    // library's default handler would throw instead and the dump would be lost.
    case DriveStep::Kind::Dump: {
        // Replaced in one step, so a test that waits for the file never reads
        // half of it.
        const std::string dump
            = ui::Automation::dumpWindows().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
        foundation::FileError error;
        if (!foundation::writeFileAtomically(step.text, dump, error, 0644))
            failure = lineText(step) + "cannot write the dump to " + step.text;
        return true;
    }
    case DriveStep::Kind::Snapshot:
        if (!host.writeScreenSnapshot(step.text))
            failure = lineText(step) + "cannot write the snapshot to " + step.text;
        return true;
    case DriveStep::Kind::App:
        host.applicationEvent(step.event);
        return true;
    case DriveStep::Kind::OpenUrl:
        // The host's answer is dropped, so a URL that the app does not handle does not fail the
        // script.
        host.openURL(step.text);
        return true;
    case DriveStep::Kind::Web:
        runWebStep(step, failure);
        return true;
    case DriveStep::Kind::Shake:
        host.shakeDevice(step.x, step.y, step.z);
        return true;
    }
    return true;
}

bool DriveScriptRunner::waitIsOver(const DriveStep& step)
{
    switch (step.waitFor) {
    case DriveStep::WaitFor::Shown:
        return ui::Automation::isTextShown(step.text);
    case DriveStep::WaitFor::Gone:
        // Also true when the text has not appeared yet, so a script that expects it to come and go
        // needs a wait for "text" before the one for "gone".
        return !ui::Automation::isTextShown(step.text);
    case DriveStep::WaitFor::Opaque:
        return ui::Automation::isTextShownOpaque(step.text);
    case DriveStep::WaitFor::NetworkIdle:
        return foundation::UrlSession::unfinishedTasks() == 0;
    case DriveStep::WaitFor::Keyboard:
        // Compares two truths: with "shown" the wait ends once the keyboard is visible, with
        // "hidden" once it is not.
        return ui::Keyboard::shared().isVisible() == (step.text == "shown");
    case DriveStep::WaitFor::File: {
        // With the error code, a path that cannot be examined counts as not there yet and the wait
        // goes on; the other overload would throw.
        std::error_code error;
        return std::filesystem::exists(step.text, error);
    }
    case DriveStep::WaitFor::Opened:
        for (const ui::OpenURLRequest& request : ui::Application::shared().openURLRequests()) {
            // Matches the start of the URL, so a wait for "tel:" is satisfied by a request for
            // "tel:123".
            if (request.url.starts_with(step.text))
                return true;
        }
        return false;
    }
    return true;
}

bool DriveScriptRunner::continueWait(const DriveStep& step, uint64_t frame, std::optional<std::string>& failure)
{
    if (!m_heldSince)
        m_heldSince = frame;
    // Tested before the time limit, so a condition that comes true on the last refresh still
    // passes. With 30 frames begun at frame 100, the wait gives up at 130, but only if the
    // condition is still false then.
    if (waitIsOver(step))
        return true;
    if (frame - *m_heldSince >= step.frames) {
        const char* what = step.waitFor == DriveStep::WaitFor::Gone ? " to go"
            : step.waitFor == DriveStep::WaitFor::Opened            ? " to be opened"
            : step.waitFor == DriveStep::WaitFor::NetworkIdle       ? " to fall idle"
            : step.waitFor == DriveStep::WaitFor::File              ? " to be made"
            : step.waitFor == DriveStep::WaitFor::Keyboard          ? " keyboard"
                                                                    : "";
        failure = lineText(step) + "waited " + std::to_string(step.frames) + " frames for \"" + step.text + "\"" + what
            + " in vain";
        return true;
    }
    return false;
}

bool DriveScriptRunner::continueLongPress(const DriveStep& step, uint64_t frame, std::optional<std::string>& failure)
{
    if (!m_heldSince) {
        // The view is looked up once, when the press begins. Later refreshes use just the press
        // kept in m_press, so they do not depend on the query still matching.
        const std::shared_ptr<ui::View> view = ui::Automation::find(viewQuery(step));
        m_press = view ? ui::Automation::beginPress(*view, { step.offsetX, step.offsetY }) : std::nullopt;
        if (!m_press) {
            // Ends the step at once with m_heldSince still empty, so no press is left waiting to
            // be released.
            failure = lineText(step) + "no shown view to long-press with " + viewKeyName(step.viewKey) + " \"" + step.text
                + "\"";
            return true;
        }
        m_heldSince = frame;
        return false;
    }
    // A press of 60 frames begun at frame 100 is released at 160. Even one of a single frame spans
    // two calls, because the call that begins it returns false.
    if (frame - *m_heldSince < step.frames)
        return false;
    ui::Automation::endPress(*m_press);
    m_press.reset();
    return true;
}

void DriveScriptRunner::runWebStep(const DriveStep& step, std::optional<std::string>& failure)
{
    // The result is null both when no view is found and when the one found is not a ui::WebView,
    // so the single check below covers both.
    auto web = std::dynamic_pointer_cast<ui::WebView>(ui::Automation::find({ ui::ViewQuery::By::Class, "WebView" }));
    if (!web) {
        failure = lineText(step) + "no shown web view";
        return;
    }
    switch (step.webAction) {
    case DriveStep::WebAction::Navigate:
        web->navigateAsPage(step.text);
        break;
    case DriveStep::WebAction::OpenInNewWindow:
        web->openAsPageInNewWindow(step.text);
        break;
    case DriveStep::WebAction::Alert:
        web->runScriptAlert(step.text);
        break;
    case DriveStep::WebAction::Confirm:
        web->runScriptConfirm(step.text);
        break;
    case DriveStep::WebAction::Message:
        // Parses the text that readWeb produced with dump. Among the web actions, this is the one
        // whose result can fail the step.
        if (!web->postScriptMessage(step.text, json::parse(step.webBody, nullptr, false)))
            failure = lineText(step) + "the web view has no handler \"" + step.text + "\"";
        break;
    case DriveStep::WebAction::Terminate:
        web->terminateContentProcess();
        break;
    }
}

bool DriveScriptRunner::continueSwipe(const DriveStep& step, uint64_t frame, DriveHost& host)
{
    TouchInput& input = host.input();
    if (!m_heldSince) {
        m_heldSince = frame;
        m_swipeStart = foundation::clock().now();
        input.injectTouch(kSwipeTouchId, TouchPhase::Began, step.x, step.y, m_swipeStart);
        return false;
    }
    // One move a refresh, along the straight line, ending on the last one.
    // The stroke keeps its own pace: each move is stamped a 60 Hz refresh
    // after the last (never later than now), so a swipe of N refreshes is as
    // quick a stroke on a busy machine, whose refreshes come late, as on an
    // idle one.
    const uint64_t done = std::min(frame - *m_heldSince, step.frames);
    // done is capped at the step's frames, so a refresh that comes late cannot overshoot the end.
    // For a swipe from [0, 0] to [100, 50] in 10 frames, the fourth refresh gives 0.4 and the
    // point (40, 20).
    const double share = static_cast<double>(done) / static_cast<double>(step.frames);
    const double x = step.x + (step.toX - step.x) * share;
    const double y = step.y + (step.toY - step.y) * share;
    const auto paced = m_swipeStart
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(done) / 60.0));
    // On an idle machine the tenth move is stamped 10 / 60 s, about 167 ms, after the start. If
    // refreshes come early, the current time is the smaller value and is used, which keeps stamps
    // out of the future.
    const auto at = std::min(paced, foundation::clock().now());
    input.injectTouch(kSwipeTouchId, TouchPhase::Moved, x, y, at);
    if (done < step.frames)
        return false;
    // Lifts at the point and time of the final move, so the touch ends exactly where that move
    // left it.
    input.injectTouch(kSwipeTouchId, TouchPhase::Ended, x, y, at);
    return true;
}

} // namespace host
