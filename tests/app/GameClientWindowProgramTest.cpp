// Runs game-client in a window on a private X server, as ./run.sh runs it on
// a desktop, and acts on the window through the server as a person would:
// its pixels read back, the window made another shape, a click, the window
// closed.

#include "GameClientTestSupport.h"
#include "support/PrivateXServer.h"
#include "tests/tools/ostrel-player/DemoPicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::waitUntil;

// The window's picture as the GL layer's pictures are held, kept as PNG in
// the run's folder (and where OSTREL_KEEP_SNAPSHOTS says) for a person to
// look at.
std::optional<gl::RgbaImage> grabWindow(testsupport::PrivateXServer& server, testsupport::PrivateXServer::WindowId window,
    const std::filesystem::path& keptAs)
{
    std::optional<testsupport::XPicture> picture = server.grab(window);
    if (!picture)
        return std::nullopt;
    gl::RgbaImage image { picture->width, picture->height, std::move(picture->rgba) };
    if (gl::writePngFile(keptAs.string(), image))
        gameclienttest::keepSnapshots({ keptAs });
    return image;
}

TEST(GameClientWindowProgramTest, OnAnXServerTheWindowShowsTheGameTakesClicksAndClosesWithStatusZero)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    testsupport::PrivateXServer server(run.folder() / "xvfb.log");
    ASSERT_TRUE(server.started()) << gameclienttest::readFile(run.folder() / "xvfb.log");
    server.exportDisplay();

    // The first launch brings the platform's agreement up over the game; once
    // it has grown, the drive notes where its buttons are, then waits (as long
    // as it takes) for the login page that 同意 opens.
    const std::filesystem::path agreementTree = run.folder() / "agreement.json";
    const std::filesystem::path loginScreen = run.folder() / "login-screen.png";
    const std::string drive = R"({"after": 1, "wait": {"text": "同意", "frames": 3600}})" "\n"
                              R"({"after": 60, "dump": ")" + agreementTree.string() + "\"}\n"
                              R"({"after": 1, "wait": {"text": "获取验证码", "frames": 360000}})" "\n"
                              R"({"after": 30, "snapshot": ")" + loginScreen.string() + "\"}\n";
    // The screen the demo's picture is known on, at the default two pixels a
    // point: the window, a point a pixel, shows the frames halved.
    run.startInWindow({ "--screen", "400x300", "--frames", "360000", "--drive",
        run.writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(waitUntil([&] { return gameclienttest::readDump(agreementTree).is_array(); })) << run.logText();
    const auto window = server.waitForWindow("Game Client");
    ASSERT_TRUE(window.has_value()) << run.logText();

    // The game's picture, around the agreement's card, as the headless
    // snapshot has it.
    const std::optional<gl::RgbaImage> picture = grabWindow(server, *window, run.folder() / "window-agreement.png");
    ASSERT_TRUE(picture.has_value());
    demopicture::expectDemoSceneAroundACentredCard(*picture);

    // Dragged taller, to 812 x 700, the window shows the game and the card
    // over it in their shape, 2.03 times as large, between bars above and
    // below (45 pixels each).
    ASSERT_TRUE(server.resize(*window, 812, 700));
    std::optional<gl::RgbaImage> taller;
    ASSERT_TRUE(waitUntil([&] {
        taller = grabWindow(server, *window, run.folder() / "window-taller.png");
        if (!taller || taller->width != 812 || taller->height != 700)
            return false;
        const demopicture::Pixel bar = demopicture::pixelAt(*taller, 406, 20);
        const demopicture::Pixel sky = demopicture::pixelAt(*taller, 8, 52);
        return bar.r + bar.g + bar.b == 0 && sky.b > sky.r + 60;
    })) << "the window never showed the game fitted between bars";
    demopicture::expectDemoSceneAroundACentredCard(demopicture::sampledFrom(*taller, 0, 45, 812, 609, 400, 300));

    // A click on 同意 where the window shows it reaches the app: the login
    // page follows.
    const gameclienttest::FoundText agree = gameclienttest::findText(
        gameclienttest::readDump(agreementTree), "同意", gameclienttest::TextMatch::Whole);
    ASSERT_EQ(agree.frame.size(), 4u) << gameclienttest::readFile(agreementTree);
    const double scale = 812 / 400.0;
    ASSERT_TRUE(server.click(*window, static_cast<int>((agree.frame[0] + agree.frame[2] / 2) * scale),
        45 + static_cast<int>((agree.frame[1] + agree.frame[3] / 2) * scale)));
    ASSERT_TRUE(waitUntil([&] { return gl::readPngFile(loginScreen.string()).has_value(); })) << run.logText();
    (void)grabWindow(server, *window, run.folder() / "window-login.png");

    // Closing the window ends the run cleanly.
    ASSERT_TRUE(server.close(*window));
    EXPECT_EQ(run.waitForExit(300), 0) << run.logText();
    // The engine drew in its own GL context all along.
    const std::string log = run.logText();
    EXPECT_EQ(log.find("set render buffer failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("after create tex"), std::string::npos) << log;
}

} // namespace
