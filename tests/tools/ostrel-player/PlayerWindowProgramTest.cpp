// Runs the player in a window on a private X server and plays pages in it as
// a person at the desktop would: the window read back through the server,
// clicked, made larger or of another shape, and closed.

#include "DemoPicture.h"
#include "ProgramTestSupport.h"
#include "support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    demopicture::expectDemoScene(demopicture::sampledFrom(*larger, 0, 0, 600, 450, 400, 300));
    ASSERT_TRUE(server.click(*window, 375, 180));
    ASSERT_TRUE(programtest::waitForLog(
        logFile, [&](const std::string& log) { return countLines(log, touch) >= 2; }, std::chrono::seconds(600)))
        << readFile(logFile);

    // Closing the window ends the run cleanly.
    ASSERT_TRUE(server.close(*window));
    EXPECT_EQ(player.wait(programtest::kExitBound), 0) << readFile(logFile);
}

// A run of the player in a window on a page of the test pages, on a private
// X server of `serverWidth` x `serverHeight`.
class WindowRun {
public:
    WindowRun(const std::string& page, std::vector<std::string> options, int serverWidth = 1280, int serverHeight = 800)
        : m_site(programtest::kPages, m_folder.path() / "server.log")
        , m_server(m_folder.path() / "xvfb.log", serverWidth, serverHeight)
        , m_log(m_folder.path() / "player.log")
    {
        if (m_site.origin().empty() || !m_server.started())
            return;
        m_server.exportDisplay();
        std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", m_site.origin() + page, "--frames",
            "360000", "--home", (m_folder.path() / "home").string() };
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_player.emplace(arguments, m_log);
    }

    bool started() const { return m_player && m_player->started(); }
    testsupport::PrivateXServer& server() { return m_server; }
    const std::filesystem::path& log() const { return m_log; }
    std::string logText() const { return readFile(m_log); }
    int closeAndWait(testsupport::PrivateXServer::WindowId window)
    {
        return m_server.close(window) ? m_player->wait(programtest::kExitBound) : -1;
    }

private:
    TempFolder m_folder;
    StandinServer m_site;
    testsupport::PrivateXServer m_server;
    std::filesystem::path m_log;
    std::optional<Child> m_player;
};

// The run of pixels matching `test` through (x, y) along a row (or a column).
int runThrough(const gl::RgbaImage& image, int x, int y, bool alongRow,
    const std::function<bool(const demopicture::Pixel&)>& test)
{
    const int limit = alongRow ? image.width : image.height;
    const int at = alongRow ? x : y;
    const auto matches = [&](int i) { return test(alongRow ? demopicture::pixelAt(image, i, y) : demopicture::pixelAt(image, x, i)); };
    if (!matches(at))
        return 0;
    int low = at;
    int high = at;
    while (low > 0 && matches(low - 1))
        --low;
    while (high + 1 < limit && matches(high + 1))
        ++high;
    return high - low + 1;
}

