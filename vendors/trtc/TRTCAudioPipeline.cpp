#include "vendors/trtc/TRTCAudioPipeline.h"

#include "os/foundation/Clock.h"
#include "os/foundation/Thread.h"
#include "os/foundation/WebSocketClient.h"
#include "os/media/AudioOutput.h"
#include "os/media/AudioSession.h"
#include "os/media/Microphone.h"
#include "vendors/trtc/TRTCCloudDelegate.h"
#include "vendors/trtc/TXAudioEffectManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vendors::trtc {

namespace {

int framePeak(const std::vector<int16_t>& samples)
{
    int peak = 0;
    for (int16_t sample : samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

// The 40 ms of `first` and `second` played in a frame's 20 ms: the one
// fading into the other across the frame, so it begins as `first` does,
// which follows the frame before, and ends as `second` does, which comes
// before the next, and steps at neither end.
std::vector<int16_t> compressedFrames(const std::vector<int16_t>& first, const std::vector<int16_t>& second)
{
    std::vector<int16_t> out(first.size());
    const auto count = static_cast<double>(first.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const double weight = 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / (count - 1));
        out[i] = static_cast<int16_t>(std::lround(first[i] * (1 - weight) + second[i] * weight));
    }
    return out;
}

constexpr unsigned kCapturing = 1;
constexpr unsigned kMuted = 2;
constexpr unsigned kSending = 4;

// The threads opening sound devices of rooms, counted for the whole
// process. Never freed: an opener may still run while the process exits.
struct OpenersInFlight {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
};

OpenersInFlight& openersInFlight()
{
    static OpenersInFlight* openers = new OpenersInFlight();
    return *openers;
}

// The sound library cleans up as the process exits (after the handlers
// registered here) and must find no thread opening a device in it, nor a
// device a left room opened still open: the exit waits a moment for those.
void waitForOpenersAtExit()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        std::atexit([] {
            // Straight to stderr: what the system log stands on may be gone.
            if (!TRTCAudioPipeline::waitForDevicesOpening(TRTCAudioPipeline::kMostDeviceWaitAtExit))
                std::fputs("TRTCAudioPipeline: a sound device is still opening as the process exits\n", stderr);
        });
    });
}

} // namespace

// A sound device opening on a thread of its own. The opener hands the
// device over here; a pipeline that stopped meanwhile marks it abandoned,
// and the opener then closes the device itself.
struct TRTCAudioPipeline::DeviceOpening {
    std::mutex mutex;
    // Also read on its own, by statistics().
    std::atomic<bool> done { false };
    bool abandoned = false;
    std::unique_ptr<media::AudioOutput> output;
};

TRTCAudioPipeline::TRTCAudioPipeline(TXAudioEffectManager& effects)
    : m_effects(effects)
{
}

TRTCAudioPipeline::~TRTCAudioPipeline()
{
    stop();
}

void TRTCAudioPipeline::start(uint64_t generation, std::shared_ptr<foundation::WebSocketClient> link)
{
    stop();
    {
        std::lock_guard lock(m_mutex);
        m_link = std::move(link);
        m_peaks = {};
        m_start = foundation::clock().now();
    }
    m_framesRun = 0;
    m_framesSent = 0;
    m_framesReceived = 0;
    m_framesConcealed = 0;
    m_framesSkipped = 0;
    m_framesStretched = 0;
    m_framesPlayed = 0;
    m_framesDropped = 0;
    m_framesKept = 0;
    m_stopping = false;
    m_toldSending = false;
    m_local &= ~kSending;
    m_generation = generation;
    m_thread = std::thread([this] { run(); });
}

void TRTCAudioPipeline::stop()
{
    m_generation = 0;
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_wakeMutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    std::shared_ptr<foundation::WebSocketClient> link;
    {
        std::lock_guard lock(m_mutex);
        link = std::move(m_link);
        m_remote.clear();
        m_leaving.clear();
        m_forgotten.clear();
    }
    // The sound device goes with the room: nothing queued for it is played
    // into the next room. One still opening is not waited for (a device
    // that never answers would hold the room, and the app, for good): its
    // opener closes it once its open returns.
    std::shared_ptr<DeviceOpening> opening;
    {
        std::lock_guard lock(m_mutex);
        opening = std::move(m_deviceOpening);
    }
    if (opening) {
        std::unique_ptr<media::AudioOutput> opened;
        std::lock_guard lock(opening->mutex);
        opening->abandoned = true;
        opened = std::move(opening->output);
    }
    m_output.reset();
    m_outputTried = false;
    m_outputLead = kOutputLead;
    m_outputQueued = 0;
    m_leadRaisedAt = 0;
    m_outputPlayed = false;
    m_kept.clear();
    m_keptLoudFrames = 0;
    m_framesKept = 0;
}

