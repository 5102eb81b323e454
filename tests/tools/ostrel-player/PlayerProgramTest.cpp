// Runs the built ostrel-player headless against the stand-in server serving
// the demo game.

#include "ProgramTestSupport.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using programtest::Child;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

class PlayerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<StandinServer>(std::string(OSTREL_SOURCE_DIR) + "/demo/game", folder.path() / "server.log");
        ASSERT_FALSE(m_server->origin().empty()) << readFile(folder.path() / "server.log");
        entry = m_server->origin() + "/index.html";
    }

    // Runs the player headless with the arguments until its log holds
    // `last`; gives its exit status.
    int runPlayer(std::vector<std::string> arguments, const std::string& last)
    {
        // The shared arguments go in front, so a test's own options come after them on the command
        // line.
        arguments.insert(arguments.begin(), { OSTREL_PLAYER_PROGRAM, "--entry", entry, "--headless", "--frames",
                                                programtest::kFramesBound, "--home", (folder.path() / "home").string() });
        Child player(arguments, folder.path() / "player.log");
        EXPECT_TRUE(player.started());
        // A text that never comes is recorded as a failure without leaving the function, so the
        // player is still stopped below.
        EXPECT_TRUE(programtest::waitForLogText(folder.path() / "player.log", last)) << "never logged: " << last;
        return programtest::stopPlayer(player);
    }

    std::string playerLog() const { return readFile(folder.path() / "player.log"); }

    TempFolder folder;
    std::string entry;

private:
    // Declared after the folder and so destroyed before it: the server is gone before the folder
    // that holds its log.
    std::unique_ptr<StandinServer> m_server;
};

TEST_F(PlayerProgramTest, HeadlessRunPresentsFramesWritesASnapshotAndExitsCleanly)
{
    const std::filesystem::path snapshot = folder.path() / "out" / "shot.png";
    std::filesystem::create_directories(snapshot.parent_path());
    // At scale 1 a point is one pixel, so 400x300 points must give a 400 x 300 snapshot; scale 2
    // would give 800 x 600.
    ASSERT_EQ(runPlayer({ "--screen", "400x300", "--scale", "1", "--snapshot", snapshot.string() }, "@ostrelGameStarted"), 0)
        << playerLog();

    const std::string log = playerLog();
    EXPECT_NE(log.find(":ALWAYS:OstrelRuntimeVersion:1.1.2(24082931)"), std::string::npos) << log;
    EXPECT_NE(log.find("ostrel-player: @ostrelGameStarted -1"), std::string::npos) << log;
    const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
    ASSERT_TRUE(image.has_value()) << "no snapshot at " << snapshot;
    EXPECT_EQ(image->width, 400);
    EXPECT_EQ(image->height, 300);
}

TEST_F(PlayerProgramTest, GameWaitsForTheNetworkAndStartsWhenItComesUp)
{
    ASSERT_EQ(runPlayer({ "--network-up-after", "10" }, "OstrelRuntimeVersion:"), 0) << playerLog();

    const std::string log = playerLog();
    const size_t waiting = log.find("ostrel-player: no network; the game starts when it is reachable");
    const size_t started = log.find("OstrelRuntimeVersion:");
    ASSERT_NE(waiting, std::string::npos) << log;
    // Needed before the comparison: npos is the largest size_t, so a start that was never logged
    // would still count as later than the wait.
    ASSERT_NE(started, std::string::npos) << log;
    EXPECT_LT(waiting, started);
}

} // namespace
