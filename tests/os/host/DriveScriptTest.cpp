/*
 * Exercises a scripted input driver: lines of JSON are parsed into steps, and a runner, given one
 * rising frame number after another, turns the steps that are due into touches, text, web view
 * actions or waits. Parsing answers with steps or an error that names the line; a run answers with
 * nothing while it goes well and with a message once a step fails. Results are watched through a
 * recorder on the touch input or through shown windows and views. Tests that depend on time
 * install a manual clock for the whole process and take it off again at the end.
 */
#include "os/host/DriveScript.h"

#include "os/host/HostOptions.h"
#include "os/host/TouchInput.h"
#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/UrlDataTask.h"
#include "os/foundation/UrlSession.h"
#include "os/ui/Animation.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Keyboard.h"
#include "os/ui/Label.h"
#include "os/ui/TextInputClient.h"
#include "os/ui/WebView.h"
#include "os/ui/Window.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace host {
namespace {

// Records what the touch input hands on, as one line per event.
class Recorder final : public TextInputHandler {
public:
    // The input is left with this object's address in both handlers, so the recorder must stay
    // where it is and no step may be run through that input once the recorder is gone.
    explicit Recorder(TouchInput& input)
    {
        input.setTouchHandler([this](const TouchList& touches) {
            // Coordinates are cut to whole points, so 200.5 is noted as 200. The phase is written
            // as its number: 0 for began, 1 for moved and 2 for ended.
            for (const Touch& touch : touches)
                events.push_back("touch " + std::to_string(touch.id) + " " + std::to_string(int(touch.phase)) + " "
                    + std::to_string(int(touch.x)) + "," + std::to_string(int(touch.y)));
        });
        input.setTextInputHandler(this);
    }
    void insertText(const std::string& utf8) override { events.push_back("text " + utf8); }
    void deleteBackward() override { events.push_back("backspace"); }
    void setMarkedText(const std::string& utf8) override { events.push_back("marked " + utf8); }

    std::vector<std::string> events;
};

TEST(DriveScriptTest, StepsRunWhenTheirRefreshComesInOrder)
{
    // Nine lines give seven steps, since the comment and the blank line make none. The last line
    // ends in a carriage return and a newline, which has to be read as well.
    const auto parsed = parseDriveScript(
        "# a comment, then a blank line\n"
        "\n"
        "{\"frame\": 2, \"tap\": [120, 200.5]}\n"
        "{\"frame\": 2, \"touch\": \"began\", \"id\": 7, \"at\": [10, 20]}\n"
        "{\"frame\": 3, \"touch\": \"moved\", \"id\": 7, \"at\": [15, 25]}\n"
        "{\"frame\": 3, \"touch\": \"ended\", \"id\": 7, \"at\": [15, 25]}\n"
        "{\"frame\": 5, \"type\": \"你好\"}\n"
        "{\"frame\": 5, \"key\": \"backspace\"}\n"
        "{\"frame\": 9, \"key\": \"return\"}\r\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    ASSERT_EQ(parsed.script.steps.size(), 7u);

    TouchInput input;
    Recorder recorder(input);
    DriveScriptRunner runner(parsed.script);
    EXPECT_EQ(runner.runDueSteps(1, input), std::nullopt);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(runner.runDueSteps(2, input), std::nullopt);
    // A tap becomes a start and an end within one call, under the id -1. Swipes use -2, so neither
    // meets the id 7 that the script chose for its own touch.
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "touch -1 0 120,200", "touch -1 2 120,200", "touch 7 0 10,20" }));
    recorder.events.clear();
    // A late refresh runs everything that became due meanwhile.
    EXPECT_EQ(runner.runDueSteps(6, input), std::nullopt);
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "touch 7 1 15,25", "touch 7 2 15,25", "text 你好", "backspace" }));
    EXPECT_FALSE(runner.finished());
    EXPECT_EQ(runner.runDueSteps(9, input), std::nullopt);
    // The return key reaches the text handler as an inserted newline, while backspace has a call
    // of its own.
    EXPECT_EQ(recorder.events.back(), "text \n");
    EXPECT_TRUE(runner.finished());
}

TEST(DriveScriptTest, BadLinesAreRefusedWithTheirLineNumber)
{
    // The same message answers a step with no kind and a step with two, so it is written once
    // here. It lists the kinds in a fixed order, and a new kind has to be added to this text too.
    const std::string kOneKind = "line 1: a step has exactly one of \"tap\", \"touch\", \"type\", \"key\", \"swipe\", "
                                 "\"wait\", \"dump\", \"snapshot\", \"app\", \"open-url\", \"web\", "
                                 "\"long-press\", \"compose\", \"shake\"";
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        { "{\"frame\": 1, \"tap\": [1, 2]}\nnot json", "line 2: not valid JSON" },
        { "[1, 2]", "line 1: a step is a JSON object" },
        { "{\"tap\": [1, 2]}", "line 1: \"frame\" must be a whole number of 0 or more" },
        { "{\"frame\": -1, \"tap\": [1, 2]}", "line 1: \"frame\" must be a whole number of 0 or more" },
        { "{\"frame\": 1}", kOneKind },
        { "{\"frame\": 1, \"tap\": [1, 2], \"type\": \"a\"}", kOneKind },
        { "{\"frame\": 1, \"tap\": [1]}", "line 1: \"tap\" expects [x, y] in points" },
        { "{\"frame\": 1, \"touch\": \"down\", \"id\": 1, \"at\": [1, 2]}", "line 1: \"touch\" expects \"began\", \"moved\", \"ended\" or \"cancelled\"" },
        { "{\"frame\": 1, \"touch\": \"began\", \"at\": [1, 2]}", "line 1: a touch step needs a whole-number \"id\"" },
        { "{\"frame\": 1, \"touch\": \"began\", \"id\": 3}", "line 1: a touch step needs \"at\": [x, y] in points" },
        { "{\"frame\": 1, \"type\": \"\"}", "line 1: \"type\" expects a non-empty text" },
        { "{\"frame\": 1, \"key\": \"escape\"}", "line 1: \"key\" expects \"backspace\" or \"return\"" },
        { "{\"frame\": 5, \"key\": \"return\"}\n{\"frame\": 4, \"key\": \"return\"}", "line 2: \"frame\" goes back from 5" },
    };
    // Frame numbers may repeat but not fall: in the last case 4 follows 5, and the error names the
    // second line along with the frame it goes back from.
    for (const auto& test : cases) {
        const auto parsed = parseDriveScript(test.text);
        EXPECT_EQ(parsed.error, test.error) << test.text;
        // One bad line refuses the whole script. The first case begins with a good tap, and even
        // that step is not kept.
        EXPECT_TRUE(parsed.script.steps.empty()) << test.text;
    }
}

