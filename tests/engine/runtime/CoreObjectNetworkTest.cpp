/*
 * Exercises the network and resource functions of `ostrel_native` from script, against a damaged
 * zip package and a loopback HTTP server. Scripts pass callback objects made by `cb()`, which
 * append a line of text to a global `events` array. Callbacks of asynchronous calls arrive while
 * the context ticks, so a test starts a request, ticks until enough events are there, then takes
 * and compares them as one string. Synchronous calls have recorded their events by the time eval
 * returns. Request counts on the server tell a cached answer from a fetched one.
 */
#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"
#include "engine/files/ZipFixture.h"
#include "engine/net/ResourceCache.h"
#include "support/TestHttpServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace ostrel::testing {
namespace {

using namespace std::chrono_literals;

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, so a
// wrong path shows up as a text mismatch.
std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A running runtime (browser mode) whose scripts record what the request
// callbacks receive in `events`, as texts:
//   "header <status>", "success <url> <data>", "error <json>",
//   "timeout <json>", "abort"; data is the text, or "bytes <n>" for an
//   ArrayBuffer.
class CoreObjectNetworkTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        startContext(0);
        // `onSuccess` is shared by two kinds of call: readResource passes only the data and is
        // recorded as "read ...", while requests pass URL and data and are recorded as "success
        // ...". `onAbort` records how many arguments it received.
        eval("var events = [];"
             "function describe(d) { return d instanceof ArrayBuffer ? 'bytes ' + d.byteLength : String(d); }"
             "function cb() { return {"
             "  onHeader: function(h, s) { events.push('header ' + s); },"
             "  onSuccess: function(u, d) { events.push(arguments.length == 1 ? 'read ' + describe(u) : 'success ' + u + ' ' + describe(d)); },"
             "  onError: function(j) { events.push('error ' + j); },"
             "  onTimeout: function(j) { events.push('timeout ' + j); },"
             "  onAbort: function() { events.push('abort ' + arguments.length); } }; }");
    }

    void TearDown() override
    {
        if (context)
            context->stop(NativeContext::OptionsOnStop::kClear);
        NativeContextTest::TearDown();
    }

    // Ticks frames until `count` events have arrived; the bound only ends a
    // wait for events that never come.
    bool tickUntilEvents(int count)
    {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            (void)context->tick(0.016f);
            // More events than asked for also end the wait; the exact comparison of takeEvents()
            // in the tests is what catches a surplus one.
            if (eventCount() >= count)
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    int eventCount() { return std::stoi(eval("events.length")); }
    std::string events() { return eval("events.join('\\n')"); }
    // Joining and emptying happen in one eval with no tick between them, so no event can slip in
    // and be lost.
    std::string takeEvents() { return eval("var all = events.join('\\n'); events = []; all"); }
    // Nothing is escaped, so the text must not hold a quote or a backslash.
    std::string quoted(const std::string& text) { return "'" + text + "'"; }
};

TEST_F(CoreObjectNetworkTest, LoadingAPackageEntryThatIsDamagedEndsInAnError)
{
    const std::string package = (home.path() / "game.zip").string();
    test::writeDamagedZip(package, { { "res/good.txt", "intact" } });
    ASSERT_TRUE(FileUtils::shared().addPackage(package));
    context->getResourceCache()->setGameUrl("http://games.test/index.html");
    const std::vector<std::string> damaged = { "badcrc.txt", "longer.txt", "shorter.txt" };
    for (const std::string& name : damaged) {
        SCOPED_TRACE(name);
        // The two values are the result type (0 for text, 1 for an ArrayBuffer) and whether the
        // read is asynchronous. A synchronous read has its event before the first tick; the wait
        // serves the asynchronous one.
        for (const char* mode : { "0, false", "1, false", "0, true" }) {
            eval("ostrel_native.readResource('http://games.test/" + name + "', cb(), " + mode + ")");
            ASSERT_TRUE(tickUntilEvents(1));
            EXPECT_EQ(takeEvents(), "error ") << mode;
        }
    }
    eval("ostrel_native.readResource('http://games.test/res/good.txt', cb(), 0, false)");
    // No tick is needed here, because a synchronous read calls back before eval returns.
    EXPECT_EQ(takeEvents(), "read intact");
}

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)

