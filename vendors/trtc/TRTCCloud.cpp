#include "vendors/trtc/TRTCCloud.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SerialQueue.h"
#include "os/foundation/Settings.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/WebSocketClient.h"
#include "os/media/AudioCaptureStream.h"
#include "os/media/AudioOutput.h"
#include "vendors/trtc/TRTCCloudDelegate.h"
#include "vendors/trtc/TXAudioEffectManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vendors::trtc {

namespace {

// Remote frames kept per user before the oldest are dropped: sound that
// arrives faster than it plays is worth less than sound that is current.
constexpr size_t kMaxRemoteBacklog = 10;
// Frames the client catches up with in one turn after a busy stretch.
constexpr int64_t kMaxCatchUp = 10;

int peakPercent(int peak)
{
    return std::clamp(static_cast<int>(std::lround(peak * 100.0 / 32767.0)), 0, 100);
}

int framePeak(const int16_t* samples, int count)
{
    int peak = 0;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

} // namespace

// Hands the socket's events, from its queue, to the client on the main
// thread, unless the client is gone or has moved to a newer socket.
class TRTCCloud::Link final : public foundation::WebSocketClientDelegate {
public:
    Link(TRTCCloud* cloud, std::weak_ptr<bool> alive, uint64_t generation)
        : m_cloud(cloud)
        , m_alive(std::move(alive))
        , m_generation(generation)
    {
    }

    void webSocketDidOpen() override
    {
        onMain([](TRTCCloud& cloud, uint64_t generation) { cloud.linkOpened(generation); });
    }
    void webSocketDidReceiveText(const std::string& text) override
    {
        onMain([text](TRTCCloud& cloud, uint64_t generation) { cloud.linkReceived(generation, text); });
    }
    void webSocketDidReceiveBinary(const std::vector<uint8_t>& data) override
    {
        onMain([data](TRTCCloud& cloud, uint64_t generation) { cloud.linkReceivedSound(generation, data); });
    }
    void webSocketDidFail(const std::string& message) override
    {
        onMain([message](TRTCCloud& cloud, uint64_t generation) { cloud.linkEnded(generation, message); });
    }
    void webSocketDidClose(int code, const std::string&, bool) override
    {
        const std::string why = "connection closed (" + std::to_string(code) + ")";
        onMain([why](TRTCCloud& cloud, uint64_t generation) { cloud.linkEnded(generation, why); });
    }

private:
    void onMain(std::function<void(TRTCCloud&, uint64_t)> block)
    {
        foundation::dispatchMainAsync([cloud = m_cloud, alive = m_alive, generation = m_generation, block = std::move(block)] {
            if (alive.lock())
                block(*cloud, generation);
        });
    }

    TRTCCloud* m_cloud;
    std::weak_ptr<bool> m_alive;
    uint64_t m_generation;
};

TRTCCloud& TRTCCloud::sharedInstance()
{
    // Lives as long as the process: the room client of the app.
    static TRTCCloud* shared = new TRTCCloud();
    return *shared;
}

TRTCCloud::TRTCCloud()
    : m_effects(std::make_unique<TXAudioEffectManager>())
    , m_queue(std::make_unique<foundation::SerialQueue>("trtc.link"))
    , m_capture(std::make_unique<media::AudioCaptureStream>())
    , m_alive(std::make_shared<bool>(true))
{
}

TRTCCloud::~TRTCCloud()
{
    m_alive.reset();
    stopTicking();
    closeLink();
}

void TRTCCloud::setDelegate(std::weak_ptr<TRTCCloudDelegate> delegate)
{
    m_delegate = std::move(delegate);
}

void TRTCCloud::setAudioFrameDelegate(std::weak_ptr<TRTCAudioFrameDelegate> delegate)
{
    m_frameDelegate = std::move(delegate);
}

TXAudioEffectManager& TRTCCloud::getAudioEffectManager()
{
    return *m_effects;
}

// ---- the link ----

void TRTCCloud::openLink()
{
    closeLink();
    const std::string url = foundation::Settings::shared().stringForKey(kServiceUrlSetting);
    ++m_generation;
    m_link = std::make_shared<Link>(this, m_alive, m_generation);
    m_socket = std::make_unique<foundation::WebSocketClient>(url);
    m_socket->setDelegate(m_link, m_queue.get());
    m_socket->open();
}

void TRTCCloud::closeLink()
{
    ++m_generation;
    m_linkOpen = false;
    m_waitingFrames.clear();
    if (m_socket) {
        m_socket->close();
        m_socket.reset();
    }
    m_link.reset();
}

void TRTCCloud::sendControl(const nlohmann::json& frame)
{
    std::string text = frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!m_socket)
        return;
    if (m_linkOpen)
        m_socket->sendText(std::move(text));
    else
        m_waitingFrames.push_back(std::move(text));
}