// Made another shape than the game's (a window dragged taller, or
// maximised on a 16:9 desktop), the window shows the game as large as fits
// with its shape kept and plain bars beside it: the page's circle stays
// round. A click on the page's button lands on it through the same fit; a
// click on a bar reaches nothing.
TEST(PlayerWindowProgramTest, AWindowOfAnotherShapeShowsTheGameInItsShapeBetweenBarsAndMapsClicksThroughIt)
{
    WindowRun run("/fit/round.html", { "--screen", "400x300" }, 1920, 1080);
    ASSERT_TRUE(run.started()) << run.logText();
    ASSERT_TRUE(programtest::waitForLogText(run.log(), "page: drawn 400x300", std::chrono::seconds(600))) << run.logText();
    const auto window = run.server().waitForWindow("Ostrel Player");
    ASSERT_TRUE(window.has_value()) << run.logText();

    using demopicture::Pixel;
    const auto yellow = [](const Pixel& p) { return p.r > 200 && p.g > 180 && p.b < 100; };
    const auto blue = [](const Pixel& p) { return p.b > 150 && p.r < 80 && p.g < 110; };
    const auto black = [](const Pixel& p) { return p.r < 10 && p.g < 10 && p.b < 10; };
    struct Row {
        int width, height;
        int fitX, fitY, fitWidth, fitHeight; // where the game must show
        int barX, barY; // a point on a bar
    };
    const Row rows[] = {
        { 812, 700, 0, 45, 812, 609, 406, 20 },
        { 1920, 1080, 240, 0, 1440, 1080, 100, 540 },
    };
    size_t clicks = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        ASSERT_TRUE(run.server().resize(*window, row.width, row.height));
        // The picture once it has the size and the frame fits it.
        std::optional<gl::RgbaImage> picture;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (std::chrono::steady_clock::now() < deadline) {
            picture = grabWindow(run.server(), *window);
            if (picture && picture->width == row.width && picture->height == row.height
                && blue(demopicture::pixelAt(*picture, row.fitX + 2, row.fitY + 2))
                && blue(demopicture::pixelAt(*picture, row.fitX + row.fitWidth - 3, row.fitY + row.fitHeight - 3))
                && yellow(demopicture::pixelAt(*picture, row.fitX + row.fitWidth / 2, row.fitY + row.fitHeight / 2))
                && black(demopicture::pixelAt(*picture, row.barX, row.barY)))
                break;
            picture.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(picture.has_value()) << "the window never showed the game fitted between bars";
        // The bars are plain, right up to the game's edge.
        const int lastX = row.fitX + row.fitWidth - 1;
        const int lastY = row.fitY + row.fitHeight - 1;
        for (auto [x, y] : { std::pair { row.fitX + 2, row.fitY + 2 }, std::pair { lastX - 2, lastY - 2 } })
            EXPECT_TRUE(blue(demopicture::pixelAt(*picture, x, y))) << x << "," << y << " " << demopicture::describe(demopicture::pixelAt(*picture, x, y));
        if (row.fitY > 0) {
            EXPECT_EQ(demopicture::countIn(*picture, 0, 0, row.width, row.fitY - 1, black), row.width * (row.fitY - 1));
            EXPECT_EQ(demopicture::countIn(*picture, 0, lastY + 2, row.width, row.height, black), row.width * (row.height - lastY - 2));
        } else {
            EXPECT_EQ(demopicture::countIn(*picture, 0, 0, row.fitX - 1, row.height, black), (row.fitX - 1) * row.height);
            EXPECT_EQ(demopicture::countIn(*picture, lastX + 2, 0, row.width, row.height, black), (row.width - lastX - 2) * row.height);
        }
        // The circle is as wide as it is tall: two thirds of the game's height.
        const int centreX = row.fitX + row.fitWidth / 2;
        const int centreY = row.fitY + row.fitHeight / 2;
        const int across = runThrough(*picture, centreX, centreY, true, yellow);
        const int down = runThrough(*picture, centreX, centreY, false, yellow);
        EXPECT_NEAR(across, row.fitHeight * 2 / 3, 4);
        EXPECT_NEAR(down, row.fitHeight * 2 / 3, 4);
        EXPECT_LE(std::abs(across - down), 3) << across << " across, " << down << " down";

        // A click on a bar first, then one on the button's middle (at 50, 60
        // of the page's 400 x 300 points): only the button hears one.
        ASSERT_TRUE(run.server().click(*window, row.barX, row.barY));
        const double scale = row.fitWidth / 400.0;
        ASSERT_TRUE(run.server().click(*window, row.fitX + static_cast<int>(50 * scale), row.fitY + static_cast<int>(60 * scale)));
        ++clicks;
        ASSERT_TRUE(programtest::waitForLog(
            run.log(), [&](const std::string& log) { return countLines(log, "on the button") >= clicks; }, std::chrono::seconds(600)))
            << run.logText();
        EXPECT_EQ(countLines(run.logText(), "page: touch"), clicks) << run.logText();
        EXPECT_EQ(countLines(run.logText(), "page: touch 50,60 on the button"), clicks) << run.logText();
    }
    EXPECT_EQ(run.closeAndWait(*window), 0) << run.logText();
}

// A page whose touchstart keeps it busy 700 ms (a game that loads its level
// on the first touch): a mouse press and release 80 ms apart is still a
// click, its release stamped when it happened rather than when the busy
// game got to it, twice in a row.
TEST(PlayerWindowProgramTest, AClickStaysAClickWhenThePageIsSlowOverItsPress)
{
    WindowRun run("/events/switch.html?cancel=none&slow=700", { "--screen", "812x375" });
    ASSERT_TRUE(run.started()) << run.logText();
    const auto window = run.server().waitForWindow("Ostrel Player");
    ASSERT_TRUE(window.has_value()) << run.logText();
    // The page shows its switch, off (red), before the first click.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        const std::optional<gl::RgbaImage> picture = grabWindow(run.server(), *window);
        shown = picture && picture->width == 812 && demopicture::pixelAt(*picture, 406, 187).r > 200;
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(shown) << run.logText();
    const std::pair<const char*, const char*> taps[] = {
        { "page: tap 1 ", "page: tap 1 on by click" },
        { "page: tap 2 ", "page: tap 2 off by click" },
    };
    for (const auto& [reported, expected] : taps) {
        ASSERT_TRUE(run.server().click(*window, 406, 187, std::chrono::milliseconds(80)));
        ASSERT_TRUE(programtest::waitForLogText(run.log(), reported, std::chrono::seconds(600))) << run.logText();
        EXPECT_NE(run.logText().find(expected), std::string::npos) << run.logText();
    }
    EXPECT_EQ(run.closeAndWait(*window), 0) << run.logText();
}

} // namespace
