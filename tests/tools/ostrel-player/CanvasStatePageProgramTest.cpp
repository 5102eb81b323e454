// Runs the built ostrel-player headless on a page that draws one scene with
// save/restore around translate, globalAlpha, fillStyle, a composite
// operation and lineWidth, on 1, 2 and 30 animation frames, and reads the
// snapshot of each run: every frame must show the picture of the first.

#include "ProgramTestSupport.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using programtest::Child;
using programtest::pageLines;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

struct Probe {
    const char* what;
    int x, y;
    int r, g, b;
};

// The page's canvas is 120 x 60 on a black page; a standard canvas shows
// these colours there.
const Probe kProbes[] = {
    { "blue square drawn translated by 20", 25, 5, 0, 0, 255 },
    { "blue square after the restore, untranslated", 5, 5, 0, 0, 255 },
    { "nothing between the two squares", 15, 5, 0, 0, 0 },
    { "red at half alpha over black", 45, 5, 128, 0, 0 },
    { "blue at full alpha after the restore", 65, 5, 0, 0, 255 },
    { "blue bar left of the hole", 5, 25, 0, 0, 255 },
    { "hole erased with destination-out", 15, 25, 0, 0, 0 },
    { "blue bar right of the hole", 35, 25, 0, 0, 255 },
    { "blue drawn source-over after the restore", 55, 25, 0, 0, 255 },
    { "green line 4 wide", 60, 45, 0, 255, 0 },
    { "not covered by a line 12 wide", 60, 40, 0, 0, 0 },
    { "square cap past the line's end", 111, 55, 0, 255, 0 },
};

bool near(int a, int b)
{
    return std::abs(a - b) <= 2;
}

TEST(CanvasStatePageProgramTest, SaveAndRestoreGiveTheSamePictureOnEveryFrame)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    std::optional<gl::RgbaImage> first;
    for (const int frames : { 1, 2, 30 }) {
        SCOPED_TRACE("frames " + std::to_string(frames));
        const std::string name = "frames" + std::to_string(frames);
        const std::filesystem::path snapshot = folder.path() / (name + ".png");
        const std::filesystem::path logFile = folder.path() / (name + ".log");
        Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/canvas-state/index.html?frames=" + std::to_string(frames),
                         "--headless", "--frames", programtest::kFramesBound, "--screen", "120x60", "--scale", "1", "--snapshot", snapshot.string(),
                         "--home", (folder.path() / name).string() },
            logFile);
        // The run ends once the page has drawn its frames; the screen keeps the
        // last picture until the snapshot at exit.
        ASSERT_TRUE(player.started());
        ASSERT_TRUE(programtest::waitForLogText(logFile, "page: drew ")) << readFile(logFile);
        ASSERT_EQ(programtest::stopPlayer(player), 0) << readFile(logFile);
        const std::string log = readFile(logFile);
        ASSERT_EQ(pageLines(log), std::vector<std::string>({ "drew " + std::to_string(frames) + " frames" })) << log;

        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
        ASSERT_TRUE(image.has_value()) << log;
        ASSERT_EQ(image->width, 120);
        ASSERT_EQ(image->height, 60);
        for (const Probe& probe : kProbes) {
            const size_t at = (static_cast<size_t>(probe.y) * 120 + static_cast<size_t>(probe.x)) * 4;
            const int r = image->pixels[at], g = image->pixels[at + 1], b = image->pixels[at + 2];
            EXPECT_TRUE(near(r, probe.r) && near(g, probe.g) && near(b, probe.b))
                << probe.what << " at (" << probe.x << ", " << probe.y << "): " << r << "," << g << "," << b;
        }
        if (!first)
            first = image;
        else
            EXPECT_TRUE(first->pixels == image->pixels) << "the picture differs from the first frame's";
    }
}

} // namespace