bool TRTCAudioPipeline::waitForDevicesOpening(std::chrono::milliseconds bound)
{
    OpenersInFlight& openers = openersInFlight();
    std::unique_lock lock(openers.mutex);
    return openers.done.wait_for(lock, bound, [&] { return openers.count == 0; });
}

void TRTCAudioPipeline::setLocalAudio(LocalAudio local)
{
    if (local.capturing && !(m_local & kCapturing))
        openMicrophone();
    m_local = (local.capturing ? kCapturing : 0) | (local.muted ? kMuted : 0) | (local.sending ? kSending : 0);
    // Woken, the sound thread tells the service of a change of sending now
    // rather than with its next frame.
    {
        std::lock_guard lock(m_wakeMutex);
        m_localChanged = true;
    }
    m_wake.notify_all();
}

void TRTCAudioPipeline::openMicrophone()
{
    // A sound file or an injected source is found here at once; the
    // microphone itself is asked for first, as any app must, and opened
    // once the answer came. The sound thread hears silence until it is
    // open, and never waits for it.
    if (media::Microphone::source(media::Microphone::DeviceOpening::DontWait))
        return;
    media::AudioSession::shared().requestRecordPermission([](bool) {
        if (media::Microphone::source(media::Microphone::DeviceOpening::DontWait))
            return;
        // Opening a device can take seconds, or never end: on a thread of
        // its own, which a room left or the app's end does not wait for
        // (the exit a moment at most).
        waitForOpenersAtExit();
        OpenersInFlight& openers = openersInFlight();
        {
            std::lock_guard lock(openers.mutex);
            ++openers.count;
        }
        std::thread([&openers] {
            foundation::setCurrentThreadName("trtc.microphone");
            media::Microphone::source(media::Microphone::DeviceOpening::Wait);
            {
                std::lock_guard lock(openers.mutex);
                --openers.count;
            }
            openers.done.notify_all();
        }).detach();
    });
}

void TRTCAudioPipeline::setFrameDelegate(std::weak_ptr<TRTCAudioFrameDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_frameDelegate = std::move(delegate);
}

void TRTCAudioPipeline::receive(uint64_t generation, const std::vector<uint8_t>& data)
{
    if (generation == 0 || generation != m_generation || data.empty())
        return;
    const size_t idLength = data[0];
    if (data.size() < 1 + idLength)
        return;
    const std::string userId(data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(idLength));
    const size_t bytes = data.size() - 1 - idLength;
    std::vector<int16_t> samples(static_cast<size_t>(kFrameSamples), 0);
    const size_t count = std::min(bytes / 2, samples.size());
    for (size_t i = 0; i < count; ++i) {
        const uint8_t low = data[1 + idLength + 2 * i];
        const uint8_t high = data[1 + idLength + 2 * i + 1];
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
    }
    const auto arrivedAt = foundation::clock().now();
    std::lock_guard lock(m_mutex);
    m_remote[userId].push(std::move(samples), arrivedAt);
    // A member heard again after it left came back into the room.
    m_leaving.erase(userId);
    ++m_framesReceived;
}

void TRTCAudioPipeline::endRemote(uint64_t generation, const std::string& userId)
{
    if (generation == 0 || generation != m_generation)
        return;
    std::lock_guard lock(m_mutex);
    if (const auto found = m_remote.find(userId); found != m_remote.end())
        found->second.endAfterQueued();
}

void TRTCAudioPipeline::forgetRemote(const std::string& userId)
{
    // The link's queue marked the end of the member's stream behind its last
    // frame before the main thread heard that it left; the sound thread lets
    // the buffer go once that has played.
    std::lock_guard lock(m_mutex);
    if (m_remote.count(userId) > 0)
        m_leaving.insert(userId);
}

