/*
 * Runs a Network against a loopback HTTP server and checks what callers hear, what the server is
 * asked and what lies in the cache folder afterwards. The usual path is to install a route, start
 * a request with a recording callback, run completions until a final call, then compare events,
 * files and request counts. A fresh makeNetwork over the same work directory acts as a later run
 * of the game and answers from what earlier ones left on disk. Tests that need a transfer under
 * way hold the server with stall. Without the test server one skipped test remains.
 */
#include "engine/net/NetworkFixture.h"

#include "engine/net/HttpTaskManager.h"

#include <atomic>

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

using NetworkTest = NetworkFixture;

// A file that revalidates: "no-cache" with an ETag, 304 when the client
// already holds the current version.
void serveRevalidated(TestHttpServer& server, const std::string& path, std::shared_ptr<std::string> body,
    std::shared_ptr<int> status)
{
    // The test keeps both pointers and changes the values between runs to make the route answer
    // differently. The handler reads them on the server's side without a lock, so they may be
    // changed only while no request is under way.
    server.get(path, [body, status](const httplib::Request& request, httplib::Response& response) {
        // The tag is fixed, so a client that holds "v1" gets 304 even after the body has changed.
        if (*status == 200 && request.get_header_value("If-None-Match") == "\"v1\"") {
            response.status = 304;
            response.set_header("ETag", "\"v1\"");
            return;
        }
        response.status = *status;
        if (*status == 200) {
            response.set_header("ETag", "\"v1\"");
            response.set_header("Cache-Control", "no-cache");
        }
        response.set_content(*body, "application/javascript");
    });
}

// Bytes that differ from their neighbours, so that a misplaced block shows.
std::string patternBody(size_t size)
{
    std::string body(size, '\0');
    // Neighbours differ by 7 or 8 modulo 256. The i / 251 term breaks the 256-byte period: bytes 0
    // and 256 would both be 0 without it, and with it byte 256 becomes 1.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return body;
}

// Serves `body` at `path`. The first request gets the first half at once and
// the rest only when the server's stalls are released; later requests get it
// all at once.
void serveHeldBack(TestHttpServer& server, const std::string& path, const std::string& body)
{
    // Shared by the copies of the handler and atomic because requests may arrive on several server
    // threads.
    auto served = std::make_shared<std::atomic<int>>(0);
    server.get(path, [&server, body, served](const httplib::Request&, httplib::Response& response) {
        const bool held = (*served)++ == 0;
        response.set_header("ETag", "\"held\"");
        response.set_content_provider(body.size(), "application/octet-stream",
            [&server, body, held](size_t offset, size_t, httplib::DataSink& sink) {
                // The library calls this again until the whole body is written. For a held body of
                // 200000 bytes the first call writes 0 to 99999, the second waits at 100000 and
                // then writes the rest.
                const size_t half = body.size() / 2;
                // Returning false breaks the response off, which is what happens if nobody
                // releases the stall in 20 seconds.
                if (held && offset == half && !server.stall(std::chrono::seconds(20)))
                    return false;
                const size_t end = held && offset < half ? half : body.size();
                return sink.write(body.data() + offset, end - offset);
            });
    });
}

