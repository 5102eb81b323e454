#pragma once

#include "tools/standin-server/ImService.h"
#include "tools/standin-server/RequestLog.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/Server.h"
#include "tools/standin-server/TrtcRoomService.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"
#include "os/foundation/Thread.h"
#include "os/media/Microphone.h"
#include "vendors/trtc/TRTCCloud.h"
#include "vendors/trtc/TRTCCloudDelegate.h"
#include "vendors/trtc/TRTCPlayoutBuffer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trtctest {

inline constexpr const char* kSecret = "room-test-secret";
inline constexpr uint32_t kAppId = 1400518872;

// The stand-in server with the audio room service, in process on a loopback
// port of its own thread, and the setting that points the clients at it.
// With ServiceThread::Raised that thread runs at a raised priority, as a
// service on a machine of its own is not held up by this machine's load.
class InProcessRoomServer {
public:
    enum class ServiceThread { Ordinary, Raised };

    explicit InProcessRoomServer(ServiceThread serviceThread = ServiceThread::Ordinary)
        : m_service(std::make_shared<standin::TrtcRoomService>(nlohmann::json { { "secret", kSecret }, { "appId", kAppId } }))
    {
        m_mounted = standin::mountTrtcRoomService(m_router, m_service);
        m_listenError = m_server.listen(0);
        if (!m_listenError)
            m_thread = std::thread([this, serviceThread] {
                if (serviceThread == ServiceThread::Raised)
                    foundation::raiseCurrentThreadPriority();
                m_server.run();
            });
        foundation::Settings::shared().setOverride(vendors::trtc::TRTCCloud::kServiceUrlSetting,
            "ws://127.0.0.1:" + std::to_string(m_server.port()) + "/trtc/ws");
    }
    ~InProcessRoomServer()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
        foundation::Settings::shared().removeAllOverrides();
    }
    InProcessRoomServer(const InProcessRoomServer&) = delete;
    InProcessRoomServer& operator=(const InProcessRoomServer&) = delete;

    bool ready() const { return m_mounted && !m_listenError; }

    unsigned control(const std::string& operation, const nlohmann::json& body)
    {
        standin::Request request { standin::http::verb::post, std::string(standin::kTrtcControlPrefix) + operation, 11 };
        request.body() = body.dump();
        request.prepare_payload();
        return standin::statusOf(m_router.route(request));
    }

    nlohmann::json rooms()
    {
        std::string target(standin::kTrtcControlPrefix);
        target += "rooms";
        standin::Request request { standin::http::verb::get, target, 11 };
        const standin::Response response = m_router.route(request);
        const auto* text = std::get_if<standin::StringResponse>(&response);
        return text ? nlohmann::json::parse(text->body(), nullptr, false)["rooms"] : nlohmann::json();
    }

private:
    std::shared_ptr<standin::TrtcRoomService> m_service;
    standin::Router m_router;
    standin::RequestLog m_log { std::cerr, standin::RequestLog::Verbosity::Quiet };
    standin::Server m_server { m_router, m_log };
    bool m_mounted = false;
    std::error_code m_listenError;
    std::thread m_thread;
};

// A microphone that hears a steady sine tone.
class ToneSource final : public media::AudioInputSource {
public:
    ToneSource(double frequency, double amplitude)
        : m_frequency(frequency)
        , m_amplitude(amplitude)
    {
    }
    void read(int16_t* out, int64_t frames, int sampleRate, int channels) override
    {
        for (int64_t i = 0; i < frames; ++i) {
            const double value = m_amplitude * 32767.0 * std::sin(2 * M_PI * m_frequency * m_position++ / sampleRate);
            for (int channel = 0; channel < channels; ++channel)
                out[i * channels + channel] = static_cast<int16_t>(std::lround(value));
        }
    }

private:
    double m_frequency;
    double m_amplitude;
    int64_t m_position = 0;
};

// The frames a client's sound thread hands its frame delegate, kept for the
// test's thread to read.
class FrameLog {
public:
    using Frames = std::vector<std::vector<int16_t>>;

    void add(const int16_t* samples, int count)
    {
        std::lock_guard lock(m_mutex);
        m_frames.emplace_back(samples, samples + count);
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_frames.clear();
    }
    size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames.size();
    }
    bool empty() const { return size() == 0; }
    // A copy of the frames so far.
    Frames frames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    // The last frame (empty when there is none).
    std::vector<int16_t> back() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames.empty() ? std::vector<int16_t>() : m_frames.back();
    }
    // Whether any frame so far carries sound.
    bool anySound() const;