TEST(DriveScriptTest, TheDriveOptionReadsAndChecksTheFile)
{
    testsupport::ScopedTempDir folder;
    const std::string good = folder.path() + "/good.jsonl";
    std::ofstream(good) << "{\"frame\": 3, \"type\": \"abc\"}\n";
    auto parsed = parseHostOptions({ "--drive", good });
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.options.drivePath, good);
    // The file is read and parsed together with the options, so a broken script is reported before
    // any step could run.
    ASSERT_EQ(parsed.options.drive.steps.size(), 1u);
    EXPECT_EQ(parsed.options.drive.steps[0].text, "abc");

    const std::string bad = folder.path() + "/bad.jsonl";
    std::ofstream(bad) << "{\"frame\": 3, \"type\": 5}\n";
    parsed = parseHostOptions({ "--drive", bad });
    // The message is put together from the option, the path it was given and the script parser's
    // own text with its line number.
    EXPECT_EQ(parsed.error, "--drive (got \"" + bad + "\"): line 1: \"type\" expects a non-empty text");

    parsed = parseHostOptions({ "--drive", folder.path() + "/missing.jsonl" });
    EXPECT_NE(parsed.error.find("--drive cannot read the file"), std::string::npos) << parsed.error;
}

TEST(DriveScriptTest, ViewAndAppStepsAreCheckedWhenRead)
{
    const auto parsed = parseDriveScript(
        "{\"frame\": 1, \"tap\": {\"id\": \"close\"}}\n"
        "{\"frame\": 1, \"swipe\": {\"from\": [1, 2], \"to\": [3, 4], \"frames\": 2}}\n"
        "{\"frame\": 2, \"wait\": {\"text\": \"OK\", \"frames\": 9}}\n"
        "{\"frame\": 2, \"app\": \"foreground\"}\n"
        "{\"frame\": 3, \"app\": \"terminate\"}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const std::vector<DriveStep>& steps = parsed.script.steps;
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].kind, DriveStep::Kind::TapView);
    EXPECT_EQ(steps[0].viewKey, DriveStep::ViewKey::Id);
    EXPECT_EQ(steps[1].toY, 4);
    // A step remembers the line it came from, so that a failure during the run can name it too.
    EXPECT_EQ(steps[2].line, 3u);
    EXPECT_EQ(steps[3].event, LifecycleEvent::EnterForeground);
    // The terminate step carries no lifecycle event; the empty value tells it from steps such as
    // foreground.
    EXPECT_EQ(steps[4].event, std::nullopt);

    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        { "{\"frame\": 1, \"tap\": {\"text\": \"\"}}", "\"tap\" expects" },
        { "{\"frame\": 1, \"tap\": {\"name\": \"x\"}}", "\"tap\" expects" },
        { "{\"frame\": 1, \"swipe\": {\"from\": [1, 2], \"to\": [3, 4], \"frames\": 0}}", "\"swipe\" expects" },
        { "{\"frame\": 1, \"swipe\": {\"from\": [1, 2], \"frames\": 3}}", "\"swipe\" expects" },
        { "{\"frame\": 1, \"wait\": {\"text\": \"x\"}}", "\"wait\" expects" },
        { "{\"frame\": 1, \"wait\": {\"text\": \"x\", \"frames\": -1}}", "\"wait\" expects" },
        { "{\"frame\": 1, \"dump\": 3}", "\"dump\" expects a path" },
        { "{\"frame\": 1, \"snapshot\": \"\"}", "\"snapshot\" expects a path" },
        { "{\"frame\": 1, \"app\": \"sleep\"}", "\"app\" expects" },
        { "{\"frame\": 1, \"open-url\": null}", "\"open-url\" expects a URL" },
        { "{\"frame\": 1, \"web\": \"reload\"}", "\"web\" expects" },
        { "{\"frame\": 1, \"web\": {\"navigate\": \"\"}}", "\"web\" expects" },
        { "{\"frame\": 1, \"web\": {\"message\": \"pay\", \"extra\": 1}}", "\"web\" expects" },
    };
    for (const auto& test : cases) {
        const std::string script = "# first line\n" + std::string(test.text);
        const auto bad = parseDriveScript(script);
        // rfind with position 0 is a test for how the text begins; the rest of the message is left
        // open.
        EXPECT_EQ(bad.error.rfind(std::string("line 2: ") + test.error, 0), 0u) << test.text << " gave " << bad.error;
    }
}

