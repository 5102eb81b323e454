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

namespace media {
class AudioCaptureStream;
class AudioOutput;
} // namespace media

namespace vendors::trtc {

class TRTCAudioFrameDelegate;
class TRTCCloudDelegate;
class TXAudioEffectManager;

// A real-time audio room client. It talks to the room service named by the
// setting kServiceUrlSetting over one WebSocket (JSON control frames, binary
// sound frames) and runs the sound every 20 ms of the process clock while it
// is in a room:
// - an anchor whose local audio is started and not muted sends its capture
//   (the microphone's capture stream, through the voice effects, scaled by
//   the capture volume); an audience member sends nothing;
// - the remote streams it has not muted are mixed (16-bit, saturating), with
//   the own capture added while the ear monitor is on, and played through a
//   sound output of its own (none without a sound device: the mix is still
//   made and reported to the frame delegate);
// - with volume evaluation on, each interval reports the remote users who
//   sent sound, the local user (empty id) while its audio runs, and the
//   remote mix, each as the interval's peak in percent of full scale.
//
// The transcript gets each enter (app id, user, room, role, scene), role
// switch, exit and result; never the signature.
//
// Thread: main thread; delegates are called there.
class TRTCCloud {
public:
    static constexpr const char* kServiceUrlSetting = "trtc.serviceUrl";
    static constexpr std::chrono::milliseconds kFrameDuration { 20 };
    static constexpr int kFrameSamples = 960;

    // The process's client.
    static TRTCCloud& sharedInstance();

    // An independent client (tests make one per simulated device).
    TRTCCloud();
    ~TRTCCloud();
    TRTCCloud(const TRTCCloud&) = delete;
    TRTCCloud& operator=(const TRTCCloud&) = delete;

    // Delegates are held weakly.
    void setDelegate(std::weak_ptr<TRTCCloudDelegate> delegate);
    void setAudioFrameDelegate(std::weak_ptr<TRTCAudioFrameDelegate> delegate);

    // Enters the room (leaving the one it is in); onEnterRoom reports the
    // end.
    void enterRoom(const TRTCParams& params, TRTCAppScene scene);
    // Leaves the room; onExitRoom(0) follows. Nothing when not in or
    // entering a room.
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
    TRTCRoleType role() const { return m_params.role; }

    class Link;

private:
    enum class State { Idle, Entering, InRoom, Exiting };

    void openLink();
    void closeLink();
    void sendControl(const nlohmann::json& frame);
    // From the link, on the main thread, for the link of that generation.
    void linkOpened(uint64_t generation);
    void linkReceived(uint64_t generation, const std::string& text);
    void linkReceivedSound(uint64_t generation, const std::vector<uint8_t>& data);
    void linkEnded(uint64_t generation, const std::string& why);

    void enterAnswered(const nlohmann::json& reply);
    void leaveRoom(int reason);
    // Tells the service whether this client sends sound, when that changed.
    void updateSending();
    bool sends() const;
    void startTicking();
    void stopTicking();
    void tick();
    void runFrame();
    void reportVolumes();

    std::weak_ptr<TRTCCloudDelegate> m_delegate;
    std::weak_ptr<TRTCAudioFrameDelegate> m_frameDelegate;
    std::unique_ptr<TXAudioEffectManager> m_effects;
    std::unique_ptr<foundation::SerialQueue> m_queue;
    std::shared_ptr<Link> m_link;
    std::unique_ptr<foundation::WebSocketClient> m_socket;
    uint64_t m_generation = 0;
    bool m_linkOpen = false;
    std::vector<std::string> m_waitingFrames;

    State m_state = State::Idle;
    TRTCParams m_params;
    TRTCAppScene m_scene = TRTCAppSceneVoiceChatRoom;
    std::chrono::steady_clock::time_point m_enterStart;
    bool m_localStarted = false;
    bool m_localMuted = false;
    bool m_remoteMuted = false;
    bool m_sending = false;
    int m_captureVolume = 100;
    TRTCAudioQuality m_quality = TRTCAudioQualityDefault;

    std::unique_ptr<media::AudioCaptureStream> m_capture;
    std::unique_ptr<media::AudioOutput> m_output;
    bool m_outputTried = false;
    std::shared_ptr<foundation::Timer> m_timer;
    std::chrono::steady_clock::time_point m_tickStart;
    int64_t m_framesRun = 0;
    // Sound frames from each remote user, oldest first.
    std::map<std::string, std::vector<std::vector<int16_t>>> m_remoteFrames;

    uint32_t m_evaluationMs = 0;
    std::chrono::steady_clock::time_point m_nextEvaluation;
    std::map<std::string, int> m_remotePeaks;
    int m_localPeak = 0;
    int m_totalPeak = 0;
    // Gone when the client is: the link's late reports check it.
    std::shared_ptr<bool> m_alive;
};

} // namespace vendors::trtc
