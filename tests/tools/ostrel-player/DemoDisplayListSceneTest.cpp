// Plays the demo game's display-list scene (index.html?scene=displaylist)
// headless with the stand-in server and reads its snapshot: every node kind
// the scene builds must be on the picture where the scene puts it.

#include "ProgramTestSupport.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

using programtest::Child;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

struct Pixel {
    int r, g, b;
};

Pixel pixelAt(const gl::RgbaImage& image, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    return { image.pixels[at], image.pixels[at + 1], image.pixels[at + 2] };
}

int countIn(const gl::RgbaImage& image, int x0, int y0, int x1, int y1, const std::function<bool(const Pixel&)>& test)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += test(pixelAt(image, x, y)) ? 1 : 0;
    return count;
}

bool heartRed(const Pixel& p)
{
    return p.r > 150 && p.g < 90 && p.b < 110;
}

TEST(DemoDisplayListSceneTest, TheSceneShowsEveryNodeKind)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/demo/game", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
    const std::filesystem::path snapshot = folder.path() / "shot.png";
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/index.html?scene=displaylist", "--headless", "--frames",
                     programtest::kFramesBound, "--screen", "400x300", "--scale", "1", "--snapshot", snapshot.string(), "--home",
                     (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    EXPECT_TRUE(programtest::waitForLogText(logFile, "demo: display list drawn")) << readFile(logFile);
    EXPECT_EQ(programtest::stopPlayer(player), 0) << readFile(logFile);
    const std::string log = readFile(logFile);
    EXPECT_NE(log.find("demo: display-list scene, 400x300"), std::string::npos) << log;
    EXPECT_EQ(log.find("JS Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR:draw"), std::string::npos) << log;

    const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
    ASSERT_TRUE(image.has_value()) << log;
    ASSERT_EQ(image->width, 400);

    // Three small hearts and a scaled one along the top.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(countIn(*image, 20 + i * 30, 10, 44 + i * 30, 34, heartRed), 150) << "heart " << i;
    EXPECT_GT(countIn(*image, 120, 0, 168, 48, heartRed), 4 * 150) << "the scaled heart";
    // English and Chinese text in white.
    auto white = [](const Pixel& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    EXPECT_GT(countIn(*image, 20, 60, 200, 95, white), 300) << "the English words";
    EXPECT_GT(countIn(*image, 200, 60, 380, 95, white), 300) << "the Chinese words";
    EXPECT_EQ(countIn(*image, 0, 250, 200, 300, white), 0);
    // The gradient bar runs from red to blue; the circle is gold.
    const Pixel left = pixelAt(*image, 24, 135);
    const Pixel right = pixelAt(*image, 215, 135);
    EXPECT_TRUE(left.r > 200 && left.b < 60) << left.r << "," << left.b;
    EXPECT_TRUE(right.b > 200 && right.r < 60) << right.r << "," << right.b;
    const Pixel gold = pixelAt(*image, 290, 140);
    EXPECT_TRUE(gold.r > 240 && gold.g > 190 && gold.g < 240 && gold.b < 30);
    // The nine-slice panel fills its 160 × 60 box with the heart's red.
    EXPECT_GT(countIn(*image, 20, 170, 180, 230, heartRed), 160 * 60 / 2) << "the panel";
    // Particle hearts near the lower right corner.
    EXPECT_GT(countIn(*image, 280, 160, 400, 300, heartRed), 60) << "the particles";
}

} // namespace
