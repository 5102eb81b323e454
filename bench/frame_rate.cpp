// Frame rate of ostrel-player, headless, on a static page and on the demo
// game: refreshes a second, minor page faults and CPU time a refresh, the time
// from start to the first frame and the peak resident memory; and the same
// pages in headless Chromium, for comparison.
//
// Each run starts the program on a page served by the stand-in server on a
// loopback port. The page counts its animation frames and prints "bench: N
// frames in T ms" once a second; the first lines are warm-up, the next ones
// are the measured window, and the process's fault and CPU counters (the ones
// getrusage reports, read from /proc so they can be taken mid-run) are read
// at both ends of the window.
//
// Usage (from the tree's root):
//   uptime
//   build/bench_frame_rate --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
//   taskset -c 0,1 env LP_NUM_THREADS=2 build/bench_frame_rate ...   (as on a two-core machine)
// Environment: OSTREL_BENCH_CHROMIUM (the browser to compare with; by default
// /usr/bin/chromium when it exists, else the player runs alone),
// OSTREL_BENCH_PLAYER (another ostrel-player build, to compare two builds),
// OSTREL_BENCH_WARMUP (seconds of warm-up, default 2) and
// OSTREL_BENCH_SECONDS (seconds measured, default 5).
//
// Runs: Player/static and Player/demo present headless with no snapshot, so
// frames are not read back; Player/static_readback and Player/demo_readback
// take a snapshot at exit, so every frame is read back as a window would need
// it; Chromium/static and Chromium/demo run the same pages in headless
// Chromium at the same screen size. The served pages are printed at start:
// open them in a browser (its console shows the same counts) to compare by
// hand. The Time column is the time a refresh takes; the counters are the
// figures above (faults and CPU are per refresh, peak memory summed over a
// browser's processes).

#include "tests/tools/ostrel-player/ProgramTestSupport.h"
#include "BenchFrameCounter.h"
#include "BenchPrograms.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A page that draws once and then nothing new: every later frame only runs
// the counter.
constexpr const char* kStaticPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>static</title>
<style>html, body { margin: 0; padding: 0; background: #000; } canvas { display: block; width: 100%; height: 100%; }</style>
</head><body><canvas id="stage"></canvas>
<script src="bench-counter.js"></script>
<script>
(function () {
  var canvas = document.getElementById("stage");
  canvas.width = window.innerWidth;
  canvas.height = window.innerHeight;
  var ctx = canvas.getContext("2d");
  ctx.fillStyle = "#3060c0";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.fillStyle = "#f0d040";
  ctx.fillRect(40, 40, 200, 120);
  ctx.fillStyle = "#ffffff";
  ctx.font = "24px sans-serif";
  ctx.fillText("static page", 60, 110);
})();
</script></body></html>
)html";

long envNumber(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The static page and a copy of the demo game with the counter added, served
// on a loopback port for the whole run of the program.
class PageSite {
public:
    static PageSite& shared()
    {
        static PageSite site;
        return site;
    }

    std::string url(const std::string& page) const { return m_server->origin() + "/" + page + "/index.html"; }
    bool ready() const { return m_server && !m_server->origin().empty(); }
    const fs::path& folder() const { return m_folder.path(); }

private:
    PageSite()
    {
        const fs::path root = m_folder.path() / "site";
        fs::create_directories(root / "static");
        writeFile(root / "static" / "index.html", kStaticPage);
        writeFile(root / "static" / "bench-counter.js", bench::kFrameCounterScript);
        fs::copy(fs::path(OSTREL_SOURCE_DIR) / "demo" / "game", root / "demo", fs::copy_options::recursive);
        writeFile(root / "demo" / "bench-counter.js", bench::kFrameCounterScript);
        std::string index = programtest::readFile(root / "demo" / "index.html");
        const std::string body = "<body>";
        index.insert(index.find(body) + body.size(), "\n<script src=\"bench-counter.js\"></script>");
        writeFile(root / "demo" / "index.html", index);
        m_server = std::make_unique<programtest::StandinServer>(root, m_folder.path() / "server.log");
        if (ready()) {
            std::fprintf(stderr, "frame_rate: pages for a browser: %s and %s (each prints its frame counts to the console)\n",
                url("static").c_str(), url("demo").c_str());
        }
    }

    programtest::TempFolder m_folder;
    std::unique_ptr<programtest::StandinServer> m_server;
};

// What getrusage would report for a process, or summed over a browser's
// process tree, read from /proc.
struct Usage {
    double minorFaults = 0;
    double cpuSeconds = 0;
    double peakResidentMiB = 0;
};

std::map<pid_t, pid_t> parentsOfAllProcesses()
{
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2)
            parents[std::stoi(name)] = parent;
    }
    return parents;
}