// The names in the folder of `path` that are temporary download files.
std::vector<std::string> temporaryFilesBeside(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(fs::path(path).parent_path())) {
        const std::string name = file.path().filename().string();
        // Looks for the marker anywhere in the name, so a temporary file with something after
        // #temp is found as well.
        if (name.find("#temp") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Moves on by one character after a hit, so overlapping matches count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(NetworkTest, FirstGetStoresTheFileAndItsHeadersAndAFreshOneIsServedWithoutTheServer)
{
    m_server.serve("/a.js", 200, "var a = 1;", { { "Cache-Control", "max-age=3600" }, { "ETag", "\"a1\"" } });
    std::string cachePath;
    {
        auto network = makeNetwork();
        int handle = 0;
        auto first = start(*network, makeRequest(m_server.url("/a.js")), &handle);
        // A positive handle means a transfer was started; the cached answer below returns -1,
        // which leaves nothing to abort.
        EXPECT_GT(handle, 0);
        ASSERT_TRUE(runUntil([&] { return first->done(); }));
        EXPECT_EQ(first->events, (std::vector<std::string> { "header 200", "file" }));
        // The ETag's own quotes are escaped in the JSON, hence the layers of backslashes.
        EXPECT_NE(first->headersJson.find("\"ETag\":\"\\\"a1\\\"\""), std::string::npos) << first->headersJson;
        cachePath = first->path;
        ResourceCache::Entry entry;
        ASSERT_TRUE(network->resourceCache().lookup(m_server.url("/a.js"), entry));
        EXPECT_EQ(cachePath, entry.path);
        EXPECT_EQ(cachePath.rfind(m_temp + "/work/", 0), 0u) << cachePath;
        EXPECT_EQ(readText(cachePath), "var a = 1;");
        EXPECT_NE(readText(cachePath + "#header").find("ETag: \"a1\"\r\n"), std::string::npos);
        // The body is written beside the cache file under this name first; it must be gone once
        // the file is in place.
        EXPECT_FALSE(fs::exists(cachePath + "#temp"));
        EXPECT_TRUE(first->callbackDeleted);
    }
    // A later run finds the file fresh on disk.
    auto network = makeNetwork();
    int handle = 0;
    auto second = start(*network, makeRequest(m_server.url("/a.js")), &handle);
    EXPECT_EQ(handle, -1);
    // Even a cached answer waits for a completion run, so the caller has its return value before
    // the callback is called.
    EXPECT_TRUE(second->events.empty()) << "delivered on a later frame";
    ASSERT_TRUE(runUntil([&] { return second->done(); }));
    EXPECT_EQ(second->events, (std::vector<std::string> { "header 200", "file" }));
    EXPECT_EQ(second->path, cachePath);
    EXPECT_NE(second->headersJson.find("\"ETag\":\"\\\"a1\\\"\""), std::string::npos) << second->headersJson;
    EXPECT_EQ(m_server.requestCount("/a.js"), 1);
}

TEST_F(NetworkTest, StaleEntryRevalidatesAnd304KeepsTheFile)
{
    auto body = std::make_shared<std::string>("version 1");
    auto status = std::make_shared<int>(200);
    serveRevalidated(m_server, "/b.js", body, status);
    // The temporary Network lives to the end of this statement, long enough for load to finish,
    // and is gone before the next run begins.
    std::string cachePath = load(*makeNetwork(), makeRequest(m_server.url("/b.js")))->path;
    ASSERT_EQ(readText(cachePath), "version 1");

    auto revalidated = load(*makeNetwork(), makeRequest(m_server.url("/b.js")));

    // The 304 is turned into 200 for the caller, who cannot tell a confirmed file from a
    // downloaded one.
    EXPECT_EQ(revalidated->events, (std::vector<std::string> { "header 200", "file" }));
    EXPECT_EQ(revalidated->path, cachePath);
    EXPECT_EQ(readText(cachePath), "version 1");
    EXPECT_EQ(m_server.lastRequest("/b.js")->header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(m_server.requestCount("/b.js"), 2);
    EXPECT_FALSE(fs::exists(cachePath + "#temp"));
}

TEST_F(NetworkTest, ErrorStatusReachesTheCallerWhileTheGoodCachedFileSurvives)
{
    auto body = std::make_shared<std::string>("good");
    auto status = std::make_shared<int>(200);
    serveRevalidated(m_server, "/c.js", body, status);
    std::string cachePath = load(*makeNetwork(), makeRequest(m_server.url("/c.js")))->path;
    std::string headerText = readText(cachePath + "#header");

    *status = 404;
    *body = "not here";
    auto failed = load(*makeNetwork(), makeRequest(m_server.url("/c.js")));

    // The error body comes in a file of its own, so the old file and its header file stay as they
    // were.
    EXPECT_EQ(failed->events, (std::vector<std::string> { "header 404", "file" }));
    EXPECT_EQ(readText(failed->path), "not here");
    EXPECT_EQ(readText(cachePath), "good");
    EXPECT_EQ(readText(cachePath + "#header"), headerText);
    EXPECT_EQ(m_boardLines,
        (std::vector<std::string> { "2 Network Error: " + m_server.url("/c.js") + " Response Code: 404" }));

    // The error was not taken as a fresh copy: the next run asks again.
    *status = 200;
    auto again = load(*makeNetwork(), makeRequest(m_server.url("/c.js")));
    // One request per run: the download, the 404 and this one. Had the 404 been taken as fresh,
    // the third would be absent.
    EXPECT_EQ(m_server.requestCount("/c.js"), 3);
    EXPECT_EQ(again->path, cachePath);
}

TEST_F(NetworkTest, UnusableTemporaryFileNeverCostsTheOldFile)
{
    auto body = std::make_shared<std::string>("old");
    auto status = std::make_shared<int>(200);
    serveRevalidated(m_server, "/d.js", body, status);
    std::string cachePath = load(*makeNetwork(), makeRequest(m_server.url("/d.js")))->path;
    ASSERT_EQ(readText(cachePath), "old");

    // A folder where the temporary file should go: it can be neither opened
    // nor written, whatever the body.
    fs::create_directory(cachePath + "#temp");
    *body = "new";
    // The shared route would answer the stored tag with 304 whatever the body, so another handler
    // takes its place and sends new bytes with 200.
    m_server.get("/d.js", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("new", "application/javascript");
    });
    auto outcome = load(*makeNetwork(), makeRequest(m_server.url("/d.js")));

    // The header is heard before the body has anywhere to go, so the failure to store it comes as
    // a separate error after a 200.
    EXPECT_EQ(outcome->events, (std::vector<std::string> { "header 200", "error" }));
    EXPECT_EQ(readText(cachePath), "old");
}

TEST_F(NetworkTest, FailuresEndTheRequestOnceWithTheResultJson)
{
    m_server.get("/silent", [this](const httplib::Request&, httplib::Response& response) {
        m_server.stall(std::chrono::seconds(20));
        response.set_content("late", "text/plain");
    });
    int closedPort = 0;
    {
        // The probe takes a port and gives it up at the end of its scope, so a connection to that
        // port is refused.
        TestHttpServer probe;
        closedPort = probe.port();
    }
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/x";
    struct Row {
        std::string name;
        std::string url;
        uint32_t type;
        bool abort;
        std::string event;
        std::string boardLine;
        // Requests for a cached file name their cache path in the result; memory requests and
        // unresolved URLs leave it empty.
        bool jsonHasPath;
    };
    const std::vector<Row> rows = {
        { "refused, memory", refused, kRequestGet, false, "error", "2 Network Error: " + refused + " Response Code: 0", false },
        { "refused, cached file", refused, kRequestCachedGet, false, "error", "2 Network Error: " + refused + " Response Code: 0", true },
        { "silent server", m_server.url("/silent"), kRequestGet, false, "timeout", "2 Network Timeout: " + m_server.url("/silent"), false },
        { "aborted", m_server.url("/silent"), kRequestCachedGet, true, "abort", "", true },
        // Without a game URL a relative one cannot be resolved.
        { "unusable URL", "relative.js", kRequestCachedGet, false, "error", "2 Network Error:  Response Code: 0", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_boardLines.clear();
        auto network = makeNetwork();
        const bool relative = row.url.find("://") == std::string::npos;
        // Clearing the cache object also drops the game URL that makeNetwork set.
        if (relative)
            network->resourceCache().clear();
        int handle = 0;
        // Each row gets the timeout of 1000, which only the silent server lets run out.
        auto outcome = start(*network, makeRequest(row.url, row.type, 1000), &handle);
        if (row.abort) {
            ASSERT_TRUE(runUntil([&] { return m_server.requestCount("/silent") > 0; }));
            network->abort(handle);
            // The second abort of the same handle must not cause a second ending.
            network->abort(handle);
        }
        ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
        // Anything late would arrive within a few more frames.
        runUntil([] { return false; }, std::chrono::seconds(0));
        EXPECT_EQ(outcome->events, (std::vector<std::string> { row.event }));
        EXPECT_EQ(outcome->finalCalls, 1);
        EXPECT_TRUE(outcome->callbackDeleted);
        if (row.event != "abort") {
            const std::string url = relative ? "" : row.url;
            EXPECT_EQ(outcome->resultJson.rfind("{\"url\":\"" + url + "\",\"path\":\"", 0), 0u) << outcome->resultJson;
            EXPECT_EQ(outcome->resultJson.ends_with("\",\"code\":0}"), true) << outcome->resultJson;
            // An empty path must follow the URL directly: {"url":" takes 8 characters and the
            // closing quote and comma 2, hence url.size() + 10, or 10 for the empty URL.
            EXPECT_EQ(outcome->resultJson.find("\"path\":\"\""), row.jsonHasPath ? std::string::npos : url.size() + 10)
                << outcome->resultJson;
            EXPECT_EQ(m_boardLines, (std::vector<std::string> { row.boardLine }));
        }
        // A request without a cache path could otherwise put its temporary file, named #temp
        // alone, into the current directory.
        EXPECT_FALSE(fs::exists("#temp"));
        if (row.type == kRequestCachedGet && !relative) {
            ResourceCache::Entry entry;
            ASSERT_TRUE(network->resourceCache().lookup(row.url, entry));
            EXPECT_FALSE(fs::exists(entry.path + "#temp"));
        }
        EXPECT_EQ(network->taskManager().taskCount(), 0u);
    }
}

TEST_F(NetworkTest, MemoryRequestsSendTheirMethodBodyAndHeaders)
{
    for (const char* method : { "POST", "PUT", "GET", "DELETE", "PATCH" }) {
        m_server.route(method, "/api", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + " " + request.body + " " + request.get_header_value("X-Token")
                    + " " + request.get_header_value("X-Count"),
                "text/plain");
        });
    }
    struct Row {
        uint32_t type;
        std::string method; // type 7 only
        std::string expected;
    };
    const std::vector<Row> rows = {
        { kRequestPost, "", "POST a=1&b=2 t1 5" },
        { kRequestPut, "", "PUT a=1&b=2 t1 5" },
        { kRequestGet, "", "GET  t1 5" },
        // Any other method goes out by its name, with the body.
        { kRequestOther, "DELETE", "DELETE a=1&b=2 t1 5" },
        { kRequestOther, "PATCH", "PATCH a=1&b=2 t1 5" },
    };
    auto network = makeNetwork();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        auto request = makeRequest(m_server.url("/api"), row.type);
        request->method = row.method;
        // The JSON number 5 goes out as the header text 5.
        request->setHeadersFromJson(R"({"X-Token":"t1","X-Count":5})");
        // The body is set for each row, but the plain GET leaves it out; its expected text has two
        // spaces where the body would be.
        ASSERT_TRUE(request->body.assign("a=1&b=2", 7));
        request->arrayBuffer = 1;

        auto outcome = load(*network, std::move(request));

        EXPECT_EQ(outcome->events, (std::vector<std::string> { "header 200", "data" }));
        EXPECT_EQ(outcome->data, row.expected);
        EXPECT_TRUE(outcome->arrayBuffer);
    }
}

