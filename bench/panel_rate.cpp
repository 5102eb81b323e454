// Refreshes a second of game-client with the platform's panel open on each
// of its pages, beside the game screen with the panel closed, and the demo
// game's own frames a second behind it: the app as a new user meets it,
// against the stand-in server started as run.sh starts it (the shipped
// default scenarios), headless at the shipped screen (812 x 375 points at
// scale 2) and with a snapshot at exit, so every refresh builds the screen as
// a window would need it.
//
// Each run logs the demo player in by phone and SMS code, closes the
// purchase page the demo game opens at login, opens the panel from the ball
// (on its gift tab) and goes to the page measured; then a drive script marks
// every 300th refresh by writing a small file, and the time between two marks
// gives the refreshes a second over that span. The game's frames are counted
// by a script added to the served copy of the demo game, which prints
// "bench: N frames in T ms" once a second.
//
// Usage (from the tree's root):
//   uptime
//   build/bench_panel_rate --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
// Environment: OSTREL_BENCH_GAME_CLIENT (another game-client build, to
// compare two builds), OSTREL_BENCH_SPANS (300-refresh spans measured,
// default 3), OSTREL_BENCH_SNAPSHOTS (a folder where each run leaves its
// screen as PANEL_PAGE.png, to look at).
//
// Runs: Panel/game (the game screen, panel closed), Panel/gift (the panel as
// the ball opens it: the gift tab, 待领取), Panel/user (the user tab: 小号交易
// …), Panel/chat (the chat tab: 群聊列表), Panel/coupon (the coupon tab). The
// panel offers no voice page in this build, so no voice room is reachable.
// Counters: refreshes/s (over all spans), min_span_refreshes/s (the slowest
// span), game_fps (the game's own frames a second over the same time) and
// load (the one-minute load average at the end).

#include "tests/tools/ostrel-player/ProgramTestSupport.h"
#include "BenchFrameCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSpanRefreshes = 300;


long envNumber(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

std::string gameClientProgram()
{
    if (const char* named = std::getenv("OSTREL_BENCH_GAME_CLIENT"))
        return named;
    return GAME_CLIENT_PROGRAM;
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The steps after the login, to the page measured.
std::string stepsToPage(const std::string& page)
{
    std::string steps = R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
                        R"({"after": 60, "tap": [35, 35]})" "\n"
                        R"({"after": 1, "wait": {"gone": "确定支付", "frames": 600}})" "\n";
    if (page == "game")
        return steps;
    steps += R"({"after": 30, "tap": [25, 25]})" "\n"
             R"({"after": 1, "wait": {"text": "新手礼包", "frames": 3600}})" "\n";
    const auto tab = [&](int index, const char* shows) {
        steps += R"({"after": 30, "tap": {"id": "hv_tab_)" + std::to_string(index) + "\"}}\n";
        steps += R"({"after": 1, "wait": {"text": ")" + std::string(shows) + R"(", "frames": 3600}})" "\n";
    };
    if (page == "user")
        tab(3, "小号交易");
    else if (page == "chat")
        tab(0, "群聊列表");
    else if (page == "coupon")
        tab(2, "代金券");
    return steps;
}

std::string driveScript(const std::string& page, const fs::path& folder, int spans)
{
    std::string drive = R"({"after": 1, "wait": {"text": "同意", "frames": 3600}})" "\n"
                        R"({"after": 5, "tap": {"text": "同意"}})" "\n"
                        R"({"after": 1, "wait": {"text": "获取验证码", "frames": 3600}})" "\n"
                        R"({"after": 60, "tap": [200, 129]})" "\n"
                        R"({"after": 5, "type": "13800138000"})" "\n"
                        R"({"after": 5, "tap": {"text": "获取验证码"}})" "\n"
                        R"({"after": 60, "tap": [220, 169]})" "\n"
                        R"({"after": 5, "type": "1234"})" "\n"
                        // A tap on the backdrop beside the page puts the digit
                        // pad away from over the agreement's box.
                        R"({"after": 5, "tap": [650, 60]})" "\n"
                        R"({"after": 20, "tap": [65, 226]})" "\n"
                        R"({"after": 5, "tap": {"text": "立即登陆"}})" "\n"
                        R"({"after": 1, "wait": {"gone": "立即登陆", "frames": 3600}})" "\n";
    drive += stepsToPage(page);
    // Two seconds for the page to settle (images, lists), then the marks.
    for (int mark = 0; mark <= spans; ++mark) {
        drive += R"({"after": )" + std::to_string(mark == 0 ? 120 : kSpanRefreshes) + R"(, "dump": ")"
            + (folder / ("mark-" + std::to_string(mark) + ".json")).string() + "\"}\n";
    }
    drive += R"({"after": 1, "snapshot": ")" + (folder / "screen.png").string() + "\"}\n";
    return drive;
}