TEST_F(CoreObjectNetworkTest, HttpRequestDeliversHeaderThenBodyEvenForCachedUrls)
{
    test::TestHttpServer server;
    server.serve("/hello.txt", 200, "hi there", { { "Cache-Control", "max-age=3600" } });
    const std::string url = server.url("/hello.txt");
    context->getResourceCache()->setGameUrl(server.url("/index.html"));

    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(eval("ostrel_native.httpRequest(" + quoted(url) + ", 'GET', '', null, false, cb(), 0) >= 0"), "true");
        ASSERT_TRUE(tickUntilEvents(2));
        EXPECT_EQ(takeEvents(), "header 200\nsuccess " + url + " hi there");
        // The answer may be cached for an hour, yet the count rises with each round: httpRequest
        // goes to the server every time here.
        EXPECT_EQ(server.requestCount("/hello.txt"), round);
    }
}

TEST_F(CoreObjectNetworkTest, ShortLoadResourceAnswersAFreshCopyFromTheCacheInALaterFrame)
{
    test::TestHttpServer server;
    server.serve("/data.json", 200, "{\"a\":1}", { { "Cache-Control", "max-age=3600" } });
    const std::string url = server.url("/data.json");
    context->getResourceCache()->setGameUrl(server.url("/index.html"));

    EXPECT_EQ(eval("typeof ostrel_native.loadResource(" + quoted(url) + ", cb())"), "undefined");
    ASSERT_TRUE(tickUntilEvents(2));
    const std::string first = takeEvents();
    // loadResource reports a file path as its data, which the test cannot know beforehand. So only
    // the start is compared, and the path is taken as what follows the last space.
    ASSERT_EQ(first.rfind("header 200\nsuccess " + url + " ", 0), 0u) << first;
    const std::string path = first.substr(first.rfind(' ') + 1);
    EXPECT_EQ(fileText(path), "{\"a\":1}");

    // The list was emptied by takeEvents(), so a count of 0 right after this call proves that
    // nothing was delivered inside it.
    EXPECT_EQ(eval("typeof ostrel_native.loadResource(" + quoted(url) + ", cb())"), "undefined");
    EXPECT_EQ(eventCount(), 0) << "cache answers arrive in a later frame";
    ASSERT_TRUE(tickUntilEvents(2));
    EXPECT_EQ(takeEvents(), "header 200\nsuccess " + url + " " + path);
    // The seven-argument form says the cache answered with -1.
    EXPECT_EQ(eval("ostrel_native.loadResource(" + quoted(url) + ", 'get', '', null, false, cb(), 0)"), "-1");
    ASSERT_TRUE(tickUntilEvents(2));
    // Three loads were made, but only the first reached the server.
    EXPECT_EQ(server.requestCount("/data.json"), 1);
}

TEST_F(CoreObjectNetworkTest, PostSendsHeadersAndTheBodyBytes)
{
    test::TestHttpServer server;
    server.post("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(std::to_string(request.body.size()), "text/plain");
    });
    const std::string url = quoted(server.url("/echo"));
    // The handler answers with the size of the body it received: four 32-bit floats are 16 bytes,
    // hence the "16" in the success event. The mixed-case 'Post' must arrive as POST.
    eval("ostrel_native.loadResource(" + url + ", 'Post', '{\"X-Test\":\"yes\"}', new Float32Array(4), false, cb(), 0)");
    ASSERT_TRUE(tickUntilEvents(2));
    EXPECT_EQ(takeEvents(), "header 200\nsuccess " + server.url("/echo") + " 16");
    const auto request = server.lastRequest("/echo");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->header("X-Test"), "yes");

    // A string body goes up to its first NUL.
    eval("ostrel_native.httpRequest(" + url + ", 'post', '', 'ab\\u0000cd', false, cb(), 0)");
    ASSERT_TRUE(tickUntilEvents(2));
    EXPECT_EQ(server.lastRequest("/echo")->body, "ab");
}

