#pragma once

#include "vendors/trtc/TRTCCloudDef.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace foundation {
class SerialQueue;
class Timer;
class WebSocketClient;
} // namespace foundation

namespace vendors::trtc {

class TRTCAudioFrameDelegate;
class TRTCAudioPipeline;
class TRTCCloudDelegate;
class TXAudioEffectManager;

// A real-time audio room client. It talks to the room service named by the
// setting kServiceUrlSetting over one WebSocket (JSON control frames, binary
// sound frames). While it is in a room its sound runs on a thread of its own
// (TRTCAudioPipeline): an anchor whose local audio is started and not muted
// sends its capture, and the remote streams, each through a small playout
// buffer, are mixed and played through a sound output of its own (none
// without a sound device: the mix is still made and reported to the frame
// delegate). Sound frames from the link go straight to that thread, and so
// does the notice that a member's sound stopped; control frames go through
// the main thread. With volume evaluation on, each interval reports the
// remote users who sent sound (from their first frame until they left and
// what they sent has played out, and once more at 0 after), the local user (empty id; 0 while its audio is
// stopped) and the remote mix, each as the interval's peak in percent of
// full scale: a member who plays nothing is reported at 0.
//
// A link that breaks while the client is in a room takes it out of the room
// (onError with kTRTCErrorServiceLink, then onExitRoom(1)); the client then
// enters the same room again by itself with the same parameters, after
// kFirstReenterDelay and twice as long after each broken try (at most
// kLongestReenterDelay; each reported with onError), and reports the return
// with onEnterRoom. It gives up after kMostReenterTries broken tries, or at
// once when the service refuses the entry, with onError and a negative
// onEnterRoom. While it is
// out of the room that way, starting the local audio fails (onError with
// kTRTCErrorNotInRoom), and a role switch fails (onSwitchRole with
// kTRTCErrorNotInRoom) whenever the client is not in or entering a room.
// Local audio may be started ahead of a first entry: it runs from then on.
//
// The transcript gets each enter (app id, user, room, role, scene), role
// switch, exit and result, and each re-entry; never the signature.
//
// Thread: main thread; delegates are called there, except the frame
// delegate (see TRTCAudioFrameDelegate).
class TRTCCloud {
public:
    static constexpr const char* kServiceUrlSetting = "trtc.serviceUrl";
    static constexpr std::chrono::milliseconds kFrameDuration { 20 };
    static constexpr int kFrameSamples = 960;
    static constexpr std::chrono::seconds kFirstReenterDelay { 1 };
    static constexpr std::chrono::seconds kLongestReenterDelay { 8 };
    static constexpr int kMostReenterTries = 6;

    // The process's client, made on first use.
    static TRTCCloud& sharedInstance();
    // Ends the process's client, if one was made: it leaves its room at
    // once (no events follow), stops its sound thread, closes its sound
    // device (one still opening closes once its open returns, which the
    // process's exit waits for, see TRTCAudioPipeline) and its link and ends
    // the link's thread. The app calls it as it terminates, before the
    // process's exit handlers, where the sound library cleans up and must
    // find no device open and no thread in it.
    // The client stays as an idle one (its delegates and settings kept), so
    // references to it never dangle; entering a room starts it again. Main
    // thread.
    static void destroySharedInstance();

    // An independent client (tests make one per simulated device).
    TRTCCloud();
    ~TRTCCloud();
    TRTCCloud(const TRTCCloud&) = delete;
    TRTCCloud& operator=(const TRTCCloud&) = delete;

    // Delegates are held weakly.
    void setDelegate(std::weak_ptr<TRTCCloudDelegate> delegate);
    void setAudioFrameDelegate(std::weak_ptr<TRTCAudioFrameDelegate> delegate);

    // Enters the room (leaving the one it is in, or giving up a re-entry);
    // onEnterRoom reports the end.
    void enterRoom(const TRTCParams& params, TRTCAppScene scene);
    // Leaves the room; onExitRoom(0) follows. Nothing when not in or
    // entering a room. Never waits on the sound device: one still opening
    // is closed once its open returns.
    void exitRoom();
    void switchRole(TRTCRoleType role);
    void startLocalAudio();
    void stopLocalAudio();
    void muteLocalAudio(bool mute);
    void muteAllRemoteAudio(bool mute);
    // 0-100 (values outside are clamped); 100 sends the capture as it is.
    void setAudioCaptureVolume(int volume);
    int getAudioCaptureVolume() const { return m_captureVolume; }
    // 1 speech and 3 music as they are; anything else the default, 2.
    void setAudioQuality(int quality);
    TRTCAudioQuality audioQuality() const { return m_quality; }
    // Reports volumes every `intervalMs` (0 stops; below 100 counts as 100).
    void enableAudioVolumeEvaluation(uint32_t intervalMs);
    TXAudioEffectManager& getAudioEffectManager();

    bool isInRoom() const { return m_state == State::InRoom; }
    // Out of the room after a broken link, waiting to enter it again.
    bool isReentering() const { return m_state == State::Reentering; }
    TRTCRoleType role() const { return m_params.role; }

    // The sound thread's counts, for tests; any thread.
    TRTCAudioStatistics audioStatistics() const;

    class Link;

private:
    enum class State { Idle, Entering, InRoom, Exiting, Reentering };

    // Out of any room with nothing running; see destroySharedInstance().
    void end();

    void openLink();
    void closeLink();
    void sendControl(const nlohmann::json& frame);
    // From the link, on the main thread, for the link of that generation.
    void linkOpened(uint64_t generation);
    void linkReceived(uint64_t generation, const nlohmann::json& frame);
    void linkEnded(uint64_t generation, const std::string& why);

    void sendEnter();
    void enterAnswered(const nlohmann::json& reply);
    void leaveRoom(int reason);
    // The link broke in the room: out of it, and back in later.
    void dropOut(const std::string& why);
    void scheduleReentry();
    void reenter();
    void giveUpReentry(int code, const std::string& why);
    void cancelReentry();
    // Hands the sound thread what it does with the microphone: capture, mute
    // and whether it sends.
    void updateSending();
    bool sends() const;
    void startAudio();
    void stopAudio();
    void startEvaluation();
    void reportVolumes();

    std::weak_ptr<TRTCCloudDelegate> m_delegate;
    std::unique_ptr<TXAudioEffectManager> m_effects;
    // The link's queue, made with the first link.
    std::unique_ptr<foundation::SerialQueue> m_queue;
    std::shared_ptr<Link> m_link;
    std::shared_ptr<foundation::WebSocketClient> m_socket;
    uint64_t m_generation = 0;
    bool m_linkOpen = false;
    std::vector<std::string> m_waitingFrames;

    State m_state = State::Idle;
    TRTCParams m_params;
    TRTCAppScene m_scene = TRTCAppSceneVoiceChatRoom;
    std::chrono::steady_clock::time_point m_enterStart;
    int m_reenterTries = 0;
    std::shared_ptr<foundation::Timer> m_reenterTimer;
    bool m_localStarted = false;
    bool m_localMuted = false;
    bool m_remoteMuted = false;
    int m_captureVolume = 100;
    TRTCAudioQuality m_quality = TRTCAudioQualityDefault;

    // Borrows m_effects, so it is made after it and gone before it.
    std::shared_ptr<TRTCAudioPipeline> m_pipeline;
    uint32_t m_evaluationMs = 0;
    std::shared_ptr<foundation::Timer> m_evaluationTimer;
    // Gone when the client is: the link's late reports check it.
    std::shared_ptr<bool> m_alive;
};

} // namespace vendors::trtc
