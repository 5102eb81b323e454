// Runs the built ostrel-player headless on the demo mini-game in the
// mini-game mode: the package from disk, its plugin, storage kept between
// runs, a file written and read back, subpackages from the stand-in server,
// touches, the life cycle and the exit request; and a small game of the
// tests' own that calls the common wx functions against a loopback server.
// The games print what they see with console.log as "game: ..." lines.

#include "ProgramTestSupport.h"
#include "engine/files/ZipFixture.h"
#include "os/gl/PngCodec.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

using programtest::Child;
using programtest::StandinServer;
using programtest::readFile;
using programtest::TempFolder;

const fs::path kMiniGame = OSTREL_MINIGAME_DIR;

// The "game: " and "stage2: " lines of a log, in order.
std::vector<std::string> gameLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        for (const char* prefix : { "game: ", "stage2: " }) {
            const size_t at = line.find(prefix);
            if (at != std::string::npos)
                lines.push_back(line.substr(at));
        }
    }
    return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class MiniGameProgramTest : public ::testing::Test {
protected:
    // Runs the mini-game until it asks to exit (after `exitAfter` frames of
    // its own) or the frame limit ends the player; gives the exit status.
    int runGame(const std::string& launchOptions, const std::vector<std::string>& extra = {},
        const std::vector<std::string>& drive = {})
    {
        std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", (kMiniGame / "minigame.zip").string(),
            "--headless", "--frames", "600", "--screen", "200x100", "--home", (folder.path() / "home").string(),
            "--option", "runtime.mode=" + mode, "--option", "wx.pluginPath=" + (kMiniGame / "plugin.zip").string(),
            "--option", "wx.launchOptions=" + launchOptions };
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
        const int status = player.wait(120);
        log = readFile(folder.path() / "player.log");
        return status;
    }

    TempFolder folder;
    std::string log;
    std::string mode = "1";
};