TEST(DriveScriptTest, StepsTimedAfterTheirPredecessorFollowAHeldStep)
{
    // "after" counts from the end of the step before it, not from its start: the swipe covers 2 +
    // 4 = 6, so "a" is due at 6 + 3 = 9. The frame 5 asked for by "b" has passed by then, so "b"
    // runs at once, and "c" adds no refresh.
    const auto parsed = parseDriveScript(
        "{\"frame\": 2, \"swipe\": {\"from\": [0, 0], \"to\": [10, 0], \"frames\": 4}}\n"
        "{\"after\": 3, \"type\": \"a\"}\n"
        "{\"frame\": 5, \"type\": \"b\"}\n"
        "{\"after\": 0, \"type\": \"c\"}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    TouchInput input;
    Recorder recorder(input);
    DriveScriptRunner runner(parsed.script);
    std::vector<std::string> typedAt;
    for (uint64_t frame = 0; frame <= 12; ++frame) {
        const size_t before = recorder.events.size();
        EXPECT_EQ(runner.runDueSteps(frame, input), std::nullopt);
        // Only the events added by this call are looked at, and they are tagged with the frame
        // here because the recorder does not know it. The swipe's touches are left out, and
        // substr(5) cuts off the "text " in front.
        for (size_t i = before; i < recorder.events.size(); ++i) {
            if (recorder.events[i].rfind("text ", 0) == 0)
                typedAt.push_back(recorder.events[i].substr(5) + "@" + std::to_string(frame));
        }
    }
    // The swipe ends at refresh 6; "a" comes three refreshes later, and the
    // steps after it at once.
    EXPECT_EQ(typedAt, (std::vector<std::string> { "a@9", "b@9", "c@9" }));
    // With both keys a step would have two due times, so it is refused rather than one of them
    // being preferred.
    EXPECT_EQ(parseDriveScript("{\"frame\": 1, \"after\": 2, \"key\": \"return\"}").error,
        "line 1: a step has \"frame\" or \"after\", not both");
    EXPECT_EQ(parseDriveScript("{\"after\": -2, \"key\": \"return\"}").error,
        "line 1: \"after\" must be a whole number of 0 or more");
}

TEST(DriveScriptTest, SwipeMovesOneStepARefreshAndHoldsTheStepsAfterIt)
{
    const auto parsed = parseDriveScript(
        "{\"frame\": 1, \"swipe\": {\"from\": [0, 10], \"to\": [30, 10], \"frames\": 3}}\n"
        "{\"frame\": 1, \"key\": \"return\"}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    TouchInput input;
    Recorder recorder(input);
    DriveScriptRunner runner(parsed.script);
    for (uint64_t frame = 1; frame <= 5; ++frame)
        EXPECT_EQ(runner.runDueSteps(frame, input), std::nullopt);
    // Three frames mean three moves, each a third of the 30 points, and the touch lifts where the
    // last move ended. The return was due at refresh 1 as well, but a running swipe holds back
    // what follows it, so it comes last.
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "touch -2 0 0,10", "touch -2 1 10,10", "touch -2 1 20,10",
                                   "touch -2 1 30,10", "touch -2 2 30,10", "text \n" }));
    EXPECT_TRUE(runner.finished());
}

// A swipe keeps its own pace: on a machine whose refreshes come 200 ms
// apart, its moves are still stamped a 60 Hz refresh apart, so a swipe of a
// few refreshes stays a quick stroke that a swipe gesture takes.
TEST(DriveScriptTest, ASwipeIsStampedAtItsOwnPaceWhenRefreshesComeLate)
{
    foundation::ManualClock clock;
    // The clock is process-wide and refers to a local object, so it has to be taken off before
    // this function returns.
    foundation::setClock(&clock);
    const auto parsed = parseDriveScript("{\"frame\": 1, \"swipe\": {\"from\": [200, 10], \"to\": [20, 10], \"frames\": 6}}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    TouchInput input;
    std::vector<std::chrono::steady_clock::time_point> stamps;
    input.setTouchHandler([&](const TouchList& touches) {
        for (const Touch& touch : touches)
            stamps.push_back(touch.timestamp);
    });
    DriveScriptRunner runner(parsed.script);
    for (uint64_t frame = 1; frame <= 8; ++frame) {
        EXPECT_EQ(runner.runDueSteps(frame, input), std::nullopt);
        // Each refresh comes 200 ms after the one before, twelve times slower than 60 Hz. Stamps
        // read straight from this clock would stretch the stroke to more than a second.
        clock.advance(std::chrono::milliseconds(200));
    }
    foundation::setClock(nullptr);
    ASSERT_EQ(stamps.size(), 8u); // down, six moves, up
    const auto span = std::chrono::duration<double>(stamps.back() - stamps.front()).count();
    // Eight stamps have seven gaps between them but cover only six refreshes of 1/60 s, 0.1 s in
    // all.
    EXPECT_NEAR(span, 6.0 / 60.0, 0.002);
    // Neighbouring stamps may be equal but must not run backwards.
    for (size_t i = 1; i < stamps.size(); ++i)
        EXPECT_GE(stamps[i], stamps[i - 1]) << i;
    // This is what the pace is for: a stroke that lasted longer than the limit would no longer
    // count as a swipe.
    EXPECT_LT(span, ui::SwipeGestureRecognizer::kMaximumDuration);
}

// A view that records when each touch it gets began and ended, and takes
// `busy` of the manual clock over each start, as a game whose listeners of
// a touch's start run long on a busy machine.
class SlowPad final : public ui::View {
public:
    SlowPad(foundation::ManualClock& clock, std::chrono::milliseconds busy)
        : ui::View(ui::Rect(100, 100, 60, 20))
        , m_clock(clock)
        , m_busy(busy)
    {
    }
    void touchesBegan(const ui::TouchSet& touches, const ui::Event*) override
    {
        for (const auto& touch : touches)
            stamps.push_back(touch->timestamp());
        // The clock moves while the touch's start is still being dispatched, so an end stamped
        // from the clock afterwards would come `busy` later than the start.
        m_clock.advance(m_busy);
    }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event*) override
    {
        for (const auto& touch : touches)
            stamps.push_back(touch->timestamp());
    }

    std::vector<double> stamps;

private:
    // Held by reference, so the clock has to outlive the view; the test declares it before the
    // window and the pad.
    foundation::ManualClock& m_clock;
    std::chrono::milliseconds m_busy;
};