void TRTCCloud::linkOpened(uint64_t generation)
{
    if (generation != m_generation || !m_socket)
        return;
    m_linkOpen = true;
    for (std::string& frame : m_waitingFrames)
        m_socket->sendText(std::move(frame));
    m_waitingFrames.clear();
}

void TRTCCloud::linkReceived(uint64_t generation, const std::string& text)
{
    if (generation != m_generation)
        return;
    const nlohmann::json frame = nlohmann::json::parse(text, nullptr, false);
    if (!frame.is_object())
        return;
    const auto delegate = m_delegate.lock();
    const std::string event = frame.value("event", "");
    if (!event.empty()) {
        if (m_state != State::InRoom)
            return;
        const std::string userId = frame.value("userId", "");
        if (event == "userEnter") {
            if (delegate)
                delegate->onRemoteUserEnterRoom(userId);
        } else if (event == "userExit") {
            m_remoteFrames.erase(userId);
            if (delegate)
                delegate->onRemoteUserLeaveRoom(userId, frame.value("reason", 0));
        } else if (event == "audioAvailable") {
            if (delegate)
                delegate->onUserAudioAvailable(userId, frame.value("available", false));
        }
        return;
    }
    const std::string op = frame.value("op", "");
    if (op == "enter" && m_state == State::Entering) {
        enterAnswered(frame);
    } else if (op == "switchRole") {
        const int code = frame.value("code", kTRTCErrorInvalidParameters);
        foundation::Transcript::shared().record("trtcSwitchRoleResult", { { "roomId", m_params.roomId }, { "code", code } });
        if (delegate)
            delegate->onSwitchRole(code, frame.value("desc", ""));
    } else if (op == "exit" && m_state == State::Exiting) {
        foundation::Transcript::shared().record("trtcExitResult", { { "roomId", m_params.roomId }, { "code", frame.value("code", 0) } });
        leaveRoom(0);
    }
}

void TRTCCloud::linkReceivedSound(uint64_t generation, const std::vector<uint8_t>& data)
{
    if (generation != m_generation || m_state != State::InRoom || data.empty())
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
    auto& queue = m_remoteFrames[userId];
    queue.push_back(std::move(samples));
    if (queue.size() > kMaxRemoteBacklog)
        queue.erase(queue.begin());
}

void TRTCCloud::linkEnded(uint64_t generation, const std::string& why)
{
    if (generation != m_generation)
        return;
    const State state = m_state;
    closeLink();
    if (state == State::Idle)
        return;
    foundation::systemLog("TRTCCloud: the link to the room service ended: " + why);
    const auto delegate = m_delegate.lock();
    if (state == State::Entering) {
        m_state = State::Idle;
        foundation::Transcript::shared().record(
            "trtcEnterResult", { { "roomId", m_params.roomId }, { "result", kTRTCErrorServiceLink } });
        if (delegate) {
            delegate->onError(kTRTCErrorServiceLink, why);
            delegate->onEnterRoom(kTRTCErrorServiceLink);
        }
        return;
    }
    if (delegate)
        delegate->onError(kTRTCErrorServiceLink, why);
    leaveRoom(state == State::Exiting ? 0 : 1);
}

// ---- rooms ----

void TRTCCloud::enterRoom(const TRTCParams& params, TRTCAppScene scene)
{
    if (m_state != State::Idle) {
        stopTicking();
        closeLink();
        m_state = State::Idle;
    }
    m_params = params;
    if (m_params.role != TRTCRoleAnchor && m_params.role != TRTCRoleAudience)
        m_params.role = TRTCRoleAudience;
    m_scene = scene;
    foundation::Transcript::shared().record("trtcEnter",
        { { "sdkAppId", params.sdkAppId }, { "userId", params.userId }, { "roomId", params.roomId },
            { "role", static_cast<int>(m_params.role) }, { "scene", static_cast<int>(scene) } });
    m_enterStart = foundation::clock().now();
    if (params.userId.empty() || params.roomId == 0) {
        foundation::Transcript::shared().record(
            "trtcEnterResult", { { "roomId", params.roomId }, { "result", kTRTCErrorInvalidParameters } });
        if (const auto delegate = m_delegate.lock()) {
            delegate->onError(kTRTCErrorInvalidParameters, "user id and room id are needed");
            delegate->onEnterRoom(kTRTCErrorInvalidParameters);
        }
        return;
    }
    m_state = State::Entering;
    openLink();
    sendControl({ { "op", "enter" }, { "sdkAppId", params.sdkAppId }, { "userId", params.userId },
        { "userSig", params.userSig }, { "roomId", params.roomId }, { "role", static_cast<int>(m_params.role) },
        { "scene", static_cast<int>(scene) } });
}