TRTCAudioPipeline::Peaks TRTCAudioPipeline::takePeaks()
{
    std::lock_guard lock(m_mutex);
    // A member heard so far and silent now is named at 0: left out, it would
    // keep whatever its last report said.
    Peaks peaks;
    peaks.local = m_peaks.local;
    peaks.total = m_peaks.total;
    for (const auto& [userId, buffer] : m_remote) {
        const auto found = m_peaks.remote.find(userId);
        peaks.remote[userId] = found == m_peaks.remote.end() ? 0 : found->second;
    }
    for (const std::string& userId : m_forgotten)
        peaks.remote.try_emplace(userId, 0);
    m_forgotten.clear();
    m_peaks = {};
    return peaks;
}

TRTCAudioStatistics TRTCAudioPipeline::statistics() const
{
    TRTCAudioStatistics statistics;
    statistics.running = m_generation != 0;
    statistics.framesRun = m_framesRun;
    statistics.framesSent = m_framesSent;
    statistics.framesReceived = m_framesReceived;
    statistics.framesConcealed = m_framesConcealed;
    statistics.outputLead = m_outputLead;
    statistics.outputQueued = m_outputQueued;
    statistics.framesSkipped = m_framesSkipped;
    statistics.framesStretched = m_framesStretched;
    statistics.framesPlayed = m_framesPlayed;
    statistics.framesDropped = m_framesDropped;
    statistics.framesKept = m_framesKept;
    std::lock_guard lock(m_mutex);
    statistics.outputOpening = m_deviceOpening && !m_deviceOpening->done;
    statistics.remoteUsers = static_cast<int>(m_remote.size());
    int fewest = -1;
    for (const auto& [userId, buffer] : m_remote) {
        const int waiting = static_cast<int>(buffer.size());
        statistics.framesWaiting = std::max(statistics.framesWaiting, waiting);
        if (buffer.isPlaying())
            fewest = fewest < 0 ? waiting : std::min(fewest, waiting);
    }
    statistics.fewestFramesWaiting = std::max(fewest, 0);
    if (statistics.running)
        statistics.framesDue = (foundation::clock().now() - m_start) / kFrameDuration;
    return statistics;
}

void TRTCAudioPipeline::run()
{
    foundation::setCurrentThreadName("trtc.audio");
    // A busy machine must not hold the sound up; without the right to a
    // higher priority it runs at the ordinary one.
    foundation::raiseCurrentThreadPriority();
    std::unique_lock lock(m_wakeMutex);
    while (!m_stopping) {
        m_localChanged = false;
        lock.unlock();
        takeLocalAudio();
        runDueFrames();
        lock.lock();
        if (m_stopping)
            break;
        // Until the next frame falls due; a clock other than the machine's
        // (a test's, moved by hand without telling anyone) is looked at
        // again every kPoll.
        const auto next = m_start + (m_framesRun + 1) * kFrameDuration;
        auto wait = std::max<std::chrono::steady_clock::duration>(next - foundation::clock().now(),
            std::chrono::steady_clock::duration::zero());
        if (!dynamic_cast<const foundation::RealClock*>(&foundation::clock()))
            wait = std::min<std::chrono::steady_clock::duration>(wait, kPoll);
        m_wake.wait_for(lock, wait, [this] { return m_stopping || m_localChanged; });
    }
}

void TRTCAudioPipeline::runDueFrames()
{
    const int64_t due = (foundation::clock().now() - m_start) / kFrameDuration;
    if (due - m_framesRun > kMostCatchUp)
        m_framesRun = due - kMostCatchUp;
    noteLateness(due - m_framesRun);
    while (m_framesRun < due) {
        {
            std::lock_guard lock(m_wakeMutex);
            if (m_stopping)
                return;
        }
        runFrame(due - m_framesRun - 1);
        ++m_framesRun;
    }
}

TRTCAudioPipeline::LocalAudio TRTCAudioPipeline::takeLocalAudio()
{
    const unsigned bits = m_local;
    const LocalAudio local { (bits & kCapturing) != 0, (bits & kMuted) != 0, (bits & kSending) != 0 };
    if (local.sending != m_toldSending) {
        // On this link, ahead of the first frame sent or behind the last.
        std::shared_ptr<foundation::WebSocketClient> link;
        {
            std::lock_guard lock(m_mutex);
            link = m_link;
        }
        if (link)
            link->sendText(local.sending ? R"({"op":"audio","on":true})" : R"({"op":"audio","on":false})");
        m_toldSending = local.sending;
    }
    return local;
}