// A tap, at a point or on a view found, is one moment: its end carries the
// time of its start, however long the start took to handle, so a slow game
// still sees a quick tap (one that makes a click) rather than a long press.
TEST(DriveScriptTest, ATapEndsAtTheMomentItBeganHoweverLongItsStartTakes)
{
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
    auto pad = std::make_shared<SlowPad>(clock, std::chrono::milliseconds(600));
    pad->setAccessibilityIdentifier("pad");
    window->addSubview(pad);
    window->makeKeyAndVisible();
    // The host's touches reach the view layer as the view layer host hands
    // them on.
    TouchInput input;
    input.setTouchHandler([](const TouchList& touches) {
        for (const Touch& touch : touches) {
            // The view layer takes times as seconds since the clock's epoch, in a double.
            const double seconds = std::chrono::duration<double>(touch.timestamp.time_since_epoch()).count();
            // A tap sends only a start and an end, so everything that is not Began is passed on as
            // Ended. A script with moves would need a fuller mapping here.
            ui::Application::shared().sendTouch(touch.id,
                touch.phase == TouchPhase::Began ? ui::TouchPhase::Began : ui::TouchPhase::Ended, { touch.x, touch.y }, seconds);
        }
    });
    // The pad's frame is centred on (130, 110), so the tap at a point and the tap by identifier
    // land on the same spot and differ only in how the target is found.
    for (const char* step : { R"({"frame": 1, "tap": [130, 110]})", R"({"frame": 1, "tap": {"id": "pad"}})" }) {
        SCOPED_TRACE(step);
        pad->stamps.clear();
        const auto parsed = parseDriveScript(step);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        DriveScriptRunner runner(parsed.script);
        EXPECT_EQ(runner.runDueSteps(1, input), std::nullopt);
        ASSERT_EQ(pad->stamps.size(), 2u);
        // Exact equality is right even for doubles, because one moment converted twice gives the
        // same value.
        EXPECT_EQ(pad->stamps[1], pad->stamps[0]);
    }
    // Steps look for views in whatever windows are shown, so this one is hidden to keep it out of
    // the searches of later tests in the same process.
    window->setHidden(true);
    foundation::setClock(nullptr);
}

