// Runs the built ostrel-player headless with the script console on and drives
// it through the view layer with a drive file: it waits for the console
// button, taps it by its title, waits for the page's lines in the console,
// dumps the window tree, snapshots the screen, sends the app to the
// background and back, hands it a URL and ends the run.

#include "ProgramTestSupport.h"

#include <stb/stb_image.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using programtest::Child;
using programtest::kExitBound;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

std::vector<std::string> playerArguments(const std::string& entry, const std::filesystem::path& drive,
    const std::filesystem::path& folder)
{
    return { OSTREL_PLAYER_PROGRAM, "--entry", entry, "--headless", "--frames", programtest::kFramesBound, "--screen",
        "400x300", "--drive", drive.string(), "--home", (folder / "home").string(), "--option", "jsConsole=true",
        "--transcript", (folder / "transcript.jsonl").string() };
}

TEST(ViewLayerPageProgramTest, DriveFileTapsWaitsDumpsSnapshotsAndMovesTheApp)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    const std::filesystem::path tree = folder.path() / "tree.json";
    const std::filesystem::path screen = folder.path() / "screen.png";
    const std::filesystem::path drive = folder.path() / "drive.jsonl";
    std::ofstream(drive) << R"({"frame": 0, "wait": {"text": "JSConsole", "frames": 3000}})" << '\n'
                         << R"({"after": 0, "tap": {"text": "JSConsole"}})" << '\n'
                         << R"({"after": 0, "wait": {"text": "page: frame 60", "frames": 3000}})" << '\n'
                         << R"({"after": 0, "dump": ")" << tree.string() << "\"}\n"
                         << R"({"after": 1, "snapshot": ")" << screen.string() << "\"}\n"
                         << R"({"after": 0, "app": "background"})" << '\n'
                         << R"({"after": 60, "app": "foreground"})" << '\n'
                         << R"({"after": 0, "app": "active"})" << '\n'
                         << R"({"after": 0, "open-url": "demo://back?token=abc&x=1"})" << '\n'
                         << R"({"after": 0, "wait": {"text": "page: frame 90", "frames": 3000}})" << '\n'
                         << R"({"after": 0, "app": "terminate"})" << '\n';
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player(playerArguments(server.origin() + "/viewlayer/index.html", drive, folder.path()), logFile);
    ASSERT_TRUE(player.started());
    ASSERT_EQ(player.wait(kExitBound), 0) << readFile(logFile);
    const std::string log = readFile(logFile);

    // The game was paused between the background and the foreground, and
    // ran again once the app was back in front and active, as a person's
    // switch back to it makes it.
    const size_t background = log.find("ostrel-player: entered the background");
    const size_t foreground = log.find("ostrel-player: entering the foreground");
    ASSERT_NE(background, std::string::npos) << log;
    ASSERT_NE(foreground, std::string::npos) << log;
    EXPECT_EQ(log.substr(background, foreground - background).find("page: frame"), std::string::npos) << log;
    EXPECT_NE(log.find("page: frame", foreground), std::string::npos) << log;
    EXPECT_NE(log.find("ostrel-player: open URL demo://back?token=abc&x=1"), std::string::npos) << log;

    // The dump holds the button and the console's lines.
    std::ifstream treeFile(tree);
    const nlohmann::json windows = nlohmann::json::parse(treeFile, nullptr, false);
    ASSERT_TRUE(windows.is_array()) << readFile(tree);
    const std::string dumped = windows.dump();
    EXPECT_NE(dumped.find(R"("class":"Button")"), std::string::npos);
    EXPECT_NE(dumped.find(R"("text":"JSConsole")"), std::string::npos);
    EXPECT_NE(dumped.find(R"("class":"OstrelEAGLView")"), std::string::npos);
    EXPECT_NE(dumped.find("page: frame 60"), std::string::npos);

    // The snapshot is the presented screen with the windows over the game:
    // the button's blue sits in the bottom-right corner (10 and 20 pixels
    // inside its right and bottom edges, clear of its rounded corner).
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load(screen.string().c_str(), &width, &height, &channels, 4), stbi_image_free);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);
    const stbi_uc* button = pixels.get() + (static_cast<size_t>(600 - 2 * 15 - 20) * 800 + (800 - 2 * 25 - 10)) * 4;
    EXPECT_NEAR(button[0], 0, 8);
    EXPECT_NEAR(button[1], 106, 8);
    EXPECT_NEAR(button[2], 178, 8);

    // The transcript kept the URL with its token masked.
    const std::string transcript = readFile(folder.path() / "transcript.jsonl");
    EXPECT_NE(transcript.find("demo://back?token=***&x=1"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("token=abc"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find(R"("kind":"view-shown")"), std::string::npos) << transcript;
}

TEST(ViewLayerPageProgramTest, WaitThatTimesOutExitsWithStatusThreeAndNamesItsLine)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
    const std::filesystem::path drive = folder.path() / "drive.jsonl";
    std::ofstream(drive) << "# waits for what never shows\n"
                         << R"({"frame": 5, "wait": {"text": "no such text", "frames": 30}})" << '\n';
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player(playerArguments(server.origin() + "/viewlayer/index.html", drive, folder.path()), logFile);
    ASSERT_TRUE(player.started());
    EXPECT_EQ(player.wait(kExitBound), 3);
    EXPECT_NE(readFile(logFile).find("line 2: waited 30 frames for \"no such text\" in vain"), std::string::npos)
        << readFile(logFile);
}

TEST(ViewLayerPageProgramTest, MalformedStepFailsOptionParsingAndNamesItsLine)
{
    TempFolder folder;
    const std::filesystem::path drive = folder.path() / "drive.jsonl";
    std::ofstream(drive) << R"({"frame": 1, "tap": {"text": "OK"}})" << '\n'
                         << R"({"frame": 2, "swipe": {"from": [1, 2], "frames": 3}})" << '\n';
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", "http://127.0.0.1:9/", "--headless", "--drive", drive.string() },
        logFile);
    ASSERT_TRUE(player.started());
    EXPECT_EQ(player.wait(kExitBound), 2);
    EXPECT_NE(readFile(logFile).find("line 2: \"swipe\" expects"), std::string::npos) << readFile(logFile);
}

} // namespace