TEST_F(CoreObjectNetworkTest, EveryTokenMethodGoesOutByItsNameAndAnyOtherIsNeverSent)
{
    test::TestHttpServer server;
    for (const char* method : { "DELETE", "PATCH" }) {
        // The answer repeats the method and body as the server saw them, so one string checks
        // both.
        server.route(method, "/m", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + " " + request.body, "text/plain");
        });
    }
    const std::string url = server.url("/m");
    struct Row {
        const char* call;
        const char* method;
        const char* answer;
    };
    // With these methods loadResource and loadResourceSync hand over the answer's text, unlike
    // their GETs, which report a file path.
    const Row rows[] = {
        { "httpRequest", "delete", "DELETE gone" },
        { "loadResource", "PATCH", "PATCH gone" },
        { "loadResourceSync", "Delete", "DELETE gone" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.call) + " " + row.method);
        eval(std::string("ostrel_native.") + row.call + "(" + quoted(url) + ", '" + row.method + "', '', 'gone', false, cb(), 0)");
        ASSERT_TRUE(tickUntilEvents(2));
        EXPECT_EQ(takeEvents(), "header 200\nsuccess " + url + " " + row.answer);
    }
    EXPECT_EQ(server.requestCount("/m"), 3);

    // Refused by every request function: nothing is made, nothing heard.
    for (const char* call : { "httpRequest", "loadResource", "loadResourceSync" }) {
        // The doubled backslashes leave the escapes to the script, so its strings hold a real CR
        // LF, tab or non-ASCII letter. An HTTP method must be a non-empty token, which rules out
        // the empty text, spaces, control characters and such letters.
        for (const char* method : { "", "GE T", "GET\\r\\nX-Injected: 1", "L\\u00d6SCHEN", "GET\\t" }) {
            SCOPED_TRACE(std::string(call) + " " + method);
            // String() makes the results comparable as text: the asynchronous functions return -1,
            // and loadResourceSync returns nothing, which reads "undefined".
            EXPECT_EQ(eval(std::string("String(ostrel_native.") + call + "(" + quoted(url) + ", '" + method
                          + "', '', 'never', false, cb(), 0))"),
                std::string(call) == "loadResourceSync" ? "undefined" : "-1");
        }
    }
    // A few frames give a wrongly made request the chance to show itself. The count of 3 then
    // still comes from the accepted rows above.
    for (int frame = 0; frame < 5; ++frame)
        (void)context->tick(0.016f);
    EXPECT_EQ(events(), "");
    EXPECT_EQ(server.requestCount("/m"), 3);
}

TEST_F(CoreObjectNetworkTest, ErrorStatusStillDeliversItsBody)
{
    test::TestHttpServer server;
    server.serve("/missing", 404, "not here");
    const std::string url = server.url("/missing");
    eval("ostrel_native.httpRequest(" + quoted(url) + ", 'get', '', null, false, cb(), 0)");
    ASSERT_TRUE(tickUntilEvents(2));
    // A 404 is a completed exchange, so it ends in onSuccess with the server's body and not in
    // onError.
    EXPECT_EQ(takeEvents(), "header 404\nsuccess " + url + " not here");
}

TEST_F(CoreObjectNetworkTest, BinaryRequestDeliversAnArrayBuffer)
{
    test::TestHttpServer server;
    // The length is given because the data holds a NUL, which would end a plain C string. The
    // bytes 0 and 255 would also not survive being treated as UTF-8 text.
    server.serve("/blob", 200, std::string("\x01\x00\x02\xFF\x03", 5), {}, "application/octet-stream");
    const std::string url = server.url("/blob");
    // The wrapper keeps the delivered buffer in a global and still calls the recording callback,
    // so the bytes can be examined after the request has ended.
    eval("var kept = null; var c = cb(); var s = c.onSuccess;"
         "c.onSuccess = function(u, d) { kept = d; s(u, d); };"
         "ostrel_native.httpRequest(" + quoted(url) + ", 'GET', '', null, true, c, 0)");
    ASSERT_TRUE(tickUntilEvents(2));
    EXPECT_EQ(takeEvents(), "header 200\nsuccess " + url + " bytes 5");
    // The script keeps its own copy of the bytes after the request is gone.
    eval("ostrel_native.gc()");
    EXPECT_EQ(eval("Array.from(new Uint8Array(kept)).join()"), "1,0,2,255,3");
}

