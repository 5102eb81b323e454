#pragma once

// The voice from one device's microphone to another's speaker on the real
// clock, as OpenAL's wave-file driver writes it: a talker and a listener
// against the in-process room service, with sound threads that can be held
// up, and what the listener's device wrote, analysed for missing windows
// and for the delay from microphone to speaker. The process must run with
// the wave driver (OpenAL picks its driver when it starts).

#include "TrtcTestSupport.h"

#include "os/media/AudioDecoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trtctest {

using SteadyTime = std::chrono::steady_clock::time_point;

// A microphone that hears a steady tone at half of full scale, with every
// kMarkEvery-th frame a marker at nearly full scale; it notes when each
// marker was captured.
class MarkedToneSource final : public media::AudioInputSource {
public:
    static constexpr int64_t kMarkEvery = 50;
    static constexpr int kMarkLevel = 31000;
    static constexpr int kToneLevel = 16384;

    void read(int16_t* out, int64_t frames, int sampleRate, int channels) override
    {
        const bool mark = m_reads++ % kMarkEvery == kMarkEvery - 1;
        if (mark) {
            std::lock_guard lock(m_mutex);
            m_marks.push_back(std::chrono::steady_clock::now());
        }
        const double level = mark ? kMarkLevel : kToneLevel;
        for (int64_t i = 0; i < frames; ++i) {
            const double value = level * std::sin(2 * M_PI * 440.0 * static_cast<double>(m_position++) / sampleRate);
            for (int channel = 0; channel < channels; ++channel)
                out[i * channels + channel] = static_cast<int16_t>(std::lround(value));
        }
    }

    std::vector<SteadyTime> marks() const
    {
        std::lock_guard lock(m_mutex);
        return m_marks;
    }

private:
    int64_t m_reads = 0;
    int64_t m_position = 0;
    mutable std::mutex m_mutex;
    std::vector<SteadyTime> m_marks;
};

// Holds up the sound thread of the client it is the frame delegate of, once,
// at the first frame after hold() was called.
class StallingFrameDelegate final : public vendors::trtc::TRTCAudioFrameDelegate {
public:
    void hold(std::chrono::milliseconds length) { m_hold = static_cast<int>(length.count()); }
    void onLocalProcessedAudioFrame(const int16_t*, int) override { stallIfAsked(); }
    void onMixedPlayAudioFrame(const int16_t*, int) override { stallIfAsked(); }

private:
    void stallIfAsked()
    {
        if (const int length = m_hold.exchange(0); length > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(length));
    }
    std::atomic<int> m_hold { 0 };
};

// Notes, every millisecond on a thread of its own, how long the wave file
// has grown: when each byte was written.
class WaveWriteLog {
public:
    explicit WaveWriteLog(std::string path)
        : m_path(std::move(path))
        , m_thread([this] { run(); })
    {
    }
    ~WaveWriteLog() { stop(); }
    WaveWriteLog(const WaveWriteLog&) = delete;
    WaveWriteLog& operator=(const WaveWriteLog&) = delete;