TEST_F(NetworkTest, HeaderOrMethodThatWouldSplitTheRequestIsRefused)
{
    m_server.serve("/api", 200, "ok");
    auto network = makeNetwork();
    auto request = makeRequest(m_server.url("/api"), kRequestGet);
    // In the raw string the escapes belong to JSON, so real line breaks appear when the headers
    // are read from it.
    request->setHeadersFromJson(R"({"X-A":"1\r\nX-Injected: 2"})");
    EXPECT_EQ(load(*network, std::move(request))->events, (std::vector<std::string> { "error" }));
    // A request of its own method fails rather than go out as a GET when it
    // names none, or as whatever a name that is not a token would make of
    // the request line.
    for (const char* method : { "", "GE T", "GET /x HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET" }) {
        SCOPED_TRACE(method);
        request = makeRequest(m_server.url("/api"), kRequestOther);
        request->method = method;
        EXPECT_EQ(load(*network, std::move(request))->events, (std::vector<std::string> { "error" }));
    }
    // The refusal comes before anything is sent.
    EXPECT_EQ(m_server.requestCount("/api"), 0);
}

TEST_F(NetworkTest, HeadRequestDeliversHeadersAndAnEmptyBody)
{
    m_server.serve("/h", 200, "0123456789");
    auto outcome = load(*makeNetwork(), makeRequest(m_server.url("/h"), kRequestHead));
    EXPECT_EQ(outcome->events, (std::vector<std::string> { "header 200", "data" }));
    EXPECT_EQ(outcome->data, "");
    // The length is that of the GET body. A client that waited for these 10 bytes would hang,
    // since a HEAD answer carries none.
    EXPECT_NE(outcome->headersJson.find("\"Content-Length\":\"10\""), std::string::npos) << outcome->headersJson;
}

