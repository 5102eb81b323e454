// Runs the built ostrel-player headless on a page whose input element takes
// the focus, types into the native edit box with a drive script and reads the
// element's events that the page printed.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using programtest::Child;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

TEST(TextInputPageProgramTest, TypedTextReachesTheFocusedInputAndReturnBlursIt)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    // The typing and the Return come together in one frame, and again every
    // half second: the rounds before the page has loaded and focused its
    // input find no box to type into, the first one after it types and ends
    // the editing, and those after it find no box again.
    const std::filesystem::path drive = folder.path() / "drive.jsonl";
    {
        std::ofstream out(drive);
        for (int frame = 30; frame < std::stoi(programtest::kFramesBound); frame += 30) {
            out << R"({"frame": )" << frame << R"(, "type": "héllo"})" << '\n'
                << R"({"frame": )" << frame << R"(, "type": "12345"})" << '\n'
                << R"({"frame": )" << frame << R"(, "key": "return"})" << '\n';
        }
    }
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/textinput/index.html", "--headless", "--frames",
                     programtest::kFramesBound, "--screen", "400x300", "--drive", drive.string(), "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    EXPECT_TRUE(programtest::waitForLogText(logFile, "page: blur"));
    // Two more rounds, which must change nothing.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(programtest::stopPlayer(player), 0);
    const std::string log = readFile(logFile);

    const std::vector<std::string> printed = programtest::pageLines(log);
    // The box admits 8 characters: the second typing is cut.
    const std::vector<std::string> expected = { "focus", "input héllo", "input héllo123", "blur héllo123" };
    EXPECT_EQ(printed, expected) << log;
}

} // namespace
