// Runs the built ostrel-player headless on WebGL pages written the way games
// and published libraries write them, and checks the pixels they read back,
// the values they print and the snapshot of what the screen showed.

#include "ProgramTestSupport.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using programtest::Child;
using programtest::kPages;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

// Every page draws on a 64 x 64 screen canvas.
constexpr int kScreenSide = 64;

struct Probe {
    const char* what;
    int x, y; // snapshot pixels, rows top first
    int r, g, b;
};

// The player run with the batch stream off and on: refusals and uploads
// happen in native code both routes share.
const std::vector<std::vector<std::string>> kModes = { {}, { "--option", "nativeGLBatch=YES" } };

// Checks the snapshot at `path`, of `width` x `height`, at each probe
// (within 2 per channel).
void expectProbes(const fs::path& path, int width, int height, const std::vector<Probe>& probes, const std::string& log)
{
    const std::optional<gl::RgbaImage> image = gl::readPngFile(path.string());
    ASSERT_TRUE(image.has_value()) << log;
    ASSERT_EQ(image->width, width);
    ASSERT_EQ(image->height, height);
    for (const Probe& probe : probes) {
        const size_t at = (static_cast<size_t>(probe.y) * static_cast<size_t>(width) + static_cast<size_t>(probe.x)) * 4;
        const int r = image->pixels[at], g = image->pixels[at + 1], b = image->pixels[at + 2];
        EXPECT_TRUE(std::abs(r - probe.r) <= 2 && std::abs(g - probe.g) <= 2 && std::abs(b - probe.b) <= 2)
            << probe.what << " at (" << probe.x << ", " << probe.y << "): " << r << "," << g << "," << b;
    }
}

class WebGLPageProgramTest : public ::testing::Test {
protected:
    // Runs the player on `page` of the server serving `root` until the page
    // prints "done"; keeps the log and the snapshot taken at exit; gives the
    // exit status.
    int runPage(const fs::path& root, const std::string& page, const std::vector<std::string>& extra = {})
    {
        const std::string name = "run" + std::to_string(++m_runs);
        StandinServer server(root, folder.path() / (name + "-server.log"));
        EXPECT_FALSE(server.origin().empty()) << readFile(folder.path() / (name + "-server.log"));
        snapshotPath = folder.path() / (name + ".png");
        const fs::path logFile = folder.path() / (name + ".log");
        const std::string side = std::to_string(kScreenSide);
        std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + page, "--headless",
            "--frames", programtest::kFramesBound, "--screen", side + "x" + side, "--scale", "1", "--snapshot",
            snapshotPath.string(), "--home", (folder.path() / name).string() };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        Child player(arguments, logFile);
        EXPECT_TRUE(player.started());
        EXPECT_TRUE(programtest::waitForLogText(logFile, "page: done")) << readFile(logFile);
        const int status = programtest::stopPlayer(player);
        log = readFile(logFile);
        lines = programtest::pageLines(log);
        return status;
    }

    // Checks the snapshot of the last run at each probe.
    void expectSnapshot(const std::vector<Probe>& probes)
    {
        expectProbes(snapshotPath, kScreenSide, kScreenSide, probes, log);
    }

    TempFolder folder;
    fs::path snapshotPath;
    std::string log;
    std::vector<std::string> lines;

private:
    int m_runs = 0;
};

TEST_F(WebGLPageProgramTest, AScreenCanvasSizedBeforeGetContextDrawsItsTriangleWhereItShould)
{
    ASSERT_EQ(runPage(kPages, "/webgl/screen-triangle.html"), 0) << log;
    EXPECT_EQ(lines, std::vector<std::string>({ "viewport 0,0,64,64", "lower left 255,0,0,255", "upper right 0,0,255,255", "done" }))
        << log;
    expectSnapshot({ { "triangle, lower left", 8, 56, 255, 0, 0 }, { "clear colour, upper right", 56, 8, 0, 0, 255 } });
}

// Libraries that make their renderer first and size it then (three.js's
// setSize among them) give the screen canvas its size after getContext.
TEST_F(WebGLPageProgramTest, AScreenCanvasSizedAfterGetContextDrawsTheSame)
{
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batched");
        ASSERT_EQ(runPage(kPages, "/webgl/screen-triangle.html?sizedAfter", mode), 0) << log;
        EXPECT_EQ(lines,
            std::vector<std::string>({ "viewport 0,0,64,64", "lower left 255,0,0,255", "upper right 0,0,255,255", "done" }))
            << log;
        expectSnapshot({ { "triangle, lower left", 8, 56, 255, 0, 0 }, { "clear colour, upper right", 56, 8, 0, 0, 255 } });
    }
}