TEST_F(NetworkTest, SynchronousRequestHearsItsHeaderAndResultBeforeItReturns)
{
    m_server.serve("/sync", 200, "now", { { "X-Kind", "sync" } });
    m_server.serve("/fresh.js", 200, "fresh", { { "Cache-Control", "max-age=3600" }, { "X-Kind", "cached" } });
    m_server.serve("/gone.js", 404, "gone", { { "X-Kind", "missing" } });
    auto network = makeNetwork();
    // No completions are run here: the outcome has to be full and the callback deleted when
    // request returns, and -1 says there is no handle to abort.
    const auto requestNow = [&](const std::string& path, uint32_t type) {
        auto outcome = std::make_shared<Outcome>();
        EXPECT_EQ(network->request(makeRequest(m_server.url(path), type), std::make_unique<RecordingCallback>(outcome)), -1);
        EXPECT_TRUE(outcome->callbackDeleted) << path;
        return outcome;
    };

    auto memory = requestNow("/sync", kRequestGet);
    EXPECT_EQ(memory->events, (std::vector<std::string> { "header 200", "data" }));
    EXPECT_EQ(memory->data, "now");
    EXPECT_NE(memory->headersJson.find("\"X-Kind\":\"sync\""), std::string::npos) << memory->headersJson;

    // An error status is no success in disguise: the caller hears it first.
    auto missing = requestNow("/gone.js", kRequestCachedGet);
    EXPECT_EQ(missing->events, (std::vector<std::string> { "header 404", "file" }));
    EXPECT_EQ(readText(missing->path), "gone");
    EXPECT_NE(missing->headersJson.find("\"X-Kind\":\"missing\""), std::string::npos) << missing->headersJson;

    // A local answer reports the saved headers and 200.
    auto cached = requestNow("/fresh.js", kRequestCachedGet);
    auto local = requestNow("/fresh.js", kRequestCachedGet);
    EXPECT_EQ(local->events, (std::vector<std::string> { "header 200", "file" }));
    EXPECT_EQ(local->path, cached->path);
    // The callback gets the same JSON that the cache returns for this URL.
    EXPECT_EQ(local->headersJson, network->resourceCache().getCachedHeaders(m_server.url("/fresh.js")));
    EXPECT_NE(local->headersJson.find("\"X-Kind\":\"cached\""), std::string::npos) << local->headersJson;
    EXPECT_EQ(m_server.requestCount("/fresh.js"), 1);

    // A stopped network never starts a transfer; the blocked caller still
    // gets an answer.
    network->stop();
    auto stopped = requestNow("/sync", kRequestGet);
    EXPECT_EQ(stopped->events, (std::vector<std::string> { "error" }));
    // Still the one request from the start of the test.
    EXPECT_EQ(m_server.requestCount("/sync"), 1);
}

