// How soon a web view shows a page, and what the web engine's processes
// cost. "cold_start_refreshes" times the first page of an app that did not
// start the engine beforehand: from the load request, through the web
// host's and the page process's start, to the first picture of the loaded
// page. The timed iterations are warm, as in the app, which starts the host
// and a spare page process when it starts (WebHostConnection::prewarm) and
// keeps one ready afterwards: each opens a new web view a few seconds after
// the last, as a player opens pages, and times the same span. Both are
// reported in 60 Hz refreshes as well as in time. "engine_rss_mb" is the
// resident memory of the web host and every process under it (its X server
// when it started one, the engine's network and web processes, the spare)
// with the page shown: the memory an app pays for showing web pages.

#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Screen.h"
#include "os/ui/WebHostConnection.h"
#include "os/ui/WebView.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr const char* kPage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Bench</title></head>"
                              "<body style=\"margin:0;font:16px sans-serif\"><h1>收银台</h1>"
                              "<div style=\"width:200px;height:60px;background:#1aad19\"></div>"
                              "<p>A page of the kind the SDKs open: a title, a block and some text.</p></body></html>";

// The parent of a process, from /proc; 0 when unknown.
int parentOf(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    return parent;
}

long residentKiB(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// The resident memory of the process and all its descendants, in MiB.
double treeResidentMiB(int root)
{
    std::set<int> tree { root };
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const int pid = std::stoi(name);
            if (!tree.contains(pid) && tree.contains(parentOf(pid))) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    long total = 0;
    for (int pid : tree)
        total += residentKiB(pid);
    return total / 1024.0;
}

struct Server {
    Server()
    {
        server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kPage, "text/html; charset=utf-8");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~Server()
    {
        server.stop();
        thread.join();
    }
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

// Loads the page in a new view; the time to its first picture after the
// load finished, or a negative time when it never came.
std::chrono::duration<double> firstPaint(const std::string& url)
{
    auto web = std::make_shared<ui::WebView>(ui::Rect(0, 0, 375, 600));
    bool finished = false;
    ui::WebNavigationDelegate delegate;
    delegate.didFinishNavigation = [&](const std::string&) { finished = true; };
    web->setNavigationDelegate(delegate);
    const auto start = std::chrono::steady_clock::now();
    web->loadRequest(url);
    uint64_t framesAtFinish = 0;
    const bool painted = foundation::RunLoop::main().runUntil(
        [&] {
            if (!finished)
                return false;
            if (!framesAtFinish)
                framesAtFinish = web->frameCount() + 1;
            // The picture sent when the load finished.
            return web->frameCount() >= framesAtFinish;
        },
        std::chrono::seconds(60));
    if (!painted)
        return std::chrono::duration<double>(-1);
    return std::chrono::steady_clock::now() - start;
}

void firstPaintOfAStandInPage(benchmark::State& state)
{
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "bench-web-home";
    foundation::setHomeDirectory(home.string());
    ui::WebView::setDefaultEngine(ui::WebEngineKind::Hosted);
    Server server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/page";
    const auto cold = firstPaint(url);
    if (cold.count() < 0) {
        state.SkipWithError("the web engine did not paint the page");
        return;
    }
    // Warm from here on: the app's start asks for a spare page process.
    const auto settle = [] {
        foundation::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(3));
    };
    ui::WebHostConnection::shared().prewarm(ui::Screen::mainScreen().scale());
    double refreshes = 0;
    for (auto _ : state) {
        // Manual time: only the page's own span counts.
        settle();
        const auto took = firstPaint(url);
        if (took.count() < 0) {
            state.SkipWithError("a page was not painted");
            return;
        }
        state.SetIterationTime(took.count());
        refreshes += took.count() * 60;
    }
    state.counters["first_paint_refreshes"] = refreshes / static_cast<double>(state.iterations());
    state.counters["cold_start_refreshes"] = cold.count() * 60;
    auto shown = std::make_shared<ui::WebView>(ui::Rect(0, 0, 375, 600));
    shown->loadRequest(url);
    foundation::RunLoop::main().runUntil([&] { return shown->frameCount() > 0; }, std::chrono::seconds(60));
    state.counters["engine_rss_mb"] = treeResidentMiB(ui::WebHostConnection::shared().processId());
    std::filesystem::remove_all(home);
}

BENCHMARK(firstPaintOfAStandInPage)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
