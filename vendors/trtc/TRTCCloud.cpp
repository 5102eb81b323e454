/*
 * Runs the audio-room client over one WebSocket at a time: JSON control messages are built and
 * answered here, while sound passes between the socket and the audio pipeline. The socket's events
 * arrive on a queue, and the room logic among them is moved to the main thread, where m_state
 * decides what a reply, an event or a call may do. Opening or closing a link raises m_generation,
 * so whatever an earlier socket still has on its way no longer matches and is dropped. A second
 * guard, the m_alive token, keeps blocks and timers from touching a client that was ended or
 * destroyed. A link that breaks inside a room leads to timed tries to enter again, until one
 * works, the service refuses or the tries run out.
 */
#include "vendors/trtc/TRTCCloud.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SerialQueue.h"
#include "os/foundation/Settings.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Thread.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/WebSocketClient.h"
#include "vendors/trtc/TRTCAudioPipeline.h"
#include "vendors/trtc/TRTCCloudDelegate.h"
#include "vendors/trtc/TXAudioEffectManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vendors::trtc {

namespace {

// Rounds to the nearest percent of full scale: a peak of 16384 gives 50, 163 gives 0 and 164 gives
// 1. A magnitude of 32768, one above the divisor, still rounds to 100; the clamp holds anything
// further out within 0 to 100.
int peakPercent(int peak)
{
    return std::clamp(static_cast<int>(std::lround(peak * 100.0 / 32767.0)), 0, 100);
}

} // namespace

// Hands the socket's events, from its queue, to the client on the main
// thread, unless the client is gone or has moved to a newer socket; sound
// frames go from the queue straight to the sound thread, which drops them
// unless it runs for this socket.
class TRTCCloud::Link final : public foundation::WebSocketClientDelegate {
public:
    // The client comes as a plain pointer with a weak token beside it, and the pointer may be
    // followed only once the token locks. The pipeline is held weakly too, so a link that outlives
    // the client does not keep the pipeline alive.
    Link(TRTCCloud* cloud, std::weak_ptr<bool> alive, uint64_t generation, std::weak_ptr<TRTCAudioPipeline> pipeline)
        : m_cloud(cloud)
        , m_alive(std::move(alive))
        , m_generation(generation)
        , m_pipeline(std::move(pipeline))
    {
    }

    void webSocketDidOpen() override
    {
        onMain([](TRTCCloud& cloud, uint64_t generation) { cloud.linkOpened(generation); });
    }
    void webSocketDidReceiveText(const std::string& text) override
    {
        nlohmann::json frame = nlohmann::json::parse(text, nullptr, false);
        // With exceptions turned off, malformed text parses to a discarded value. That and valid
        // JSON of another kind, such as an array, stop here, because value() throws on anything
        // but an object.
        if (!frame.is_object())
            return;
        // A member's sound that stopped is told to the sound thread here, in
        // order behind the member's last frame: its buffer then plays out
        // and falls silent instead of concealing frames that will never
        // come, however late the main thread hears of it.
        const std::string event = frame.value("event", "");
        // A missing "available" counts as true here, so only an explicit false marks the end of a
        // member's sound.
        const bool stopped = event == "userExit" || (event == "audioAvailable" && !frame.value("available", true));
        if (stopped) {
            if (const auto pipeline = m_pipeline.lock())
                pipeline->endRemote(m_generation, frame.value("userId", ""));
        }
        // The parsed frame is moved into the block, so everything that reads it on this queue has
        // to come before this.
        onMain([frame = std::move(frame)](TRTCCloud& cloud, uint64_t generation) { cloud.linkReceived(generation, frame); });
    }
    void webSocketDidReceiveBinary(const std::vector<uint8_t>& data) override
    {
        if (const auto pipeline = m_pipeline.lock())
            pipeline->receive(m_generation, data);
    }
    // A failure and a close both lead to linkEnded(). Should one socket report both, the first
    // raises m_generation through closeLink() and the second is dropped, so the delegate does not
    // hear of the same break twice.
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
    // Copies the members into the block instead of capturing this, as the link may be gone when
    // the block runs. The generation is handed on, not compared here, because the client's own
    // number can still change while the block waits.
    void onMain(std::function<void(TRTCCloud&, uint64_t)> block)
    {
        foundation::dispatchMainAsync([cloud = m_cloud, alive = m_alive, generation = m_generation, block = std::move(block)] {
            if (alive.lock())
                block(*cloud, generation);
        });
    }