void addUsageOf(pid_t pid, Usage& usage)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return;
    // Fields after the name: state ppid pgrp session tty tpgid flags minflt
    // cminflt majflt cmajflt utime stime.
    unsigned long minflt = 0, utime = 0, stime = 0;
    if (std::sscanf(text.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %lu %*u %*u %*u %lu %lu", &minflt, &utime, &stime) != 3)
        return;
    usage.minorFaults += static_cast<double>(minflt);
    usage.cpuSeconds += static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            usage.peakResidentMiB += std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
}

Usage usageOfTree(pid_t root, bool withDescendants)
{
    Usage usage;
    addUsageOf(root, usage);
    if (!withDescendants)
        return usage;
    const std::map<pid_t, pid_t> parents = parentsOfAllProcesses();
    for (const auto& [pid, parent] : parents) {
        for (pid_t up = parent; up > 1;) {
            if (up == root) {
                addUsageOf(pid, usage);
                break;
            }
            const auto found = parents.find(up);
            up = found == parents.end() ? 0 : found->second;
        }
    }
    return usage;
}

// New complete lines of a file another process is writing.
class LogTail {
public:
    explicit LogTail(const fs::path& path)
        : m_path(path)
    {
    }
    ~LogTail()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    std::optional<std::string> nextLine()
    {
        for (;;) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            if (m_fd < 0)
                m_fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
            char chunk[4096];
            const ssize_t got = m_fd >= 0 ? read(m_fd, chunk, sizeof chunk) : 0;
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

private:
    fs::path m_path;
    int m_fd = -1;
    std::string m_buffer;
};

struct Figures {
    double refreshes = 0;
    double seconds = 0;
    double firstFrameSeconds = 0;
    Usage start;
    Usage end;
};

// Runs the command until the page has printed its warm-up and measured
// lines; nothing when the program did not get there.
std::optional<Figures> measure(const std::vector<std::string>& command, bool isTree, std::string& error)
{
    const long warmup = envNumber("OSTREL_BENCH_WARMUP", 2);
    const long window = envNumber("OSTREL_BENCH_SECONDS", 5);
    programtest::TempFolder folder;
    const fs::path log = folder.path() / "program.log";
    std::vector<std::string> arguments = command;
    for (std::string& argument : arguments) {
        const std::string mark = "{tmp}";
        if (const size_t at = argument.find(mark); at != std::string::npos)
            argument.replace(at, mark.size(), folder.path().string());
    }
    const Clock::time_point started = Clock::now();
    programtest::Child child(arguments, log);
    if (!child.started()) {
        error = "cannot start " + arguments.front();
        return std::nullopt;
    }
    static const std::regex kCount(R"(bench: (\d+) frames in ([0-9.]+) ms)");
    LogTail tail(log);
    Figures figures;
    long seen = 0;
    Clock::time_point lastLine = Clock::now();
    while (seen < warmup + window) {
        std::optional<std::string> line = tail.nextLine();
        if (!line) {
            if (Clock::now() - lastLine > std::chrono::seconds(60)) {
                error = "the page printed no frame count for a minute; see " + log.string();
                return std::nullopt;
            }
            usleep(2'000);
            continue;
        }
        lastLine = Clock::now();
        std::smatch match;
        if (line->find("bench: first frame") != std::string::npos) {
            figures.firstFrameSeconds = std::chrono::duration<double>(lastLine - started).count();
        } else if (std::regex_search(*line, match, kCount)) {
            ++seen;
            if (seen == warmup)
                figures.start = usageOfTree(child.pid(), isTree);
            if (seen > warmup) {
                figures.refreshes += std::stod(match[1]);
                figures.seconds += std::stod(match[2]) / 1000.0;
            }
        }
    }
    figures.end = usageOfTree(child.pid(), isTree);
    child.stopWith(SIGTERM);
    return figures;
}

void report(benchmark::State& state, const Figures& figures)
{
    state.SetIterationTime(figures.seconds / std::max(1.0, figures.refreshes));
    state.counters["refreshes/s"] = figures.refreshes / figures.seconds;
    state.counters["faults/refresh"] = (figures.end.minorFaults - figures.start.minorFaults) / figures.refreshes;
    state.counters["cpu_ms/refresh"] = 1000.0 * (figures.end.cpuSeconds - figures.start.cpuSeconds) / figures.refreshes;
    state.counters["first_frame_s"] = figures.firstFrameSeconds;
    state.counters["peak_MiB"] = figures.end.peakResidentMiB;
}

void runPlayer(benchmark::State& state, const std::string& page, bool readBack)
{
    PageSite& site = PageSite::shared();
    for (auto _ : state) {
        if (!site.ready()) {
            state.SkipWithError("the stand-in server did not come up");
            return;
        }
        std::vector<std::string> command { bench::playerProgram(), "--entry", site.url(page), "--headless", "--seconds", "600",
            "--home", "{tmp}/home" };
        if (readBack)
            command.insert(command.end(), { "--snapshot", "{tmp}/last.png" });
        std::string error;
        const std::optional<Figures> figures = measure(command, false, error);
        if (!figures) {
            state.SkipWithError(error.c_str());
            return;
        }
        report(state, *figures);
    }
}

void runChromium(benchmark::State& state, const std::string& browser, const std::string& page)
{
    PageSite& site = PageSite::shared();
    for (auto _ : state) {
        // The same screen as the player's: 812 x 375 points at two pixels a
        // point.
        const std::vector<std::string> command { browser, "--headless", "--no-sandbox", "--disable-gpu",
            "--no-first-run", "--disable-extensions", "--mute-audio", "--enable-logging=stderr", "--v=0",
            "--user-data-dir={tmp}/profile", "--window-size=812,375", "--force-device-scale-factor=2", site.url(page) };
        std::string error;
        const std::optional<Figures> figures = measure(command, true, error);
        if (!figures) {
            state.SkipWithError(error.c_str());
            return;
        }
        report(state, *figures);
    }
}

const bool kRegistered = [] {
    for (const std::string page : { "static", "demo" }) {
        benchmark::RegisterBenchmark(("Player/" + page).c_str(), [page](benchmark::State& state) { runPlayer(state, page, false); })
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Player/" + page + "_readback").c_str(),
            [page](benchmark::State& state) { runPlayer(state, page, true); })
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        const std::string chromium = bench::chromiumProgram();
        if (!chromium.empty()) {
            benchmark::RegisterBenchmark(("Chromium/" + page).c_str(),
                [page, chromium](benchmark::State& state) { runChromium(state, chromium, page); })
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
