// Runs the built ostrel-player headless on a page whose input element takes
// the focus, types into the native edit box with a drive script and reads the
// element's events that the page printed.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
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

    // The page has long loaded when the typing starts.
    const std::filesystem::path drive = folder.path() / "drive.jsonl";
    {
        std::ofstream out(drive);
        out << R"({"frame": 150, "type": "héllo"})" << '\n'
            << R"({"frame": 151, "type": "12345"})" << '\n'
            << R"({"frame": 152, "key": "return"})" << '\n';
    }
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/textinput/index.html", "--headless", "--frames", "180",
                     "--screen", "400x300", "--drive", drive.string(), "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    ASSERT_EQ(player.wait(60), 0);
    const std::string log = readFile(logFile);

    const std::vector<std::string> printed = programtest::pageLines(log);
    // The box admits 8 characters: the second typing is cut.
    const std::vector<std::string> expected = { "focus", "input héllo", "input héllo123", "blur héllo123" };
    EXPECT_EQ(printed, expected) << log;
}

} // namespace
