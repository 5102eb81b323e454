// Runs the built ostrel-player headless with the script console on and drives
// it with a drive file that long-presses the game view, composes text in the
// input the press focused, replaces the composition, waits until the
// composed text has gone from the screen and ends the editing.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using programtest::Child;
using programtest::kExitBound;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

TEST(MotionPageProgramTest, DriveFileLongPressesComposesAndWaitsUntilTheCompositionHasGone)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    // The console is shown to read the page's lines and hidden while the
    // game view is pressed, since it lies over the game. While the page's
    // field is focused the keyboard lies over the console's button, so the
    // focus is seen as the keyboard coming up and the console is opened
    // again once the return key has put the keyboard away.
    const std::filesystem::path drive = folder.path() / "drive.jsonl";
    std::ofstream(drive) << R"({"frame": 0, "wait": {"text": "JSConsole", "frames": 3000}})" << '\n'
                         << R"({"after": 0, "tap": {"text": "JSConsole"}})" << '\n'
                         << R"({"after": 0, "wait": {"text": "page: ready", "frames": 3000}})" << '\n'
                         << R"({"after": 0, "tap": {"text": "JSConsole"}})" << '\n'
                         << R"({"after": 1, "long-press": {"class": "OstrelEAGLView", "frames": 60}})" << '\n'
                         << R"({"after": 0, "wait": {"keyboard": "shown", "frames": 600}})" << '\n'
                         << R"({"after": 0, "compose": "nihao"})" << '\n'
                         << R"({"after": 0, "wait": {"text": "nihao", "frames": 600}})" << '\n'
                         << R"({"after": 0, "type": "你好"})" << '\n'
                         << R"({"after": 0, "wait": {"gone": "nihao", "frames": 600}})" << '\n'
                         << R"({"after": 0, "key": "return"})" << '\n'
                         << R"({"after": 0, "wait": {"keyboard": "hidden", "frames": 600}})" << '\n'
                         << R"({"after": 0, "tap": {"text": "JSConsole"}})" << '\n'
                         << R"({"after": 0, "wait": {"text": "page: blur 你好", "frames": 600}})" << '\n'
                         << R"({"after": 0, "app": "terminate"})" << '\n';
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/motion/index.html", "--headless", "--frames",
                     programtest::kFramesBound, "--screen", "400x300", "--drive", drive.string(), "--home",
                     (folder.path() / "home").string(), "--option", "jsConsole=true" },
        logFile);
    ASSERT_TRUE(player.started());
    ASSERT_EQ(player.wait(kExitBound), 0) << readFile(logFile);
    const std::string log = readFile(logFile);

    // One press, held long enough; the composition was replaced, never
    // committed.
    const std::vector<std::string> expected = { "ready", "touchstart", "long press", "focus", "blur 你好" };
    EXPECT_EQ(programtest::pageLines(log), expected) << log;
}

} // namespace