    TRTCCloud* m_cloud;
    std::weak_ptr<bool> m_alive;
    // The client's number when openLink() made this link; it stays fixed while the client's moves
    // on.
    uint64_t m_generation;
    std::weak_ptr<TRTCAudioPipeline> m_pipeline;
};

namespace {

// The app's client, made on first use.
TRTCCloud* g_shared = nullptr;

} // namespace

TRTCCloud& TRTCCloud::sharedInstance()
{
    // Never freed: the room client of the app is referred to for as long as
    // the process runs, also after destroySharedInstance() ended it.
    if (!g_shared)
        g_shared = new TRTCCloud();
    return *g_shared;
}

// Ends the room and the link but keeps the object, so references to it stay valid and
// sharedInstance() returns the same client. The delegate, the mutes and the started flag of the
// local audio survive, as end() does not reset them. Does nothing when no client was made yet.
void TRTCCloud::destroySharedInstance()
{
    if (g_shared)
        g_shared->end();
}

// The pipeline takes a reference to the effects, so m_effects has to be declared before
// m_pipeline: members are initialised in the order of their declaration, whatever the order of
// this list.
TRTCCloud::TRTCCloud()
    : m_effects(std::make_unique<TXAudioEffectManager>())
    , m_pipeline(std::make_shared<TRTCAudioPipeline>(*m_effects))
    , m_alive(std::make_shared<bool>(true))
{
}

// The token goes first, so that blocks and timers still waiting find it expired. The pipeline is
// then stopped while the effects it refers to still exist.
TRTCCloud::~TRTCCloud()
{
    m_alive.reset();
    cancelReentry();
    stopAudio();
    closeLink();
}

// A silent cut, unlike exitRoom(): no exit message goes to the service and the delegate hears
// nothing. The new token leaves the client ready for another enterRoom().
void TRTCCloud::end()
{
    // What the link or a timer still has on its way finds a new token and
    // is dropped.
    m_alive = std::make_shared<bool>(true);
    cancelReentry();
    stopAudio();
    closeLink();
    // Let go only after closeLink(), since the socket was given a plain pointer to this queue.
    // openLink() makes a new one when needed.
    m_queue.reset();
    m_state = State::Idle;
    m_reenterTries = 0;
}

void TRTCCloud::setDelegate(std::weak_ptr<TRTCCloudDelegate> delegate)
{
    m_delegate = std::move(delegate);
}

void TRTCCloud::setAudioFrameDelegate(std::weak_ptr<TRTCAudioFrameDelegate> delegate)
{
    m_pipeline->setFrameDelegate(std::move(delegate));
}

TRTCAudioStatistics TRTCCloud::audioStatistics() const
{
    return m_pipeline->statistics();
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
    // closeLink() has already raised the number once, so from 4 the new link gets 6. Gaps do no
    // harm, as numbers are only compared for equality; the raise must come before the link is
    // made, which stores the number.
    ++m_generation;
    m_link = std::make_shared<Link>(this, m_alive, m_generation, m_pipeline);
    // Sound frames are read and written by the raised I/O thread and pass
    // through this raised queue to the playout buffers: a busy machine, or
    // the other sockets of the process, must not hold them up.
    m_socket = std::make_shared<foundation::WebSocketClient>(url, foundation::WebSocketClient::IoThread::RaisedPriority);
    // The queue is kept from one link to the next, so its priority is raised once, by its first
    // task. That has to be a task on the queue because the call acts on the thread that makes it.
    if (!m_queue) {
        m_queue = std::make_unique<foundation::SerialQueue>("trtc.link");
        m_queue->async([] { foundation::raiseCurrentThreadPriority(); });
    }
    // The delegate is set before open(), so that no event of the connection comes up without a
    // receiver.
    m_socket->setDelegate(m_link, m_queue.get());
    m_socket->open();
}

