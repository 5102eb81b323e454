// A voice from one device's microphone to another's speaker on loopback (the
// audio room kit, the in-process room service, OpenAL's wave-file driver as
// the listener's speaker), on the real clock:
// - BM_VoiceSteady: an idle machine (the run's other load aside);
// - BM_VoiceJoiningListener: the same with the listener entering while the
//   talker talks;
// - BM_VoiceUnderCpuLoad: stress-ng CPU workers of twice the cores beside,
//   for the run's length only;
// - BM_VoiceAfterStall/0 and /1: the talker's (0) or the listener's (1)
//   sound thread held up 500 ms once;
// - BM_VoiceAfterStallUnderCpuLoad/0 and /1: the same with the CPU workers
//   beside.
// Counters: missing_pct, the share of 20 ms windows the device wrote without
// the voice; delay_ms, the median delay from microphone to speaker; after a
// stall also recovery_s, the seconds from the end of the stall until the
// delay is back within two frames (40 ms) of what it was before, target_ms,
// and stays there; depth_frames, the median of the most frames waiting in
// the listener's playout buffer in each 100 ms (after a stall from the
// second after it), and under_start_pct, the share of those below the depth
// a buffer starts with.
//
// Each repetition runs the voice for its seconds of real time; see
// bench/README.md for the rounds and the figures.

#include "BenchPrograms.h"
#include "VoicePathProbe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>