private:
    mutable std::mutex m_mutex;
    Frames m_frames;
};

// Everything a client reports, in order.
class RecordingDelegate final : public vendors::trtc::TRTCCloudDelegate, public vendors::trtc::TRTCAudioFrameDelegate {
public:
    std::vector<int64_t> enterResults;
    std::vector<int> exitReasons;
    std::vector<int> errors;
    std::vector<int> switchResults;
    std::vector<std::string> entered;
    std::vector<std::pair<std::string, int>> left;
    std::vector<std::pair<std::string, bool>> audio;
    std::vector<std::pair<std::vector<vendors::trtc::TRTCVolumeInfo>, uint32_t>> volumes;
    FrameLog mixed;
    FrameLog sent;

    void onEnterRoom(int64_t result) override { enterResults.push_back(result); }
    void onExitRoom(int reason) override { exitReasons.push_back(reason); }
    void onRemoteUserEnterRoom(const std::string& userId) override { entered.push_back(userId); }
    void onRemoteUserLeaveRoom(const std::string& userId, int reason) override { left.emplace_back(userId, reason); }
    void onUserAudioAvailable(const std::string& userId, bool available) override { audio.emplace_back(userId, available); }
    void onUserVoiceVolume(const std::vector<vendors::trtc::TRTCVolumeInfo>& list, uint32_t total) override
    {
        volumes.emplace_back(list, total);
    }
    void onError(int code, const std::string&) override { errors.push_back(code); }
    void onSwitchRole(int code, const std::string&) override { switchResults.push_back(code); }
    void onLocalProcessedAudioFrame(const int16_t* samples, int count) override { sent.add(samples, count); }
    void onMixedPlayAudioFrame(const int16_t* samples, int count) override { mixed.add(samples, count); }
};

inline int peakOf(const std::vector<int16_t>& frame)
{
    int peak = 0;
    for (int16_t sample : frame)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

inline bool FrameLog::anySound() const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_frames.begin(), m_frames.end(), [](const auto& frame) { return peakOf(frame) > 0; });
}

// The power of the samples (48 kHz) at one frequency.
inline double powerAt(const std::vector<int16_t>& samples, double frequency)
{
    double re = 0;
    double im = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double angle = 2 * M_PI * frequency * static_cast<double>(i) / 48000.0;
        re += samples[i] * std::cos(angle);
        im += samples[i] * std::sin(angle);
    }
    return re * re + im * im;
}

// The strongest frequency of the samples (48 kHz), searched in 5 Hz steps
// from 100 Hz to 2 kHz.
inline double dominantFrequency(const std::vector<int16_t>& samples)
{
    double best = 0;
    double bestPower = -1;
    for (double frequency = 100; frequency <= 2000; frequency += 5) {
        const double power = powerAt(samples, frequency);
        if (power > bestPower) {
            bestPower = power;
            best = frequency;
        }
    }
    return best;
}

// The median of the strongest frequencies of the 20 ms frames of the
// samples in which the sound never drops out (each eighth of the frame
// reaches half the loudest peak). Frames are taken one by one, as a gap or a
// dropped frame between them breaks the wave and smears a longer analysis.
inline double medianFrameFrequency(const std::vector<int16_t>& samples)
{
    constexpr size_t kFrame = 960;
    int loudest = 0;
    for (int16_t sample : samples)
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    std::vector<double> frequencies;
    for (size_t start = 0; start + kFrame <= samples.size(); start += kFrame) {
        bool steady = loudest > 0;
        for (size_t part = 0; part < 8 && steady; ++part) {
            int peak = 0;
            for (size_t i = 0; i < kFrame / 8; ++i)
                peak = std::max(peak, std::abs(static_cast<int>(samples[start + part * kFrame / 8 + i])));
            steady = peak * 2 >= loudest;
        }
        if (steady)
            frequencies.push_back(dominantFrequency(std::vector<int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(start),
                samples.begin() + static_cast<std::ptrdiff_t>(start + kFrame))));
    }
    if (frequencies.empty())
        return 0;
    std::sort(frequencies.begin(), frequencies.end());
    return frequencies[frequencies.size() / 2];
}

// Sample `n` (48 kHz) of a steady tone.
inline double toneSample(double frequency, double level, int64_t n)
{
    return level * std::sin(2 * M_PI * frequency * static_cast<double>(n) / 48000.0);
}