// Web steps act on the frontmost shown web view as its page would: a script
// message reaches its handler, an unknown handler or a missing web view fails
// the step with its line.
TEST(DriveScriptTest, WebStepsPostMessagesAndEndTheContentProcessOfTheShownWebView)
{
    const auto parsed = parseDriveScript("{\"frame\": 1, \"web\": {\"message\": \"pay\", \"body\": {\"order\": 7}}}\n"
                                         "{\"frame\": 1, \"web\": \"terminate\"}\n"
                                         "{\"frame\": 2, \"web\": {\"message\": \"share\"}}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    TouchInput input;
    DriveScriptRunner runner(parsed.script);
    const auto navigate = parseDriveScript("{\"frame\": 0, \"web\": {\"navigate\": \"http://127.0.0.1:9/\"}}\n");
    ASSERT_TRUE(navigate.ok()) << navigate.error;
    // This has to run before the window below is shown. Whether there is a web view can only be
    // known when the step runs, so the script parses well and the failure comes from the runner.
    DriveScriptRunner withoutWebView(navigate.script);
    EXPECT_EQ(withoutWebView.runDueSteps(0, input), "line 1: no shown web view");

    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
    ui::WebViewConfiguration configuration;
    std::vector<std::string> heard;
    configuration.userContentController->addScriptMessageHandler(
        "pay", [&](const ui::ScriptMessage& message) { heard.push_back(message.body.dump()); });
    auto web = std::make_shared<ui::WebView>(ui::Rect(0, 0, 300, 270), configuration);
    ui::WebNavigationDelegate delegate;
    // Shares one list with the message handler, so the check below covers the order of the two
    // steps as well as their effect.
    delegate.webContentProcessDidTerminate = [&] { heard.push_back("terminated"); };
    web->setNavigationDelegate(delegate);
    window->addSubview(web);
    window->makeKeyAndVisible();

    EXPECT_EQ(runner.runDueSteps(1, input), std::nullopt);
    // The body reaches the handler as a JSON value, which dump() writes without spaces. Both steps
    // of frame 1 run in one call, in the order of the script.
    EXPECT_EQ(heard, (std::vector<std::string> {R"({"order":7})", "terminated"}));
    // A message without a body is allowed, so the step parses; only the run finds that no handler
    // has this name.
    EXPECT_EQ(runner.runDueSteps(2, input), "line 3: the web view has no handler \"share\"");
    window->setHidden(true);
}

TEST(DriveScriptTest, WebStepsRaiseThePagesDialogsAndNewWindowLinks)
{
    const auto parsed = parseDriveScript("{\"frame\": 1, \"web\": {\"alert\": \"hello\"}}\n"
                                         "{\"frame\": 1, \"web\": {\"confirm\": \"sure?\"}}\n"
                                         "{\"frame\": 1, \"web\": {\"open\": \"http://127.0.0.1:9/new\"}}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // A web step holds one action, so two dialogs in the same object are refused.
    EXPECT_FALSE(parseDriveScript("{\"frame\": 1, \"web\": {\"alert\": \"a\", \"confirm\": \"b\"}}\n").ok());
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
    auto web = std::make_shared<ui::WebView>(ui::Rect(0, 0, 300, 270));
    std::vector<std::string> heard;
    ui::WebUIDelegate delegate;
    // Neither panel calls its completion handler, yet the steps after them run in the same call: a
    // step raises a dialog and does not wait for its answer.
    delegate.runJavaScriptAlertPanel = [&](const std::string& text, std::function<void()>) { heard.push_back("alert " + text); };
    delegate.runJavaScriptConfirmPanel = [&](const std::string& text, std::function<void(bool)>) { heard.push_back("confirm " + text); };
    delegate.createWebViewForNavigation = [&](const std::string& url) {
        heard.push_back("open " + url);
        // Returning no web view declines the new window. The step still counts as done, since the
        // delegate was asked.
        return std::shared_ptr<ui::WebView>();
    };
    web->setUIDelegate(delegate);
    window->addSubview(web);
    window->makeKeyAndVisible();
    TouchInput input;
    DriveScriptRunner runner(parsed.script);
    EXPECT_EQ(runner.runDueSteps(1, input), std::nullopt);
    EXPECT_EQ(heard, (std::vector<std::string> { "alert hello", "confirm sure?", "open http://127.0.0.1:9/new" }));
    window->setHidden(true);
}

TEST(DriveScriptTest, LongPressComposeAndWaitUntilGoneAreReadChecked)
{
    const auto parsed = parseDriveScript("{\"frame\": 1, \"long-press\": {\"text\": \"QR\"}}\n"
                                         "{\"frame\": 1, \"long-press\": {\"id\": \"qr\", \"frames\": 5}}\n"
                                         "{\"frame\": 1, \"long-press\": {\"class\": \"Row\", \"offset\": [40, -2], \"frames\": 9}}\n"
                                         "{\"frame\": 1, \"compose\": \"\"}\n"
                                         "{\"frame\": 1, \"wait\": {\"gone\": \"Saving\", \"frames\": 9}}\n"
                                         "{\"frame\": 1, \"wait\": {\"opened\": \"weixin://\", \"frames\": 9}}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const std::vector<DriveStep>& steps = parsed.script.steps;
    EXPECT_EQ(steps[0].kind, DriveStep::Kind::LongPress);
    // A long press that names no length is held for 60 frames, one second at 60 refreshes a
    // second.
    EXPECT_EQ(steps[0].frames, 60u);
    EXPECT_EQ(steps[1].viewKey, DriveStep::ViewKey::Id);
    EXPECT_EQ(steps[1].frames, 5u);
    EXPECT_EQ(steps[2].viewKey, DriveStep::ViewKey::Class);
    // An offset may point either way on each axis, so negative values are kept as they are.
    EXPECT_EQ(steps[2].offsetX, 40);
    EXPECT_EQ(steps[2].offsetY, -2);
    EXPECT_EQ(steps[2].frames, 9u);
    // An empty compose is accepted although an empty "type" is not: setting empty marked text is
    // the way to clear a composition, while typing nothing would have no effect.
    EXPECT_EQ(steps[3].kind, DriveStep::Kind::Compose);
    EXPECT_EQ(steps[4].waitFor, DriveStep::WaitFor::Gone);
    // The text waited for is kept in the same field whatever the wait is about, and waitFor says
    // how to read it: here a label that has to go, in the next step the beginning of a URL.
    EXPECT_EQ(steps[4].text, "Saving");
    EXPECT_EQ(steps[5].waitFor, DriveStep::WaitFor::Opened);
    EXPECT_EQ(steps[5].text, "weixin://");

    // These rows break the rules one at a time: a length of 0, an unknown key, an offset that is
    // not a pair, a value of the wrong type, two things waited for at once, an empty text, and a
    // wait without its limit in frames.
    for (const char* bad : {
             "{\"frame\": 1, \"long-press\": {\"text\": \"QR\", \"frames\": 0}}",
             "{\"frame\": 1, \"long-press\": {\"text\": \"QR\", \"hold\": 3}}",
             "{\"frame\": 1, \"long-press\": {\"text\": \"QR\", \"offset\": [1]}}",
             "{\"frame\": 1, \"long-press\": [1, 2]}",
             "{\"frame\": 1, \"compose\": 5}",
             "{\"frame\": 1, \"wait\": {\"text\": \"a\", \"gone\": \"b\", \"frames\": 9}}",
             "{\"frame\": 1, \"wait\": {\"gone\": \"\", \"frames\": 9}}",
             "{\"frame\": 1, \"wait\": {\"opened\": \"weixin://\", \"gone\": \"b\", \"frames\": 9}}",
             "{\"frame\": 1, \"wait\": {\"opened\": \"weixin://\"}}",
         }) {
        const auto refused = parseDriveScript(bad);
        EXPECT_EQ(refused.error.rfind("line 1: \"", 0), 0u) << bad << " gave " << refused.error;
    }
}

// A QR label with a long-press recognizer that shows "Saving" while the press
// is held and for a while after; the script presses it, waits until
// "Saving" has gone and then composes. The clock moves one refresh a frame.
TEST(DriveScriptTest, LongPressHoldsItsTargetAndAWaitHoldsUntilTheTextHasGone)
{
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
    auto qr = std::make_shared<ui::Label>(ui::Rect(10, 10, 100, 40));
    qr->setText("QR");
    // The press has to land on the label itself for the recognizer attached to it to take part.
    qr->setUserInteractionEnabled(true);
    auto saving = std::make_shared<ui::Label>(ui::Rect(10, 60, 100, 40));
    saving->setText("Saving");
    saving->setHidden(true);
    std::vector<std::string> heard;
    // Declared outside the loop because the recognizer's callback reads it by reference to note
    // the refresh at which each state came.
    uint64_t frame = 0;
    qr->addGestureRecognizer(std::make_shared<ui::LongPressGestureRecognizer>([&](ui::GestureRecognizer& press) {
        heard.push_back(std::to_string(static_cast<int>(press.state())) + "@" + std::to_string(frame));
        if (press.state() == ui::GestureRecognizerState::Began)
            saving->setHidden(false);
        // The hiding is put on the main run loop's timer, so it happens only as the manual clock
        // is moved on, not within the call that lifts the press.
        if (press.state() == ui::GestureRecognizerState::Ended)
            foundation::RunLoop::main().postAfter(std::chrono::milliseconds(200), [&] { saving->setHidden(true); });
    }));
    window->addSubview(qr);
    window->addSubview(saving);
    window->makeKeyAndVisible();

    // The press runs from refresh 1 to 1 + 40 = 41. The wait starts there, when "Saving" is still
    // shown, and the compose marks the refresh at which the wait ended. The last step fails on
    // purpose, which ends the loop below.
    const auto parsed = parseDriveScript("{\"frame\": 1, \"long-press\": {\"text\": \"QR\", \"frames\": 40}}\n"
                                         "{\"after\": 0, \"wait\": {\"gone\": \"Saving\", \"frames\": 60}}\n"
                                         "{\"after\": 0, \"compose\": \"nihao\"}\n"
                                         "{\"after\": 1, \"long-press\": {\"text\": \"no such view\"}}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    TouchInput input;
    Recorder recorder(input);
    DriveScriptRunner runner(parsed.script);
    std::optional<std::string> failure;
    uint64_t composedAt = 0;
    for (frame = 0; frame < 100 && !failure; ++frame) {
        // One 60 Hz refresh, rounded up to a whole nanosecond. The rounding matters: thirty of
        // these make 500,000,010 ns and so reach half a second, while thirty of 16,666,666 would
        // fall just short and move the recognition from refresh 31 to 32.
        ui::Automation::advance(clock, std::chrono::nanoseconds(16'666'667));
        failure = runner.runDueSteps(frame, input);
        if (!composedAt && !recorder.events.empty())
            composedAt = frame;
    }
    // Half a second after the press began at refresh 1 it was recognised;
    // it ended when the press lifted at 41, and the text went 200 ms later.
    const std::string began = "1@31";
    // The numbers in front are the recognizer's states, 1 for began and 3 for ended.
    EXPECT_EQ(heard, (std::vector<std::string> {began, "3@41"}));
    EXPECT_EQ(recorder.events, std::vector<std::string> {"marked nihao"});
    // 200 ms are twelve refreshes, so the text goes at about 41 + 12 = 53. One more refresh is
    // allowed for the timer to be seen.
    EXPECT_GE(composedAt, 41u + 12u);
    EXPECT_LE(composedAt, 41u + 13u);
    EXPECT_EQ(failure, "line 4: no shown view to long-press with text \"no such view\"");

    // A text that never goes fails the wait with its line.
    saving->setHidden(false);
    const auto stuck = parseDriveScript("{\"frame\": 0, \"wait\": {\"gone\": \"Saving\", \"frames\": 3}}\n");
    DriveScriptRunner waiting(stuck.script);
    // A wait that starts at refresh 0 with 3 frames holds through 0, 1 and 2 and gives up at
    // refresh 0 + 3.
    for (frame = 0; frame < 3; ++frame)
        EXPECT_EQ(waiting.runDueSteps(frame, input), std::nullopt);
    EXPECT_EQ(waiting.runDueSteps(3, input), "line 1: waited 3 frames for \"Saving\" to go in vain");

    // A wait for an app hand-off holds until the application is asked to
    // open such a URL; another URL does not end it.
    const auto handOff = parseDriveScript("{\"frame\": 0, \"wait\": {\"opened\": \"weixin://\", \"frames\": 60}}\n"
                                          "{\"after\": 0, \"compose\": \"paid\"}\n");
    ASSERT_TRUE(handOff.ok()) << handOff.error;
    recorder.events.clear();
    DriveScriptRunner handing(handOff.script);
    // This call starts the wait, so that both URLs below are opened while it is already holding.
    EXPECT_EQ(handing.runDueSteps(0, input), std::nullopt);
    ui::Application::shared().openURL("alipay://pay?x=1");
    EXPECT_EQ(handing.runDueSteps(1, input), std::nullopt);
    EXPECT_TRUE(recorder.events.empty());
    ui::Application::shared().openURL("weixin://wap/pay?prepayid=1");
    EXPECT_EQ(handing.runDueSteps(2, input), std::nullopt);
    EXPECT_EQ(recorder.events, std::vector<std::string> { "marked paid" });
    window->setHidden(true);
    foundation::setClock(nullptr);
}

// A toast that fades in over 0.3 s inside a box: a wait for its text ends as
// it comes, a wait for it shown whole only once the fade is over, however
// many refreshes that takes; a wait for whole never ends on a text drawn
// half-transparent for good.
TEST(DriveScriptTest, AWaitForATextShownWholeHoldsUntilItsFadeIsOver)
{
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
    auto box = std::make_shared<ui::View>(ui::Rect(10, 10, 200, 60));
    auto toast = std::make_shared<ui::Label>(ui::Rect(10, 10, 180, 40));
    toast->setText("已保存");
    box->addSubview(toast);
    auto dim = std::make_shared<ui::Label>(ui::Rect(10, 100, 180, 40));
    dim->setText("半透明");
    // The opacity stays at 0.8 for good, so the last wait has nothing to end on and must run out.
    dim->setAlpha(0.8);
    window->addSubview(box);
    window->addSubview(dim);
    window->makeKeyAndVisible();
    box->setAlpha(0);
    // The box fades, not the label inside it. The label's own alpha is untouched, so a wait for it
    // to be whole has to take the views around it into account.
    ui::animate(0.3, [&] { box->setAlpha(1); });

    // The two composes mark when each wait ended: "shown" for the text being there at all, "whole"
    // for the end of its fade.
    const auto parsed = parseDriveScript("{\"frame\": 0, \"wait\": {\"text\": \"已保存\", \"frames\": 60}}\n"
                                         "{\"after\": 0, \"compose\": \"shown\"}\n"
                                         "{\"after\": 0, \"wait\": {\"opaque\": \"已保存\", \"frames\": 60}}\n"
                                         "{\"after\": 0, \"compose\": \"whole\"}\n"
                                         "{\"after\": 0, \"wait\": {\"opaque\": \"半透明\", \"frames\": 5}}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.script.steps[2].waitFor, DriveStep::WaitFor::Opaque);
    TouchInput input;
    Recorder recorder(input);
    DriveScriptRunner runner(parsed.script);
    std::optional<std::string> failure;
    uint64_t wholeAt = 0;
    for (uint64_t frame = 0; frame < 100 && !failure; ++frame) {
        failure = runner.runDueSteps(frame, input);
        // The second recorded event is the compose after the wait for whole, so this notes the
        // refresh at which that wait ended.
        if (!wholeAt && recorder.events.size() == 2)
            wholeAt = frame;
        // Here the clock moves after the steps, so at frame n exactly n refreshes of time have
        // passed.
        ui::Automation::advance(clock, std::chrono::nanoseconds(16'666'667));
    }
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "marked shown", "marked whole" }));
    // 0.3 s are eighteen refreshes. One earlier is let through for rounding, and up to two later
    // for the animation's last update.
    EXPECT_GE(wholeAt, 17u) << "whole before the fade was over";
    EXPECT_LE(wholeAt, 20u);
    EXPECT_EQ(failure, "line 5: waited 5 frames for \"半透明\" in vain");
    window->setHidden(true);
    foundation::setClock(nullptr);
}

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)
// A wait for the keyboard holds until it is up, or down: its keys lie over
// what a script could otherwise read or tap.
TEST(DriveScriptTest, AWaitForTheKeyboardHoldsUntilItIsUpOrDown)
{
    // Only "shown" and "hidden" are used as states of the keyboard; another word is refused when
    // the script is read.
    EXPECT_NE(parseDriveScript("{\"frame\": 1, \"wait\": {\"keyboard\": \"open\", \"frames\": 9}}").error, "");
    const auto parsed = parseDriveScript("{\"frame\": 0, \"wait\": {\"keyboard\": \"shown\", \"frames\": 1000}}\n"
                                         "{\"after\": 0, \"compose\": \"up\"}\n"
                                         "{\"after\": 0, \"wait\": {\"keyboard\": \"hidden\", \"frames\": 1000}}\n"
                                         "{\"after\": 0, \"compose\": \"down\"}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.script.steps[0].waitFor, DriveStep::WaitFor::Keyboard);

    TouchInput input;
    Recorder recorder(input);
    DriveScriptRunner runner(parsed.script);
    // The keyboard is shared by the whole process. Left up by an earlier test, it would end the
    // first wait at once.
    ui::Keyboard::shared().hide();
    // One counter runs through all three loops, because the runner expects frame numbers that go
    // on rising and measures its waits by them.
    uint64_t frame = 0;
    for (; frame < 10; ++frame)
        EXPECT_EQ(runner.runDueSteps(frame, input), std::nullopt);
    EXPECT_TRUE(recorder.events.empty());

    // Stands for the view that is being typed into, and lives until after the keyboard is hidden
    // again.
    ui::View holder;
    ui::Keyboard::shared().show(holder, ui::KeyboardType::Default);
    // Ten refreshes leave room for the keyboard to come up; the check is that the wait ended
    // within them, not at which one.
    for (; frame < 20; ++frame)
        EXPECT_EQ(runner.runDueSteps(frame, input), std::nullopt);
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "marked up" }));

    ui::Keyboard::shared().hide();
    for (; frame < 30; ++frame)
        EXPECT_EQ(runner.runDueSteps(frame, input), std::nullopt);
    // Each compose appears once: a wait that has ended does not hold or fire again when the
    // keyboard changes later.
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "marked up", "marked down" }));
}