// Libraries that hand the page a canvas with its context already made (the
// renderer's canvas, added by the game afterwards) draw on the screen too.
TEST_F(WebGLPageProgramTest, AScreenCanvasWhoseContextCameFirstDrawsTheSame)
{
    ASSERT_EQ(runPage(kPages, "/webgl/screen-triangle.html?contextFirst"), 0) << log;
    EXPECT_EQ(lines, std::vector<std::string>({ "viewport 0,0,64,64", "lower left 255,0,0,255", "upper right 0,0,255,255", "done" }))
        << log;
    expectSnapshot({ { "triangle, lower left", 8, 56, 255, 0, 0 }, { "clear colour, upper right", 56, 8, 0, 0, 255 } });
}

// The player clears the screen between presented frames; the page's clear
// colour, scissor box and bindings set once must survive that on every frame.
TEST_F(WebGLPageProgramTest, StateTheGameSetsOnceHoldsAcrossPresentedFrames)
{
    ASSERT_EQ(runPage(kPages, "/webgl/clear-colour.html"), 0) << log;
    std::vector<std::string> expected;
    for (int frame = 1; frame <= 10; ++frame)
        expected.push_back("frame " + std::to_string(frame) + " left 0,128,0,255 right 0,0,0,0");
    expected.insert(expected.end(), { "clear colour 0,0.5,0,1", "scissor true 0,0,32,64", "viewport 0,0,64,64",
                                        "colour mask true,true,true,true", "bound true true true null", "done" });
    EXPECT_EQ(lines, expected) << log;
    expectSnapshot({ { "cleared inside the scissor box", 8, 32, 0, 128, 0 }, { "outside the box", 56, 32, 0, 0, 0 } });
}

// What a standard browser uploads from a canvas holding half-transparent
// blue over opaque red, first texel row first.
TEST_F(WebGLPageProgramTest, CanvasUploadsFollowTheUnpackFlags)
{
    const std::vector<std::string> expected = {
        "flip false premultiply false: 0,0,255,128 255,0,0,255 / 0,0,255,128 255,0,0,255",
        "flip false premultiply true: 0,0,128,128 255,0,0,255 / 0,0,128,128 255,0,0,255",
        "flip true premultiply false: 255,0,0,255 0,0,255,128 / 255,0,0,255 0,0,255,128",
        "flip true premultiply true: 255,0,0,255 0,0,128,128 / 255,0,0,255 0,0,128,128",
        "error 0",
        "done",
    };
    for (const std::vector<std::string>& mode : kModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runPage(kPages, "/webgl/canvas-upload.html", mode), 0) << log;
        EXPECT_EQ(lines, expected) << log;
    }
}

// Each refused call reports the error a standard context reports, once.
TEST_F(WebGLPageProgramTest, RefusedCallsReportTheirErrorThroughGetError)
{
    const std::vector<std::string> expected = {
        "before 0",
        "draws, no program ever used: 1282, 1282 then 0",
        "short typed array: 1282 then 0",
        "readPixels wrong array type: 1282 then 0",
        "readPixels short array: 1282 then 0",
        "readPixels bad format: 1280 then 0",
        "renderbuffer format: 1280 then 0",
        "deleted buffer: 1282 then 0",
        "deleted texture: 1282 then 0",
        "deleted framebuffer: 1282 then 0",
        "deleted renderbuffer: 1282 then 0",
        "deleted program: 1282 then 0",
        "other program location: 1282 then 0",
        "other program location, same number: 1282 then 0",
        "location of the program in use: 0 then 0",
        "location of the program in use after a refused useProgram: 0 then 0",
        "location of an earlier link: 1282 then 0",
        "uniform4fv, 4 values: 0 then 0",
        "uniform4fv, 6 values: 1281 then 0",
        "uniform4fv, no values: 1281 then 0",
        "uniform1iv, 3 values: 0 then 0",
        "uniformMatrix3fv, 8 values: 1281 then 0",
        "uniformMatrix3fv, 9 values: 0 then 0",
        "uniformMatrix4fv, transposed: 1281 then 0",
        "uniformMatrix4fv, not transposed: 0 then 0",
        "draws, a program in use: 0, 0 then 0",
        "draws, useProgram(null): 1282, 1282 then 0",
        "draws, the program in use deleted: 0, 0 then 0",
        "vertexAttribPointer, no buffer, offset 0: 0 then 0",
        "vertexAttribPointer, no buffer, offset 16: 1282 then 0",
        "draws, the attribute read has no buffer: 1282, 1282 then 0",
        "location [object WebGLUniformLocation] true 1, missing null",
        "late extension line compiles true 0",
        "require in #if 0 compiles true \"\"",
        "error below a moved line false on line 8",
        "error below a moved line after #version false on line 9",
        "framebuffer null",
        "alpha true 255,0,0,0",
        "alpha false 255,0,0,255",
        "done",
    };
    for (const std::vector<std::string>& mode : kModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runPage(kPages, "/webgl/errors.html", mode), 0) << log;
        EXPECT_EQ(lines, expected) << log;
    }
}