TEST_F(MiniGameProgramTest, RunsFromItsPackageKeepsStorageAndExitsWhenAsked)
{
    ASSERT_EQ(runGame(R"({"exitAfter":60})"), 0) << log;
    std::vector<std::string> lines = gameLines(log);
    EXPECT_TRUE(has(lines, "game: started object true")) << log;
    EXPECT_TRUE(has(lines, "game: runs 1")) << log;
    EXPECT_TRUE(has(lines, "game: file hello 1")) << log;
    EXPECT_TRUE(has(lines, "game: exitMiniProgram:ok")) << log;
    EXPECT_NE(log.find("plugin: loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("load plugin cost "), std::string::npos) << log;
    // The states come once each, "starting" first.
    const size_t starting = log.find(R"(@onState {"state":"starting"})");
    const size_t running = log.find(R"(@onState {"state":"running"})");
    ASSERT_NE(starting, std::string::npos) << log;
    ASSERT_NE(running, std::string::npos) << log;
    EXPECT_LT(starting, running);
    EXPECT_EQ(log.find(R"(@onState {"state":"starting"})", starting + 1), std::string::npos) << log;

    // The next run with the same home reads what the first one stored.
    ASSERT_EQ(runGame(R"({"exitAfter":60})"), 0) << log;
    lines = gameLines(log);
    EXPECT_TRUE(has(lines, "game: runs 2")) << log;
    EXPECT_TRUE(has(lines, "game: file hello 2")) << log;
}

TEST_F(MiniGameProgramTest, MixedModeRunsThePageAndTheGameAndReportsEachStateOnce)
{
    mode = "2";
    ASSERT_EQ(runGame(R"({"exitAfter":60})"), 0) << log;
    EXPECT_NE(log.find("page: window object wx object"), std::string::npos) << log;
    EXPECT_TRUE(has(gameLines(log), "game: exitMiniProgram:ok")) << log;
    for (const char* state : { R"(@onState {"state":"starting"})", R"(@onState {"state":"running"})" }) {
        const size_t first = log.find(state);
        ASSERT_NE(first, std::string::npos) << state << "\n" << log;
        EXPECT_EQ(log.find(state, first + 1), std::string::npos) << state << "\n" << log;
    }
}

TEST_F(MiniGameProgramTest, PluginWithoutItsScriptFailsAndTheGameStillStarts)
{
    const fs::path empty = folder.path() / "empty.zip";
    fs::copy_file(kMiniGame / "subpack" / "stage2.zip", empty);
    ASSERT_EQ(runGame(R"({"exitAfter":30})", { "--option", "wx.pluginPath=" + empty.string() }), 0) << log;
    EXPECT_NE(log.find("load plugin(" + empty.string() + ") failed"), std::string::npos) << log;
    EXPECT_TRUE(has(gameLines(log), "game: exitMiniProgram:ok")) << log;
}

TEST_F(MiniGameProgramTest, SubpackagesComeFromThePackageHost)
{
    // The package host names its folder through the game id marker, which the
    // runtime fills in when it mounts the game.
    StandinServer server(kMiniGame, folder.path() / "server.log", StandinServer::Requests::kLogged);
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
    const struct {
        const char* name;
        const char* expected;
    } rows[] = {
        { "stage2", "game: subpackage ok" },
        { "missing", "game: subpackage download subpackage failed" },
        { "../x", "game: subpackage download subpackage failed" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string options = std::string(R"({"exitAfter":120,"subpackage":")") + row.name + "\"}";
        ASSERT_EQ(runGame(options, { "--option", "wx.packHost=" + server.origin() + "/{{GAME_ID}}/", "--option", "wx.gameId=subpack" }),
            0) << log;
        const std::vector<std::string> lines = gameLines(log);
        EXPECT_TRUE(has(lines, row.expected)) << log;
        EXPECT_EQ(has(lines, "stage2: running"), std::string(row.name) == "stage2") << log;
        if (std::string(row.name) == "stage2") {
            EXPECT_TRUE(has(lines, "game: progress 100")) << log;
        }
    }
    // The server saw the two downloads and nothing for the name that leaves
    // its folder.
    const std::string served = readFile(folder.path() / "server.log");
    EXPECT_NE(served.find("GET /subpack/stage2.zip 200"), std::string::npos) << served;
    EXPECT_NE(served.find("GET /subpack/missing.zip 404"), std::string::npos) << served;
    EXPECT_EQ(served.find("x.zip"), std::string::npos) << served;
}

TEST_F(MiniGameProgramTest, TouchesLifeCycleFrameRateAndTheWebGLCanvasReachTheGame)
{
    // Taps 60 refreshes apart count the game's ticks at 30 frames a second;
    // the game draws its WebGL canvas into the screen canvas each frame and
    // turns it from green to blue at its 40th frame.
    const fs::path snapshot = folder.path() / "shot.png";
    const std::vector<std::string> drive = { R"({"frame": 100, "tap": [50, 50]})", R"({"frame": 160, "tap": [50, 50]})",
        R"({"frame": 200, "app": "background"})", R"({"frame": 210, "app": "foreground"})" };
    ASSERT_EQ(runGame(R"({"probe":1,"webgl":1,"fps":30})", { "--frames", "260", "--snapshot", snapshot.string() }, drive), 0)
        << log;
    const std::vector<std::string> lines = gameLines(log);
    EXPECT_TRUE(has(lines, "game: line height true")) << log;
    EXPECT_TRUE(has(lines, "game: webgl true")) << log;
    EXPECT_TRUE(has(lines, "game: touch 1")) << log;
    const auto second = std::find_if(lines.begin(), lines.end(),
        [](const std::string& line) { return line.rfind("game: touch 1 ticks ", 0) == 0; });
    ASSERT_NE(second, lines.end()) << log;
    // A tap lands on a refresh or between two, so the span may gain or lose
    // one tick at its ends.
    EXPECT_NEAR(std::stoi(second->substr(std::string("game: touch 1 ticks ").size())), 30, 1) << log;
    const auto hide = std::find(lines.begin(), lines.end(), "game: hide");
    ASSERT_NE(hide, lines.end()) << log;
    EXPECT_NE(std::find(hide, lines.end(), "game: show"), lines.end()) << log;

    const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
    ASSERT_TRUE(image.has_value());
    const size_t middle = (static_cast<size_t>(image->height / 2) * image->width + image->width / 2) * 4;
    ASSERT_LT(middle + 3, image->pixels.size());
    EXPECT_EQ(image->pixels[middle], 0);
    EXPECT_EQ(image->pixels[middle + 1], 0);
    EXPECT_EQ(image->pixels[middle + 2], 255);
}

// A game of the tests' own sends wx.request with DELETE, PATCH, OPTIONS and
// methods written in other cases to the stand-in server's echo, one with a
// method that is not a token and one it aborts, on the default screen.
TEST(MiniGameRequestProgramTest, RequestsGoOutByTheirMethodsAndARefusedOrAbortedOneFailsOnce)
{
    TempFolder folder;
    const fs::path serverLog = folder.path() / "server.log";
    StandinServer server(programtest::kPages, serverLog, StandinServer::Requests::kLogged);
    ASSERT_FALSE(server.origin().empty()) << readFile(serverLog);
    const std::string game = readFile(programtest::kPages / "wxapi" / "methods.js");
    ASSERT_FALSE(game.empty());
    const fs::path package = folder.path() / "methods.zip";
    ostrel::test::writeZip(package.string(), { { "game.js", game }, { "game.json", "{}" } });

    const fs::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", package.string(), "--headless", "--frames", programtest::kFramesBound,
                     "--home", (folder.path() / "home").string(), "--option", "runtime.mode=1", "--option",
                     R"(wx.launchOptions={"server":")" + server.origin() + "\"}" },
        logFile);
    ASSERT_TRUE(player.started());
    ASSERT_EQ(player.wait(programtest::kExitBound), 0) << readFile(logFile);
    const std::string log = readFile(logFile);

    // Each request ended once; the aborted one failed at once and heard no
    // answer afterwards.
    const std::vector<std::string> expected = {
        "game: aborted: fail request:fail abort | complete",
        "game: delete: success 200 DELETE id=4 | complete",
        R"(game: patch: success 200 PATCH {"hp":3} | complete)",
        "game: options: success 200 OPTIONS probe | complete",
        "game: lower delete: success 200 DELETE gone | complete",
        "game: custom: success 200 Frob frobbed | complete",
        "game: bad: fail request:fail invalid method | complete",
        "game: done",
    };
    EXPECT_EQ(gameLines(log), expected) << log;

    const std::string served = readFile(serverLog);
    for (const char* line : { "DELETE /echo/delete 200", "PATCH /echo/patch 200", "OPTIONS /echo/options 200",
             "DELETE /echo/lower 200", "Frob /echo/custom 200" })
        EXPECT_NE(served.find(line), std::string::npos) << line << "\n" << served;
    EXPECT_EQ(served.find("/echo/bad"), std::string::npos) << served;
}

