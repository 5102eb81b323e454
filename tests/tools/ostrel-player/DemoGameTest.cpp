// Plays the demo game (demo/game, served by the stand-in server) headless for
// a second and a half and reads its snapshot: the gradient sky, the hills, the
// title in English and Chinese, the canvas-drawn sprites, the hearts from the
// PNG served next to the page and the WebGL quad must all be on the picture.

#include "DemoPicture.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using programtest::Child;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;
using demopicture::countIn;
using demopicture::expectWebGLQuad;
using demopicture::Pixel;
using demopicture::pixelAt;

// Runs the demo on a 400 x 300 point screen at `scale` pixels per point
// until it has drawn everything, and reads the snapshot and the log.
struct DemoRun {
    std::optional<gl::RgbaImage> image;
    std::string log;
};

DemoRun runDemo(const char* scale, const std::vector<std::string>& options = {})
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/demo/game", folder.path() / "server.log");
    EXPECT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    const std::filesystem::path snapshot = folder.path() / "shot.png";
    const std::filesystem::path logFile = folder.path() / "player.log";
    std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/index.html", "--headless",
        "--frames", programtest::kFramesBound, "--screen", "400x300", "--scale", scale, "--snapshot", snapshot.string(),
        "--home", (folder.path() / "home").string() };
    arguments.insert(arguments.end(), options.begin(), options.end());
    Child player(arguments, logFile);
    EXPECT_TRUE(player.started());
    // The snapshot is the last frame shown: the run ends once the demo has
    // drawn everything, the hearts from the PNG that loads last included.
    EXPECT_TRUE(programtest::waitForLogText(logFile, "demo: hearts shown")) << readFile(logFile);
    EXPECT_EQ(programtest::stopPlayer(player), 0) << readFile(logFile);
    DemoRun run;
    run.log = readFile(logFile);
    run.image = gl::readPngFile(snapshot.string());
    return run;
}