void TRTCCloud::closeLink()
{
    // Raised before the socket closes, so that events of the old socket already waiting for the
    // main thread are dropped. Messages still held are discarded as well, so an unsent request
    // never reaches a later link. Works without a socket too.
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
    // The replace handler puts a substitute character where a string holds invalid UTF-8; by
    // default dump() would throw, for instance on a badly encoded user id. Until the link opens
    // the text is held in call order, and without a socket it is dropped.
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
    // From here sendControl() writes directly. The held messages go out in the order they were
    // made: the enter request first, then, say, a role switched while still entering.
    m_linkOpen = true;
    for (std::string& frame : m_waitingFrames)
        m_socket->sendText(std::move(frame));
    m_waitingFrames.clear();
}

void TRTCCloud::linkReceived(uint64_t generation, const nlohmann::json& frame)
{
    if (generation != m_generation)
        return;
    const auto delegate = m_delegate.lock();
    const std::string event = frame.value("event", "");
    if (!event.empty()) {
        // Events that come before the enter reply are dropped; the members already present are
        // taken from that reply instead.
        if (m_state != State::InRoom)
            return;
        const std::string userId = frame.value("userId", "");
        if (event == "userEnter") {
            if (delegate)
                delegate->onRemoteUserEnterRoom(userId);
        } else if (event == "userExit") {
            // Done with or without a delegate. The link's queue has already marked the end of this
            // member's stream, so the buffer plays out what it holds before it goes.
            m_pipeline->forgetRemote(userId);
            if (delegate)
                delegate->onRemoteUserLeaveRoom(userId, frame.value("reason", 0));
        } else if (event == "audioAvailable") {
            if (delegate)
                delegate->onUserAudioAvailable(userId, frame.value("available", false));
        }
        return;
    }
    const std::string op = frame.value("op", "");
    if (op == "enter" && (m_state == State::Entering || m_state == State::Reentering)) {
        enterAnswered(frame);
    } else if (op == "switchRole") {
        // A reply without a code counts as a refusal, not as success. The role itself was already
        // set by switchRole(), so only the outcome is passed on here.
        const int code = frame.value("code", kTRTCErrorInvalidParameters);
        foundation::Transcript::shared().record("trtcSwitchRoleResult", { { "roomId", m_params.roomId }, { "code", code } });
        if (delegate)
            delegate->onSwitchRole(code, frame.value("desc", ""));
    } else if (op == "exit" && m_state == State::Exiting) {
        // The code is only recorded: the room is left whatever the service answered.
        foundation::Transcript::shared().record("trtcExitResult", { { "roomId", m_params.roomId }, { "code", frame.value("code", 0) } });
        leaveRoom(0);
    }
}

void TRTCCloud::linkEnded(uint64_t generation, const std::string& why)
{
    if (generation != m_generation)
        return;
    // What a break means depends on the state it finds: entering fails at once, a room is dropped
    // and entered again later, a try at re-entry is counted, and an exit is completed.
    const State state = m_state;
    closeLink();
    if (state == State::Idle)
        return;
    foundation::systemLog("TRTCCloud: the link to the room service ended: " + why);
    const auto delegate = m_delegate.lock();
    if (state == State::Reentering) {
        // This try broke too: wait longer, or give up.
        if (++m_reenterTries < kMostReenterTries && delegate)
            delegate->onError(kTRTCErrorServiceLink, why);
        // giveUpReentry() reports the last failure itself, which is why the call above leaves it
        // out; each failed try thus gives one onError. The count rises ahead of the && and so
        // without a delegate too.
        if (m_reenterTries >= kMostReenterTries)
            giveUpReentry(kTRTCErrorServiceLink, why);
        else
            scheduleReentry();
        return;
    }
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
    if (state == State::InRoom)
        return dropOut(why);
    // Reached while exiting: the answer can no longer come, so the break takes its place and the
    // exit ends as it would have.
    if (delegate)
        delegate->onError(kTRTCErrorServiceLink, why);
    leaveRoom(0);
}

// ---- rooms ----

