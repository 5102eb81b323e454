// Runs the built ostrel-player headless on a page served by the stand-in
// server that opens a WebSocket to the server's echo service, sends a text
// and a binary message, and closes once both came back. The page prints with
// console.log, which reaches the engine log as JS:INFO.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using programtest::Child;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

TEST(WebSocketPageProgramTest, APageHearsItsTextAndBinaryMessagesEchoedAndTheSocketOpenAndClose)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
    const std::string port = server.origin().substr(server.origin().rfind(':') + 1);

    // The page finds the server's port in its query.
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/websocket/index.html?port=" + port, "--headless", "--frames",
                     programtest::kFramesBound, "--screen", "200x100", "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    // The run ends once the socket has closed.
    EXPECT_TRUE(programtest::waitForLogText(logFile, "page: close"));
    ASSERT_EQ(programtest::stopPlayer(player), 0);
    const std::string log = readFile(logFile);

    const std::vector<std::string> printed = programtest::pageLines(log);
    // The echo answers in the order of sending; the close carries the code
    // and reason the page closed with.
    const std::vector<std::string> expected = {
        "created in state 0",
        "open in state 1",
        "text hello socket",
        "binary 1 2 0 255",
        "close 1000 done in state 3",
    };
    EXPECT_EQ(printed, expected) << log;
}

} // namespace