TEST_F(CoreObjectNetworkTest, SyncRequestHearsItsHeaderThenItsResultBeforeItReturns)
{
    test::TestHttpServer server;
    server.serve("/now", 200, "done", { { "Cache-Control", "max-age=3600" } });
    server.serve("/lost", 404, "lost");
    context->getResourceCache()->setGameUrl(server.url("/index.html"));
    // `cb` is replaced by a version that also records the Content-Length from the header JSON. The
    // old function is passed in as `make`; calling `cb` by name inside would recurse.
    eval("cb = (function (make) { return function () { var c = make();"
         "  c.onHeader = function (h, s) { events.push('header ' + s + ' ' + JSON.parse(h)['Content-Length']); };"
         "  return c; }; })(cb);");
    struct Row {
        const char* path;
        const char* method;
        const char* expected; // after the URL of "success"
        const char* header;
    };
    // The second GET of /now is answered from the cache with its saved headers.
    const Row rows[] = {
        { "/now", "head", " ", "header 200 4" },
        { "/now", "get", " done", "header 200 4" },
        { "/now", "get", " done", "header 200 4" },
        { "/lost", "get", " lost", "header 404 4" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + row.path);
        const std::string url = server.url(row.path);
        EXPECT_EQ(eval("typeof ostrel_native.loadResourceSync(" + quoted(url) + ", '" + row.method
                      + "', '', null, false, cb(), 0)"),
            "undefined");
        // Both calls have been made before the function returns.
        const std::string received = takeEvents();
        // The first line is the header event and the rest the success event, so this split also
        // checks their order.
        const size_t split = received.find('\n');
        ASSERT_NE(split, std::string::npos) << received;
        EXPECT_EQ(received.substr(0, split), row.header);
        const std::string success = received.substr(split + 1);
        EXPECT_EQ(success.rfind("success " + url + " ", 0), 0u) << success;
        if (std::string(row.method) == "get") {
            // A GET names its cached file; a HEAD hands over its (empty) body.
            const std::string path = success.substr(success.rfind(' ') + 1);
            // The expected text starts with the space that separates URL and data in the event, so
            // one is put in front of the file's content too. The body of the 404 is found in a
            // file in the same way.
            EXPECT_EQ(" " + fileText(path), row.expected);
        } else {
            // A HEAD has Content-Length 4 but no body, so the event ends right after the space
            // that follows the URL.
            EXPECT_EQ(success, "success " + url + row.expected);
        }
    }
    // Of the three calls for /now, the HEAD and the first GET reached the server; the HEAD did not
    // fill the cache for the GET.
    EXPECT_EQ(server.requestCount("/now"), 2);
}

TEST_F(CoreObjectNetworkTest, AbortAndTimeoutEndTheRequest)
{
    test::TestHttpServer server;
    // The handler holds its answer back for longer than the 30 seconds tickUntilEvents waits, so
    // the request can only end in time by abort or timeout.
    server.get("/stall", [&server](const httplib::Request&, httplib::Response& response) {
        server.stall(60s);
        response.set_content("late", "text/plain");
    });
    const std::string url = quoted(server.url("/stall"));
    // Aborting -1, the value a refused request returns, must do nothing. The real request is
    // aborted in the same script, before any frame has run.
    eval("ostrel_native.abortNetworkTask(-1);"
         "var handle = ostrel_native.httpRequest(" + url + ", 'get', '', null, false, cb(), 0);"
         "ostrel_native.abortNetworkTask(handle)");
    ASSERT_TRUE(tickUntilEvents(1));
    // The 0 is the number of arguments: onAbort is called without any.
    EXPECT_EQ(takeEvents(), "abort 0");

    // The last argument is the timeout; the other requests here pass 0.
    eval("ostrel_native.httpRequest(" + url + ", 'get', '', null, false, cb(), 200)");
    ASSERT_TRUE(tickUntilEvents(1));
    const std::string timeout = takeEvents();
    // Only the start of the JSON is compared, up to and including the URL.
    EXPECT_EQ(timeout.rfind("timeout {\"url\":\"" + server.url("/stall") + "\"", 0), 0u) << timeout;
    // Lets the waiting handlers finish now instead of sitting out their 60 seconds.
    server.releaseStalls();
}

TEST_F(CoreObjectNetworkTest, RequestsWithoutACallbackObjectAreNotMade)
{
    test::TestHttpServer server;
    server.serve("/x", 200, "x");
    const std::string url = quoted(server.url("/x"));
    // A number, null and a missing callback are each refused: the seven-argument forms return -1,
    // the short form undefined.
    EXPECT_EQ(eval("[ostrel_native.httpRequest(" + url + ", 'get', '', null, false, 5, 0),"
                   " ostrel_native.loadResource(" + url + ", 'get', '', null, false, null, 0),"
                   " typeof ostrel_native.loadResource(" + url + ", 'get', '')].join()"),
        "-1,-1,undefined");
    eval("ostrel_native.loadResourceSync(" + url + ", 'get', '', null, false, undefined, 0)");
    for (int frame = 0; frame < 5; ++frame)
        (void)context->tick(0.016f);
    EXPECT_EQ(server.requestCount("/x"), 0);
}

