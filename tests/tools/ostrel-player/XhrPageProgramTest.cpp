// Runs the built ostrel-player headless on pages that make XMLHttpRequests
// to the stand-in server (files for GET, its echo service for POST) or to a
// loopback server of the test's own, and reads what the pages printed.

#include "ProgramTestSupport.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using programtest::Child;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

TEST(XhrPageProgramTest, APageGetsAndPostsTextJsonAndBytesAndLoadsErrorStatusesWithTheirBodies)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/xhr/index.html", "--headless", "--frames", programtest::kFramesBound,
                     "--screen", "200x100", "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    // The page prints one line per request and "sent"; it is done once all
    // of them are in.
    const size_t expectedLines = 14;
    EXPECT_TRUE(programtest::waitForLog(logFile, [&](const std::string& text) { return programtest::pageLines(text).size() >= expectedLines; }));
    ASSERT_EQ(programtest::stopPlayer(player), 0);
    const std::string log = readFile(logFile);

    const std::vector<std::string> printed = programtest::pageLines(log);
    // The synchronous requests are done before send returns, so they come
    // before "sent", with their status and headers; the others answer in
    // later frames, in any order.
    ASSERT_GE(printed.size(), 3u) << log;
    EXPECT_EQ(printed[0], "sync 200 fetched at once [text/plain; charset=utf-8] in state 4") << log;
    EXPECT_EQ(printed[1], "sync missing 404 404 Not Found [text/plain; charset=utf-8] in state 4") << log;
    EXPECT_EQ(printed[2], "sent") << log;
    const char* expected[] = {
        "text 200 hello xhr typed",
        "json 200 forest 3",
        "json type 200 forest",
        "bytes 200 0 1 2 250 255",
        "post text 200 posted words POST typed",
        "post json 200 12",
        "post bytes 200 9 8 0 7",
        // An error status loads with that status and the server's body;
        // only a request that gets no answer ends as an error event.
        "get beside post 405 405 Method Not Allowed",
        "missing 404 404 Not Found in state 4",
        "missing bytes 404 404 Not Found",
        "refused error event for http://127.0.0.1:1/nothing status true",
    };
    for (const char* line : expected) {
        SCOPED_TRACE(line);
        EXPECT_EQ(std::count(printed.begin(), printed.end(), line), 1) << log;
    }
    static_assert(std::size(expected) + 3 == expectedLines);
    EXPECT_EQ(printed.size(), expectedLines) << log;
    EXPECT_NE(log.find("Downloading missing.json FAILED. errorCode: 404"), std::string::npos) << log;
    EXPECT_NE(log.find("Downloading missing.bin FAILED. errorCode: 404"), std::string::npos) << log;
}

TEST(XhrPageProgramTest, EveryTokenMethodGoesOutByItsNameWithItsBodyAndAnyOtherIsRefusedUnsent)
{
    TempFolder folder;
    const std::filesystem::path serverLog = folder.path() / "server.log";
    StandinServer server(programtest::kPages, serverLog, StandinServer::Requests::kLogged);
    ASSERT_FALSE(server.origin().empty()) << readFile(serverLog);

    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/xhr/methods.html", "--headless", "--frames",
                     programtest::kFramesBound, "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    EXPECT_TRUE(programtest::waitForLogText(logFile, "page: done")) << readFile(logFile);
    ASSERT_EQ(programtest::stopPlayer(player), 0);
    const std::string log = readFile(logFile);

    std::vector<std::string> printed = programtest::pageLines(log);
    std::sort(printed.begin(), printed.end());
    std::vector<std::string> expected = {
        "DELETE 200 DELETE id=4",
        "PATCH 200 PATCH {\"hp\":3}",
        "OPTIONS 200 OPTIONS probe",
        "delete 200 DELETE gone",
        "Frob 200 Frob frobbed",
        "done",
    };
    for (const char* method : { R"("")", R"("GE T")", R"("GET\r\nX-Injected: 1")", R"("LÖSCHEN")" }) {
        const std::string name = std::string(method).substr(1, std::string(method).size() - 2);
        expected.push_back(std::string("refused ") + method + " SyntaxError 12 true state 0 \"Failed to execute 'open' on "
            + "'XMLHttpRequest': '" + name + "' is not a valid HTTP method.\"");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(printed, expected) << log;

    // The server saw each method by its name, and nothing of the refused ones.
    const std::string served = readFile(serverLog);
    for (const char* line : { "DELETE /echo/delete 200", "PATCH /echo/patch 200", "OPTIONS /echo/options 200",
             "DELETE /echo/lower 200", "Frob /echo/custom 200" })
        EXPECT_NE(served.find(line), std::string::npos) << line << "\n" << served;
    EXPECT_EQ(served.find("/echo/bad"), std::string::npos) << served;
}

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)

