// Runs the built ostrel-player headless on the demo mini-game in the
// mini-game mode: the package from disk, its plugin, storage kept between
// runs, a file written and read back, subpackages from the stand-in server,
// touches, the life cycle and the exit request. The game prints what it sees
// with console.log as "game: ..." lines.

#include "ProgramTestSupport.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using programtest::Child;
using programtest::StandinServer;
using programtest::readFile;
using programtest::TempFolder;

const fs::path kMiniGame = OSTREL_MINIGAME_DIR;

// The "game: " and "stage2: " lines of a log, in order.
std::vector<std::string> gameLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        for (const char* prefix : { "game: ", "stage2: " }) {
            const size_t at = line.find(prefix);
            if (at != std::string::npos)
                lines.push_back(line.substr(at));
        }
    }
    return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class MiniGameProgramTest : public ::testing::Test {
protected:
    // Runs the mini-game until it asks to exit (after `exitAfter` frames of
    // its own) or the frame limit ends the player; gives the exit status.
    int runGame(const std::string& launchOptions, const std::vector<std::string>& extra = {},
        const std::vector<std::string>& drive = {})
    {
        std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", (kMiniGame / "minigame.zip").string(),
            "--headless", "--frames", "600", "--screen", "200x100", "--home", (folder.path() / "home").string(),
            "--option", "runtime.mode=" + mode, "--option", "wx.pluginPath=" + (kMiniGame / "plugin.zip").string(),
            "--option", "wx.launchOptions=" + launchOptions };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        if (!drive.empty()) {
            const fs::path driveFile = folder.path() / "drive.jsonl";
            std::ofstream out(driveFile);
            for (const std::string& line : drive)
                out << line << '\n';
            arguments.insert(arguments.end(), { "--drive", driveFile.string() });
        }
        Child player(arguments, folder.path() / "player.log");
        EXPECT_TRUE(player.started());
        const int status = player.wait(120);
        log = readFile(folder.path() / "player.log");
        return status;
    }

    TempFolder folder;
    std::string log;
    std::string mode = "1";
};