void TRTCCloud::enterRoom(const TRTCParams& params, TRTCAppScene scene)
{
    // A room still held, or a re-entry under way, is dropped without an exit message and without
    // onExitRoom(); the delegate next hears the outcome of the new room.
    if (m_state != State::Idle) {
        cancelReentry();
        stopAudio();
        closeLink();
        m_state = State::Idle;
    }
    m_params = params;
    // An unknown role becomes audience, the one that does not send.
    if (m_params.role != TRTCRoleAnchor && m_params.role != TRTCRoleAudience)
        m_params.role = TRTCRoleAudience;
    m_scene = scene;
    foundation::Transcript::shared().record("trtcEnter",
        { { "sdkAppId", params.sdkAppId }, { "userId", params.userId }, { "roomId", params.roomId },
            { "role", static_cast<int>(m_params.role) }, { "scene", static_cast<int>(scene) } });
    m_enterStart = foundation::clock().now();
    // Refused before a link is opened, with the state left at Idle, so nothing has to be undone.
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
    sendEnter();
}

void TRTCCloud::sendEnter()
{
    // Has to come before sendControl(), because opening a link discards held messages. The first
    // entry and each re-entry both pass here, so a re-entry asks with the role last set by
    // switchRole().
    openLink();
    sendControl({ { "op", "enter" }, { "sdkAppId", m_params.sdkAppId }, { "userId", m_params.userId },
        { "userSig", m_params.userSig }, { "roomId", m_params.roomId }, { "role", static_cast<int>(m_params.role) },
        { "scene", static_cast<int>(m_scene) } });
}