// A wait for the network to fall idle holds while a request is unanswered
// and while its answer waits for the main thread, and ends once the
// completion has run; any other value than "network" is refused.
TEST(DriveScriptTest, AWaitForTheNetworkHoldsUntilEveryAnswerIsHandled)
{
    EXPECT_NE(parseDriveScript("{\"frame\": 1, \"wait\": {\"idle\": \"disk\", \"frames\": 9}}").error, "");
    // The frame limit is far beyond what the loops below can use up, since they are bounded by
    // real time and the wait must not fail first.
    const auto parsed = parseDriveScript("{\"frame\": 0, \"wait\": {\"idle\": \"network\", \"frames\": 1000000}}\n"
                                         "{\"after\": 0, \"compose\": \"idle\"}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.script.steps[0].waitFor, DriveStep::WaitFor::NetworkIdle);

    ostrel::test::TestHttpServer server;
    server.get("/list", [&](const httplib::Request&, httplib::Response& response) {
        // Keeps the answer back until releaseStalls() is called, so the request is surely
        // unanswered during the first loop.
        server.stall(std::chrono::seconds(60));
        response.set_content("[]", "application/json");
    });
    bool handled = false;
    foundation::UrlRequest request;
    request.url = server.url("/list");
    auto task = foundation::startDataTask(request, [&](const foundation::UrlDataResult&) {
        handled = true;
    });
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    TouchInput input;
    Recorder recorder(input);
    DriveScriptRunner runner(parsed.script);
    // Frames with the request unanswered: the wait holds.
    for (uint64_t frame = 0; frame < 30; ++frame) {
        EXPECT_EQ(runner.runDueSteps(frame, input), std::nullopt);
        ui::Automation::advance(clock, std::chrono::nanoseconds(16'666'667));
    }
    EXPECT_TRUE(recorder.events.empty());
    // Answered: the wait ends only on a frame after the completion ran.
    server.releaseStalls();
    bool handledWhenIdle = false;
    // The answer travels over a real connection, so the limit is taken from the real steady clock
    // and not from the manual one that the frames move.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (uint64_t frame = 30; recorder.events.empty() && std::chrono::steady_clock::now() < deadline; ++frame) {
        EXPECT_EQ(runner.runDueSteps(frame, input), std::nullopt);
        // Read as soon as the compose is seen, before the clock is moved on. Read later, it could
        // already be true from work done in between and hide a wait that had ended too early.
        if (!recorder.events.empty())
            handledWhenIdle = handled;
        ui::Automation::advance(clock, std::chrono::nanoseconds(16'666'667));
        // Gives the server and the network thread real time to work, which moving the manual clock
        // does not.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "marked idle" }));
    EXPECT_TRUE(handledWhenIdle);
    EXPECT_EQ(foundation::UrlSession::unfinishedTasks(), 0);
    foundation::setClock(nullptr);
}
#endif

// A wait for a file holds the steps after it until the file is made, and
// ends the run when it is not made within its frames.
TEST(DriveScriptTest, AWaitForAFileHoldsUntilTheFileIsMade)
{
    testsupport::ScopedTempDir folder;
    const std::string cue = folder.path() + "/go";
    // The path is put into the JSON as it is, so it must not hold quotes or backslashes.
    const auto parsed = parseDriveScript("{\"frame\": 0, \"wait\": {\"file\": \"" + cue
        + "\", \"frames\": 100}}\n"
          "{\"after\": 0, \"compose\": \"cued\"}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.script.steps[0].waitFor, DriveStep::WaitFor::File);
    EXPECT_NE(parseDriveScript("{\"frame\": 1, \"wait\": {\"file\": \"\", \"frames\": 9}}").error, "");

    TouchInput input;
    Recorder recorder(input);
    DriveScriptRunner runner(parsed.script);
    // Half of the wait's 100 frames pass without the file, so it is still holding and has not yet
    // run out.
    for (uint64_t frame = 0; frame < 50; ++frame)
        EXPECT_EQ(runner.runDueSteps(frame, input), std::nullopt);
    EXPECT_TRUE(recorder.events.empty());
    // An empty file is enough, as the wait looks at whether it exists and not at what it holds.
    // The temporary stream makes it and closes it at once.
    std::ofstream(cue) << "";
    EXPECT_EQ(runner.runDueSteps(50, input), std::nullopt);
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "marked cued" }));

    // A second runner starts the same steps from the beginning, because progress is kept in the
    // runner and not in the script.
    DriveScriptRunner unmade(parsed.script);
    // Without this the file from the first half would end the new wait on its first refresh.
    std::filesystem::remove(cue);
    std::optional<std::string> failure;
    // The wait begins at frame 0 with 100 frames, so the loop has to include frame 100, where it
    // gives up.
    for (uint64_t frame = 0; frame <= 100 && !failure; ++frame)
        failure = unmade.runDueSteps(frame, input);
    // Stops the test here if there was no failure, since the next line reads the value.
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("to be made in vain"), std::string::npos) << *failure;
}