// Sample `n` (48 kHz) of a steady voice of `count` harmonics of `pitch`,
// the k-th at 1/k of `level`.
inline double harmonicsSample(double pitch, int count, double level, int64_t n)
{
    double value = 0;
    for (int k = 1; k <= count; ++k)
        value += std::sin(2 * M_PI * k * pitch * static_cast<double>(n) / 48000.0) / k;
    return level * value;
}

// Sample `n` (48 kHz) of a sung vowel whose pitch glides from `from` to
// `to` Hz over three seconds, then back, with the formants of an open "a".
inline double vowelSample(double from, double to, double level, int64_t n)
{
    // The pitch glides linearly over a sweep of three seconds and back, so
    // the phase is its integral.
    constexpr double kSweep = 3 * 48000.0;
    const double t = std::fmod(static_cast<double>(n), 2 * kSweep);
    const double rate = (to - from) / kSweep;
    const double up = std::min(t, kSweep);
    const double down = std::max(0.0, t - kSweep);
    const double cycles = std::floor(static_cast<double>(n) / (2 * kSweep)) * (from + to) * kSweep
        + from * up + 0.5 * rate * up * up + to * down - 0.5 * rate * down * down;
    const double pitch = t < kSweep ? from + rate * t : to - rate * (t - kSweep);
    const double phase = 2 * M_PI * cycles / 48000.0;
    constexpr double kFormants[][2] = { { 700, 110 }, { 1220, 120 }, { 2600, 160 } };
    double value = 0;
    for (int harmonic = 1; harmonic * pitch < 4000; ++harmonic) {
        double envelope = 0;
        for (const auto& formant : kFormants)
            envelope += 1.0 / (1.0 + std::pow((harmonic * pitch - formant[0]) / formant[1], 2));
        value += envelope / harmonic * std::sin(harmonic * phase);
    }
    return level * value;
}

// The microphones of several devices in one process, each speaking a coded
// voice: every 20 ms frame a tone of the device's own frequency (a whole
// number of periods in a frame, so the voices of a mix can be told apart
// frame by frame) at a level of its own, kCodeBase + kCodeStep times the
// frame's number modulo kCodes. Each sound thread that reads is a device of
// its own, given the next of the frequencies in the order they first read.
class CodedVoices final : public media::AudioInputSource {
public:
    static constexpr int kCodes = 128;
    static constexpr double kCodeBase = 3000;
    static constexpr double kCodeStep = 90;

    explicit CodedVoices(std::vector<double> frequencies)
        : m_frequencies(std::move(frequencies))
    {
    }
    void read(int16_t* out, int64_t frames, int sampleRate, int channels) override
    {
        double frequency = 0;
        int64_t number = 0;
        {
            std::lock_guard lock(m_mutex);
            auto found = m_voices.find(std::this_thread::get_id());
            if (found == m_voices.end()) {
                const double next = m_voices.size() < m_frequencies.size() ? m_frequencies[m_voices.size()] : 0;
                found = m_voices.emplace(std::this_thread::get_id(), Voice { next, 0 }).first;
            }
            frequency = found->second.frequency;
            number = found->second.frames++;
        }
        const double level = kCodeBase + kCodeStep * static_cast<double>(number % kCodes);
        for (int64_t i = 0; i < frames; ++i) {
            const double value = level * std::sin(2 * M_PI * frequency * static_cast<double>(i) / sampleRate);
            for (int channel = 0; channel < channels; ++channel)
                out[i * channels + channel] = static_cast<int16_t>(std::lround(value));
        }
    }

    // The code of the voice of `frequency` in a played 20 ms frame: its
    // frame number modulo kCodes, or -1 when the frame does not carry one of
    // the voice's levels (silence, or a concealing frame fading out).
    static int codeIn(const std::vector<int16_t>& frame, double frequency)
    {
        const double level = 2 * std::sqrt(powerAt(frame, frequency)) / static_cast<double>(frame.size());
        const double code = (level - kCodeBase) / kCodeStep;
        const long rounded = std::lround(code);
        if (rounded < 0 || rounded >= kCodes || std::abs(code - static_cast<double>(rounded)) > 0.25)
            return -1;
        return static_cast<int>(rounded);
    }

private:
    struct Voice {
        double frequency;
        int64_t frames;
    };
    std::vector<double> m_frequencies;
    std::mutex m_mutex;
    std::map<std::thread::id, Voice> m_voices;
};

