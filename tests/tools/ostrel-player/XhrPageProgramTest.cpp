// Runs the built ostrel-player headless on a page that makes XMLHttpRequests
// to the stand-in server (files for GET, its echo service for POST) and reads
// what the page printed.

#include "ProgramTestSupport.h"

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
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/xhr/index.html", "--headless", "--frames", "180",
                     "--screen", "200x100", "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    ASSERT_EQ(player.wait(60), 0);
    const std::string log = readFile(logFile);

    const std::vector<std::string> printed = programtest::pageLines(log);
    // The synchronous request is done before send returns, so it comes
    // before "sent"; the others answer in later frames, in any order.
    ASSERT_GE(printed.size(), 2u) << log;
    EXPECT_EQ(printed[0], "sync fetched at once in state 4") << log;
    EXPECT_EQ(printed[1], "sent") << log;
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
    EXPECT_EQ(printed.size(), std::size(expected) + 2) << log;
    EXPECT_NE(log.find("Downloading missing.json FAILED. errorCode: 404"), std::string::npos) << log;
    EXPECT_NE(log.find("Downloading missing.bin FAILED. errorCode: 404"), std::string::npos) << log;
}

} // namespace