// The shipped screen: 812 x 375 points at scale 2.
constexpr int kDefaultScreenWidth = 1624;
constexpr int kDefaultScreenHeight = 750;

// Pages on the shipped screen, with canvases of other sizes than its own.
class WebGLScreenFitProgramTest : public ::testing::Test {
protected:
    // Runs the player on `page` with the default screen and scale until the
    // page prints "done", or, with `drive` lines, until it has run `frames`
    // refreshes and exits by itself; keeps the page's lines and the
    // snapshot taken at exit.
    void runPage(const std::string& page, const std::vector<std::string>& extra, const std::string& drive = {},
        int frames = 0)
    {
        const std::string name = "run" + std::to_string(++m_runs);
        StandinServer server(kPages, folder.path() / (name + "-server.log"));
        ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / (name + "-server.log"));
        snapshotPath = folder.path() / (name + ".png");
        const fs::path logFile = folder.path() / (name + ".log");
        std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + page, "--headless",
            "--frames", drive.empty() ? programtest::kFramesBound : std::to_string(frames), "--snapshot",
            snapshotPath.string(), "--home", (folder.path() / name).string() };
        if (!drive.empty()) {
            const fs::path drivePath = folder.path() / (name + ".jsonl");
            std::ofstream(drivePath) << drive;
            arguments.insert(arguments.end(), { "--drive", drivePath.string() });
        }
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        Child player(arguments, logFile);
        ASSERT_TRUE(player.started());
        if (drive.empty()) {
            EXPECT_TRUE(programtest::waitForLogText(logFile, "page: done")) << readFile(logFile);
            EXPECT_EQ(programtest::stopPlayer(player), 0);
        } else {
            EXPECT_EQ(player.wait(programtest::kExitBound), 0) << readFile(logFile);
        }
        log = readFile(logFile);
        lines = programtest::pageLines(log);
    }

    // The snapshot holds the canvas fitted to the whole screen: its lower-left
    // quarter red, its upper-right quarter green, the rest blue.
    void expectQuartersOnScreen()
    {
        const int w = kDefaultScreenWidth, h = kDefaultScreenHeight;
        expectProbes(snapshotPath, w, h,
            { { "lower left", w / 4, 3 * h / 4, 255, 0, 0 }, { "upper right", 3 * w / 4, h / 4, 0, 255, 0 },
                { "upper left", w / 4, h / 4, 0, 0, 255 }, { "lower right", 3 * w / 4, 3 * h / 4, 0, 0, 255 },
                { "near the top left corner", 4, 4, 0, 0, 255 }, { "near the bottom left corner", 4, h - 5, 255, 0, 0 },
                { "near the top right corner", w - 5, 4, 0, 255, 0 } },
            log);
    }

    // What the page prints for a canvas of `width` x `height`.
    static std::vector<std::string> quarterLines(int width, int height)
    {
        const auto box = [](int x, int y, int w, int h) {
            return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
        };
        return { "first viewport " + box(0, 0, width, height) + " scissor " + box(0, 0, width, height),
            "viewport " + box(width / 2, height / 2, width / 2, height / 2) + " scissor " + box(0, 0, width / 2, height / 2),
            "lower left 255,0,0,255 upper right 0,255,0,255 upper left 0,0,255,255", "copies 255,0,0,255 0,255,0,255",
            "error 0", "done" };
    }

    TempFolder folder;
    fs::path snapshotPath;
    std::string log;
    std::vector<std::string> lines;

private:
    int m_runs = 0;
};

// A WebGL canvas's picture is its drawing buffer: drawn into a 2D canvas,
// uploaded into another context or made a data URL while the page draws
// into a framebuffer of its own, it is the canvas's red over green, and the
// page's framebuffer, active unit and texture binding stay as it set them.
// The 64 x 64 2D canvas it is drawn into shows stretched over the shipped
// screen.
TEST_F(WebGLScreenFitProgramTest, ACanvasPictureIsItsDrawingBufferWhateverThePageHasBound)
{
    const std::vector<std::string> expected = {
        "drawn: 255,0,0,255 / 0,255,0,255",
        "uploaded: 255,0,0,255 / 0,255,0,255",
        "bindings kept: true true true",
        "own framebuffer: 0,0,255,255",
        "data URL: 255,0,0,255 / 0,255,0,255",
        "error 0",
        "done",
    };
    for (const std::vector<std::string>& mode : kModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        runPage("/webgl/canvas-picture.html", mode);
        EXPECT_EQ(lines, expected) << log;
        const int w = kDefaultScreenWidth, h = kDefaultScreenHeight;
        expectProbes(snapshotPath, w, h,
            { { "the picture's top", w / 2, h / 8, 255, 0, 0 }, { "its bottom", w / 2, 7 * h / 8, 0, 255, 0 } }, log);
    }
}