TEST_F(MiniGameProgramTest, RunsFromItsPackageKeepsStorageAndExitsWhenAsked)
{
    ASSERT_EQ(runGame(R"({"exitAfter":60})"), 0) << log;
    std::vector<std::string> lines = gameLines(log);
    EXPECT_TRUE(has(lines, "game: started object true")) << log;
    EXPECT_TRUE(has(lines, "game: runs 1")) << log;
    EXPECT_TRUE(has(lines, "game: file hello 1")) << log;
    EXPECT_TRUE(has(lines, "game: exitMiniProgram:ok")) << log;
    EXPECT_NE(log.find("plugin: loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("load plugin cost "), std::string::npos) << log;
    // The states come once each, "starting" first.
    const size_t starting = log.find(R"(@onState {"state":"starting"})");
    const size_t running = log.find(R"(@onState {"state":"running"})");
    ASSERT_NE(starting, std::string::npos) << log;
    ASSERT_NE(running, std::string::npos) << log;
    EXPECT_LT(starting, running);
    EXPECT_EQ(log.find(R"(@onState {"state":"starting"})", starting + 1), std::string::npos) << log;

    // The next run with the same home reads what the first one stored.
    ASSERT_EQ(runGame(R"({"exitAfter":60})"), 0) << log;
    lines = gameLines(log);
    EXPECT_TRUE(has(lines, "game: runs 2")) << log;
    EXPECT_TRUE(has(lines, "game: file hello 2")) << log;
}

TEST_F(MiniGameProgramTest, MixedModeRunsThePageAndTheGameAndReportsEachStateOnce)
{
    mode = "2";
    ASSERT_EQ(runGame(R"({"exitAfter":60})"), 0) << log;
    EXPECT_NE(log.find("page: window object wx object"), std::string::npos) << log;
    EXPECT_TRUE(has(gameLines(log), "game: exitMiniProgram:ok")) << log;
    for (const char* state : { R"(@onState {"state":"starting"})", R"(@onState {"state":"running"})" }) {
        const size_t first = log.find(state);
        ASSERT_NE(first, std::string::npos) << state << "\n" << log;
        EXPECT_EQ(log.find(state, first + 1), std::string::npos) << state << "\n" << log;
    }
}

TEST_F(MiniGameProgramTest, PluginWithoutItsScriptFailsAndTheGameStillStarts)
{
    const fs::path empty = folder.path() / "empty.zip";
    fs::copy_file(kMiniGame / "subpack" / "stage2.zip", empty);
    ASSERT_EQ(runGame(R"({"exitAfter":30})", { "--option", "wx.pluginPath=" + empty.string() }), 0) << log;
    EXPECT_NE(log.find("load plugin(" + empty.string() + ") failed"), std::string::npos) << log;
    EXPECT_TRUE(has(gameLines(log), "game: exitMiniProgram:ok")) << log;
}

TEST_F(MiniGameProgramTest, SubpackagesComeFromThePackageHost)
{
    // The package host names its folder through the game id marker, which the
    // runtime fills in when it mounts the game.
    StandinServer server(kMiniGame, folder.path() / "server.log", StandinServer::Requests::kLogged);
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
    const struct {
        const char* name;
        const char* expected;
    } rows[] = {
        { "stage2", "game: subpackage ok" },
        { "missing", "game: subpackage download subpackage failed" },
        { "../x", "game: subpackage download subpackage failed" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string options = std::string(R"({"exitAfter":120,"subpackage":")") + row.name + "\"}";
        ASSERT_EQ(runGame(options, { "--option", "wx.packHost=" + server.origin() + "/{{GAME_ID}}/", "--option", "wx.gameId=subpack" }),
            0) << log;
        const std::vector<std::string> lines = gameLines(log);
        EXPECT_TRUE(has(lines, row.expected)) << log;
        EXPECT_EQ(has(lines, "stage2: running"), std::string(row.name) == "stage2") << log;
        if (std::string(row.name) == "stage2") {
            EXPECT_TRUE(has(lines, "game: progress 100")) << log;
        }
    }
    // The server saw the two downloads and nothing for the name that leaves
    // its folder.
    const std::string served = readFile(folder.path() / "server.log");
    EXPECT_NE(served.find("GET /subpack/stage2.zip 200"), std::string::npos) << served;
    EXPECT_NE(served.find("GET /subpack/missing.zip 404"), std::string::npos) << served;
    EXPECT_EQ(served.find("x.zip"), std::string::npos) << served;
}

TEST_F(MiniGameProgramTest, TouchesLifeCycleFrameRateAndTheWebGLCanvasReachTheGame)
{
    // Taps 60 refreshes apart count the game's ticks at 30 frames a second;
    // the game draws its WebGL canvas into the screen canvas each frame and
    // turns it from green to blue at its 40th frame.
    const fs::path snapshot = folder.path() / "shot.png";
    const std::vector<std::string> drive = { R"({"frame": 100, "tap": [50, 50]})", R"({"frame": 160, "tap": [50, 50]})",
        R"({"frame": 200, "app": "background"})", R"({"frame": 210, "app": "foreground"})" };
    ASSERT_EQ(runGame(R"({"probe":1,"webgl":1,"fps":30})", { "--frames", "260", "--snapshot", snapshot.string() }, drive), 0)
        << log;
    const std::vector<std::string> lines = gameLines(log);
    EXPECT_TRUE(has(lines, "game: line height true")) << log;
    EXPECT_TRUE(has(lines, "game: webgl true")) << log;
    EXPECT_TRUE(has(lines, "game: touch 1")) << log;
    const auto second = std::find_if(lines.begin(), lines.end(),
        [](const std::string& line) { return line.rfind("game: touch 1 ticks ", 0) == 0; });
    ASSERT_NE(second, lines.end()) << log;
    // A tap lands on a refresh or between two, so the span may gain or lose
    // one tick at its ends.
    EXPECT_NEAR(std::stoi(second->substr(std::string("game: touch 1 ticks ").size())), 30, 1) << log;
    const auto hide = std::find(lines.begin(), lines.end(), "game: hide");
    ASSERT_NE(hide, lines.end()) << log;
    EXPECT_NE(std::find(hide, lines.end(), "game: show"), lines.end()) << log;

    const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
    ASSERT_TRUE(image.has_value());
    const size_t middle = (static_cast<size_t>(image->height / 2) * image->width + image->width / 2) * 4;
    ASSERT_LT(middle + 3, image->pixels.size());
    EXPECT_EQ(image->pixels[middle], 0);
    EXPECT_EQ(image->pixels[middle + 1], 0);
    EXPECT_EQ(image->pixels[middle + 2], 255);
}

} // namespace
