// Runs the built ostrel-player headless, on the default screen, on a page with
// a Phaser 3 game (pinned in third_party/js as a test fixture and served
// beside the page): its scene loads a picture, shows it as three sprites
// beside a rectangle, and Phaser's Scale Manager fits and centres the 400 x
// 200 game on the screen. Checks what the page printed and where the shapes
// show in the snapshot, with the canvas renderer and with WebGL.

#include "ProgramTestSupport.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using programtest::Child;
using programtest::kPages;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

struct Probe {
    const char* what;
    int x, y; // snapshot pixels, rows top first
    int r, g, b;
};

// Where a standard browser draws the scene on an 812 x 375 view at scale 2:
// the game fitted to 750 x 375 and centred, between black bars 31 points
// wide. Each probe sits well inside its shape. The picture's top half is
// orange-red and its bottom half blue.
const std::vector<Probe> kBrowserProbes = {
    { "sprite at scale 1, top half", 362, 232, 224, 64, 32 },
    { "sprite at scale 1, bottom half", 362, 292, 32, 96, 224 },
    { "sprite at scale 2, top half", 812, 315, 224, 64, 32 },
    { "sprite at scale 2, bottom half", 812, 435, 32, 96, 224 },
    { "sprite at scale 1.5, top half", 1299, 442, 224, 64, 32 },
    { "sprite at scale 1.5, bottom half", 1299, 532, 32, 96, 224 },
    { "rectangle", 812, 637, 48, 192, 64 },
    { "background", 137, 75, 32, 32, 64 },
    { "left bar", 30, 375, 0, 0, 0 },
    { "right bar", 1600, 375, 0, 0, 0 },
};

class PhaserPageProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path site = root / "phaser";
        fs::create_directories(site);
        for (const char* file : { "index.html", "tile.png" })
            fs::copy_file(kPages / "phaser" / file, site / file);
        fs::copy_file(OSTREL_PHASER_SCRIPT, site / "phaser.min.js");
    }

    // Runs the page until it prints "done"; keeps the log and the snapshot
    // taken at exit; gives the exit status.
    int runPage(const std::string& query)
    {
        StandinServer server(root, folder.path() / "server.log");
        EXPECT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
        const fs::path logFile = folder.path() / "player.log";
        Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/phaser/index.html" + query, "--headless",
                         "--frames", programtest::kFramesBound, "--snapshot", snapshotPath.string(), "--home",
                         (folder.path() / "home").string() },
            logFile);
        EXPECT_TRUE(player.started());
        EXPECT_TRUE(programtest::waitForLogText(logFile, "page: done")) << readFile(logFile);
        const int status = programtest::stopPlayer(player);
        log = readFile(logFile);
        return status;
    }

    // Checks the snapshot at each probe, within 3 per channel.
    void expectSnapshot(const std::vector<Probe>& probes)
    {
        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshotPath.string());
        ASSERT_TRUE(image.has_value()) << log;
        ASSERT_EQ(image->width, 1624);
        ASSERT_EQ(image->height, 750);
        for (const Probe& probe : probes) {
            const size_t at = (static_cast<size_t>(probe.y) * static_cast<size_t>(image->width) + static_cast<size_t>(probe.x)) * 4;
            const int r = image->pixels[at], g = image->pixels[at + 1], b = image->pixels[at + 2];
            EXPECT_TRUE(std::abs(r - probe.r) <= 3 && std::abs(g - probe.g) <= 3 && std::abs(b - probe.b) <= 3)
                << probe.what << " at (" << probe.x << ", " << probe.y << "): " << r << "," << g << "," << b;
        }
    }

    TempFolder folder;
    fs::path root = folder.path() / "site";
    fs::path snapshotPath = folder.path() / "snapshot.png";
    std::string log;
};

TEST_F(PhaserPageProgramTest, TheCanvasRendererDrawsTheFittedSceneWhereABrowserDoes)
{
    ASSERT_EQ(runPage(""), 0) << log;
    EXPECT_EQ(programtest::pageLines(log), std::vector<std::string>({ "created with canvas, texture 32x32", "done" })) << log;
    EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
    expectSnapshot(kBrowserProbes);
}

TEST_F(PhaserPageProgramTest, TheWebGLRendererDrawsTheFittedSceneWhereABrowserDoes)
{
    ASSERT_EQ(runPage("?webgl"), 0) << log;
    EXPECT_EQ(programtest::pageLines(log), std::vector<std::string>({ "created with webgl, texture 32x32", "done" })) << log;
    EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
    expectSnapshot(kBrowserProbes);
}

} // namespace