// Serves a file of the pages folder as a file that revalidates: "no-cache"
// with an ETag, 304 when the client holds it already.
void serveRevalidated(ostrel::test::TestHttpServer& server, const std::string& path, const std::string& file,
    const std::string& contentType)
{
    const std::string body = readFile(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages/" + file);
    server.get(path, [body, contentType](const httplib::Request& request, httplib::Response& response) {
        response.set_header("ETag", "\"v1\"");
        response.set_header("Cache-Control", "no-cache");
        if (request.get_header_value("If-None-Match") == "\"v1\"") {
            response.status = 304;
            return;
        }
        response.set_content(body, contentType);
    });
}

TEST(XhrPageProgramTest, RedirectedGetsLoadTheirTargetsAndAStoredPermanentRedirectAsksNoMore)
{
    ostrel::test::TestHttpServer server;
    ASSERT_TRUE(server.isListening());
    serveRevalidated(server, "/xhr/redirect.html", "xhr/redirect.html", "text/html");
    serveRevalidated(server, "/xhr/greeting.txt", "xhr/greeting.txt", "text/plain; charset=utf-8");
    serveRevalidated(server, "/xhr/level.json", "xhr/level.json", "application/json");
    serveRevalidated(server, "/xhr/new/greeting.txt", "xhr/greeting.txt", "text/plain; charset=utf-8");
    serveRevalidated(server, "/xhr/new/level.json", "xhr/level.json", "application/json");
    server.serve("/xhr/temporary.txt", 302, "", { { "Location", "greeting.txt" } });
    server.serve("/xhr/temporary.json", 302, "", { { "Location", "/xhr/level.json" } });
    server.serve("/xhr/permanent.txt", 301, "", { { "Location", "new/greeting.txt" } });
    server.serve("/xhr/permanent.json", 301, "", { { "Location", server.url("/xhr/new/level.json") } });

    TempFolder folder;
    const std::vector<std::string> expected = {
        "temporary text 200 hello xhr",
        "temporary json 200 forest 3",
        "permanent text 200 hello xhr",
        "permanent json 200 forest 3",
    };
    // The second run has the first run's cache (the same home folder).
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::filesystem::path logFile = folder.path() / ("player" + std::to_string(run) + ".log");
        Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.url("/xhr/redirect.html"), "--headless", "--frames",
                         programtest::kFramesBound, "--screen", "200x100", "--home", (folder.path() / "home").string() },
            logFile);
        ASSERT_TRUE(player.started());
        EXPECT_TRUE(programtest::waitForLogText(logFile, "page: done")) << readFile(logFile);
        ASSERT_EQ(programtest::stopPlayer(player), 0);
        const std::string log = readFile(logFile);

        std::vector<std::string> printed = programtest::pageLines(log);
        ASSERT_FALSE(printed.empty()) << log;
        EXPECT_EQ(printed.back(), "done") << log;
        printed.pop_back();
        std::sort(printed.begin(), printed.end());
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(printed, sorted) << log;

        // A temporary redirect is asked again in every run; a permanent one
        // only in the first, after which its stored target is used.
        EXPECT_EQ(server.requestCount("/xhr/temporary.txt"), run);
        EXPECT_EQ(server.requestCount("/xhr/temporary.json"), run);
        EXPECT_EQ(server.requestCount("/xhr/permanent.txt"), 1);
        EXPECT_EQ(server.requestCount("/xhr/permanent.json"), 1);
        EXPECT_EQ(server.requestCount("/xhr/new/level.json"), run);
    }
    // The second run revalidated the targets it had stored.
    EXPECT_EQ(server.lastRequest("/xhr/new/greeting.txt")->header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(server.lastRequest("/xhr/level.json")->header("If-None-Match"), "\"v1\"");
}

#endif

} // namespace