    void stop()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // When the file first held `bytes` bytes; the last note when it never did.
    SteadyTime writtenAt(uintmax_t bytes) const
    {
        const auto found = std::lower_bound(m_notes.begin(), m_notes.end(), bytes,
            [](const std::pair<SteadyTime, uintmax_t>& note, uintmax_t wanted) { return note.second < wanted; });
        return found == m_notes.end() ? m_notes.back().first : found->first;
    }
    bool empty() const { return m_notes.empty(); }

private:
    void run()
    {
        uintmax_t last = 0;
        while (!m_stopping) {
            std::error_code error;
            const uintmax_t size = std::filesystem::file_size(m_path, error);
            if (!error && size > last) {
                m_notes.emplace_back(std::chrono::steady_clock::now(), size);
                last = size;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string m_path;
    std::atomic<bool> m_stopping { false };
    std::vector<std::pair<SteadyTime, uintmax_t>> m_notes;
    std::thread m_thread;
};

// What the listener's device played over a span of time.
struct VoicePathFigures {
    // 20 ms windows without the voice (below half the tone's level), of all.
    int missingWindows = 0;
    int windows = 0;
    // Microphone-to-speaker delays of the markers captured in the span.
    std::vector<double> delaysMs;

    double missingShare() const { return windows ? static_cast<double>(missingWindows) / windows : 1.0; }
    double medianDelayMs() const
    {
        if (delaysMs.empty())
            return 1e9;
        std::vector<double> sorted = delaysMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// The offset of the samples in a RIFF wave file; 0 when it has none.
inline uintmax_t waveDataOffset(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    const size_t data = head.find("data", 12);
    return data == std::string::npos ? 0 : data + 8;
}

// The figures of what the wave file holds as written in [from, to), with
// the markers captured as `marks` said.
inline VoicePathFigures analyseWave(const std::string& path, const WaveWriteLog& writes,
    const std::vector<SteadyTime>& marks, SteadyTime from, SteadyTime to)
{
    VoicePathFigures figures;
    const uintmax_t offset = waveDataOffset(path);
    media::AudioDecoderResult opened = media::AudioDecoder::openFile(path);
    if (!opened.decoder || offset == 0 || writes.empty() || !opened.decoder->setOutputFormat(1, 48000))
        return figures;
    std::vector<int16_t> samples(48000 * 120);
    samples.resize(static_cast<size_t>(std::max<int64_t>(0, opened.decoder->read(samples.data(), static_cast<int64_t>(samples.size())))));
    const auto timeOf = [&](size_t sample) { return writes.writtenAt(offset + 2 * (sample + 1)); };
    constexpr size_t kWindow = 960;
    std::vector<SteadyTime> heardMarks;
    for (size_t start = 0; start + kWindow <= samples.size(); start += kWindow) {
        const SteadyTime at = timeOf(start);
        if (at < from || at >= to)
            continue;
        int peak = 0;
        for (size_t i = start; i < start + kWindow; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        ++figures.windows;
        if (peak < MarkedToneSource::kToneLevel / 2)
            ++figures.missingWindows;
    }
    // A marker is heard where the level first passes what the tone reaches.
    constexpr int kMarkThreshold = (MarkedToneSource::kToneLevel + MarkedToneSource::kMarkLevel) / 2;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(static_cast<int>(samples[i])) < kMarkThreshold)
            continue;
        heardMarks.push_back(timeOf(i));
        i += kWindow * 5; // past this marker and any concealment repeating it
    }
    for (const SteadyTime captured : marks) {
        if (captured < from || captured >= to)
            continue;
        const auto heard = std::lower_bound(heardMarks.begin(), heardMarks.end(), captured);
        const auto period = std::chrono::milliseconds(20 * MarkedToneSource::kMarkEvery);
        if (heard != heardMarks.end() && *heard - captured < period)
            figures.delaysMs.push_back(std::chrono::duration<double, std::milli>(*heard - captured).count());
    }
    return figures;
}

// One run of a talker and a listener in room 4242 on the real clock, the
// listener playing through the wave driver into `wavePath`.
struct VoicePathRun {
    std::string wavePath;
    std::chrono::milliseconds length { 6000 };
    // Measured from this long after the listener first played.
    std::chrono::milliseconds measureFrom { 1000 };
    // Hold-ups of the talker's or the listener's sound thread, this long
    // after the listener first played.
    struct Stall {
        std::chrono::milliseconds at;
        bool talker;
        std::chrono::milliseconds length;
    };
    std::vector<Stall> stalls;
    // The listener enters the room a second after the talker, while it
    // talks; otherwise it is in the room before the talker enters.
    bool listenerJoinsTalk = false;
    // The room service's thread: ordinary, or raised as if the service ran
    // on a machine of its own.
    InProcessRoomServer::ServiceThread serviceThread = InProcessRoomServer::ServiceThread::Ordinary;
    // When set, the listener's sound counts every 100 ms from when it first
    // played, as offsets from then, with the most frames it had waiting in
    // those 100 ms.
    std::vector<std::pair<std::chrono::milliseconds, vendors::trtc::TRTCAudioStatistics>>* listenerLog = nullptr;
};

// The figures of a span of a finished run, from and to offsets from when
// the listener first played.
using VoicePathAnalysis = std::function<VoicePathFigures(std::chrono::milliseconds, std::chrono::milliseconds)>;

// Runs it (the main loop on this thread), then hands `analyse` what the
// device wrote; it gets empty figures when the room or the sound never came
// about.
inline void runVoicePath(const VoicePathRun& run, const std::function<void(const VoicePathAnalysis&)>& analyse)
{
    using namespace std::chrono_literals;
    using vendors::trtc::TRTCCloud;
    InProcessRoomServer server(run.serviceThread);
    auto source = std::make_shared<MarkedToneSource>();
    media::Microphone::setInjectedSource(source);
    WaveWriteLog writes(run.wavePath);
    bool playing = false;
    SteadyTime start;
    {
        auto talkerStall = std::make_shared<StallingFrameDelegate>();
        auto listenerStall = std::make_shared<StallingFrameDelegate>();
        auto talkerEvents = std::make_shared<RecordingDelegate>();
        auto listenerEvents = std::make_shared<RecordingDelegate>();
        TRTCCloud talker;
        TRTCCloud listener;
        talker.setDelegate(talkerEvents);
        talker.setAudioFrameDelegate(talkerStall);
        listener.setDelegate(listenerEvents);
        listener.setAudioFrameDelegate(listenerStall);
        const auto enterListener = [&] {
            listener.enterRoom(paramsFor("listener", 4242, vendors::trtc::TRTCRoleAudience),
                vendors::trtc::TRTCAppSceneVoiceChatRoom);
        };
        if (!run.listenerJoinsTalk)
            enterListener();
        talker.startLocalAudio();
        talker.enterRoom(paramsFor("talker", 4242, vendors::trtc::TRTCRoleAnchor), vendors::trtc::TRTCAppSceneVoiceChatRoom);
        if (run.listenerJoinsTalk) {
            const auto talking = std::chrono::steady_clock::now();
            foundation::RunLoop::main().runUntil([&] { return std::chrono::steady_clock::now() - talking >= 1s; }, 2s);
            enterListener();
        }
        // The listener's device opens once it has sound to play.
        playing = server.ready() && foundation::RunLoop::main().runUntil([&] {
            std::error_code error;
            return std::filesystem::file_size(run.wavePath, error) > 48000 && !error;
        }, 30s);
        start = std::chrono::steady_clock::now();
        // Whether `at` has come, noting the listener's counts on the way.
        // The listener's counts, read every millisecond on a thread of its
        // own: each 100 ms noted with the most frames it had waiting in that
        // time (the depth once the frame due has come, whenever in the
        // frame's 20 ms it comes).
        std::atomic<bool> sampled { false };
        std::thread sampler;
        if (run.listenerLog) {
            sampler = std::thread([&] {
                auto slot = std::chrono::steady_clock::now();
                int most = 0;
                while (!sampled) {
                    vendors::trtc::TRTCAudioStatistics counts = listener.audioStatistics();
                    most = std::max(most, counts.framesWaiting);
                    const auto now = std::chrono::steady_clock::now();
                    if (now - slot >= 100ms) {
                        counts.framesWaiting = most;
                        run.listenerLog->emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(now - start), counts);
                        slot = now;
                        most = 0;
                    }
                    std::this_thread::sleep_for(1ms);
                }
            });
        }
        const auto reached = [&](std::chrono::milliseconds at) {
            return std::chrono::steady_clock::now() - start >= at;
        };
        for (const VoicePathRun::Stall& stall : run.stalls) {
            foundation::RunLoop::main().runUntil([&] { return reached(stall.at); }, run.length);
            (stall.talker ? talkerStall : listenerStall)->hold(stall.length);
        }
        foundation::RunLoop::main().runUntil([&] { return reached(run.length); }, run.length);
        sampled = true;
        if (sampler.joinable())
            sampler.join();
        listener.exitRoom();
        talker.exitRoom();
        foundation::RunLoop::main().runUntil([&] { return !listenerEvents->exitReasons.empty() && !talkerEvents->exitReasons.empty(); }, 5s);
    }
    // The clients are gone, their devices closed and the file complete.
    writes.stop();
    media::Microphone::setInjectedSource(nullptr);
    const std::vector<SteadyTime> marks = source->marks();
    analyse([&](std::chrono::milliseconds from, std::chrono::milliseconds to) {
        return playing ? analyseWave(run.wavePath, writes, marks, start + from, start + to) : VoicePathFigures {};
    });
}

// The figures of [measureFrom, length) of a run.
inline VoicePathFigures runVoicePath(const VoicePathRun& run)
{
    VoicePathFigures figures;
    runVoicePath(run, [&](const VoicePathAnalysis& analyse) { figures = analyse(run.measureFrom, run.length); });
    return figures;
}

} // namespace trtctest