bool TRTCAudioPipeline::captureFrame(const LocalAudio& local, std::vector<int16_t>& own)
{
    if (!local.capturing)
        return false;
    // Silence until the microphone is open.
    if (const auto microphone = media::Microphone::source(media::Microphone::DeviceOpening::DontWait))
        microphone->read(own.data(), kFrameSamples, kSampleRate, 1);
    m_effects.process(own.data(), kFrameSamples);
    const int volume = m_captureVolume;
    if (volume != 100) {
        for (int16_t& sample : own)
            sample = static_cast<int16_t>(sample * volume / 100);
    }
    if (local.muted)
        std::fill(own.begin(), own.end(), int16_t { 0 });
    return true;
}

void TRTCAudioPipeline::runFrame(int64_t behind)
{
    const LocalAudio local = takeLocalAudio();
    std::vector<int16_t> own(static_cast<size_t>(kFrameSamples), 0);
    const bool haveOwn = captureFrame(local, own);

    std::shared_ptr<TRTCAudioFrameDelegate> frameDelegate;
    std::shared_ptr<foundation::WebSocketClient> link;
    std::vector<std::pair<std::string, std::vector<int16_t>>> remote;
    // The time this frame was due: a frame run late in a catch-up is played
    // as of then.
    const auto due = m_start + (m_framesRun + 1) * kFrameDuration;
    bool heard = false;
    {
        std::lock_guard lock(m_mutex);
        frameDelegate = m_frameDelegate.lock();
        link = m_link;
        heard = !m_remote.empty();
        for (auto& [userId, buffer] : m_remote) {
            // A buffer still gathering its depth starts on a frame on time,
            // with all it gathered: started in a catch-up (after the device
            // took its time to open inside the first frame that played, or a
            // held-up thread), each frame still due would play away one that
            // came in meanwhile, and it would go on with no cushion at all.
            if (behind > 0 && !buffer.isPlaying())
                continue;
            std::vector<int16_t> frame;
            const int64_t concealed = buffer.concealedFrames();
            const int64_t skipped = buffer.skippedFrames();
            const int64_t stretched = buffer.stretchedFrames();
            if (buffer.pop(frame, due))
                remote.emplace_back(userId, std::move(frame));

            m_framesConcealed += buffer.concealedFrames() - concealed;
            m_framesSkipped += buffer.skippedFrames() - skipped;
            m_framesStretched += buffer.stretchedFrames() - stretched;
        }
        // A member who left is let go once what it sent has played.
        for (auto it = m_leaving.begin(); it != m_leaving.end();) {
            const auto buffer = m_remote.find(*it);
            if (buffer == m_remote.end() || buffer->second.isIdle()) {
                if (buffer != m_remote.end())
                    m_remote.erase(buffer);
                m_forgotten.insert(*it);
                it = m_leaving.erase(it);
            } else {
                ++it;
            }
        }
    }

    if (haveOwn) {
        if (frameDelegate)
            frameDelegate->onLocalProcessedAudioFrame(own.data(), kFrameSamples);
        if (local.sending && link) {
            std::vector<uint8_t> bytes(static_cast<size_t>(kFrameSamples) * 2);
            for (size_t i = 0; i < own.size(); ++i) {
                const auto value = static_cast<uint16_t>(own[i]);
                bytes[2 * i] = static_cast<uint8_t>(value & 0xff);
                bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
            }
            link->sendBinary(std::move(bytes));
            ++m_framesSent;
        }
    }

    std::vector<int32_t> mix(static_cast<size_t>(kFrameSamples), 0);
    const bool remoteMuted = m_remoteMuted;
    std::map<std::string, int> remotePeaks;
    for (const auto& [userId, frame] : remote) {
        remotePeaks[userId] = framePeak(frame);
        if (remoteMuted)
            continue;
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] += frame[i];
    }
    int remotePeak = 0;
    for (int32_t sample : mix)
        remotePeak = std::max(remotePeak, std::abs(std::clamp(sample, -32768, 32767)));
    const bool earMonitor = haveOwn && m_effects.isVoiceEarMonitorEnabled();
    if (heard || earMonitor)
        openOutput();
    std::vector<int16_t> played(static_cast<size_t>(kFrameSamples), 0);
    for (size_t i = 0; i < mix.size(); ++i)
        played[i] = static_cast<int16_t>(std::clamp(mix[i] + (earMonitor ? own[i] : 0), -32768, 32767));
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [userId, peak] : remotePeaks)
            m_peaks.remote[userId] = std::max(m_peaks.remote[userId], peak);
        if (haveOwn)
            m_peaks.local = std::max(m_peaks.local, framePeak(own));
        m_peaks.total = std::max(m_peaks.total, remotePeak);
    }
    play(played, behind);
    if (frameDelegate)
        frameDelegate->onMixedPlayAudioFrame(played.data(), kFrameSamples);
}