void TRTCCloud::enterAnswered(const nlohmann::json& reply)
{
    const auto delegate = m_delegate.lock();
    const int code = reply.value("code", kTRTCErrorInvalidParameters);
    if (code != 0 && m_state == State::Reentering) {
        // The service answered: trying again would get the same answer.
        closeLink();
        giveUpReentry(code, reply.value("desc", ""));
        return;
    }
    if (code != 0) {
        closeLink();
        m_state = State::Idle;
        foundation::Transcript::shared().record("trtcEnterResult", { { "roomId", m_params.roomId }, { "result", code } });
        if (delegate) {
            delegate->onError(code, reply.value("desc", ""));
            // The delegate gets a positive number for success (the time taken), so a positive
            // error code is replaced. A refusal with code 5 would otherwise read as entered after
            // 5 ms; onError() still gets the 5.
            delegate->onEnterRoom(code < 0 ? code : kTRTCErrorInvalidParameters);
        }
        return;
    }
    // The order matters: sends() is true only in InRoom, and the pipeline's start() turns sending
    // off, so updateSending() has to follow both.
    m_state = State::InRoom;
    m_reenterTries = 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(foundation::clock().now() - m_enterStart);
    // Whole milliseconds, but at least 1: an entry that took 0.4 ms would otherwise be reported as
    // 0.
    const int64_t result = std::max<int64_t>(1, elapsed.count());
    foundation::Transcript::shared().record("trtcEnterResult", { { "roomId", m_params.roomId }, { "result", result } });
    startAudio();
    updateSending();
    if (delegate)
        delegate->onEnterRoom(result);
    const auto members = reply.find("members");
    if (members == reply.end() || !members->is_array())
        return;
    for (const nlohmann::json& member : *members) {
        // Checked for each member, since a callback may leave the room halfway through the list.
        // The delegate is locked afresh below because a callback may also have set another.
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
    // With no link up there is nobody to wait for, so the exit completes at once. Otherwise
    // onExitRoom() comes later, from the service's answer or from the link's end.
    if (m_state == State::Entering || m_state == State::Reentering || !m_socket) {
        cancelReentry();
        leaveRoom(0);
        return;
    }
    m_state = State::Exiting;
    // stop() waits for the sound thread, so no sound frame follows the exit message.
    stopAudio();
    sendControl({ { "op", "exit" } });
}

void TRTCCloud::leaveRoom(int reason)
{
    stopAudio();
    closeLink();
    // Set before the callback, so that a delegate may enter the next room from within
    // onExitRoom().
    m_state = State::Idle;
    if (const auto delegate = m_delegate.lock())
        delegate->onExitRoom(reason);
}

// ---- re-entry after a broken link ----

void TRTCCloud::dropOut(const std::string& why)
{
    stopAudio();
    m_state = State::Reentering;
    m_reenterTries = 0;
    foundation::Transcript::shared().record("trtcLinkLost", { { "roomId", m_params.roomId } });
    // Scheduled before the delegate is told, so that an exitRoom() or enterRoom() made from the
    // callbacks finds the timer and cancels it.
    scheduleReentry();
    if (const auto delegate = m_delegate.lock()) {
        delegate->onError(kTRTCErrorServiceLink, why);
        // Reason 1 marks a lost link, where leaveRoom() is called with 0. A re-entry that works is
        // then announced by onEnterRoom() like a first one.
        delegate->onExitRoom(1);
    }
}

void TRTCCloud::scheduleReentry()
{
    cancelReentry();
    // Doubles with each failed try: the first delay at 0 tries, twice that at 1, eight times at 3.
    // The shift stops at 8, a factor of 256, so it stays in range however many tries are allowed,
    // and the longest delay caps the result.
    auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(kFirstReenterDelay) * (1 << std::min(m_reenterTries, 8));
    delay = std::min<std::chrono::milliseconds>(delay, kLongestReenterDelay);
    std::weak_ptr<bool> alive = m_alive;
    m_reenterTimer = foundation::RunLoop::main().scheduleTimer(delay, foundation::TimerRepeat::Once,
        [this, alive](foundation::Timer&) {
            if (alive.lock())
                reenter();
        });
}

void TRTCCloud::reenter()
{
    m_reenterTimer.reset();
    if (m_state != State::Reentering)
        return;
    // m_reenterTries counts failed tries, so the first one is recorded as 1.
    foundation::Transcript::shared().record(
        "trtcReenter", { { "roomId", m_params.roomId }, { "try", m_reenterTries + 1 } });
    // Taken anew for each try, so the time reported on success leaves out the waiting between
    // tries.
    m_enterStart = foundation::clock().now();
    sendEnter();
}

// Ends in onEnterRoom() with an error, not in onExitRoom(), which dropOut() already called when
// the link was lost.
void TRTCCloud::giveUpReentry(int code, const std::string& why)
{
    cancelReentry();
    m_state = State::Idle;
    foundation::Transcript::shared().record("trtcEnterResult", { { "roomId", m_params.roomId }, { "result", code } });
    if (const auto delegate = m_delegate.lock()) {
        delegate->onError(code, why);
        delegate->onEnterRoom(code < 0 ? code : kTRTCErrorInvalidParameters);
    }
}

void TRTCCloud::cancelReentry()
{
    if (m_reenterTimer) {
        m_reenterTimer->invalidate();
        m_reenterTimer.reset();
    }
}

void TRTCCloud::switchRole(TRTCRoleType role)
{
    if (role != TRTCRoleAnchor && role != TRTCRoleAudience)
        return;
    foundation::Transcript::shared().record("trtcSwitchRole", { { "roomId", m_params.roomId }, { "role", static_cast<int>(role) } });
    // Entering is let through: the request is held behind the enter message, or follows it on the
    // open link.
    if (m_state != State::InRoom && m_state != State::Entering) {
        // Nobody would hear the new role: saying it worked would leave a
        // seat without sound.
        foundation::Transcript::shared().record(
            "trtcSwitchRoleResult", { { "roomId", m_params.roomId }, { "code", kTRTCErrorNotInRoom } });
        if (const auto delegate = m_delegate.lock())
            delegate->onSwitchRole(kTRTCErrorNotInRoom, "not in an audio room");
        return;
    }
    // Set before updateSending(), as sends() reads it. Sending thus starts or stops right away,
    // without waiting for the service's answer.
    m_params.role = role;
    sendControl({ { "op", "switchRole" }, { "role", static_cast<int>(role) } });
    updateSending();
}

// ---- local audio ----

void TRTCCloud::startLocalAudio()
{
    if (m_localStarted)
        return;
    // Only a new start is refused while the link is down. Local audio started before the break
    // keeps its flag and is sent again after re-entry. Outside a room a start is accepted: capture
    // begins, and sending waits for InRoom.
    if (m_state == State::Reentering) {
        if (const auto delegate = m_delegate.lock())
            delegate->onError(kTRTCErrorNotInRoom, "the audio room's link is down");
        return;
    }
    m_localStarted = true;
    updateSending();
}

void TRTCCloud::stopLocalAudio()
{
    if (!m_localStarted)
        return;
    m_localStarted = false;
    updateSending();
}

void TRTCCloud::muteLocalAudio(bool mute)
{
    // Muting leaves capture on but makes sends() false, so the service is told that the sound
    // stopped.
    m_localMuted = mute;
    updateSending();
}

void TRTCCloud::muteAllRemoteAudio(bool mute)
{
    m_remoteMuted = mute;
    m_pipeline->setRemoteMuted(mute);
}

void TRTCCloud::setAudioCaptureVolume(int volume)
{
    m_captureVolume = std::clamp(volume, 0, 100);
    m_pipeline->setCaptureVolume(m_captureVolume);
}

void TRTCCloud::setAudioQuality(int quality)
{
    m_quality = quality == TRTCAudioQualitySpeech || quality == TRTCAudioQualityMusic ? static_cast<TRTCAudioQuality>(quality)
                                                                                       : TRTCAudioQualityDefault;
}

void TRTCCloud::enableAudioVolumeEvaluation(uint32_t intervalMs)
{
    // 0 turns the reports off, and 1 to 99 are raised to 100. Outside a room the value is only
    // stored, and startAudio() picks it up on entry.
    m_evaluationMs = intervalMs == 0 ? 0 : std::max<uint32_t>(intervalMs, 100);
    if (m_state == State::InRoom)
        startEvaluation();
}

// All four must hold. Code that changes one of them inside a room has to call updateSending(), or
// the sound thread goes on with the old answer.
bool TRTCCloud::sends() const
{
    return m_state == State::InRoom && m_params.role == TRTCRoleAnchor && m_localStarted && !m_localMuted;
}

void TRTCCloud::updateSending()
{
    // Capture, mute and sending reach the sound thread together, so the
    // first frame captured once this client sends is sent; the sound thread
    // tells the service (which drops sound from a member it does not know
    // to send) in order with its frames, before the first and after the
    // last.
    m_pipeline->setLocalAudio({ m_localStarted, m_localMuted, sends() });
}

// ---- the sound ----

void TRTCCloud::startAudio()
{
    // The pipeline drops sound of any other generation, so this has to run while the link that
    // answered is still the current one.
    m_pipeline->start(m_generation, m_socket);
    startEvaluation();
}

void TRTCCloud::stopAudio()
{
    if (m_evaluationTimer) {
        m_evaluationTimer->invalidate();
        m_evaluationTimer.reset();
    }
    m_pipeline->stop();
}

void TRTCCloud::startEvaluation()
{
    if (m_evaluationTimer) {
        m_evaluationTimer->invalidate();
        m_evaluationTimer.reset();
    }
    // Throws away the peaks gathered so far, so the first report covers its own interval only. The
    // old timer is ended above, so a changed interval never leaves two running.
    m_pipeline->takePeaks();
    if (m_evaluationMs == 0)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_evaluationTimer = foundation::RunLoop::main().scheduleTimer(std::chrono::milliseconds(m_evaluationMs),
        foundation::TimerRepeat::Repeating, [this, alive](foundation::Timer&) {
            if (alive.lock() && m_state == State::InRoom)
                reportVolumes();
        });
}

void TRTCCloud::reportVolumes()
{
    // Taking the peaks also resets them, so each report covers the time since the one before.
    const TRTCAudioPipeline::Peaks peaks = m_pipeline->takePeaks();
    std::vector<TRTCVolumeInfo> volumes;
    for (const auto& [userId, peak] : peaks.remote)
        volumes.push_back({ userId, static_cast<uint32_t>(peakPercent(peak)) });
    // The local user too while its audio is stopped, at 0, as it is heard.
    volumes.push_back({ "", static_cast<uint32_t>(m_localStarted ? peakPercent(peaks.local) : 0) });
    const auto total = static_cast<uint32_t>(peakPercent(peaks.total));
    if (const auto delegate = m_delegate.lock())
        delegate->onUserVoiceVolume(volumes, total);
}

} // namespace vendors::trtc
