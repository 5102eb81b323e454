// Milliseconds a request of a chain of XMLHttpRequests (each sent when the
// last has loaded) in the built ostrel-player, and in headless Chromium on the
// same page from the same loopback server, cached and uncached.
//
// The page times its own chain with performance.now() and posts the figure
// back to the server, so both browsers are measured the same way and neither
// start-up counts. "cached" asks for one small file again and again (it may be
// kept for an hour); "uncached" asks for a new URL each time, which the server
// forbids to keep. Each benchmark iteration is one run of a fresh browser
// process; its time is the page's milliseconds a request.
//
//   bench_xhr_chain [benchmark flags]   run the benchmarks (Chromium's only
//                                       when OSTREL_BENCH_CHROMIUM names it,
//                                       or /usr/bin/chromium exists)
//   bench_xhr_chain --serve             serve the page and print its URLs for
//                                       a browser, until interrupted

#include "BenchPrograms.h"

#include <httplib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kDefaultRequests = 200;
constexpr std::chrono::seconds kRunBound { 120 };
// The one small file of the chain.
const std::string kSmallFile(1024, 'x');

// The page. The server fills in the mode and the number of requests. A
// warm-up request comes first: it fills the cache in the cached mode and
// opens the connection in both.
constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>chained XMLHttpRequest</title></head>
<body><script>
(function () {
  var mode = '@MODE@', count = @COUNT@, size = @SIZE@;
  var token = String(Date.now()) + '-' + Math.floor(Math.random() * 1e9);
  function url(i) { return mode === 'cached' ? 'small.txt' : 'small.txt?u=' + token + '-' + i; }
  function report(text) {
    console.log('xhr-chain ' + mode + ' ' + text);
    var xhr = new XMLHttpRequest();
    xhr.open('POST', 'report', true);
    xhr.send(mode + ' ' + text);
  }
  function get(i, then) {
    var xhr = new XMLHttpRequest();
    xhr.open('GET', url(i), true);
    xhr.onload = function () {
      if (xhr.status !== 200 || xhr.responseText.length !== size)
        report('failed at ' + i + ': status ' + xhr.status + ', ' + xhr.responseText.length + ' bytes');
      else
        then();
    };
    xhr.onerror = function () { report('failed at ' + i + ': error event'); };
    xhr.send();
  }
  get(-1, function () {
    var i = 0, start = performance.now();
    (function next() {
      if (i === count) {
        report('ms ' + ((performance.now() - start) / count));
        return;
      }
      get(i++, next);
    })();
  });
})();
</script></body></html>
)HTML";

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The loopback server of the page, its small file and its reports.
class ChainServer {
public:
    ChainServer()
    {
        m_server.set_keep_alive_max_count(100000);
        // Without it a reply written in two pieces waits for the delayed
        // acknowledgement of the first, some 40 ms on loopback.
        m_server.set_tcp_nodelay(true);
        m_server.Get("/chain.html", [](const httplib::Request& request, httplib::Response& response) {
            const std::string mode = request.get_param_value("mode") == "uncached" ? "uncached" : "cached";
            const std::string count = request.has_param("n") ? request.get_param_value("n") : std::to_string(kDefaultRequests);
            std::string page = replaceAll(kPage, "@MODE@", mode);
            page = replaceAll(page, "@COUNT@", std::to_string(std::max(1, std::atoi(count.c_str()))));
            page = replaceAll(page, "@SIZE@", std::to_string(kSmallFile.size()));
            response.set_header("Cache-Control", "no-store");
            response.set_content(page, "text/html; charset=utf-8");
        });
        m_server.Get("/small.txt", [this](const httplib::Request& request, httplib::Response& response) {
            ++m_fileRequests;
            response.set_header("Cache-Control", request.has_param("u") ? "no-store" : "max-age=3600");
            response.set_content(kSmallFile, "text/plain");
        });
        m_server.Post("/report", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                m_reports.push_back(request.body);
            }
            m_reported.notify_all();
            response.set_content("ok", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port > 0)
            m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~ChainServer()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    ChainServer(const ChainServer&) = delete;
    ChainServer& operator=(const ChainServer&) = delete;

    bool listening() const { return m_port > 0; }
    std::string pageUrl(const std::string& mode, int requests) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/chain.html?mode=" + mode + "&n=" + std::to_string(requests);
    }