void expectDemoPicture(const DemoRun& run)
{
    const std::string& log = run.log;
    EXPECT_NE(log.find("demo: started, 400x300"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: webgl quad drawn"), std::string::npos) << log;
    EXPECT_EQ(log.find("JS Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("WebGL."), std::string::npos) << log;
    ASSERT_TRUE(run.image.has_value()) << "no snapshot\n" << log;
    demopicture::expectDemoScene(*run.image);
}

TEST(DemoGameTest, TheDemoDrawsItsSkyHillsTitleAndSprites)
{
    expectDemoPicture(runDemo("1"));
}

// The same picture with the drawing going through the batch stream.
TEST(DemoGameTest, TheDemoDrawsTheSameThroughTheBatchStream)
{
    const DemoRun run = runDemo("1", { "--option", "nativeGLBatch=YES" });
    EXPECT_EQ(run.log.find("glbatch"), std::string::npos) << run.log;
    expectDemoPicture(run);
}

TEST(DemoGameTest, TheWebGLQuadKeepsItsPlaceAtTwoPixelsPerPoint)
{
    const DemoRun run = runDemo("2");
    EXPECT_EQ(run.log.find("JS Error"), std::string::npos) << run.log;
    ASSERT_TRUE(run.image.has_value()) << "no snapshot\n" << run.log;
    ASSERT_EQ(run.image->width, 800);
    ASSERT_EQ(run.image->height, 600);
    expectWebGLQuad(*run.image, 2);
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
    // Each touch the game receives is logged with its phase and point.
    EXPECT_NE(log.find("demo: touchstart 200,150"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: touchend 200,150"), std::string::npos) << log;
    EXPECT_EQ(log.find("JS Error"), std::string::npos) << log;
}

// The display-list scene (index.html?scene=displaylist): every node kind
// the scene builds must be on the snapshot where the scene puts it.
bool heartRed(const Pixel& p)
{
    return p.r > 150 && p.g < 90 && p.b < 110;
}

// Serves `site`, plays its display-list scene at 400 × 300 until the log
// shows `doneLine`, and gives the log; the last frame is in `snapshot`.
std::string playDisplayListScene(const TempFolder& folder, const std::filesystem::path& site, const std::string& doneLine,
    const std::filesystem::path& snapshot, std::chrono::seconds bound = std::chrono::seconds(60))
{
    StandinServer server(site.string(), folder.path() / "server.log");
    EXPECT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/index.html?scene=displaylist", "--headless", "--frames",
                     programtest::kFramesBound, "--screen", "400x300", "--scale", "1", "--snapshot", snapshot.string(), "--home",
                     (folder.path() / "home").string() },
        logFile);
    EXPECT_TRUE(player.started());
    EXPECT_TRUE(programtest::waitForLogText(logFile, doneLine, bound)) << readFile(logFile);
    EXPECT_EQ(programtest::stopPlayer(player), 0) << readFile(logFile);
    return readFile(logFile);
}

TEST(DemoGameTest, TheDisplayListSceneShowsEveryNodeKind)
{
    TempFolder folder;
    const std::filesystem::path snapshot = folder.path() / "shot.png";
    const std::string log = playDisplayListScene(folder, std::filesystem::path(OSTREL_SOURCE_DIR) / "demo" / "game",
        "demo: display list drawn", snapshot);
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


// A page that runs the display-list scene under heavy collector pressure:
// before each of the scene's frames it makes and drops some hundred thousand
// objects and asks for a collection, and once the scene reports that it has
// drawn, it goes on for ten such frames. Any node or bitmap data the scene
// does not hold is collected on the way, and its node leaves the picture at
// the end of that render pass, for good. Then the pressure stops, and the
// page logs its own line after 3.5 seconds of frames that each came within
// a quarter of a second of the last. The particles live 3 seconds and are
// emitted one every 0.375 seconds while fewer than eight live: a slow frame
// emits several at once, which then die together, and until the next one
// is due none shows although the node is kept. Quick frames for longer than
// a particle lives leave only particles emitted one at a time.
constexpr const char* kCollectingScenePage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head>
<body>
<canvas id="stage"></canvas>
<script>
(function () {
  var framesAfterDrawn = -1;
  var quickSince = 0, last = 0, done = false;
  var log = console.log;
  console.log = function (text) {
    if (text === "demo: display list drawn")
      framesAfterDrawn = 0;
    log.apply(console, arguments);
  };
  var nextFrame = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    return nextFrame.call(window, function (time) {
      if (framesAfterDrawn < 10) {
        var junk = [];
        for (var i = 0; i < 400000; i++)
          junk.push({ n: i, s: "x" + i });
        junk = null;
        ostrel_native.gc();
        if (framesAfterDrawn >= 0 && ++framesAfterDrawn === 10)
          last = quickSince = performance.now();
      } else if (!done) {
        var now = performance.now();
        if (now - last >= 250)
          quickSince = now;
        last = now;
        if (now - quickSince >= 3500) {
          done = true;
          log.call(console, "collector: ten frames after the scene drew");
        }
      }
      callback(time);
    });
  };
})();
</script>
<script src="displaylist.js"></script>
</body></html>
)";

TEST(DemoGameTest, TheDisplayListSceneKeepsEveryNodeThroughGarbageCollection)
{
    TempFolder folder;
    const std::filesystem::path site = folder.path() / "site";
    std::filesystem::create_directories(site);
    const std::filesystem::path demo = std::filesystem::path(OSTREL_SOURCE_DIR) / "demo" / "game";
    std::filesystem::copy_file(demo / "displaylist.js", site / "displaylist.js");
    std::filesystem::copy_file(demo / "heart.png", site / "heart.png");
    std::ofstream(site / "index.html") << kCollectingScenePage;

    const std::filesystem::path snapshot = folder.path() / "shot.png";
    // Every frame builds 400,000 objects and collects them: under a
    // sanitizer on a busy machine the ten frames can take minutes.
    const std::string log = playDisplayListScene(folder, site, "collector: ten frames after the scene drew", snapshot,
        std::chrono::seconds(300));
    EXPECT_EQ(log.find("JS Error"), std::string::npos) << log;

    const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
    ASSERT_TRUE(image.has_value()) << log;
    ASSERT_EQ(image->width, 400);
    // One look at each kind the scene builds: the words, the bar, the
    // circle, the hearts (bitmap, panel, particles share the bitmap data).
    auto white = [](const Pixel& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    EXPECT_GT(countIn(*image, 20, 60, 380, 95, white), 600) << "the words";
    const Pixel left = pixelAt(*image, 24, 135);
    EXPECT_TRUE(left.r > 200 && left.b < 60) << "the bar: " << describe(left);
    const Pixel gold = pixelAt(*image, 290, 140);
    EXPECT_TRUE(gold.r > 240 && gold.g > 190 && gold.g < 240 && gold.b < 30) << "the circle: " << describe(gold);
    EXPECT_GT(countIn(*image, 120, 0, 168, 48, heartRed), 4 * 150) << "the scaled heart";
    EXPECT_GT(countIn(*image, 20, 170, 180, 230, heartRed), 160 * 60 / 2) << "the panel";
    // The particles anywhere in the column they rise in (nothing else there
    // is red).
    EXPECT_GT(countIn(*image, 280, 0, 400, 300, heartRed), 60) << "the particles";
}

} // namespace
