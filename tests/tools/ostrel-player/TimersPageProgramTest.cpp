// Runs the built ostrel-player headless on a page that sets timeouts and an
// interval while it is busy, from its first script and from animation frames,
// and checks on the page's monotonic clock that none fired before its
// delay.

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

TEST(TimersPageProgramTest, NoTimerFiresBeforeItsDelayOnThePageClock)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/timers/index.html", "--headless", "--frames", programtest::kFramesBound,
                     "--screen", "200x100", "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(programtest::waitForLogText(logFile, "page: all fired")) << readFile(logFile);
    ASSERT_EQ(programtest::stopPlayer(player), 0);
    const std::string log = readFile(logFile);

    std::vector<std::string> printed = programtest::pageLines(log);
    // Timers of different delays may fire in one frame, in the order they
    // were set; only what each printed matters.
    std::sort(printed.begin(), printed.end());
    const std::vector<std::string> expected = {
        "all fired",
        "first script 0 on time",
        "first script 120 on time",
        "first script 300 on time",
        "first script interval tick 1 100 on time",
        "first script interval tick 2 200 on time",
        "first script interval tick 3 300 on time",
        "second frame 200 on time",
        "second frame 40 on time",
        "third frame 150 on time",
    };
    EXPECT_EQ(printed, expected) << log;
}

} // namespace
