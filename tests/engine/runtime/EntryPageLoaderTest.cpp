/*
 * Follows a browser-mode runtime from the download of its entry page to the moment the game may
 * start. The tests with a server launch a real address and tick frames until the state changes,
 * while the others call documentParsed or the download callback directly. Results are read from
 * three sides: `out` holds what the scripts saw, takeHostEvents what the host was told, and
 * getState where the runtime stands. The built-in script is replaced before the context starts,
 * and its text has to run before `out` can be read.
 */
#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/dom/DomParser.h"
#include "engine/net/RequestInfo.h"
#include "engine/runtime/FileSystemTasks.h"
#include "engine/runtime/ScriptDownloadCallback.h"
#include "support/TestHttpServer.h"

#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <thread>

namespace ostrel::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// A browser-mode runtime whose built-in scripts are stand-ins that record the
// runtime's hooks and the page's progress in `out`.
class EntryPageLoaderTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        // The second hook records its argument count, so 'htmlLoaded 0' also shows that it is
        // called without arguments.
        scripts.scripts["ostrel://native/WebGame.js"] =
            "var out = []; var document = ostrel_native.DomParser;"
            "ostrel_native.launch = function (url) { out.push('launch ' + url); };"
            "ostrel_native.onHtmlLoaded = function () { out.push('htmlLoaded ' + arguments.length); };";
    }

    void TearDown() override
    {
        // A test may leave no context behind, as the failed-download test does after its last row.
        if (context)
            context->stop(NativeContext::OptionsOnStop::kClear);
        NativeContextTest::TearDown();
    }

    void launch(const std::string& entry)
    {
        // The option is set before the context starts and launches, so the launch finds the entry
        // address in place.
        setOption("Entry", entry);
        startContext(0);
        context->launchGame();
    }

    // Ticks frames until the runtime leaves state 0; the bound only ends a
    // wait for a change that never comes.
    void tickUntilStateChanges()
    {
        const auto end = std::chrono::steady_clock::now() + 30s;
        // The loop ends on a successful start as well as on a load error, so callers must check
        // which state they got.
        while (context->getState() == NativeContext::kStateCreated && std::chrono::steady_clock::now() < end) {
            (void)context->tick(0.016f);
            // The download advances in real time, and the pause lets it do so without a busy loop.
            std::this_thread::sleep_for(2ms);
        }
    }

    std::string out() { return eval("out.join()"); }
};

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)

TEST_F(EntryPageLoaderTest, PageScriptsRunInOrderAndTheGameStartsAfterTheParse)
{
    test::TestHttpServer server;
    // The head script looks for `late` before the parse has reached it, and the body script looks
    // again behind it, so one page yields 'none' and then 'found'. No answer is set up for
    // missing.js, which makes it fail between two scripts that must run.
    server.serve("/game/index.html", 200,
        "<!DOCTYPE html><html><head>"
        "<script>out.push('head ' + (document.getElementById('late') ? 'found' : 'none'));"
        " ostrel_native.localStorageSetItem('k', 'v'); out.push('stored ' + ostrel_native.localStorageGetItem('k'));</script>"
        "<script src=\"missing.js\"></script>"
        "<script src=\"js/a.js\"></script>"
        "</head><body><p id=\"late\"></p>"
        "<script>out.push('body ' + (document.getElementById('late') ? 'found' : 'none'));</script>"
        "</body></html>",
        {}, "text/html");
    server.serve("/game/js/a.js", 200, "out.push('a.js');", {}, "application/javascript");
    // The network never sends the fragment, but the scripts' location has it.
    const std::string entry = server.url("/game/index.html?level=2#start");

    launch(entry);
    // The page arrives in a later frame; until then nothing of it has run and
    // localStorage is not open.
    EXPECT_EQ(out(), "");
    EXPECT_EQ(eval("String(ostrel_native.localStorageGetItem('k'))"), "null");
    tickUntilStateChanges();

    EXPECT_EQ(context->getState(), NativeContext::kStateStarting);
    // The launch hook gets the full address, with query and fragment. missing.js leaves no trace
    // between 'stored v' and 'a.js'; its 404 shows only among the host events.
    EXPECT_EQ(out(), "launch " + entry + ",head none,stored v,a.js,body found,htmlLoaded 0");
    // The error comes first because the script fails during the parse, while the start is reported
    // only once the parse has ended.
    EXPECT_THAT(takeHostEvents(),
        ElementsAre(R"(error {"error":"load","url":")" + server.url("/game/missing.js") + R"(","code":"404"})", kStarting));
}

