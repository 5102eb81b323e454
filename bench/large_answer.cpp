// What a large HTTP answer costs the script thread in the built
// ostrel-player: the longest frame of a page while a JSON answer of some
// megabytes arrives, is handed to the page as text and parsed (as wx.request
// and XMLHttpRequest deliver an answer kept in memory). The page draws a frame
// on every animation frame, sends a POST (answered from memory, not through
// the cache) and reports the longest gap between two frames from the request
// until a few frames after its load, with the time JSON.parse took within it.
// The iteration's time is that longest frame.

#include "BenchPrograms.h"

#include <httplib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Each benchmark iteration launches a fresh player on a page from an in-process loopback server,
// then waits for the page's own measurement. The same server hands out the page, builds the JSON
// answer and collects the result, which the page posts back as a line of text. Handlers append
// reports under a mutex and signal a condition variable; the benchmark thread notes the report
// count before launch and waits for it to grow. It then parses the text into the iteration time
// and counters.
extern char** environ;

namespace {

// Longest wait for one report, counted from the wait's start just after the player is launched.
constexpr std::chrono::seconds kRunBound { 180 };

// Parsing runs inside onload, between two animation frames, so its cost lands in the next gap.
// framesAfter stays -1 until the load sets it to 0, and the sixth frame after that sends the
// report. The request paths are relative, so they reach the server that served the page.
constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>large answer</title></head>
<body><script>
(function () {
  var megabytes = @MB@, longest = 0, last = 0, framesAfter = -1, parseMs = 0, length = 0;
  function report(text) {
    var xhr = new XMLHttpRequest();
    xhr.open('POST', 'report', true);
    xhr.send(text);
  }
  function frame(now) {
    if (last)
      longest = Math.max(longest, now - last);
    last = now;
    if (framesAfter >= 0 && ++framesAfter > 5)
      return report('ms ' + longest.toFixed(1) + ' parse ' + parseMs.toFixed(1) + ' chars ' + length);
    requestAnimationFrame(frame);
  }
  // A few quiet frames first, so start-up does not count.
  var quiet = 0;
  function settle() {
    if (++quiet < 10)
      return requestAnimationFrame(settle);
    requestAnimationFrame(frame);
    var xhr = new XMLHttpRequest();
    xhr.open('POST', 'answer?mb=' + megabytes, true);
    xhr.onload = function () {
      var start = performance.now();
      var value = JSON.parse(xhr.responseText);
      parseMs = performance.now() - start;
      length = xhr.responseText.length + (value.items ? 0 : 1);
      framesAfter = 0;
    };
    xhr.onerror = function () { report('failed: error event'); };
    xhr.send('');
  }
  requestAnimationFrame(settle);
})();
</script></body></html>
)HTML";

// A JSON answer of about `megabytes` MiB: an object with an array of small
// records, with some text outside ASCII.
std::string jsonAnswer(int megabytes)
{
    // The size is checked before each record, so the body passes the target by less than one
    // record plus the closing brackets. Zero megabytes gives an empty items array.
    const size_t target = static_cast<size_t>(megabytes) * 1024 * 1024;
    std::string body = "{\"items\":[";
    for (int i = 0; body.size() < target; ++i) {
        if (i)
            body += ',';
        // Record 150 gets score 50, since 1050 % 1000 = 50. The two non-ASCII characters take
        // three UTF-8 bytes each but one UTF-16 unit, so the page's character count is four lower
        // per record than the byte count.
        body += "{\"id\":" + std::to_string(i) + ",\"name\":\"玩家" + std::to_string(i) + "\",\"score\":" + std::to_string(i * 7 % 1000) + ",\"tags\":[\"a\",\"b\"]}";
    }
    body += "]}";
    return body;
}

class AnswerServer {
public:
    AnswerServer()
    {
        m_server.Get("/page.html", [](const httplib::Request& request, httplib::Response& response) {
            std::string page = kPage;
            // Going through atoi means only a number enters the script; a missing or non-numeric
            // value becomes 0.
            page.replace(page.find("@MB@"), 4, std::to_string(std::atoi(request.get_param_value("mb").c_str())));
            response.set_header("Cache-Control", "no-store");
            response.set_content(page, "text/html; charset=utf-8");
        });
        m_server.Post("/answer", [this](const httplib::Request& request, httplib::Response& response) {
            const int megabytes = std::atoi(request.get_param_value("mb").c_str());
            // Held until the body is handed to the response, so a request for another size cannot
            // replace the text meanwhile. The last size built is kept, so repeats skip the
            // generation.
            std::lock_guard lock(m_mutex);
            if (m_answerMegabytes != megabytes) {
                m_answer = jsonAnswer(megabytes);
                m_answerMegabytes = megabytes;
            }
            response.set_content(m_answer, "application/json");
        });
        m_server.Post("/report", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                m_reports.push_back(request.body);
            }
            m_reported.notify_all();
            response.set_content("ok", "text/plain");
        });
        // Binding before the thread starts makes the port known once the constructor returns. On
        // failure no thread runs and listening() is false.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port > 0)
            m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~AnswerServer()
    {
        // Stopping makes the listen call return, so the join can finish; destroying a thread still
        // joinable would terminate the program.
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    AnswerServer(const AnswerServer&) = delete;
    AnswerServer& operator=(const AnswerServer&) = delete;

    bool listening() const { return m_port > 0; }
    std::string pageUrl(int megabytes) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/page.html?mb=" + std::to_string(megabytes);
    }
    size_t reportCount()
    {
        std::lock_guard lock(m_mutex);
        return m_reports.size();
    }
    // With two reports already stored, seen is 2: the wait ends at size 3 and returns index 2. The
    // predicate also catches a report that arrived before the wait began.
    std::optional<std::string> waitForReport(size_t seen)
    {
        std::unique_lock lock(m_mutex);
        if (!m_reported.wait_for(lock, kRunBound, [&] { return m_reports.size() > seen; }))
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
    std::string m_answer;
    int m_answerMegabytes = -1;
};

AnswerServer& server()
{
    static AnswerServer instance;
    return instance;
}

void BM_LargeAnswerLongestFrame(benchmark::State& state)
{
    AnswerServer& answers = server();
    if (!answers.listening()) {
        state.SkipWithError("the loopback server could not listen");
        return;
    }
    const int megabytes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Must be read before the launch, or a quick report could be counted as old.
        const size_t seen = answers.reportCount();
        // Declared before the player, so it is destroyed after it.
        const bench::RunFolder folder;
        const std::string url = answers.pageUrl(megabytes);
        bench::ProgramRun player(bench::playerCommand(url, folder.path()), folder.path() / "player.log");
        if (!player.started()) {
            state.SkipWithError("the player could not be started");
            return;
        }
        const std::optional<std::string> report = answers.waitForReport(seen);
        // Only text starting with "ms " is a measurement; the page's failure message becomes the
        // benchmark's error.
        if (!report || report->rfind("ms ", 0) != 0) {
            state.SkipWithError(report ? report->c_str() : "the page did not report in time");
            return;
        }
        double longest = 0, parse = 0, chars = 0;
        std::sscanf(report->c_str(), "ms %lf parse %lf chars %lf", &longest, &parse, &chars);
        // The page reports milliseconds and the library takes seconds: 48.0 becomes 0.048.
        state.SetIterationTime(longest / 1000.0);
        state.counters["parse_ms"] = parse;
        state.counters["chars"] = chars;
    }
    state.counters["answer_MiB"] = megabytes;
}

BENCHMARK(BM_LargeAnswerLongestFrame)->Arg(20)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