TEST_F(NetworkTest, SynchronousRequestEndsByTheDefaultTimeout)
{
    m_server.get("/silent", [this](const httplib::Request&, httplib::Response& response) {
        m_server.stall(std::chrono::seconds(20));
        response.set_content("late", "text/plain");
    });
    // The request below carries a timeout of 0, so this option decides when it ends; TearDown
    // clears it for later tests.
    setOption("defaultTimeout", "1000");
    auto network = makeNetwork();
    EXPECT_EQ(network->defaultTimeout(), 1000u);

    auto outcome = std::make_shared<Outcome>();
    (void)network->request(makeRequest(m_server.url("/silent"), kRequestGet), std::make_unique<RecordingCallback>(outcome));

    EXPECT_EQ(outcome->events, (std::vector<std::string> { "timeout" }));
    EXPECT_EQ(outcome->resultJson, "{\"url\":\"" + m_server.url("/silent") + "\",\"path\":\"\",\"code\":0}");
}

TEST_F(NetworkTest, RedirectIsFollowedToItsLocation)
{
    // One Location is relative and has to be resolved against the redirecting URL, the next is
    // absolute.
    m_server.serve("/old.js", 302, "", { { "Location", "/new.js" } });
    m_server.serve("/perm.js", 301, "", { { "Location", m_server.url("/new.js") } });
    m_server.serve("/new.js", 200, "new body", { { "Cache-Control", "no-cache" } });
    m_server.serve("/api-old", 303, "", { { "Location", "/api-new" } });
    m_server.serve("/api-new", 200, "api body");

    auto network = makeNetwork();
    int handle = 0;
    auto file = start(*network, makeRequest(m_server.url("/old.js")), &handle);
    ASSERT_TRUE(runUntil([&] { return file->done(); }));
    // The 302 is followed silently; the caller hears just the last answer.
    EXPECT_EQ(file->events, (std::vector<std::string> { "header 200", "file" }));
    EXPECT_EQ(readText(file->path), "new body");
    ResourceCache::Entry newEntry;
    ASSERT_TRUE(network->resourceCache().lookup(m_server.url("/new.js"), newEntry));
    // The body is stored under the URL that delivered it, not under the one asked for.
    EXPECT_EQ(file->path, newEntry.path);

    auto memory = load(*network, makeRequest(m_server.url("/api-old"), kRequestGet));
    EXPECT_EQ(memory->data, "api body");

    // A permanent redirect is remembered in the first URL's header file; its
    // old body is not served in a later run.
    auto permanent = load(*network, makeRequest(m_server.url("/perm.js")));
    EXPECT_EQ(readText(permanent->path), "new body");
    ResourceCache::Entry oldEntry;
    ASSERT_TRUE(network->resourceCache().lookup(m_server.url("/perm.js"), oldEntry));
    EXPECT_NE(readText(oldEntry.path + "#header").find("Ostrel-Response-Code: 301\r\n"), std::string::npos);
    EXPECT_EQ(m_server.requestCount("/perm.js"), 1);

    // A later run follows the stored permanent redirect without asking the
    // first URL again, as often as it is asked for.
    auto laterRun = makeNetwork();
    for (int round = 0; round < 2; ++round) {
        auto later = load(*laterRun, makeRequest(m_server.url("/perm.js")));
        EXPECT_EQ(later->events, (std::vector<std::string> { "header 200", "file" }));
        EXPECT_EQ(later->path, newEntry.path);
        EXPECT_EQ(readText(later->path), "new body");
    }
    EXPECT_EQ(m_server.requestCount("/perm.js"), 1);
}