TEST_F(EntryPageLoaderTest, AFailedEntryDownloadIsALoadErrorAndNothingRuns)
{
    // A null `logged` means that no failure line may appear for the row.
    struct FailureCase {
        const char* name;
        const char* path;
        const char* logged;
    };
    test::TestHttpServer server;
    // The 404 answer has a script in its body, so `out` would show 'ran' if an error page were
    // parsed like the entry page.
    server.serve("/gone.html", 404, "<script>out.push('ran');</script>", {}, "text/html");
    server.get("/silent.html", [&server](const httplib::Request&, httplib::Response& response) {
        // The stall outlasts the 30 seconds that tickUntilStateChanges waits, so only the
        // runtime's own time-out can end this download in time.
        server.stall(60s);
        response.status = 200;
    });
    const FailureCase rows[] = {
        { "status 404", "/gone.html", "FAILED. errorCode: 404" },
        // A time-out is reported to the host without a log line of its own.
        { "time-out", "/silent.html", nullptr },
    };
    for (const FailureCase& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows share the fixture, so the options and log lines of the row before must go first.
        clearOptions();
        log.clear();
        setOption("loadingTimeout", "300");
        const std::string entry = server.url(row.path);
        launch(entry);
        tickUntilStateChanges();

        EXPECT_EQ(context->getState(), NativeContext::kStateLoadError);
        // Even the launch hook stays silent, because it runs only once the page has arrived.
        EXPECT_EQ(out(), "");
        const std::vector<std::string> events = takeHostEvents();
        ASSERT_EQ(events.size(), 1u) << ::testing::PrintToString(events);
        // rfind at position 0 tests only the beginning of the text. The code that follows is left
        // open, as it differs between a status and a time-out.
        EXPECT_EQ(events[0].rfind(R"(error {"error":"load","url":")" + entry + R"(","code":")", 0), 0u) << events[0];
        const bool loggedFailure = log.contains("Downloading " + entry + " FAILED. errorCode: ");
        EXPECT_EQ(loggedFailure, row.logged != nullptr) << ::testing::PrintToString(log.lines());
        if (row.logged) {
            EXPECT_TRUE(log.contains(row.logged)) << ::testing::PrintToString(log.lines());
        }
        // Later frames do not start the game either.
        (void)context->tick(0.016f);
        EXPECT_EQ(context->getState(), NativeContext::kStateLoadError);
        // Each row launches a context of its own. If the ASSERT above leaves the test early,
        // TearDown stops the context instead.
        context->stop(NativeContext::OptionsOnStop::kClear);
        context.reset();
    }
    // The handler for /silent.html may still sit in its stall when the rows are done; this lets it
    // go on.
    server.releaseStalls();
}

#endif

TEST_F(EntryPageLoaderTest, AParsedPageCallsTheHookAndNeverMovesTheStateBack)
{
    struct StateCase {
        int32_t before;
        int32_t after;
        bool reportsStarting;
    };
    // The hooks without a launch: no entry download runs beside the test.
    startContext(0);
    // Run by hand here, since this text defines `out` and the hook that documentParsed calls.
    eval(scripts.scripts["ostrel://native/WebGame.js"]);
    FileSystemTasks tasks(*context);
    for (const StateCase& row : { StateCase { NativeContext::kStateCreated, NativeContext::kStateStarting, true },
             StateCase { NativeContext::kStateStarting, NativeContext::kStateStarting, false },
             StateCase { NativeContext::kStateRunning, NativeContext::kStateRunning, false } }) {
        SCOPED_TRACE("state " + std::to_string(row.before));
        eval("out = [];");
        context->setState(row.before);
        // Drops whatever setState may have reported, so that only the events of documentParsed are
        // compared below.
        takeHostEvents();
        tasks.documentParsed();
        EXPECT_EQ(out(), "htmlLoaded 0");
        EXPECT_EQ(context->getState(), row.after);
        const std::vector<std::string> events = takeHostEvents();
        // The hook is called in every row, but only the step from created to starting changes the
        // state and tells the host. A game already starting or running stays as it is.
        EXPECT_EQ(events, row.reportsStarting ? std::vector<std::string> { kStarting } : std::vector<std::string> {});
    }
}

// A document host that keeps the continuation of the page's one external
// script and records every other call.
class RecordingDomHost : public DomParserHost {
public:
    // Only a reference is kept, so the list must outlive the host and the parser that owns it.
    explicit RecordingDomHost(std::vector<std::string>& calls) : m_calls(calls) {}
    // Does not answer, which keeps the parse stopped at the script until the test ends the
    // download. A second request would replace the stored continuation.
    void loadScript(const std::string& url, std::unique_ptr<ScriptLoadContinuation> next) override
    {
        m_calls.push_back("load " + url);
        continuation = std::move(next);
    }
    void runScriptFile(const std::string& url) override { m_calls.push_back("run " + url); }
    void evaluate(std::string_view text, const std::string&, int) override { m_calls.push_back("eval " + std::string(text)); }
    void documentParsed() override { m_calls.push_back("parsed"); }

    std::unique_ptr<ScriptLoadContinuation> continuation;

private:
    std::vector<std::string>& m_calls;
};

TEST_F(EntryPageLoaderTest, EveryEndOfAScriptDownloadLetsThePageGoOn)
{
    // `runs` tells whether the script file is expected to run, and a null `hostEvent` means that
    // the host must hear nothing.
    struct EndCase {
        const char* name;
        std::function<void(ScriptDownloadCallback&, const RequestInfo&)> end;
        bool runs;
        const char* hostEvent;
    };
    const EndCase rows[] = {
        { "status 200", [](ScriptDownloadCallback& callback, const RequestInfo& request) {
             callback.onHeader("{}", 200);
             callback.onFileLoaded(request, "/cache/a.js");
         }, true, nullptr },
        { "status 404", [](ScriptDownloadCallback& callback, const RequestInfo& request) {
             // The file arrives here just as in the first row. The status decides: it keeps the
             // script from running and reaches the host as the text "404". With no onHeader call
             // at all, as in the next row, the code is "0".
             callback.onHeader("{}", 404);
             callback.onFileLoaded(request, "/cache/a.js");
         }, false, R"(error {"error":"load","url":"http://h/a.js","code":"404"})" },
        { "no status", [](ScriptDownloadCallback& callback, const RequestInfo& request) { callback.onFileLoaded(request, "/cache/a.js"); },
            false, R"(error {"error":"load","url":"http://h/a.js","code":"0"})" },
        { "time-out", [](ScriptDownloadCallback& callback, const RequestInfo&) { callback.onTimeout(R"({"url":"http://h/a.js","path":"","code":28})"); },
            false, R"(error {"error":"load","url":"http://h/a.js","code":"28"})" },
        // An aborted download is no load error, but the page must not stall.
        { "abort", [](ScriptDownloadCallback& callback, const RequestInfo&) { callback.onAbort(); }, false, nullptr },
    };
    for (const EndCase& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> calls;
        auto host = std::make_unique<RecordingDomHost>(calls);
        RecordingDomHost* recorder = host.get();
        ObjectRef<DomParser> parser = ObjectRef<DomParser>::adopt(new DomParser(std::move(host)));
        parser->startScripts();
        // The inline script is the probe: 'eval after' can appear only once the parser has moved
        // past the external one.
        parser->parseText("http://h/index.html", "<script src=\"a.js\"></script><script>after</script>");
        ASSERT_TRUE(recorder->continuation);

        RequestInfo request;
        request.url = "http://h/a.js";
        {
            // The callback takes over the continuation. The block ends its life before the checks,
            // so anything its destruction might trigger would show up in the lists too.
            ScriptDownloadCallback callback(std::move(recorder->continuation));
            row.end(callback, request);
            // A late second report changes nothing.
            callback.onAbort();
        }
        std::vector<std::string> expected = { "load http://h/a.js" };
        if (row.runs)
            expected.push_back("run http://h/a.js");
        // These two entries are the same for every row, whether the script ran or not.
        expected.insert(expected.end(), { "eval after", "parsed" });
        EXPECT_EQ(calls, expected);
        const std::vector<std::string> events = takeHostEvents();
        EXPECT_EQ(events, row.hostEvent ? std::vector<std::string> { row.hostEvent } : std::vector<std::string> {});
    }
}

} // namespace
} // namespace ostrel::testing