namespace {

using namespace std::chrono_literals;
using trtctest::VoicePathFigures;
using trtctest::VoicePathRun;

// The folder of this process's wave file and logs, removed when the
// program ends.
const bench::RunFolder& runFolder()
{
    static const bench::RunFolder folder;
    return folder;
}

// The listener's speaker is OpenAL's wave-file driver, writing into the run
// folder: set up before OpenAL first starts in this process. The path of a
// new, empty wave file.
std::string prepareWaveDriver()
{
    static const std::string wave = [] {
        const std::filesystem::path& folder = runFolder().path();
        std::ofstream(folder / "alsoft.conf")
            << "[general]\nsample-type = int16\nchannels = mono\nfrequency = 48000\n[wave]\nfile = "
            << (folder / "out.wav").string() << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", (folder / "alsoft.conf").c_str(), 1);
        return (folder / "out.wav").string();
    }();
    std::error_code error;
    std::filesystem::remove(wave, error);
    return wave;
}

// stress-ng's CPU workers of twice the cores for at most `seconds`, ended
// with the value.
bench::ProgramRun cpuLoad(int seconds)
{
    return bench::ProgramRun({ "/usr/bin/stress-ng", "--cpu", std::to_string(2 * std::thread::hardware_concurrency()),
                                 "--timeout", std::to_string(seconds) + "s", "--quiet" },
        runFolder().path() / "stress-ng.log");
}

using ListenerLog = std::vector<std::pair<std::chrono::milliseconds, vendors::trtc::TRTCAudioStatistics>>;

// Each second's delay and missing windows, with what the listener's kit did
// in it: the most frames waiting in its playout buffer, the deepest output
// lead, and the frames it concealed and skipped.
void printSeconds(const std::vector<VoicePathFigures>& seconds, const ListenerLog& log)
{
    vendors::trtc::TRTCAudioStatistics last;
    for (size_t second = 0; second < seconds.size(); ++second) {
        int waiting = 0;
        int lead = 0;
        vendors::trtc::TRTCAudioStatistics end = last;
        for (const auto& [at, counts] : log) {
            if (at < std::chrono::seconds(second) || at >= std::chrono::seconds(second + 1))
                continue;
            waiting = std::max(waiting, counts.framesWaiting);
            lead = std::max(lead, counts.outputLead);
            end = counts;
        }
        std::fprintf(stderr, "second %zu: delay %.0f ms, missing %d of %d; waiting <= %d, lead <= %d, concealed %lld, skipped %lld\n",
            second, seconds[second].medianDelayMs(), seconds[second].missingWindows, seconds[second].windows, waiting, lead,
            static_cast<long long>(end.framesConcealed - last.framesConcealed),
            static_cast<long long>(end.framesSkipped - last.framesSkipped));
        last = end;
    }
}

void report(benchmark::State& state, const VoicePathFigures& figures)
{
    state.counters["missing_pct"] = 100.0 * figures.missingShare();
    state.counters["delay_ms"] = figures.medianDelayMs();
    state.counters["windows"] = figures.windows;
}

// The listener's playout depth from `from` on: the median of the most frames
// waiting in its buffer in each 100 ms (its depth once the frame due has
// come), and the share of those below the depth a buffer starts with.
void reportDepth(benchmark::State& state, const ListenerLog& log, std::chrono::milliseconds from)
{
    std::vector<int> depths;
    for (const auto& [at, counts] : log) {
        if (at >= from)
            depths.push_back(counts.framesWaiting);
    }
    if (depths.empty())
        return;
    std::sort(depths.begin(), depths.end());
    const auto under = std::count_if(depths.begin(), depths.end(),
        [](int depth) { return depth < static_cast<int>(vendors::trtc::TRTCPlayoutBuffer::kStartFrames); });
    state.counters["depth_frames"] = depths[depths.size() / 2];
    state.counters["under_start_pct"] = 100.0 * static_cast<double>(under) / static_cast<double>(depths.size());
}

// Eight seconds of the voice, measured from the first second on.
void steadyVoice(benchmark::State& state, bool listenerJoinsTalk = false)
{
    VoicePathRun run;
    run.wavePath = prepareWaveDriver();
    run.length = 8s;
    run.measureFrom = 1s;
    run.listenerJoinsTalk = listenerJoinsTalk;
    ListenerLog log;
    run.listenerLog = &log;
    report(state, trtctest::runVoicePath(run));
    reportDepth(state, log, run.measureFrom);
}

void BM_VoiceSteady(benchmark::State& state)
{
    for (auto _ : state)
        steadyVoice(state);
}

// The listener enters while the talker talks.
void BM_VoiceJoiningListener(benchmark::State& state)
{
    for (auto _ : state)
        steadyVoice(state, true);
}

void BM_VoiceUnderCpuLoad(benchmark::State& state)
{
    for (auto _ : state) {
        // The load is bounded by its own timeout and ends with the voice.
        const bench::ProgramRun load = cpuLoad(20);
        if (!load.started()) {
            state.SkipWithError("stress-ng did not start");
            return;
        }
        steadyVoice(state);
    }
}

// One run with the talker's (true) or the listener's sound thread held up
// 500 ms at 3 s, reported as the counters say.
void stallRun(benchmark::State& state, bool talker)
{
    constexpr auto kStallAt = 3s;
    constexpr auto kStall = 500ms;
    // A marker's delay moves by a frame or two either way from one second to
    // the next (where the frame falls in the device's mixing period, the
    // phase of the two clients' frames): within two frames counts as back.
    constexpr double kOnTarget = 40;
    VoicePathRun run;
    run.wavePath = prepareWaveDriver();
    run.length = 12s;
    run.stalls = { { kStallAt, talker, kStall } };
    if (std::getenv("OSTREL_BENCH_RAISED_SERVICE"))
        run.serviceThread = trtctest::InProcessRoomServer::ServiceThread::Raised;
    ListenerLog log;
    run.listenerLog = &log;
    // The delays one second at a time, before and after the stall.
    std::vector<VoicePathFigures> seconds;
    trtctest::runVoicePath(run, [&](const trtctest::VoicePathAnalysis& analyse) {
        for (auto from = 0s; from < run.length; from += 1s)
            seconds.push_back(analyse(from, from + 1s));
    });
    if (std::getenv("OSTREL_BENCH_VERBOSE"))
        printSeconds(seconds, log);
    VoicePathFigures before;
    for (int second = 1; second < 3; ++second)
        before.delaysMs.insert(before.delaysMs.end(), seconds[second].delaysMs.begin(), seconds[second].delaysMs.end());
    const double target = before.medianDelayMs();
    // The first second from which on every later one is back on target.
    int back = static_cast<int>(seconds.size());
    for (int second = static_cast<int>(seconds.size()) - 1; second >= 4; --second) {
        if (seconds[second].delaysMs.empty() || seconds[second].medianDelayMs() > target + kOnTarget)
            break;
        back = second;
    }
    VoicePathFigures after;
    for (size_t second = 4; second < seconds.size(); ++second) {
        after.windows += seconds[second].windows;
        after.missingWindows += seconds[second].missingWindows;
        after.delaysMs.insert(after.delaysMs.end(), seconds[second].delaysMs.begin(), seconds[second].delaysMs.end());
    }
    report(state, after);
    reportDepth(state, log, 4s);
    state.counters["target_ms"] = target;
    // The stall ends at 3.5 s; a marker every second, so whole seconds.
    state.counters["recovery_s"] = back - 3.5;
}

void BM_VoiceAfterStall(benchmark::State& state)
{
    for (auto _ : state)
        stallRun(state, state.range(0) == 0);
}

void BM_VoiceAfterStallUnderCpuLoad(benchmark::State& state)
{
    for (auto _ : state) {
        const bench::ProgramRun load = cpuLoad(20);
        if (!load.started()) {
            state.SkipWithError("stress-ng did not start");
            return;
        }
        stallRun(state, state.range(0) == 0);
    }
}

BENCHMARK(BM_VoiceSteady)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VoiceJoiningListener)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VoiceUnderCpuLoad)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VoiceAfterStall)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VoiceAfterStallUnderCpuLoad)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