// A tap on a view moved by an offset lands that far from the view's centre,
// through the application's touch dispatch: on what lies beside the view.
TEST(DriveScriptTest, ATapWithAnOffsetLandsBesideTheViewFound)
{
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
    auto label = std::make_shared<ui::Label>(ui::Rect(100, 100, 60, 20));
    label->setText("OK");
    window->addSubview(label);
    std::vector<ui::Point> taps;
    // The recognizer sits on the window, so it also hears of taps that fall beside the label,
    // which a recognizer on the label would miss.
    window->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [&](ui::GestureRecognizer& tap) { taps.push_back(tap.locationInView(window.get())); }));
    window->makeKeyAndVisible();

    const auto parsed = parseDriveScript("{\"frame\": 0, \"tap\": {\"text\": \"OK\", \"offset\": [-80, 10.5]}}\n"
                                         "{\"frame\": 0, \"tap\": {\"text\": \"OK\"}}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    TouchInput input;
    DriveScriptRunner runner(parsed.script);
    EXPECT_EQ(runner.runDueSteps(0, input), std::nullopt);
    // The label's centre is (100 + 30, 100 + 10) = (130, 110). The offset moves the first tap to
    // (130 - 80, 110 + 10.5) = (50, 120.5), left of the label; the second, without one, stays on
    // the centre.
    EXPECT_EQ(taps, (std::vector<ui::Point> { { 50, 120.5 }, { 130, 110 } }));

    // An offset has to be a pair, needs a view to count from, and does not lift the rule that a
    // view is named by one key alone.
    for (const char* bad : {
             "{\"frame\": 1, \"tap\": {\"text\": \"OK\", \"offset\": [1]}}",
             "{\"frame\": 1, \"tap\": {\"offset\": [1, 2]}}",
             "{\"frame\": 1, \"tap\": {\"text\": \"OK\", \"offset\": [1, 2], \"id\": \"x\"}}",
         }) {
        const auto refused = parseDriveScript(bad);
        EXPECT_EQ(refused.error.rfind("line 1: \"tap\" expects", 0), 0u) << bad << " gave " << refused.error;
    }
    window->setHidden(true);
}

} // namespace
} // namespace host
