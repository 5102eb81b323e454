#pragma once

#include <cstdint>
#include <string>

namespace vendors::trtc {

// A member's part in a room: an anchor may send sound, the audience only
// listens.
enum TRTCRoleType : int {
    TRTCRoleAnchor = 20,
    TRTCRoleAudience = 21,
};

// What the room is for; it decides the service's tuning, not what works.
enum TRTCAppScene : int {
    TRTCAppSceneVideoCall = 0,
    TRTCAppSceneLIVE = 1,
    TRTCAppSceneAudioCall = 2,
    TRTCAppSceneVoiceChatRoom = 3,
};

// The sound quality asked for: speech, the default, or music.
enum TRTCAudioQuality : int {
    TRTCAudioQualitySpeech = 1,
    TRTCAudioQualityDefault = 2,
    TRTCAudioQualityMusic = 3,
};

// Who enters which room as what. The signature is the IM service's for the
// user; it is sent to the room service and never written anywhere else.
struct TRTCParams {
    uint32_t sdkAppId = 0;
    std::string userId;
    std::string userSig;
    uint32_t roomId = 0;
    TRTCRoleType role = TRTCRoleAnchor;
};

// One entry of a volume report: a remote user, or the local user with an
// empty user id; volume 0-100.
struct TRTCVolumeInfo {
    std::string userId;
    uint32_t volume = 0;
};

// The counts of a client's sound thread since it last started (entering a
// room): frames run, frames due on the clock (the run ones catch up), frames
// sent and received, remote frames played as concealment of a missing one,
// remote frames skipped to play a backlog away, remote frames stretched to
// build a buffer's cushion back, the frames the sound device's queue is kept
// ahead and those it held as the last frame was queued, the remote members
// whose sound it holds (from their first frame until they left and what
// they sent has played out), the most and the fewest frames one of those
// whose buffer plays has waiting to be played (the fewest is 0 while none
// plays), and whether the sound device is being opened; running while the
// client is in a room. Of the frames mixed once there was sound to play:
// those queued on the sound device (played), those it never got (dropped:
// beyond its lead, played away after it took its time to open, or with no
// device at all) and those kept for it while it opens.
struct TRTCAudioStatistics {
    int64_t framesRun = 0;
    int64_t framesDue = 0;
    int64_t framesSent = 0;
    int64_t framesReceived = 0;
    int64_t framesConcealed = 0;
    int64_t framesSkipped = 0;
    int64_t framesStretched = 0;
    int64_t framesPlayed = 0;
    int64_t framesDropped = 0;
    int framesKept = 0;
    int outputLead = 0;
    int outputQueued = 0;
    int remoteUsers = 0;
    int framesWaiting = 0;
    int fewestFramesWaiting = 0;
    bool outputOpening = false;
    bool running = false;
};

// Error codes the client reports.
constexpr int kTRTCErrorInvalidParameters = -3316;
// The link to the room service could not be made or broke off.
constexpr int kTRTCErrorServiceLink = -3301;
// A role switch or the start of local audio while out of the room.
constexpr int kTRTCErrorNotInRoom = -3308;

} // namespace vendors::trtc