TEST_F(CoreObjectNetworkTest, ReadResourceDeliversTheLocalCopy)
{
    test::TestHttpServer server;
    server.serve("/page.txt", 200, "local text", { { "Cache-Control", "max-age=3600" } });
    const std::string url = quoted(server.url("/page.txt"));
    context->getResourceCache()->setGameUrl(server.url("/index.html"));
    // This load puts the body into the cache; the reads below depend on it.
    eval("ostrel_native.loadResource(" + url + ", cb())");
    ASSERT_TRUE(tickUntilEvents(2));
    takeEvents();

    eval("ostrel_native.readResource(" + url + ", cb(), 1, false)");
    // Type 1 gives the raw bytes, and "local text" is 10 of them. Types 0 and 2 both give text.
    EXPECT_EQ(takeEvents(), "read bytes 10");
    eval("ostrel_native.readResource(" + url + ", cb(), 2, false)");
    EXPECT_EQ(takeEvents(), "read local text");
    // A URL that was never loaded has no local copy, so the read fails at once, with an empty
    // error text.
    eval("ostrel_native.readResource(" + quoted(server.url("/never.txt")) + ", cb(), 0, false)");
    EXPECT_EQ(takeEvents(), "error ");

    eval("ostrel_native.readResource(" + url + ", cb(), 0, true)");
    EXPECT_EQ(eventCount(), 0) << "an asynchronous read delivers in a later frame";
    ASSERT_TRUE(tickUntilEvents(1));
    EXPECT_EQ(takeEvents(), "read local text");
}

TEST_F(CoreObjectNetworkTest, ReadResourceReadsTheBodyFromThePathTheDownloadReported)
{
    test::TestHttpServer server;
    server.serve("/gone.json", 404, "gone body");
    server.serve("/moved.json", 302, "", { { "Location", "/target.json" } });
    server.serve("/target.json", 200, "target body");
    context->getResourceCache()->setGameUrl(server.url("/index.html"));
    // Neither body is the URL's own entry: an error status's body lies in a
    // file of its own, a redirected URL's in its target's file.
    const struct {
        const char* path;
        const char* body;
        const char* reportedEnd;
    } rows[] = { { "/gone.json", "gone body", "#error" }, { "/moved.json", "target body", "target.json" } };
    // Declared outside the loop because the checks after it need the path of the last row, which
    // ends in "target.json".
    std::string reported;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string url = quoted(server.url(row.path));
        eval("var reported = ''; var c = cb(); var s = c.onSuccess;"
             "c.onSuccess = function(u, d) { reported = d; s(u, d); };"
             "ostrel_native.loadResource(" + url + ", 'get', '', null, false, c, 0)");
        ASSERT_TRUE(tickUntilEvents(2));
        takeEvents();
        reported = eval("reported");
        EXPECT_TRUE(reported.ends_with(row.reportedEnd)) << reported;
        EXPECT_EQ(fileText(reported), row.body);

        // Looked up by URL alone, neither body is found. The same read succeeds below once the
        // reported path is passed as fifth argument, for text as well as for an asynchronous
        // ArrayBuffer.
        eval("ostrel_native.readResource(" + url + ", cb(), 0, false)");
        EXPECT_EQ(takeEvents(), "error ");
        eval("ostrel_native.readResource(" + url + ", cb(), 0, false, reported)");
        EXPECT_EQ(takeEvents(), std::string("read ") + row.body);
        eval("ostrel_native.readResource(" + url + ", cb(), 1, true, reported)");
        ASSERT_TRUE(tickUntilEvents(1));
        EXPECT_EQ(takeEvents(), "read bytes " + std::to_string(std::string(row.body).size()));
    }

    // Nothing outside the disk cache is read through a path: not a file
    // elsewhere, not one reached through "..", not one beside the cache.
    const std::filesystem::path outside = std::filesystem::path(::testing::TempDir()) / "outside#error";
    // The name ends in "#error" like a real error body, so the ending alone must not open it.
    std::ofstream(outside) << "secret";
    const std::string folder = FileUtils::shared().getWorkDirectory();
    // Adds the slash only where the folder name lacks one, so the paths built from it are well
    // formed either way.
    const std::string base = folder + (folder.ends_with('/') ? "" : "/");
    std::filesystem::create_directories(base + "user");
    std::ofstream(base + "user/save.txt") << "saved";
    const std::string url = quoted(server.url("/gone.json"));
    // The first four paths lead outside the cache, directly or through "..". The last lies in the
    // folder of target.json, but no such file exists there, so it checks a plain missing file.
    for (const std::string& path : { outside.string(), base + "../outside#error", base + "http/../user/save.txt",
             base + "user/save.txt", reported.substr(0, reported.find("target.json")) + "missing.json" }) {
        SCOPED_TRACE(path);
        eval("ostrel_native.readResource(" + url + ", cb(), 0, false, " + quoted(path) + ")");
        EXPECT_EQ(takeEvents(), "error ");
    }
    // The file lies in the common temp folder and not under the fixture's own, so it is removed by
    // hand.
    std::filesystem::remove(outside);
}