// A game without an entry page (mode 1) loads a picture of its own package
// by each way of naming it, is refused one outside the package, and draws it
// over the screen canvas: the picture's orange-red top half over the top of
// the screen and its blue bottom half below.
TEST(MiniGameImageProgramTest, APackagePictureLoadsAndDrawsInModeOne)
{
    TempFolder folder;
    const std::string game = readFile(programtest::kPages / "wximage" / "game.js");
    const std::string picture = readFile(programtest::kPages / "phaser" / "tile.png");
    ASSERT_FALSE(game.empty());
    ASSERT_FALSE(picture.empty());
    const fs::path package = folder.path() / "image.zip";
    ostrel::test::writeZip(package.string(),
        { { "game.js", game }, { "game.json", "{}" }, { "images/sprite.png", picture } });
    const fs::path logFile = folder.path() / "player.log";
    const fs::path snapshot = folder.path() / "shot.png";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", package.string(), "--headless", "--frames", programtest::kFramesBound,
                     "--snapshot", snapshot.string(), "--home", (folder.path() / "home").string(), "--option",
                     "runtime.mode=1" },
        logFile);
    ASSERT_TRUE(player.started());
    ASSERT_EQ(player.wait(programtest::kExitBound), 0) << readFile(logFile);
    const std::string log = readFile(logFile);
    std::vector<std::string> lines = gameLines(log);
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        "game: ../outside.png failed",
        "game: ./images/sprite.png loaded 32x32",
        "game: /images/sprite.png loaded 32x32",
        "game: done",
        "game: images/sprite.png loaded 32x32",
    };
    EXPECT_EQ(lines, expected) << log;

    const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
    ASSERT_TRUE(image.has_value()) << log;
    for (const auto& [y, r, b] : { std::tuple { image->height / 4, 224, 32 }, std::tuple { 3 * image->height / 4, 32, 224 } }) {
        const size_t at = (static_cast<size_t>(y) * image->width + image->width / 2) * 4;
        EXPECT_NEAR(image->pixels[at], r, 3) << "row " << y;
        EXPECT_NEAR(image->pixels[at + 2], b, 3) << "row " << y;
    }
}

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)

