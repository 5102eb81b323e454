// Runs the built ostrel-player headless on a page that makes images in every
// way a page can: new Image(), document.createElement("img"),
// document.createElementNS(..., "img") and <img> tags in the page. Each one
// must load, fire its events and draw alike.

#include "ProgramTestSupport.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using programtest::Child;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

TEST(ImageElementPageProgramTest, EveryWayOfMakingAnImageLoadsFiresItsEventsAndDraws)
{
    TempFolder folder;
    // The pages with a 2 x 1 picture beside the image page: red, blue.
    const fs::path root = folder.path() / "root";
    fs::copy(programtest::kPages, root, fs::copy_options::recursive);
    const gl::RgbaImage picture { 2, 1, { 255, 0, 0, 255, 0, 0, 255, 255 } };
    ASSERT_TRUE(gl::writePngFile((root / "images/picture.png").string(), picture));

    StandinServer server(root, folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
    const fs::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/images/index.html", "--headless", "--frames",
                     programtest::kFramesBound, "--screen", "200x100", "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(programtest::waitForLogText(logFile, "page: done")) << readFile(logFile);
    ASSERT_EQ(programtest::stopPlayer(player), 0);
    const std::string log = readFile(logFile);

    std::vector<std::string> expected;
    for (const std::string way : { "image", "element", "element ns", "parser" }) {
        expected.push_back(way + ": onload,load complete true 2x1 image true");
        expected.push_back(way + " bad: onerror,error complete false 0x0 image true");
        expected.push_back(way + " draws 255,0,0,255,0,0,255,255");
    }
    expected.push_back("done");
    EXPECT_EQ(programtest::pageLines(log), expected) << log;
}

} // namespace