void TRTCCloud::enterAnswered(const nlohmann::json& reply)
{
    const auto delegate = m_delegate.lock();
    const int code = reply.value("code", kTRTCErrorInvalidParameters);
    if (code != 0) {
        closeLink();
        m_state = State::Idle;
        foundation::Transcript::shared().record("trtcEnterResult", { { "roomId", m_params.roomId }, { "result", code } });
        if (delegate) {
            delegate->onError(code, reply.value("desc", ""));
            delegate->onEnterRoom(code < 0 ? code : kTRTCErrorInvalidParameters);
        }
        return;
    }
    m_state = State::InRoom;
    m_sending = false;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(foundation::clock().now() - m_enterStart);
    const int64_t result = std::max<int64_t>(1, elapsed.count());
    foundation::Transcript::shared().record("trtcEnterResult", { { "roomId", m_params.roomId }, { "result", result } });
    startTicking();
    updateSending();
    if (delegate)
        delegate->onEnterRoom(result);
    const auto members = reply.find("members");
    if (members == reply.end() || !members->is_array())
        return;
    for (const nlohmann::json& member : *members) {
        if (!member.is_object() || m_state != State::InRoom)
            continue;
        const std::string userId = member.value("userId", "");
        if (auto current = m_delegate.lock()) {
            current->onRemoteUserEnterRoom(userId);
            if (member.value("audio", false))
                current->onUserAudioAvailable(userId, true);
        }
    }
}

void TRTCCloud::exitRoom()
{
    if (m_state == State::Idle || m_state == State::Exiting)
        return;
    foundation::Transcript::shared().record("trtcExit", { { "roomId", m_params.roomId } });
    if (m_state == State::Entering || !m_socket) {
        leaveRoom(0);
        return;
    }
    m_state = State::Exiting;
    stopTicking();
    sendControl({ { "op", "exit" } });
}

void TRTCCloud::leaveRoom(int reason)
{
    stopTicking();
    closeLink();
    m_state = State::Idle;
    m_sending = false;
    m_remoteFrames.clear();
    if (const auto delegate = m_delegate.lock())
        delegate->onExitRoom(reason);
}

void TRTCCloud::switchRole(TRTCRoleType role)
{
    if (role != TRTCRoleAnchor && role != TRTCRoleAudience)
        return;
    m_params.role = role;
    foundation::Transcript::shared().record("trtcSwitchRole", { { "roomId", m_params.roomId }, { "role", static_cast<int>(role) } });
    if (m_state != State::InRoom && m_state != State::Entering) {
        if (const auto delegate = m_delegate.lock())
            delegate->onSwitchRole(0, "");
        return;
    }
    sendControl({ { "op", "switchRole" }, { "role", static_cast<int>(role) } });
    updateSending();
}

// ---- local audio ----

void TRTCCloud::startLocalAudio()
{
    if (m_localStarted)
        return;
    m_localStarted = true;
    m_capture->start();
    updateSending();
}

void TRTCCloud::stopLocalAudio()
{
    if (!m_localStarted)
        return;
    m_localStarted = false;
    m_capture->stop();
    updateSending();
}

void TRTCCloud::muteLocalAudio(bool mute)
{
    m_localMuted = mute;
    updateSending();
}

void TRTCCloud::muteAllRemoteAudio(bool mute)
{
    m_remoteMuted = mute;
}

void TRTCCloud::setAudioCaptureVolume(int volume)
{
    m_captureVolume = std::clamp(volume, 0, 100);
}

void TRTCCloud::setAudioQuality(int quality)
{
    m_quality = quality == TRTCAudioQualitySpeech || quality == TRTCAudioQualityMusic ? static_cast<TRTCAudioQuality>(quality)
                                                                                       : TRTCAudioQualityDefault;
}

void TRTCCloud::enableAudioVolumeEvaluation(uint32_t intervalMs)
{
    m_evaluationMs = intervalMs == 0 ? 0 : std::max<uint32_t>(intervalMs, 100);
    m_nextEvaluation = foundation::clock().now() + std::chrono::milliseconds(m_evaluationMs);
    m_remotePeaks.clear();
    m_localPeak = 0;
    m_totalPeak = 0;
}

bool TRTCCloud::sends() const
{
    return m_state == State::InRoom && m_params.role == TRTCRoleAnchor && m_localStarted && !m_localMuted;
}

void TRTCCloud::updateSending()
{
    const bool now = sends();
    if (now == m_sending || m_state != State::InRoom)
        return;
    m_sending = now;
    sendControl({ { "op", "audio" }, { "on", now } });
}

// ---- the sound ----

void TRTCCloud::startTicking()
{
    stopTicking();
    m_tickStart = foundation::clock().now();
    m_framesRun = 0;
    m_nextEvaluation = m_tickStart + std::chrono::milliseconds(m_evaluationMs);
    std::weak_ptr<bool> alive = m_alive;
    m_timer = foundation::RunLoop::main().scheduleTimer(kFrameDuration, foundation::TimerRepeat::Repeating,
        [this, alive](foundation::Timer&) {
            if (alive.lock())
                tick();
        });
}