// Answers far larger than one network block arrive whole, announced or not
// (a chunked answer has no length); an answer past request.maxResponseBytes
// fails with an error that names the limit, and one exactly at it does not.
TEST_F(CoreObjectNetworkTest, LargeAnswersArriveWholeAndAnswersOverTheLimitFailNamingIt)
{
    // The piece is filled with whole patterns until it reaches 65536 bytes: 7282 patterns of 9
    // bytes make 65538. Since no pattern is cut, no character is split between two pieces.
    constexpr size_t kPieceBytes = 64 * 1024;
    constexpr size_t kPieces = 48; // 3 MiB
    const std::string pattern = "abc\u00e9\u5b57\n"; // 9 bytes of UTF-8, 6 units of script text
    std::string piece;
    while (piece.size() < kPieceBytes)
        piece += pattern;
    std::string whole;
    for (size_t i = 0; i < kPieces; ++i)
        whole += piece;
    test::TestHttpServer server;
    server.serve("/announced", 200, whole);
    server.serve("/exact", 200, whole.substr(0, 1000));
    // The provider is asked again with the number of bytes sent so far as offset. It writes one
    // piece per call and finishes once 48 have gone out, without the total being announced.
    server.get("/chunked", [&piece](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [&piece](size_t offset, httplib::DataSink& sink) {
            if (offset >= kPieces * piece.size()) {
                sink.done();
                return true;
            }
            return sink.write(piece.data(), piece.size());
        });
    });
    // The script builds the expected text itself and compares there, so only a short verdict
    // passes through the event list and not 3 MiB of text.
    eval("var piece = 'abc\\u00e9\\u5b57\\n'.repeat(" + std::to_string(piece.size() / pattern.size()) + ");"
         "var expected = piece.repeat(" + std::to_string(kPieces) + ");"
         "function whole() { var c = cb();"
         "  c.onSuccess = function(u, d) { events.push('whole ' + (d === expected) + ' ' + d.length); };"
         "  return c; }");
    // The length counts UTF-16 units: 48 pieces of 7282 patterns with 6 units each give 2097216.
    const std::string wholeEvent = "header 200\nwhole true " + std::to_string(whole.size() / pattern.size() * 6);
    for (const char* path : { "/announced", "/chunked" }) {
        SCOPED_TRACE(path);
        eval("ostrel_native.httpRequest(" + quoted(server.url(path)) + ", 'GET', '', null, false, whole(), 0)");
        ASSERT_TRUE(tickUntilEvents(2));
        EXPECT_EQ(takeEvents(), wholeEvent);
    }

    // Set only now, because the same two answers had to arrive whole above.
    setOption("request.maxResponseBytes", "1000");
    const std::string refusal = "\"message\":\"the answer is larger than request.maxResponseBytes allows (1000 bytes)\"}";
    struct Row {
        const char* path;
        bool refused;
    };
    // "/exact" is 1000 bytes long, equal to the limit. That is 111 patterns and one "a", so the
    // cut does not split a character.
    for (const Row& row : { Row { "/announced", true }, Row { "/chunked", true }, Row { "/exact", false } }) {
        SCOPED_TRACE(row.path);
        eval("ostrel_native.httpRequest(" + quoted(server.url(row.path)) + ", 'GET', '', null, false, cb(), 0)");
        ASSERT_TRUE(tickUntilEvents(2));
        const std::string events = takeEvents();
        // Status 200 is reported even for a refused answer; the limit shows only in the second
        // event.
        EXPECT_EQ(events.starts_with("header 200\n" + std::string(row.refused ? "error {" : "success ")), true) << events;
        EXPECT_EQ(events.ends_with(refusal), row.refused) << events;
    }
}

#else

// Stands in for the server tests when they are compiled out, so the run reports a skip instead of
// silently having fewer tests.
TEST_F(CoreObjectNetworkTest, NeedsTheLoopbackServer)
{
    GTEST_SKIP() << "built without cpp-httplib's compile flags: no loopback server";
}

#endif

} // namespace
} // namespace ostrel::testing
