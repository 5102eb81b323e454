// Plays the demo game (demo/game, served by the stand-in server) headless for
// a second and a half and reads its snapshot: the gradient sky, the hills, the
// title in English and Chinese, the canvas-drawn sprites and the hearts from
// the PNG served next to the page must all be on the picture.

#include "ProgramTestSupport.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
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

std::string describe(const Pixel& pixel)
{
    return "rgb(" + std::to_string(pixel.r) + ", " + std::to_string(pixel.g) + ", " + std::to_string(pixel.b) + ")";
}

// How many pixels of the box [x0, x1) x [y0, y1) pass `test`.
int countIn(const gl::RgbaImage& image, int x0, int y0, int x1, int y1, const std::function<bool(const Pixel&)>& test)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += test(pixelAt(image, x, y)) ? 1 : 0;
    return count;
}

TEST(DemoGameTest, TheDemoDrawsItsSkyHillsTitleAndSprites)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/demo/game", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    const std::filesystem::path snapshot = folder.path() / "shot.png";
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/index.html", "--headless", "--frames", programtest::kFramesBound,
                     "--screen", "400x300", "--scale", "1", "--snapshot", snapshot.string(), "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    // The snapshot is the last frame shown: the run ends once the demo has
    // drawn everything, the hearts from the PNG that loads last included.
    EXPECT_TRUE(programtest::waitForLogText(logFile, "demo: hearts shown")) << readFile(logFile);
    ASSERT_EQ(programtest::stopPlayer(player), 0) << readFile(logFile);

    const std::string log = readFile(logFile);
    EXPECT_NE(log.find("demo: started, 400x300"), std::string::npos) << log;
    EXPECT_EQ(log.find("JS Error"), std::string::npos) << log;

    const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
    ASSERT_TRUE(image.has_value()) << "no snapshot at " << snapshot << "\n" << log;
    ASSERT_EQ(image->width, 400);
    ASSERT_EQ(image->height, 300);

    // The sky runs from deep blue at the top to a warm sand colour just above
    // the hills (the left edge stays clear of clouds, sun and sprites).
    const Pixel top = pixelAt(*image, 4, 2);
    EXPECT_TRUE(top.b > 110 && top.r < 70 && top.b > top.r + 60) << describe(top);
    const Pixel low = pixelAt(*image, 4, 235);
    EXPECT_TRUE(low.r > 150 && low.r > top.r + 100) << describe(low);

    // The hills are green along the bottom.
    const Pixel hill = pixelAt(*image, 200, 290);
    EXPECT_TRUE(hill.g > hill.r + 40 && hill.g > hill.b + 40) << describe(hill);

    // The title "Ostrel 演示 Demo" is white on the blue sky, centred near the
    // top; its middle part is the two Chinese characters.
    auto white = [](const Pixel& p) { return p.r > 220 && p.g > 220 && p.b > 220; };
    const int titleTop = 15;
    const int titleBottom = 15 + 27;
    EXPECT_GT(countIn(*image, 110, titleTop, 175, titleBottom, white), 60) << "no English title";
    EXPECT_GT(countIn(*image, 180, titleTop, 220, titleBottom, white), 60) << "no Chinese title";
    // Above the title there is only sky.
    EXPECT_EQ(countIn(*image, 0, 0, 400, 10, white), 0);

    // The bird and the stars: yellow and orange pixels in the sky.
    auto golden = [](const Pixel& p) { return p.r > 200 && p.g > 100 && p.b < 90; };
    EXPECT_GT(countIn(*image, 0, 60, 400, 230, golden), 200);

    // Three red hearts from heart.png in the top right corner.
    auto red = [](const Pixel& p) { return p.r > 170 && p.g < 80 && p.b < 110; };
    EXPECT_GT(countIn(*image, 290, 6, 400, 40, red), 600);
}

TEST(DemoGameTest, ATapFlapsWithAChirp)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/demo/game", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    // A tap every third of a second, so that one comes once the page runs
    // however long it takes to load; the chirp is a fifth of a second long.
    const std::filesystem::path drive = folder.path() / "drive.jsonl";
    {
        std::ofstream out(drive);
        for (int frame = 40; frame < std::stoi(programtest::kFramesBound); frame += 20)
            out << "{\"frame\": " << frame << ", \"tap\": [200, 150]}\n";
    }
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/index.html", "--headless", "--frames", programtest::kFramesBound,
                     "--screen", "400x300", "--scale", "1", "--drive", drive.string(), "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    EXPECT_TRUE(programtest::waitForLogText(logFile, "demo: flap sound played")) << readFile(logFile);
    ASSERT_EQ(programtest::stopPlayer(player), 0) << readFile(logFile);

    const std::string log = readFile(logFile);
    EXPECT_EQ(log.find("flap.wav did not load"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: flap sound played"), std::string::npos) << log;
    EXPECT_EQ(log.find("JS Error"), std::string::npos) << log;
}

} // namespace