void TRTCCloud::stopTicking()
{
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void TRTCCloud::tick()
{
    // Frames are counted on the process clock, so a late timer catches up
    // (a little) instead of letting the sound fall behind.
    const int64_t due = (foundation::clock().now() - m_tickStart) / kFrameDuration;
    if (due - m_framesRun > kMaxCatchUp)
        m_framesRun = due - kMaxCatchUp;
    while (m_framesRun < due && m_state == State::InRoom) {
        ++m_framesRun;
        runFrame();
    }
    if (m_evaluationMs > 0 && foundation::clock().now() >= m_nextEvaluation) {
        m_nextEvaluation += std::chrono::milliseconds(m_evaluationMs);
        if (m_nextEvaluation <= foundation::clock().now())
            m_nextEvaluation = foundation::clock().now() + std::chrono::milliseconds(m_evaluationMs);
        reportVolumes();
    }
}

void TRTCCloud::runFrame()
{
    const auto frameDelegate = m_frameDelegate.lock();
    std::vector<int16_t> own(static_cast<size_t>(kFrameSamples), 0);
    bool haveOwn = false;
    if (m_localStarted && m_capture->readFrame(own.data())) {
        haveOwn = true;
        m_effects->process(own.data(), kFrameSamples);
        if (m_captureVolume != 100) {
            for (int16_t& sample : own)
                sample = static_cast<int16_t>(sample * m_captureVolume / 100);
        }
        if (m_localMuted)
            std::fill(own.begin(), own.end(), int16_t { 0 });
        m_localPeak = std::max(m_localPeak, framePeak(own.data(), kFrameSamples));
        if (frameDelegate)
            frameDelegate->onLocalProcessedAudioFrame(own.data(), kFrameSamples);
        if (sends() && m_socket && m_linkOpen) {
            std::vector<uint8_t> bytes(static_cast<size_t>(kFrameSamples) * 2);
            for (size_t i = 0; i < own.size(); ++i) {
                const auto value = static_cast<uint16_t>(own[i]);
                bytes[2 * i] = static_cast<uint8_t>(value & 0xff);
                bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
            }
            m_socket->sendBinary(std::move(bytes));
        }
    }

    std::vector<int32_t> mix(static_cast<size_t>(kFrameSamples), 0);
    bool haveRemote = false;
    for (auto& [userId, frames] : m_remoteFrames) {
        if (frames.empty())
            continue;
        haveRemote = true;
        const std::vector<int16_t> frame = std::move(frames.front());
        frames.erase(frames.begin());
        m_remotePeaks[userId] = std::max(m_remotePeaks[userId], framePeak(frame.data(), kFrameSamples));
        if (m_remoteMuted)
            continue;
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] += frame[i];
    }
    std::vector<int16_t> played(static_cast<size_t>(kFrameSamples), 0);
    int remotePeak = 0;
    for (size_t i = 0; i < mix.size(); ++i)
        remotePeak = std::max(remotePeak, std::abs(std::clamp(mix[i], -32768, 32767)));
    m_totalPeak = std::max(m_totalPeak, remotePeak);
    const bool earMonitor = haveOwn && m_effects->isVoiceEarMonitorEnabled();
    for (size_t i = 0; i < mix.size(); ++i)
        played[i] = static_cast<int16_t>(std::clamp(mix[i] + (earMonitor ? own[i] : 0), -32768, 32767));

    // The sound device is taken with the first sound there is to play, so
    // a client that only sends never holds one.
    if (!m_outputTried && (haveRemote || earMonitor)) {
        m_outputTried = true;
        m_output = media::AudioOutput::open(1, 48000);
    }
    if (m_output && m_output->freeBuffers() > 0) {
        m_output->queue(played.data(), kFrameSamples);
        m_output->play();
    }
    if (frameDelegate)
        frameDelegate->onMixedPlayAudioFrame(played.data(), kFrameSamples);
}

void TRTCCloud::reportVolumes()
{
    std::vector<TRTCVolumeInfo> volumes;
    for (const auto& [userId, peak] : m_remotePeaks)
        volumes.push_back({ userId, static_cast<uint32_t>(peakPercent(peak)) });
    if (m_localStarted)
        volumes.push_back({ "", static_cast<uint32_t>(peakPercent(m_localPeak)) });
    const auto total = static_cast<uint32_t>(peakPercent(m_totalPeak));
    m_remotePeaks.clear();
    m_localPeak = 0;
    m_totalPeak = 0;
    if (const auto delegate = m_delegate.lock())
        delegate->onUserVoiceVolume(volumes, total);
}

} // namespace vendors::trtc
