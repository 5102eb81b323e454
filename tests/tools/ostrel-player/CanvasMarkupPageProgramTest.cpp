// Runs the built ostrel-player headless on a page whose canvas has its size
// only in the markup, on a screen of that size (the canvas's picture is the
// screen's storage, as it is stored) and on one twice as large (the picture
// is drawn scaled), and reads the snapshot of each: the canvas has the
// markup's size and its picture stands upright on the whole screen.

#include "DemoPicture.h"
#include "ProgramTestSupport.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using programtest::Child;
using programtest::pageLines;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

struct MarkupProbe {
    const char* what;
    int x, y; // in canvas pixels, off the edges, where scaling keeps colours whole
    int r, g, b;
};

const MarkupProbe kMarkupProbes[] = {
    { "green square in the top left corner", 4, 4, 0, 255, 0 },
    { "red top half beside the square", 40, 4, 255, 0, 0 },
    { "red top half near its right end", 157, 37, 255, 0, 0 },
    { "blue bottom half near its left end", 2, 42, 0, 0, 255 },
    { "blue bottom half near the far corner", 157, 77, 0, 0, 255 },
};

TEST(CanvasMarkupPageProgramTest, ACanvasSizedByItsMarkupFillsTheScreenUpright)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    for (const int scale : { 1, 2 }) {
        SCOPED_TRACE("screen scale " + std::to_string(scale));
        const std::string name = "scale" + std::to_string(scale);
        const std::filesystem::path snapshot = folder.path() / (name + ".png");
        const std::filesystem::path logFile = folder.path() / (name + ".log");
        const std::string screen = std::to_string(160 * scale) + "x" + std::to_string(80 * scale);
        Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/canvas-markup/index.html", "--headless", "--frames",
                         programtest::kFramesBound, "--screen", screen, "--scale", "1", "--snapshot", snapshot.string(), "--home",
                         (folder.path() / name).string() },
            logFile);
        ASSERT_TRUE(player.started());
        ASSERT_TRUE(programtest::waitForLogText(logFile, "page: canvas ")) << readFile(logFile);
        ASSERT_EQ(programtest::stopPlayer(player), 0) << readFile(logFile);
        const std::string log = readFile(logFile);
        ASSERT_EQ(pageLines(log), std::vector<std::string>({ "canvas 160x80" })) << log;

        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
        ASSERT_TRUE(image.has_value()) << log;
        ASSERT_EQ(image->width, 160 * scale);
        ASSERT_EQ(image->height, 80 * scale);
        for (const MarkupProbe& probe : kMarkupProbes) {
            const demopicture::Pixel pixel = demopicture::pixelAt(*image, probe.x * scale, probe.y * scale);
            EXPECT_TRUE(pixel.r == probe.r && pixel.g == probe.g && pixel.b == probe.b)
                << probe.what << " at (" << probe.x << ", " << probe.y << "): " << demopicture::describe(pixel);
        }
    }
}

} // namespace