    // The requests for the small file the server has answered so far.
    long fileRequests() const { return m_fileRequests.load(); }
    // The reports received so far.
    size_t reportCount()
    {
        std::lock_guard lock(m_mutex);
        return m_reports.size();
    }
    // Waits for the report after the first `seen`; none when none came in time.
    std::optional<std::string> waitForReport(size_t seen, std::chrono::seconds bound)
    {
        std::unique_lock lock(m_mutex);
        if (!m_reported.wait_for(lock, bound, [&] { return m_reports.size() > seen; }))
            return std::nullopt;
        return m_reports[seen];
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    std::mutex m_mutex;
    std::condition_variable m_reported;
    std::vector<std::string> m_reports;
    std::atomic<long> m_fileRequests { 0 };
};

ChainServer& server()
{
    static ChainServer instance;
    return instance;
}

std::vector<std::string> chromiumCommand(const std::string& url, const std::filesystem::path& folder)
{
    return { bench::chromiumProgram(), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
        "--disable-extensions", "--user-data-dir=" + (folder / "profile").string(), url };
}

using Command = std::vector<std::string> (*)(const std::string& url, const std::filesystem::path& folder);

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// One iteration: a fresh browser runs the chain; the time is the page's
// milliseconds a request.
void runChain(benchmark::State& state, Command command, const std::string& mode)
{
    ChainServer& chain = server();
    if (!chain.listening()) {
        state.SkipWithError("the loopback server could not listen");
        return;
    }
    const int requests = static_cast<int>(state.range(0));
    for (auto _ : state) {
        bench::RunFolder folder;
        const size_t seen = chain.reportCount();
        const long answered = chain.fileRequests();
        bench::ProgramRun browser(command(chain.pageUrl(mode, requests), folder.path()), folder.path() / "browser.log");
        if (!browser.started()) {
            state.SkipWithError("the browser could not be started");
            return;
        }
        const std::optional<std::string> report = chain.waitForReport(seen, kRunBound);
        const std::string prefix = mode + " ms ";
        if (!report || report->rfind(prefix, 0) != 0) {
            state.SkipWithError(report ? report->c_str() : "the page did not report in time");
            return;
        }
        const double milliseconds = std::atof(report->c_str() + prefix.size());
        state.SetIterationTime(milliseconds / 1000.0);
        state.counters["requests"] = requests;
        // Of the chain and its warm-up, how many reached the server.
        state.counters["served"] = static_cast<double>(chain.fileRequests() - answered);
    }
    state.counters["load_1min"] = std::atof(loadAverage().c_str());
}

void registerChains()
{
    struct Browsers {
        const char* name;
        Command command;
    };
    std::vector<Browsers> browsers { { "player", bench::playerCommand } };
    if (!bench::chromiumProgram().empty())
        browsers.push_back({ "chromium", chromiumCommand });
    for (const char* mode : { "cached", "uncached" }) {
        for (const Browsers& browser : browsers) {
            const std::string name = std::string("XhrChain/") + mode + "/" + browser.name;
            benchmark::RegisterBenchmark(name.c_str(), runChain, browser.command, std::string(mode))
                ->Arg(kDefaultRequests)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

volatile std::sig_atomic_t g_interrupted = 0;

// Serves the page for a browser until interrupted, printing each report.
int serve()
{
    ChainServer& chain = server();
    if (!chain.listening()) {
        std::fprintf(stderr, "bench_xhr_chain: the loopback server could not listen\n");
        return 1;
    }
    std::printf("Open in a browser (each prints and reports its ms a request):\n  %s\n  %s\n",
        chain.pageUrl("cached", kDefaultRequests).c_str(), chain.pageUrl("uncached", kDefaultRequests).c_str());
    std::printf("e.g. %s --headless --no-sandbox --disable-gpu --user-data-dir=$(mktemp -d) '%s'\n",
        bench::chromiumProgram().empty() ? "chromium" : bench::chromiumProgram().c_str(), chain.pageUrl("cached", kDefaultRequests).c_str());
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    std::signal(SIGTERM, [](int) { g_interrupted = 1; });
    size_t seen = 0;
    while (!g_interrupted) {
        if (std::optional<std::string> report = chain.waitForReport(seen, std::chrono::seconds(1))) {
            ++seen;
            std::printf("report: %s\n", report->c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--serve") == 0)
            return serve();
    }
    registerChains();
    benchmark::AddCustomContext("load average at start", loadAverage());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