// A copy of the demo game with the frame counter added, for the server's
// --root.
fs::path countingGame(const fs::path& folder)
{
    const fs::path root = folder / "game";
    fs::copy(fs::path(OSTREL_SOURCE_DIR) / "demo" / "game", root, fs::copy_options::recursive);
    writeFile(root / "bench-counter.js", bench::kFrameCounterScript);
    std::string index = programtest::readFile(root / "index.html");
    const std::string body = "<body>";
    index.insert(index.find(body) + body.size(), "\n<script src=\"bench-counter.js\"></script>");
    writeFile(root / "index.html", index);
    return root;
}

double oneMinuteLoad()
{
    double load = 0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = 0;
        std::fclose(file);
    }
    return load;
}

struct Figures {
    std::vector<double> spanRates;
    double gameFrames = 0;
    double gameSeconds = 0;
};

// Reads the time a mark file was written.
std::optional<fs::file_time_type> markTime(const fs::path& path)
{
    std::error_code error;
    if (!fs::exists(path, error))
        return std::nullopt;
    // The dump is written whole before the next refresh; a mark seen being
    // written is read again at the next poll.
    if (programtest::readFile(path).empty())
        return std::nullopt;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return time;
}

std::optional<Figures> measure(const std::string& page, std::string& error)
{
    const int spans = static_cast<int>(std::max(1L, envNumber("OSTREL_BENCH_SPANS", 3)));
    programtest::TempFolder folder;
    const fs::path game = countingGame(folder.path());
    testsupport::ChildProcess server({ std::string(OSTREL_SOURCE_DIR) + "/scripts/demo-standin-server.sh",
                                         STANDIN_SERVER_PROGRAM, "--port", "0", "--quiet", "--root", game.string() },
        folder.path() / "server.log");
    const std::string line = server.readLine();
    const std::string announced = "listening on 127.0.0.1:";
    if (line.rfind(announced, 0) != 0) {
        error = "the stand-in server did not come up";
        return std::nullopt;
    }
    const std::string host = "127.0.0.1:" + line.substr(announced.size());
    const fs::path bundle = folder.path() / "bundle";
    fs::copy(OSTREL_BUNDLE_DIR, bundle, fs::copy_options::recursive);
    testsupport::ChildProcess tool({ TARVO_STRINGS_PROGRAM, "--input",
                                       std::string(OSTREL_SOURCE_DIR) + "/resources/channel/strings.json", "--settings",
                                       std::string(OSTREL_SOURCE_DIR) + "/resources/Settings.json", "--output",
                                       (bundle / "TarvoSDKAesString.txt").string(), "--set",
                                       "TarvoSDKServerUrl1=http://" + host + "/cs" },
        folder.path() / "tool.log");
    if (tool.wait(60) != 0) {
        error = "tarvo-strings failed";
        return std::nullopt;
    }
    const fs::path drive = folder.path() / "drive.jsonl";
    writeFile(drive, driveScript(page, folder.path(), spans));
    const fs::path log = folder.path() / "client.log";
    testsupport::ChildProcess client({ gameClientProgram(), "--headless", "--frames", "360000", "--bundle",
                                         bundle.string(), "--home", (folder.path() / "home").string(), "--setting",
                                         "GameResourceHost=http://" + host, "--setting", "platform.apiHost=" + host,
                                         "--setting", "platform.webHost=" + host, "--setting",
                                         "im.serviceUrl=ws://" + host + "/im/ws", "--setting",
                                         "trtc.serviceUrl=ws://" + host + "/trtc/ws", "--snapshot",
                                         (folder.path() / "last.png").string(), "--drive", drive.string() },
        log);

    static const std::regex kCount(R"(bench: (\d+) frames in ([0-9.]+) ms)");
    std::vector<fs::file_time_type> marks;
    Figures figures;
    size_t logRead = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(10);
    while (static_cast<int>(marks.size()) <= spans) {
        if (Clock::now() > deadline) {
            error = "no mark " + std::to_string(marks.size()) + " within ten minutes; see the client's log";
            return std::nullopt;
        }
        const std::string text = programtest::readFile(log);
        if (text.find("host: drive script") != std::string::npos) {
            error = "the drive script failed: " + text.substr(text.find("host: drive script"), 200);
            return std::nullopt;
        }
        // The game's counts printed while the marks are being written.
        const size_t complete = text.rfind('\n');
        if (complete != std::string::npos && complete + 1 > logRead) {
            const std::string fresh = text.substr(logRead, complete + 1 - logRead);
            logRead = complete + 1;
            if (!marks.empty()) {
                for (std::sregex_iterator it(fresh.begin(), fresh.end(), kCount), end; it != end; ++it) {
                    figures.gameFrames += std::stod((*it)[1]);
                    figures.gameSeconds += std::stod((*it)[2]) / 1000.0;
                }
            }
        }
        if (const auto time = markTime(folder.path() / ("mark-" + std::to_string(marks.size()) + ".json"))) {
            if (!marks.empty()) {
                const double seconds = std::chrono::duration<double>(*time - marks.back()).count();
                figures.spanRates.push_back(kSpanRefreshes / seconds);
            }
            marks.push_back(*time);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (const char* keep = std::getenv("OSTREL_BENCH_SNAPSHOTS")) {
        programtest::waitForLog(log, [&](const std::string&) { return fs::exists(folder.path() / "screen.png"); },
            std::chrono::seconds(30));
        std::error_code ignored;
        fs::create_directories(keep, ignored);
        fs::copy_file(folder.path() / "screen.png", fs::path(keep) / ("panel_" + page + ".png"),
            fs::copy_options::overwrite_existing, ignored);
    }
    client.stopWith(SIGTERM);
    return figures;
}

void runPage(benchmark::State& state, const std::string& page)
{
    for (auto _ : state) {
        std::string error;
        const std::optional<Figures> figures = measure(page, error);
        if (!figures) {
            state.SkipWithError(error.c_str());
            return;
        }
        double seconds = 0;
        double slowest = 1e9;
        for (const double rate : figures->spanRates) {
            seconds += kSpanRefreshes / rate;
            slowest = std::min(slowest, rate);
        }
        const double refreshes = kSpanRefreshes * static_cast<double>(figures->spanRates.size());
        state.SetIterationTime(seconds / refreshes);
        state.counters["refreshes/s"] = refreshes / seconds;
        state.counters["min_span_refreshes/s"] = slowest;
        state.counters["game_fps"] = figures->gameSeconds > 0 ? figures->gameFrames / figures->gameSeconds : 0;
        state.counters["load"] = oneMinuteLoad();
    }
}

const bool kRegistered = [] {
    for (const std::string page : { "game", "gift", "user", "chat", "coupon" }) {
        benchmark::RegisterBenchmark(("Panel/" + page).c_str(), [page](benchmark::State& state) { runPage(state, page); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