TEST_F(NetworkTest, TwoGetsOfOneFileAtOnceShareOneDownload)
{
    const std::string body = patternBody(200000);
    serveHeldBack(m_server, "/shared.bin", body);
    auto network = makeNetwork();
    int firstHandle = 0;
    int secondHandle = 0;
    auto first = start(*network, makeRequest(m_server.url("/shared.bin")), &firstHandle);
    // Half of the body is on its way to the disk when the second asks.
    ASSERT_TRUE(runUntil([&] { return first->progressLoaded > 0; }));
    auto second = start(*network, makeRequest(m_server.url("/shared.bin")), &secondHandle);
    // The joined request gets a handle of its own, so either can be aborted without the other.
    EXPECT_GT(secondHandle, 0);
    EXPECT_NE(secondHandle, firstHandle);

    m_server.releaseStalls();
    ASSERT_TRUE(runUntil([&] { return first->done() && second->done(); }));

    ResourceCache::Entry entry;
    ASSERT_TRUE(network->resourceCache().lookup(m_server.url("/shared.bin"), entry));
    for (const auto& outcome : { first, second }) {
        // The second joined after the header had arrived and still gets it, from the shared
        // download.
        EXPECT_EQ(outcome->events, (std::vector<std::string> { "header 200", "file" }));
        EXPECT_EQ(outcome->path, entry.path);
        EXPECT_NE(outcome->headersJson.find("\"ETag\":\"\\\"held\\\"\""), std::string::npos) << outcome->headersJson;
        EXPECT_TRUE(outcome->callbackDeleted);
    }
    // A plain comparison keeps 200000 bytes of binary out of a failure message.
    EXPECT_TRUE(readText(entry.path) == body) << "the cache file holds other bytes than the one response";
    // Two downloads writing side by side could have left the headers twice.
    EXPECT_EQ(occurrences(readText(entry.path + "#header"), "ETag:"), 1u);
    EXPECT_EQ(m_server.requestCount("/shared.bin"), 1);
    EXPECT_TRUE(temporaryFilesBeside(entry.path).empty());
    EXPECT_EQ(network->taskManager().taskCount(), 0u);
}

