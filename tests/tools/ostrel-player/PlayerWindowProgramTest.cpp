// Runs the player in a window on a private X server and plays the demo game
// in it as a person at the desktop would: the window read back through the
// server, clicked, made larger and closed.

#include "DemoPicture.h"
#include "ProgramTestSupport.h"
#include "support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

using programtest::Child;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

std::optional<gl::RgbaImage> grabWindow(testsupport::PrivateXServer& server, testsupport::PrivateXServer::WindowId window)
{
    std::optional<testsupport::XPicture> picture = server.grab(window);
    if (!picture)
        return std::nullopt;
    return gl::RgbaImage { picture->width, picture->height, std::move(picture->rgba) };
}

// The picture sampled back to `width` x `height`, a pixel from the middle of
// each.
gl::RgbaImage sampledTo(const gl::RgbaImage& image, int width, int height)
{
    gl::RgbaImage sampled { width, height, {} };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int fromX = std::min(image.width - 1, (2 * x + 1) * image.width / (2 * width));
            const int fromY = std::min(image.height - 1, (2 * y + 1) * image.height / (2 * height));
            const auto at = image.pixels.begin() + (static_cast<ptrdiff_t>(fromY) * image.width + fromX) * 4;
            sampled.pixels.insert(sampled.pixels.end(), at, at + 4);
        }
    }
    return sampled;
}

size_t countLines(const std::string& log, const std::string& text)
{
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// The window's picture once it is `width` x `height` and shows the demo's
// scene drawn at that size: its sky at the top, its hearts at the top right
// (the last thing the demo draws) and its hills at the foot. Nothing when
// it does not within the bound.
std::optional<gl::RgbaImage> waitForScene(testsupport::PrivateXServer& server, testsupport::PrivateXServer::WindowId window,
    int width, int height)
{
    using demopicture::Pixel;
    const auto drawn = [&](const gl::RgbaImage& image) {
        const Pixel sky = demopicture::pixelAt(image, width / 100, height / 100);
        const Pixel hill = demopicture::pixelAt(image, width / 2, height * 29 / 30);
        const int hearts = demopicture::countIn(image, width * 3 / 4, 0, width, height / 7,
            [](const Pixel& p) { return p.r > 170 && p.g < 80 && p.b < 110; });
        return sky.b > sky.r + 60 && hill.g > hill.r + 40 && hearts > width * height / 400;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    do {
        std::optional<gl::RgbaImage> picture = grabWindow(server, window);
        if (picture && picture->width == width && picture->height == height && drawn(*picture))
            return picture;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

TEST(PlayerWindowProgramTest, TheDemoShowsInAWindowOnAnXServerAndClicksLandOnThePageAtAnyWindowSize)
{
    TempFolder folder;
    StandinServer site(std::string(OSTREL_SOURCE_DIR) + "/demo/game", folder.path() / "server.log");
    ASSERT_FALSE(site.origin().empty()) << readFile(folder.path() / "server.log");
    testsupport::PrivateXServer server(folder.path() / "xvfb.log");
    ASSERT_TRUE(server.started()) << readFile(folder.path() / "xvfb.log");
    server.exportDisplay();

    // The screen the demo's picture is known on, at the default two pixels a
    // point; the window has a pixel a point. The run lasts until the window
    // closes.
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", site.origin() + "/index.html", "--screen", "400x300", "--frames",
                     "360000", "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(programtest::waitForLogText(logFile, "demo: hearts shown", std::chrono::seconds(600))) << readFile(logFile);
    const auto window = server.waitForWindow("Ostrel Player");
    ASSERT_TRUE(window.has_value()) << readFile(logFile);

    const std::optional<gl::RgbaImage> picture = waitForScene(server, *window, 400, 300);
    ASSERT_TRUE(picture.has_value()) << "the window never showed the scene";
    demopicture::expectDemoScene(*picture);

    // A click lands on the page at the point the window showed there, clear
    // of the demo's own corner button.
    const std::string touch = "demo: touchstart 250,120";
    ASSERT_TRUE(server.click(*window, 250, 120));
    ASSERT_TRUE(programtest::waitForLogText(logFile, touch, std::chrono::seconds(600))) << readFile(logFile);

    // Made half as large again, the window shows the whole scene stretched
    // to it, and a click there lands on the same point of the page.
    ASSERT_TRUE(server.resize(*window, 600, 450));
    const std::optional<gl::RgbaImage> larger = waitForScene(server, *window, 600, 450);
    ASSERT_TRUE(larger.has_value()) << "the window never showed the scene at 600 x 450";
    demopicture::expectDemoScene(sampledTo(*larger, 400, 300));
    ASSERT_TRUE(server.click(*window, 375, 180));
    ASSERT_TRUE(programtest::waitForLog(
        logFile, [&](const std::string& log) { return countLines(log, touch) >= 2; }, std::chrono::seconds(600)))
        << readFile(logFile);

    // Closing the window ends the run cleanly.
    ASSERT_TRUE(server.close(*window));
    EXPECT_EQ(player.wait(programtest::kExitBound), 0) << readFile(logFile);
}

} // namespace