// The codes of the voice of `frequency` in the frames, from its first frame
// that carries one: -1 where a frame carries none.
inline std::vector<int> codesOf(const std::vector<std::vector<int16_t>>& frames, double frequency)
{
    std::vector<int> codes;
    for (const auto& frame : frames) {
        const int code = CodedVoices::codeIn(frame, frequency);
        if (code >= 0 || !codes.empty())
            codes.push_back(code);
    }
    return codes;
}

// Where a run of codes breaks: the first index whose code does not follow
// the one before (a frame lost, repeated or concealed), or the run's length
// when none does. Silence (-1) after the last code ends the run.
inline size_t firstBreakIn(const std::vector<int>& codes)
{
    size_t end = codes.size();
    while (end > 0 && codes[end - 1] < 0)
        --end;
    for (size_t i = 1; i < end; ++i) {
        if (codes[i] != (codes[i - 1] + 1) % CodedVoices::kCodes)
            return i;
    }
    return codes.size();
}

// Moves the manual clock in 20 ms frames and runs the main loop (waiting a
// little real time for the network each frame) until done() or a generous
// real-time bound; the answer of done().
inline bool stepUntil(foundation::ManualClock& clock, const std::function<bool()>& done,
    std::chrono::seconds bound = std::chrono::seconds(60))
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        clock.advance(20ms);
        foundation::RunLoop::main().runOnce(2ms);
    }
    return true;
}

// Steps until the mix frames the client has played so far that carry sound
// hold at least `count` samples, gathered into `heard`; false at the bound.
inline bool waitForSound(foundation::ManualClock& clock, const RecordingDelegate& events, size_t count,
    std::vector<int16_t>& heard)
{
    return stepUntil(clock, [&] {
        heard.clear();
        for (const auto& frame : events.mixed.frames()) {
            if (peakOf(frame) > 0)
                heard.insert(heard.end(), frame.begin(), frame.end());
        }
        return heard.size() >= count;
    });
}

// Waits (in real time, with a generous bound) until each client whose sound
// runs has run every frame due on the clock; false at the bound.
inline bool settle(std::initializer_list<const vendors::trtc::TRTCCloud*> clients)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (const vendors::trtc::TRTCCloud* client : clients) {
        while (true) {
            const auto counts = client->audioStatistics();
            if (!counts.running || counts.framesRun >= counts.framesDue)
                break;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
    }
    return true;
}

// Moves the clock by `frames` frames, running the loop after each, and
// after each waits for those clients' sound to have run.
inline void stepFrames(foundation::ManualClock& clock, int frames,
    std::initializer_list<const vendors::trtc::TRTCCloud*> clients = {})
{
    using namespace std::chrono_literals;
    for (int i = 0; i < frames; ++i) {
        clock.advance(20ms);
        foundation::RunLoop::main().runOnce(2ms);
        settle(clients);
    }
}

// The frames within which a listener's mix falls silent once nothing more
// is on its way to it: all its playout buffer can hold (a kept burst) and
// the fade of the last frame, with a frame to spare.
inline constexpr int kFramesUntilSilent
    = static_cast<int>(vendors::trtc::TRTCPlayoutBuffer::kMostFrames) + vendors::trtc::TRTCPlayoutBuffer::kConcealFrames + 1;

// Steps the clock a frame at a time, each run by those clients' sound, until
// the listener's last mixed frame is silent; false when it is still heard
// after kFramesUntilSilent frames. Call it once nothing more is on its way:
// the service relays a member's frames and its notices in order on each
// link, so once the listener has heard that the sender's sound stopped (or
// that the sender left), every frame sent before is in its buffer. A wait on
// a fixed number of frames would not do: frames arrive in real time while
// the test steps the clock, so a busy machine leaves a burst in the buffer.
inline bool stepUntilSilent(foundation::ManualClock& clock, const RecordingDelegate& listener,
    std::initializer_list<const vendors::trtc::TRTCCloud*> clients)
{
    for (int frame = 0; frame < kFramesUntilSilent; ++frame) {
        stepFrames(clock, 1, clients);
        const std::vector<int16_t> last = listener.mixed.back();
        if (!last.empty() && peakOf(last) == 0)
            return true;
    }
    return false;
}

inline vendors::trtc::TRTCParams paramsFor(const std::string& userId, uint32_t roomId, vendors::trtc::TRTCRoleType role)
{
    vendors::trtc::TRTCParams params;
    params.sdkAppId = kAppId;
    params.userId = userId;
    params.userSig = standin::ImService::signatureFor(kSecret, userId);
    params.roomId = roomId;
    params.role = role;
    return params;
}

} // namespace trtctest