TEST_F(NetworkTest, SynchronousGetDuringADownloadOfTheSameFileWritesAFileOfItsOwn)
{
    const std::string body = patternBody(200000);
    serveHeldBack(m_server, "/both.bin", body);
    auto network = makeNetwork();
    auto downloading = start(*network, makeRequest(m_server.url("/both.bin")));
    ASSERT_TRUE(runUntil([&] { return downloading->progressLoaded > 0; }));

    // This call has to finish while the first download is still held, because the stalls are
    // released after it returns; joining that download would block both. The server sends the
    // second request its body whole.
    auto blocked = std::make_shared<Outcome>();
    (void)network->request(makeRequest(m_server.url("/both.bin")), std::make_unique<RecordingCallback>(blocked));
    EXPECT_EQ(blocked->events, (std::vector<std::string> { "header 200", "file" }));
    EXPECT_TRUE(readText(blocked->path) == body) << "the synchronous answer was mixed with the running download";

    m_server.releaseStalls();
    ASSERT_TRUE(runUntil([&] { return downloading->done(); }));
    EXPECT_EQ(downloading->events, (std::vector<std::string> { "header 200", "file" }));
    // Both end at the one cache path; separate temporary files keep the two bodies from mixing on
    // the way there.
    EXPECT_EQ(downloading->path, blocked->path);
    EXPECT_TRUE(readText(downloading->path) == body) << "the cache file holds other bytes than one response";
    EXPECT_EQ(m_server.requestCount("/both.bin"), 2);
    EXPECT_TRUE(temporaryFilesBeside(downloading->path).empty());
}