// The page works in its canvas's pixels (viewport, scissor, read-backs,
// copies and the rectangles it reads back); the screen shows the canvas
// stretched over the whole view, as it shows a 2D canvas.
TEST_F(WebGLScreenFitProgramTest, ACanvasOfAnotherSizeThanTheScreenFillsItInItsOwnPixels)
{
    for (const auto& [width, height] : std::vector<std::pair<int, int>> { { 400, 200 }, { 256, 256 } }) {
        for (const auto& mode : kModes) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (mode.empty() ? " direct" : " batched"));
            runPage("/webgl/screen-size.html?w=" + std::to_string(width) + "&h=" + std::to_string(height), mode);
            EXPECT_EQ(lines, quarterLines(width, height)) << log;
            expectQuartersOnScreen();
        }
    }
}

// three.js's usual start: a drawing buffer of the window's size times the
// pixel ratio, the window's size as the CSS size, both set before the
// canvas joins the page.
TEST_F(WebGLScreenFitProgramTest, ACssSizeSetBeforeTheCanvasJoinsThePageIsKept)
{
    runPage("/webgl/screen-size.html?css", {});
    std::vector<std::string> expected = quarterLines(kDefaultScreenWidth, kDefaultScreenHeight);
    expected.insert(expected.begin(), "style 812px 375px canvas 1624x750");
    EXPECT_EQ(lines, expected) << log;
    expectQuartersOnScreen();
}

// Pages that draw once, from a timer or from a tap, and then nothing for
// many frames without any animation-frame callback.
TEST_F(WebGLScreenFitProgramTest, APictureDrawnOutsideAnimationFramesStaysOnTheScreen)
{
    // Taps again and again in case the page loads late; the page draws the
    // same picture at each, and the snapshot comes 60 refreshes after the
    // last.
    const std::string snapshot = (folder.path() / "drive-snapshot.png").string();
    for (const char* when : { "once", "timer", "tap" }) {
        SCOPED_TRACE(when);
        const std::string drive = std::string(R"({"frame": 60, "tap": [200, 100]})") + "\n"
            + R"({"frame": 180, "tap": [200, 100]})" + "\n" + R"({"frame": 300, "tap": [200, 100]})" + "\n"
            + R"({"frame": 360, "snapshot": ")" + snapshot + "\"}\n";
        runPage(std::string("/webgl/screen-size.html?when=") + when, {}, drive, 370);
        EXPECT_EQ(lines, quarterLines(400, 200)) << log;
        snapshotPath = snapshot;
        expectQuartersOnScreen();
        fs::remove(snapshot);
    }
}

// twgl.js, pinned in third_party/js as a test fixture, served beside the
// page. Its framebuffer attaches a texture and a renderbuffer, which it
// tells apart by the names Object.prototype.toString gives them.
TEST_F(WebGLPageProgramTest, APublishedLibraryDrawsATexturedDepthTestedScene)
{
    const fs::path root = folder.path() / "site";
    fs::create_directories(root / "webgl");
    for (const char* file : { "twgl-scene.html", "support.js" })
        fs::copy_file(kPages / "webgl" / file, root / "webgl" / file);
    fs::copy_file(OSTREL_TWGL_SCRIPT, root / "webgl" / "twgl-full.js");

    for (const std::vector<std::string>& mode : kModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runPage(root, "/webgl/twgl-scene.html", mode), 0) << log;
        EXPECT_EQ(lines,
            std::vector<std::string>({ "framebuffer complete", "offscreen bottom left 255,0,0,255",
                "offscreen top right 255,255,255,255", "offscreen centre 0,255,0,255", "bottom left 255,0,0,255",
                "bottom right 255,255,0,255", "top left 0,0,255,255", "top right 255,255,255,255", "centre 0,255,0,255",
                "error 0", "done" }))
            << log;
        expectSnapshot({ { "first texel row, left", 8, 56, 255, 0, 0 }, { "first texel row, right", 56, 56, 255, 255, 0 },
            { "second texel row, left", 8, 8, 0, 0, 255 }, { "second texel row, right", 56, 8, 255, 255, 255 },
            { "the nearer square", 32, 32, 0, 255, 0 } });
    }
}

} // namespace