void TRTCAudioPipeline::noteLateness(int64_t dueFrames)
{
    // A wake-up that finds more than one frame due came late: a frame more
    // of lead keeps the device playing through the next one like it. One
    // long hold-up says little about the next, so the lead grows by a frame
    // at a time, however late this one was.
    if (dueFrames > 1 && m_outputLead < kMostOutputLead) {
        ++m_outputLead;
        m_leadRaisedAt = m_framesRun;
    } else if (m_outputLead > kOutputLead && m_framesRun - m_leadRaisedAt >= kCalmOutputFrames) {
        // Calm for a while: a frame less of delay.
        --m_outputLead;
        m_leadRaisedAt = m_framesRun;
    }
}

void TRTCAudioPipeline::openOutput()
{
    // The sound device is taken once there is sound to play, so a client
    // that only sends never holds one. Opening a device can take a good part
    // of a second; this thread captures, sends and mixes on the clock
    // meanwhile.
    if (m_outputTried)
        return;
    m_outputTried = true;
    auto opening = std::make_shared<DeviceOpening>();
    {
        std::lock_guard lock(m_mutex);
        m_deviceOpening = opening;
    }
    waitForOpenersAtExit();
    OpenersInFlight& openers = openersInFlight();
    {
        std::lock_guard lock(openers.mutex);
        ++openers.count;
    }
    std::thread([opening, &openers] {
        foundation::setCurrentThreadName("trtc.device");
        std::unique_ptr<media::AudioOutput> output = media::AudioOutput::open(1, kSampleRate);
        {
            std::lock_guard lock(opening->mutex);
            opening->done = true;
            if (!opening->abandoned)
                opening->output = std::move(output);
        }
        // The room was left meanwhile: the device closes as soon as it
        // opened.
        output.reset();
        {
            std::lock_guard lock(openers.mutex);
            --openers.count;
        }
        openers.done.notify_all();
    }).detach();
}

void TRTCAudioPipeline::takeOpenedOutput()
{
    if (!m_deviceOpening || !m_deviceOpening->done)
        return;
    {
        std::lock_guard lock(m_deviceOpening->mutex);
        m_output = std::move(m_deviceOpening->output);
    }
    std::lock_guard lock(m_mutex);
    m_deviceOpening.reset();
    if (!m_output) {
        // No device after all: what was kept for it is never heard.
        m_framesDropped += static_cast<int64_t>(m_kept.size());
        m_kept.clear();
        m_framesKept = 0;
    }
}

