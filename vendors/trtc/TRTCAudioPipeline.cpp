#include "vendors/trtc/TRTCAudioPipeline.h"

#include "os/foundation/Clock.h"
#include "os/foundation/Thread.h"
#include "os/foundation/WebSocketClient.h"
#include "os/media/AudioOutput.h"
#include "os/media/Microphone.h"
#include "vendors/trtc/TRTCCloudDelegate.h"
#include "vendors/trtc/TXAudioEffectManager.h"

#include <algorithm>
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

} // namespace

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
    m_stopping = false;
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
    // into the next room, and a process that ends after leaving holds no
    // open device into its exit, nor a thread still opening one.
    if (m_opener.joinable())
        m_opener.join();
    m_outputOpening = false;
    {
        std::lock_guard lock(m_openedMutex);
        m_opened.reset();
    }
    m_output.reset();
    m_outputTried = false;
    m_outputLead = kOutputLead;
    m_leadRaisedAt = 0;
    m_outputPlayed = false;
}

void TRTCAudioPipeline::setCapturing(bool on)
{
    // The first look at the microphone opens it; later looks on the sound
    // thread find it open.
    if (on)
        media::Microphone::source();
    m_capturing = on;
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
    statistics.framesSkipped = m_framesSkipped;
    statistics.framesStretched = m_framesStretched;
    statistics.outputOpening = m_outputOpening;
    std::lock_guard lock(m_mutex);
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
        lock.unlock();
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
        m_wake.wait_for(lock, wait, [this] { return m_stopping; });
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

bool TRTCAudioPipeline::captureFrame(std::vector<int16_t>& own)
{
    if (!m_capturing)
        return false;
    media::Microphone::source()->read(own.data(), kFrameSamples, kSampleRate, 1);
    m_effects.process(own.data(), kFrameSamples);
    const int volume = m_captureVolume;
    if (volume != 100) {
        for (int16_t& sample : own)
            sample = static_cast<int16_t>(sample * volume / 100);
    }
    if (m_localMuted)
        std::fill(own.begin(), own.end(), int16_t { 0 });
    return true;
}

void TRTCAudioPipeline::runFrame(int64_t behind)
{
    std::vector<int16_t> own(static_cast<size_t>(kFrameSamples), 0);
    const bool haveOwn = captureFrame(own);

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
        if (m_sending && link) {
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
    // of a second; this thread captures and sends on the clock meanwhile.
    if (m_outputTried)
        return;
    m_outputTried = true;
    m_outputOpening = true;
    m_opener = std::thread([this] {
        foundation::setCurrentThreadName("trtc.device");
        std::unique_ptr<media::AudioOutput> output = media::AudioOutput::open(1, kSampleRate);
        {
            std::lock_guard lock(m_openedMutex);
            m_opened = std::move(output);
        }
        m_outputOpening = false;
    });
}

void TRTCAudioPipeline::play(const std::vector<int16_t>& played, int64_t behind)
{
    if (!m_output && m_opener.joinable() && !m_outputOpening) {
        m_opener.join();
        std::lock_guard lock(m_openedMutex);
        m_output = std::move(m_opened);
    }
    if (!m_output)
        return;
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
        return;
    }
    if (free > 0) {
        m_output->queue(played.data(), kFrameSamples);
        m_output->play();
        m_outputPlayed = true;
    }
}

} // namespace vendors::trtc
