// A game's listener that throws, in the browser environment script over the
// real runtime: the exception is reported as uncaught (the host's
// "@onJSError", `window.onerror` and the window's "error" event) and the
// dispatch and the code that sent the event go on.

#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/runtime/BuiltinScripts.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace ostrel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;

// Records on the page what the window hears of reported errors.
constexpr const char* kErrorWatch = R"JS(
var seen = [];
window.onerror = function (message) { seen.push('onerror ' + message); };
window.addEventListener('error', function (e) { seen.push('error event ' + e.message); });
function fails(label) {
  return function () { seen.push(label); throw new Error(label + ' broke'); };
}
function runs(label) {
  return function () { seen.push(label); };
}
void 0;
)JS";

// Makes game callbacks throw and compares two records of each failure: the page's `seen` array,
// which holds the order of callbacks and window handlers, and `jsErrors`, which holds the texts
// that reached the host. SetUp registers the host callback first, then evaluates the environment
// script and last the watching script, because the watch needs the `window` that the environment
// provides. A test fires its events inside eval(), compares `seen` joined with "|", and then
// counts the host's reports with takeJsErrors(), which also empties the list for the next step.
class WebGameListenerErrorsTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        ExternalInterface::registerInterface("@onJSError", [this](const std::string& text) { jsErrors.push_back(text); });
        startContext(0);
        ASSERT_TRUE(m_scripts.inflate());
        const std::string_view source = m_scripts.script("ostrel://native/WebGame.js");
        ASSERT_FALSE(source.empty());
        context->scriptEngine()->runScript(source, "ostrel://native/WebGame.js", 0);
        // The watch ends in `void 0`, so "undefined" is the value of a run that got to its last
        // statement.
        ASSERT_EQ(eval(kErrorWatch), "undefined");
        takeHostEvents();
        // The streamed message is evaluated only when the assertion fails, so front() is not
        // called on an empty vector.
        ASSERT_THAT(jsErrors, SizeIs(0)) << jsErrors.front();
    }

    // The texts of "@onJSError" since the last look.
    std::vector<std::string> takeJsErrors()
    {
        // Reports still waiting in the main queue have to arrive before the swap, or they would be
        // counted in the next look.
        drainMainQueue();
        return std::exchange(jsErrors, {});
    }

    std::vector<std::string> jsErrors;

private:
    BuiltinScripts m_scripts;
};

TEST_F(WebGameListenerErrorsTest, EachThrowingListenerIsReportedAndTheOthersStillRun)
{
    // Each throw is followed at once by its own onerror and error event entries, before the next
    // listener runs, so the report is made inside the dispatch and not after it. The `on` handler,
    // a plain function, a handler object and a last function run in the order they were set. The
    // final "returned true" shows that a throw does not count as cancelling the event.
    EXPECT_EQ(eval("var target = document.createElement('div');"
                   "target.onping = fails('on');"
                   "target.addEventListener('ping', fails('first'));"
                   "target.addEventListener('ping', { handleEvent: function () { seen.push('object'); throw 'plain text'; } });"
                   "target.addEventListener('ping', runs('last'));"
                   "seen.push('returned ' + target.dispatchEvent(new Event('ping')));"
                   "seen.join('|')"),
        "on|onerror on broke|error event on broke|"
        "first|onerror first broke|error event first broke|"
        "object|onerror plain text|error event plain text|"
        "last|returned true");
    const std::vector<std::string> errors = takeJsErrors();
    ASSERT_THAT(errors, SizeIs(3));
    // The host's text carries the "Error: " prefix, while the page's handlers above got the bare
    // message "on broke".
    EXPECT_THAT(errors[0], HasSubstr("Error: on broke"));
    EXPECT_THAT(errors[1], HasSubstr("Error: first broke"));
    EXPECT_THAT(errors[2], HasSubstr("plain text"));
    // The report names where the listener threw.
    EXPECT_THAT(errors[1], HasSubstr("test.js"));
}