// A 16-bit mono WAV file of a 440 Hz tone lasting `seconds`.
std::string toneWav(double seconds)
{
    constexpr uint32_t kRate = 22050;
    const auto frames = static_cast<uint32_t>(seconds * kRate);
    std::string bytes;
    auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    bytes += "RIFF";
    put(36 + frames * 2, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(frames * 2, 4);
    for (uint32_t frame = 0; frame < frames; ++frame)
        put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * frame / kRate)))), 2);
    return bytes;
}

// What the loopback server received from the game, read once the game ran.
struct ReceivedRequests {
    std::mutex mutex;
    std::vector<std::string> queries; // the targets of GET /query
    std::vector<std::pair<std::string, std::string>> posts; // content type and body, by path
};

// The length of the game's own sound. The game pauses it on its first time
// update and stops it on its second play, so it must still be playing when
// the game's frames come round; OpenAL's null output, which the tests use,
// mixes what it missed in a burst once a busy machine lets it run, and has
// been seen to run a second ahead of the frames. Twenty seconds leave room
// for far more, and still fit the engine's in-memory sounds.
constexpr double kGameSoundSeconds = 20;

class MiniGameApiProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        server.get("/query", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(received.mutex);
            received.queries.push_back(request.target);
            response.set_content("{\"params\":" + std::to_string(request.params.size()) + "}", "application/json");
        });
        for (const char* path : { "/submit", "/form" }) {
            server.post(path, [this](const httplib::Request& request, httplib::Response& response) {
                std::lock_guard lock(received.mutex);
                received.posts.emplace_back(request.path + " " + request.get_header_value("Content-Type"), request.body);
                response.set_content("{\"bytes\":" + std::to_string(request.body.size()) + "}", "application/json");
            });
        }
        server.serve("/beep.wav", 200, toneWav(0.5), {}, "audio/wav");
        const std::string game = readFile(programtest::kPages / "wxapi" / "game.js");
        ASSERT_FALSE(game.empty());
        ostrel::test::writeZip((folder.path() / "wxapi.zip").string(),
            { { "game.js", game }, { "game.json", "{}" },
                { "index.html", "<!DOCTYPE html><html><body></body></html>" },
                { "sounds/beep.wav", toneWav(kGameSoundSeconds) } });
    }

    // Runs the game in `mode` until it asks to exit; gives the exit status.
    int runGame(const std::string& mode, const fs::path& snapshot)
    {
        const std::string options = R"({"server":")" + server.url("") + "\"}";
        Child player({ OSTREL_PLAYER_PROGRAM, "--entry", (folder.path() / "wxapi.zip").string(), "--headless", "--frames",
                         programtest::kFramesBound, "--screen", "240x160", "--scale", "2", "--snapshot", snapshot.string(),
                         "--home", (folder.path() / ("home" + mode)).string(), "--option", "runtime.mode=" + mode,
                         "--option", "wx.launchOptions=" + options },
            folder.path() / ("player" + mode + ".log"));
        EXPECT_TRUE(player.started());
        const int status = player.wait(programtest::kExitBound);
        log = readFile(folder.path() / ("player" + mode + ".log"));
        return status;
    }

    ostrel::test::TestHttpServer server;
    ReceivedRequests received;
    TempFolder folder;
    std::string log;
};