void TRTCAudioPipeline::play(const std::vector<int16_t>& mixed, int64_t behind)
{
    takeOpenedOutput();
    // A client with nothing to hear has no speaker to play to.
    if (!m_outputTried)
        return;
    if (!m_output) {
        if (m_deviceOpening)
            keep(mixed);
        else
            ++m_framesDropped;
        return;
    }
    if (!m_kept.empty()) {
        m_kept.push_back(mixed);
        playKept();
        return;
    }
    int free = m_output->freeBuffers();
    const int queued = m_output->bufferCount() - free;
    // A queue that ran dry had the thread come too late for it: the lead
    // deepens, unless this wake-up's lateness deepened it already.
    if (queued == 0 && m_outputPlayed && m_leadRaisedAt != m_framesRun && m_outputLead < kMostOutputLead) {
        ++m_outputLead;
        m_leadRaisedAt = m_framesRun;
    }
    const int lead = m_outputLead;
    if (queued == 0) {
        // A device just opened, or one that ran dry, gets its lead first, of
        // the frames still due in this catch-up and silence for the rest:
        // the device then never waits on this thread's wake-ups.
        const std::vector<int16_t> silence(static_cast<size_t>(kFrameSamples), 0);
        for (int64_t i = behind; i < lead && free > 1; ++i, --free)
            m_output->queue(silence.data(), kFrameSamples);
    } else if (queued + behind > lead + 1) {
        // More is queued (and still to come in this catch-up) than the lead
        // needs: every frame beyond it would be heard that much later, for
        // good. The oldest frames give way, so the delay drains back.
        ++m_framesDropped;
        m_outputQueued = queued;
        return;
    }
    if (!queueOnOutput(mixed))
        ++m_framesDropped;
    m_output->play();
    m_outputQueued = m_output->bufferCount() - m_output->freeBuffers();
}

void TRTCAudioPipeline::keep(const std::vector<int16_t>& mixed)
{
    m_kept.push_back(mixed);
    if (m_kept.size() > kMostKeptFrames) {
        m_kept.pop_front();
        ++m_framesDropped;
    }
    m_framesKept = static_cast<int>(m_kept.size());
}

void TRTCAudioPipeline::playKept()
{
    // Beyond the frame due now, what is kept is delay. It is played away
    // where the voice is quiet: a quiet frame followed by another quiet one
    // goes, wherever it stands, as nobody hears it missing and the frame
    // before it then runs into a quiet one as it did. A loud frame is never
    // cut (a voice cut one frame in two is chopped past understanding), so
    // the delay is gone by the talker's next pauses.
    bool quietDropped = false;
    for (size_t i = 0; i + 1 < m_kept.size();) {
        if (framePeak(m_kept[i]) < TRTCPlayoutBuffer::kQuietPeak && framePeak(m_kept[i + 1]) < TRTCPlayoutBuffer::kQuietPeak) {
            m_kept.erase(m_kept.begin() + static_cast<std::ptrdiff_t>(i));
            ++m_framesDropped;
            quietDropped = true;
        } else {
            ++i;
        }
    }
    // A talker who never falls quiet leaves the delay standing; once it has
    // stood kMostQuietWait frames, it is shortened a little at a time: every
    // kCompressEvery frames, two kept frames are played as one,
    // time-compressed.
    const auto smallExcess = static_cast<size_t>(TRTCPlayoutBuffer::kSmallExcessFrames);
    m_keptLoudFrames = quietDropped || m_kept.size() <= 1 + smallExcess ? 0 : m_keptLoudFrames + 1;
    if (m_keptLoudFrames >= kMostQuietWait) {
        m_kept[0] = compressedFrames(m_kept[0], m_kept[1]);
        m_kept.erase(m_kept.begin() + 1);
        ++m_framesDropped;
        m_keptLoudFrames = kMostQuietWait - kCompressEvery;
    }
    // The device's queue is filled to its lead and a frame of slack, led by
    // silence when it is empty and there is too little kept to lead with.
    int free = m_output->freeBuffers();
    int queued = m_output->bufferCount() - free;
    const int lead = m_outputLead;
    if (queued == 0) {
        const std::vector<int16_t> silence(static_cast<size_t>(kFrameSamples), 0);
        for (auto i = static_cast<int>(m_kept.size()); i <= lead && free > 1; ++i, --free, ++queued)
            m_output->queue(silence.data(), kFrameSamples);
    }
    while (!m_kept.empty() && queued <= lead && queueOnOutput(m_kept.front())) {
        m_kept.pop_front();
        ++queued;
    }
    m_output->play();
    m_outputQueued = m_output->bufferCount() - m_output->freeBuffers();
    m_framesKept = static_cast<int>(m_kept.size());
}

bool TRTCAudioPipeline::queueOnOutput(const std::vector<int16_t>& frame)
{
    if (!m_output->queue(frame.data(), kFrameSamples))
        return false;
    ++m_framesPlayed;
    m_outputPlayed = true;
    return true;
}

} // namespace vendors::trtc