TEST_F(WebGameListenerErrorsTest, EveryKindOfGameCallbackIsReportedWithoutStoppingItsSource)
{
    struct Row {
        const char* source;
        const char* script; // sets a failing and a running callback and fires them
        const char* seen;
        // Number of "@onJSError" texts the row must cause, one for each throw.
        size_t reports;
    };
    // In the page load row the `state` listener fires twice, so its two throws and those of the
    // two DOMContentLoaded listeners make 4 reports; the load listener only records. The touch row
    // expects "called 2" although one of its two listeners throws. In the request row open() still
    // gets to readyState 1 after its handler threw.
    const Row rows[] = {
        { "inline attribute", "var e = document.createElement('div');"
                              "e.setAttribute('onping', 'seen.push(\"inline\"); throw new Error(\"inline broke\")');"
                              "e.addEventListener('ping', runs('listener')); e.dispatchEvent(new Event('ping'));",
            "inline|onerror inline broke|error event inline broke|listener", 1 },
        { "animation frame", "requestAnimationFrame(fails('frame')); requestAnimationFrame(runs('next frame'));"
                             "seen.push('ran ' + ostrel_native.onTick(16));",
            "frame|onerror frame broke|error event frame broke|next frame|ran true", 1 },
        { "touch", "var c = document.createElement('canvas');"
                   "c.addEventListener('touchstart', fails('touch')); c.addEventListener('touchstart', runs('next touch'));"
                   "seen.push('called ' + ostrel_native.onTouch(0, [1], [2], [3]));",
            "touch|onerror touch broke|error event touch broke|next touch|called 2", 1 },
        { "page load", "document.addEventListener('readystatechange', fails('state'));"
                       "document.addEventListener('DOMContentLoaded', fails('document ready'));"
                       "window.addEventListener('DOMContentLoaded', fails('window ready'));"
                       "window.addEventListener('load', function () { seen.push('load ' + document.readyState); });"
                       "ostrel_native.onHtmlLoaded(); seen.push(document.readyState);",
            "state|onerror state broke|error event state broke|"
            "document ready|onerror document ready broke|error event document ready broke|"
            "window ready|onerror window ready broke|error event window ready broke|"
            "state|onerror state broke|error event state broke|load complete|complete", 4 },
        { "request open", "var x = new XMLHttpRequest(); x.onreadystatechange = fails('state');"
                          "x.open('GET', 'nothing.txt', true); seen.push('opened ' + x.readyState);",
            "state|onerror state broke|error event state broke|opened 1", 1 },
    };
    // The rows share one page, and listeners that a row puts on `document` or `window` stay for
    // the rows after it. Only `seen` and the host's list start empty each time.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(eval(std::string("seen = [];") + row.script + "seen.join('|')"), row.seen);
        EXPECT_THAT(takeJsErrors(), SizeIs(row.reports));
    }
}

TEST_F(WebGameListenerErrorsTest, ThrowingErrorHandlersOfTheWindowAreNotReportedAgain)
{
    // The ping listener's throw is the one that gets reported. While that report is delivered,
    // `onerror` throws and so does the second error listener, yet the remaining error listeners
    // are still called and neither throw starts a report of its own.
    EXPECT_EQ(eval("window.onerror = fails('onerror');"
                   "window.addEventListener('error', fails('error listener'));"
                   "window.addEventListener('error', runs('last error listener'));"
                   "document.addEventListener('ping', fails('ping'));"
                   "document.dispatchEvent(new Event('ping'));"
                   "seen.join('|')"),
        "ping|onerror|error event ping broke|error listener|last error listener");
    const std::vector<std::string> errors = takeJsErrors();
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], HasSubstr("Error: ping broke"));
    // An "error" event that a game sends itself reaches the throwing listener,
    // whose report sends one more: a listener that always throws goes one
    // level deep and no further.
    EXPECT_EQ(eval("window.onerror = null; seen = [];"
                   "window.dispatchEvent(new Event('error', { message: 'sent' })); seen.join('|')"),
        "error event sent|error listener|error event error listener broke|error listener|last error listener|"
        "last error listener");
    // Only the throw during the game's own dispatch counts. The second "error listener" entry
    // throws while that first throw is being reported, and it adds nothing to the host's list.
    EXPECT_THAT(takeJsErrors(), SizeIs(1));
}

} // namespace
} // namespace ostrel::testing