TEST_F(MiniGameApiProgramTest, SystemFactsScreenCanvasStorageRequestsAndSoundInBothMiniGameModes)
{
    for (const std::string mode : { "1", "2" }) {
        SCOPED_TRACE("runtime mode " + mode);
        {
            std::lock_guard lock(received.mutex);
            received.queries.clear();
            received.posts.clear();
        }
        const fs::path snapshot = folder.path() / ("shot" + mode + ".png");
        ASSERT_EQ(runGame(mode, snapshot), 0) << log;
        const std::vector<std::string> lines = gameLines(log);
        ASSERT_TRUE(has(lines, "game: done")) << log;
        const char* expected[] = {
            // The window of the run in points, and its pixels.
            "game: window 240x160 screen 240x160 ratio 2 status bar 0",
            R"(game: safe area {"left":0,"top":0,"right":240,"bottom":160,"width":240,"height":160})",
            "game: sdk true",
            "game: async window 240x160 getSystemInfo:ok",
            "game: canvas 480x320 offscreen 300x150",
            "game: keys alpha,beta,名字",
            // The server's answers: the parameters it parsed, the bytes it got.
            R"(game: get 200 {"params":3})",
            R"(game: get more 200 {"params":2})",
            R"(game: post 200 {"bytes":27})",
            R"(game: form 200 {"bytes":11})",
            "game: sound before load 0.5 true true 0",
            "game: sound ready 20.0 paused true",
            "game: sound stopped at 0 paused true",
            "game: sound events Canplay,Play,TimeUpdate,Pause,Seeking,Seeked,Play,Stop,Play,Ended",
            "game: sound volume 0.5",
            "game: missing events Waiting,Error 10003",
            "game: quiet ready 0.5",
        };
        for (const char* line : expected)
            EXPECT_TRUE(has(lines, line)) << line << "\n" << log;
        EXPECT_FALSE(has(lines, "game: quiet heard canplay")) << log;

        std::lock_guard lock(received.mutex);
        std::vector<std::string> queries = received.queries;
        std::sort(queries.begin(), queries.end());
        const std::vector<std::string> expectedQueries = {
            "/query?name=%E5%B0%8F%20%E6%98%8E&n=3&tags=a%26b%3Dc",
            "/query?page=2&plain=1",
        };
        EXPECT_EQ(queries, expectedQueries);
        std::vector<std::pair<std::string, std::string>> posts = received.posts;
        std::sort(posts.begin(), posts.end());
        const std::vector<std::pair<std::string, std::string>> expectedPosts = {
            { "/form application/x-www-form-urlencoded", "a=1&b=x%20y" },
            { "/submit application/json", R"({"score":7,"name":"小明"})" },
        };
        EXPECT_EQ(posts, expectedPosts);

        // The screen canvas covers the window: red on the left, blue on the
        // right.
        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->width, 480);
        ASSERT_EQ(image->height, 320);
        for (const auto& [x, red, blue] : { std::tuple { 10, 255, 0 }, std::tuple { 230, 255, 0 },
                 std::tuple { 250, 0, 255 }, std::tuple { 470, 0, 255 } }) {
            const size_t at = (static_cast<size_t>(160) * image->width + x) * 4;
            EXPECT_EQ(image->pixels[at], red) << "x " << x;
            EXPECT_EQ(image->pixels[at + 2], blue) << "x " << x;
        }
    }
}

#endif

} // namespace
