// Runs the built ostrel-player headless on pages that call `ostrel_native`
// directly: the frame rate, PNG data URLs of canvas pixels, game fonts and
// line heights. The pages print what they saw with console.log.

#include "ProgramTestSupport.h"
#include "engine/base/Base64.h"
#include "os/gl/PngCodec.h"
#include "os/ui/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using programtest::Child;
using programtest::kPages;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

// The page line that starts with `prefix`, without it; none when missing.
std::optional<std::string> lineAfter(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    }
    return std::nullopt;
}

std::vector<int> numbersIn(const std::string& text, char separator)
{
    std::vector<int> numbers;
    std::istringstream stream(text);
    for (std::string item; std::getline(stream, item, separator);)
        numbers.push_back(std::stoi(item));
    return numbers;
}

class NativePageProgramTest : public ::testing::Test {
protected:
    // Runs the player headless on the page of the server serving `root`,
    // with the drive script's lines when given, for `frames` refreshes or,
    // with a `last` text, until its log holds that text; gives the exit
    // status and keeps the log.
    int runPage(const fs::path& root, const std::string& page, int frames, const std::vector<std::string>& drive = {},
        const std::string& last = {}, const std::vector<std::string>& extra = {})
    {
        StandinServer server(root, folder.path() / "server.log");
        EXPECT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
        std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + page, "--headless", "--frames",
            std::to_string(frames), "--screen", "200x100", "--home", home().string() };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        if (!drive.empty()) {
            const fs::path driveFile = folder.path() / "drive.jsonl";
            std::ofstream out(driveFile);
            for (const std::string& line : drive)
                out << line << '\n';
            arguments.insert(arguments.end(), { "--drive", driveFile.string() });
        }
        Child player(arguments, folder.path() / "player.log");
        EXPECT_TRUE(player.started());
        int status = 0;
        if (last.empty()) {
            status = player.wait(60);
        } else {
            EXPECT_TRUE(programtest::waitForLogText(folder.path() / "player.log", last)) << "never logged: " << last;
            status = programtest::stopPlayer(player);
        }
        log = readFile(folder.path() / "player.log");
        return status;
    }

    fs::path home() const { return folder.path() / "home"; }

    TempFolder folder;
    std::string log;
};

// The start option reaches the page, which then draws through the stream;
// without it the page draws directly. Both read the same pixel back.
TEST_F(NativePageProgramTest, TheBatchStreamOptionReachesThePage)
{
    const struct {
        std::vector<std::string> options;
        const char* flag;
        const char* nid;
    } rows[] = {
        { { "--option", "nativeGLBatch=YES" }, "true", "number" },
        { {}, "false", "undefined" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flag);
        ASSERT_EQ(runPage(kPages, "/native/glbatch.html", 600, {}, "page: done", row.options), 0) << log;
        const std::vector<std::string> lines = programtest::pageLines(log);
        EXPECT_EQ(lineAfter(lines, "nativeGLBatch "), row.flag) << log;
        EXPECT_EQ(lineAfter(lines, "nid "), row.nid) << log;
        EXPECT_EQ(lineAfter(lines, "pixel "), "255,0,0,255") << log;
        EXPECT_EQ(log.find("glbatch"), std::string::npos) << log;
    }
}

TEST_F(NativePageProgramTest, SetFrameRateOf30HalvesTheAnimationFrames)
{
    // Taps at fixed screen refreshes, 30 refreshes apart, long after the page
    // has loaded; the page counts its animation frames between them. Counting
    // against refreshes, not time, keeps a busy machine from moving the counts.
    std::vector<std::string> drive;
    for (int frame = 300; frame <= 420; frame += 30)
        drive.push_back(R"({"frame": )" + std::to_string(frame) + R"(, "tap": [50, 50]})");
    ASSERT_EQ(runPage(kPages, "/native/frames.html", 430, drive), 0) << log;

    const std::vector<std::string> lines = programtest::pageLines(log);
    ASSERT_EQ(lines.size(), 5u) << log;
    EXPECT_EQ(lines[0], "ready") << log;
    const struct {
        const char* span;
        int frames;
    } rows[] = { { "default ", 30 }, { "after 0 and -5 ", 30 }, { "at 30 ", 15 }, { "at 120 ", 30 } };
    for (const auto& row : rows) {
        const std::optional<std::string> counted = lineAfter(lines, row.span);
        ASSERT_TRUE(counted.has_value()) << row.span << "\n" << log;
        // A tap lands on a frame or between two, so a span may gain or lose
        // one frame at its ends.
        EXPECT_NEAR(std::stoi(*counted), row.frames, 1) << row.span;
    }
}

TEST_F(NativePageProgramTest, PixelsBecomeAPngAndALoadedGameFontDrawsAndMeasures)
{
    // The pages with a game font beside them, copied from a font installed on
    // the machine so that none is kept in the tree.
    const fs::path root = folder.path() / "root";
    fs::copy(kPages, root, fs::copy_options::recursive);
    const std::string installed = ui::test::installedFontFile("DejaVu Serif");
    ASSERT_FALSE(installed.empty()) << "no DejaVu Serif installed";
    fs::copy_file(installed, root / "native/GameSerif.ttf");
    ASSERT_EQ(runPage(root, "/native/pictures.html", std::atoi(programtest::kFramesBound), {}, "page: heights "), 0) << log;
    const std::vector<std::string> lines = programtest::pageLines(log);

    // The PNG of the 2 x 2 read holds the very bytes that were read.
    const std::optional<std::string> pixels = lineAfter(lines, "pixels ");
    const std::optional<std::string> url = lineAfter(lines, "png data:image/png;base64,");
    ASSERT_TRUE(pixels && url) << log;
    const std::vector<uint8_t> png = ostrel::base64Decode(*url);
    const std::optional<gl::RgbaImage> image = gl::decodePng(png.data(), png.size());
    ASSERT_TRUE(image.has_value()) << *url;
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    const std::vector<int> read = numbersIn(*pixels, ',');
    EXPECT_EQ(std::vector<int>(image->pixels.begin(), image->pixels.end()), read);
    EXPECT_EQ(read[0], 255) << "the red pixel was drawn before the read";

    // The downloaded font loads under its family, from its file in the home
    // folder, and text drawn in that family differs from the default font's.
    const std::optional<std::string> font = lineAfter(lines, "font ");
    ASSERT_TRUE(font.has_value()) << log;
    const std::string prefix = "DejaVu Serif at ";
    ASSERT_EQ(font->rfind(prefix, 0), 0u) << *font;
    const std::string path = font->substr(prefix.size());
    EXPECT_EQ(path.rfind(home().string() + "/", 0), 0u) << path;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;

    std::smatch match;
    const std::optional<std::string> drawn = lineAfter(lines, "inked ");
    ASSERT_TRUE(drawn && std::regex_match(*drawn, match, std::regex(R"((\d+) differ (\d+))"))) << log;
    EXPECT_GT(std::stoi(match[1]), 500) << "the text left ink";
    EXPECT_GT(std::stoi(match[2]), 500) << "the game font draws other pixels than the default font";

    // Line heights: positive, growing with the size, the same by path.
    const std::optional<std::string> heights = lineAfter(lines, "heights ");
    ASSERT_TRUE(heights && std::regex_match(*heights, match, std::regex(R"(([\d.]+) ([\d.]+) by path ([\d.]+))"))) << log;
    const double small = std::stod(match[1]);
    const double large = std::stod(match[2]);
    EXPECT_GT(small, 16);
    EXPECT_GT(large, small);
    EXPECT_EQ(std::stod(match[3]), large);
}

} // namespace