TEST_F(NetworkTest, AbortingOneOfTwoJoinedGetsLeavesTheOtherItsFile)
{
    const std::string body = patternBody(100000);
    struct Row {
        const char* path;
        bool abortFirst;
        std::vector<std::string> abortedEvents; // the first has heard the header
        int requests; // the second takes an aborted first one's download over
    };
    // An aborted first request has already heard its header and its download ends with it, so the
    // second asks the server again: two requests. A second that merely joined drops out before it
    // has heard the header, and the one download goes on.
    const Row rows[] = {
        { "/first-aborted.bin", true, { "header 200", "abort" }, 2 },
        { "/second-aborted.bin", false, { "abort" }, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // A server of the row's own: releasing its stalls is for good.
        TestHttpServer server;
        serveHeldBack(server, row.path, body);
        auto network = makeNetwork();
        int firstHandle = 0;
        int secondHandle = 0;
        auto first = start(*network, makeRequest(server.url(row.path)), &firstHandle);
        ASSERT_TRUE(runUntil([&] { return first->progressLoaded > 0; }));
        auto second = start(*network, makeRequest(server.url(row.path)), &secondHandle);

        network->abort(row.abortFirst ? firstHandle : secondHandle);
        // The abort must be heard while the body is still held, or the request could finish
        // normally first.
        ASSERT_TRUE(runUntil([&] { return (row.abortFirst ? first : second)->done(); }));
        server.releaseStalls();
        ASSERT_TRUE(runUntil([&] { return first->done() && second->done(); }));

        const auto& aborted = row.abortFirst ? first : second;
        const auto& kept = row.abortFirst ? second : first;
        EXPECT_EQ(aborted->events, row.abortedEvents);
        EXPECT_EQ(kept->events, (std::vector<std::string> { "header 200", "file" }));
        EXPECT_TRUE(readText(kept->path) == body);
        EXPECT_EQ(server.requestCount(row.path), row.requests);
        EXPECT_EQ(network->taskManager().taskCount(), 0u);
    }
}

TEST_F(NetworkTest, EndlessRedirectsFail)
{
    m_server.serve("/loop", 302, "", { { "Location", "/loop" } });
    auto outcome = load(*makeNetwork(), makeRequest(m_server.url("/loop"), kRequestGet));
    EXPECT_EQ(outcome->events, (std::vector<std::string> { "error" }));
    // The first request plus the kMaxRedirects that are followed; the last answer is one redirect
    // too many.
    EXPECT_EQ(m_server.requestCount("/loop"), Network::kMaxRedirects + 1);
}

TEST_F(NetworkTest, PauseAndResumeContinueWithARangeRequest)
{
    std::string whole(30000, 'a');
    // The letters repeat every 26 bytes, and 10000 % 26 is 16, so the resumed part has to begin
    // with q. A part joined one byte off would show.
    for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = static_cast<char>('a' + i % 26);
    m_server.get("/big.bin", [this, whole](const httplib::Request& request, httplib::Response& response) {
        if (request.has_header("Range")) {
            // The library answers a range of the whole body with 206.
            response.set_content(whole, "application/octet-stream");
            return;
        }
        response.set_content_provider(whole.size(), "application/octet-stream",
            [this, whole](size_t offset, size_t, httplib::DataSink& sink) {
                // Without a range the first call sends 10000 bytes; the next waits and then breaks
                // off, so the whole file can come only through a range request.
                if (offset == 0)
                    return sink.write(whole.data(), 10000);
                m_server.stall(std::chrono::seconds(20));
                return false;
            });
    });
    auto network = makeNetwork();
    auto outcome = start(*network, makeRequest(m_server.url("/big.bin"), kRequestCachedGet));
    // Waits for exactly 10000 bytes, so that the range asked for after the pause is known.
    ASSERT_TRUE(runUntil([&] { return outcome->progressLoaded == 10000; }));

    network->pause();
    network->resume();

    ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
    // Two responses make up the file, yet the caller hears one header, with 200 rather than the
    // 206 of the second.
    EXPECT_EQ(outcome->events, (std::vector<std::string> { "header 200", "file" }));
    EXPECT_EQ(m_server.lastRequest("/big.bin")->header("Range"), "bytes=10000-");
    EXPECT_EQ(readText(outcome->path), whole);
}

TEST_F(NetworkTest, AbortWhilePausedEndsTheRequestAtOnce)
{
    m_server.get("/slow", [this](const httplib::Request&, httplib::Response& response) {
        m_server.stall(std::chrono::seconds(20));
        response.set_content("late", "text/plain");
    });
    auto network = makeNetwork();
    int handle = 0;
    auto outcome = start(*network, makeRequest(m_server.url("/slow"), kRequestGet), &handle);
    ASSERT_TRUE(runUntil([&] { return m_server.requestCount("/slow") > 0; }));
    network->pause();

    network->abort(handle);

    // The abort has to arrive before resume is called; a paused request may not wait for it.
    ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
    EXPECT_EQ(outcome->events, (std::vector<std::string> { "abort" }));
    network->resume();
    EXPECT_EQ(network->taskManager().taskCount(), 0u);
}

TEST_F(NetworkTest, StopDropsRunningRequestsWithoutAnyCallback)
{
    m_server.get("/slow", [this](const httplib::Request&, httplib::Response& response) {
        m_server.stall(std::chrono::seconds(20));
        response.set_content("late", "text/plain");
    });
    auto network = makeNetwork();
    int handle = 0;
    auto outcome = start(*network, makeRequest(m_server.url("/slow")), &handle);
    ASSERT_TRUE(runUntil([&] { return m_server.requestCount("/slow") > 0; }));

    network->stop();
    // The handle belongs to a dropped request, so this must not call anything.
    network->abort(handle);
    // The condition is false throughout, so completions run for a full second and a late callback
    // would show.
    runUntil([] { return false; }, std::chrono::seconds(1));

    EXPECT_TRUE(outcome->events.empty());
    // The callback is deleted unheard, so what it owns is still released.
    EXPECT_TRUE(outcome->callbackDeleted);
    EXPECT_EQ(network->taskManager().taskCount(), 0u);
    // Later requests are registered but never started.
    auto after = start(*network, makeRequest(m_server.url("/slow"), kRequestGet));
    runUntil([] { return false; }, std::chrono::seconds(0));
    EXPECT_TRUE(after->events.empty());
    EXPECT_EQ(m_server.requestCount("/slow"), 1);
}

TEST_F(NetworkTest, StaleHandlesAreIgnoredByAbort)
{
    m_server.serve("/s", 200, "s");
    auto network = makeNetwork();
    int handle = 0;
    auto outcome = start(*network, makeRequest(m_server.url("/s"), kRequestGet), &handle);
    ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
    // No handle, the value of a cached answer, a finished request and a number not given out.
    for (int stale : { 0, -1, handle, handle + 1000 })
        network->abort(stale);
    EXPECT_EQ(outcome->events, (std::vector<std::string> { "header 200", "data" }));
}

} // namespace
} // namespace ostrel::test

#else

// Takes the suite's place in a build without the server, so that the report shows a skip instead
// of no network tests.
TEST(NetworkTest, NeedsTheTestHttpServer)
{
    GTEST_SKIP() << "built without cpp-httplib's compile flags; see tests/support/TestHttpServer.h";
}

#endif
