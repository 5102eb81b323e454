// Runs the built ostrel-player headless, on the default screen, on a page
// with a Babylon.js scene (the engine pinned in third_party/js as a test
// fixture and served beside the page): a red box and a blue sphere in flat
// colours over a dark blue clear colour, on a canvas the size of the window.
// Babylon.js keeps state on its uniform locations and writes its shaders
// with "#extension" lines below their declarations, so the scene only shows
// when both work as in a browser. The snapshot is read as a coarse grid of
// colour classes and compared with the grid of a standard browser's picture
// of the same page, directly and through the batch stream.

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

// The shipped screen: 812 x 375 points at scale 2.
constexpr int kWidth = 1624;
constexpr int kHeight = 750;
// The grid: one sample at the centre of each cell of 56 x 50 pixels.
constexpr int kCellWidth = 56;
constexpr int kCellHeight = 50;

struct ColourClass {
    char mark;
    int r, g, b;
};

// The page's three flat colours; a sample further than kTolerance from all
// of them on any channel reads '?'.
const std::vector<ColourClass> kClasses = {
    { '.', 26, 26, 77 }, // clear colour
    { 'r', 230, 51, 26 }, // box
    { 'b', 26, 77, 230 }, // sphere
};
constexpr int kTolerance = 12;

// Where a standard browser (headless Chromium at 812 x 375, device scale
// 2) draws the scene, read the same way from its screenshot.
const std::vector<std::string> kBrowserGrid = {
    ".............................",
    ".............................",
    ".............................",
    ".............................",
    ".............................",
    ".......rrrrr......bbb........",
    ".......rrrrr.....bbbbb.......",
    ".......rrrrr.....bbbbb.......",
    ".......rrrrr.....bbbbb.......",
    ".......rrrrr......bbb........",
    ".............................",
    ".............................",
    ".............................",
    ".............................",
    ".............................",
};

// Cells on a shape's edge may fall either side of it.
constexpr int kAllowedDifferences = 3;

std::vector<std::string> gridOf(const gl::RgbaImage& image)
{
    std::vector<std::string> rows;
    for (int y = kCellHeight / 2; y < kHeight; y += kCellHeight) {
        std::string row;
        for (int x = kCellWidth / 2; x < kWidth; x += kCellWidth) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
            const int r = image.pixels[at], g = image.pixels[at + 1], b = image.pixels[at + 2];
            char mark = '?';
            for (const ColourClass& colour : kClasses) {
                if (std::abs(r - colour.r) <= kTolerance && std::abs(g - colour.g) <= kTolerance
                    && std::abs(b - colour.b) <= kTolerance)
                    mark = colour.mark;
            }
            row += mark;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string joined(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

class BabylonPageProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path site = root / "babylon";
        fs::create_directories(site);
        fs::copy_file(kPages / "babylon" / "index.html", site / "index.html");
        fs::copy_file(OSTREL_BABYLON_SCRIPT, site / "babylon.js");
    }

    // Runs the page until it prints "done"; keeps the log and the snapshot
    // taken at exit; gives the exit status.
    int runPage(const std::vector<std::string>& extra)
    {
        const std::string name = "run" + std::to_string(++m_runs);
        StandinServer server(root, folder.path() / (name + "-server.log"));
        EXPECT_FALSE(server.origin().empty()) << readFile(folder.path() / (name + "-server.log"));
        snapshotPath = folder.path() / (name + ".png");
        const fs::path logFile = folder.path() / (name + ".log");
        std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/babylon/index.html",
            "--headless", "--frames", programtest::kFramesBound, "--snapshot", snapshotPath.string(), "--home",
            (folder.path() / name).string() };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        Child player(arguments, logFile);
        EXPECT_TRUE(player.started());
        EXPECT_TRUE(programtest::waitForLogText(logFile, "page: done")) << readFile(logFile);
        const int status = programtest::stopPlayer(player);
        log = readFile(logFile);
        return status;
    }

    TempFolder folder;
    fs::path root = folder.path() / "site";
    fs::path snapshotPath;
    std::string log;

private:
    int m_runs = 0;
};

TEST_F(BabylonPageProgramTest, TheBoxAndTheSphereShowWhereABrowserDrawsThem)
{
    const std::vector<std::vector<std::string>> modes = { {}, { "--option", "nativeGLBatch=YES" } };
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runPage(mode), 0) << log;
        EXPECT_EQ(programtest::pageLines(log), std::vector<std::string>({ "rendered 812x375", "done" })) << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshotPath.string());
        ASSERT_TRUE(image.has_value()) << log;
        ASSERT_EQ(image->width, kWidth);
        ASSERT_EQ(image->height, kHeight);
        const std::vector<std::string> grid = gridOf(*image);
        ASSERT_EQ(grid.size(), kBrowserGrid.size());
        int differences = 0;
        for (size_t row = 0; row < grid.size(); ++row) {
            ASSERT_EQ(grid[row].size(), kBrowserGrid[row].size());
            for (size_t column = 0; column < grid[row].size(); ++column)
                differences += grid[row][column] != kBrowserGrid[row][column] ? 1 : 0;
        }
        EXPECT_LE(differences, kAllowedDifferences) << "player:\n"
                                                    << joined(grid) << "browser:\n"
                                                    << joined(kBrowserGrid);
    }
}

} // namespace
