#pragma once

#include "vendors/voice_scenario/VoiceRoomRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace foundation {
class Timer;
}

namespace vendors::im {
class V2TIMManager;
}

namespace vendors::trtc {
class TRTCCloud;
class TXAudioEffectManager;
} // namespace vendors::trtc

namespace vendors::voice_scenario {

class VoiceRoomClientDelegate;

// The voice-room client: one room is one IM group (type "AVChatRoom", the
// room id as its id) plus one TRTC audio room of the same id. The group's
// attributes hold the room's shared state ("version" "1.0", "roomInfo" and
// one "seat<index>" per seat, JSON texts of VoiceRoomRecords); a seat
// changes by one device writing its attribute, and every device, the writer
// included, learns of it from the attribute change, reports the whole seat
// list and what changed seat by seat. Seat requests and invitations travel
// as IM signalling invitations with JSON data; the end of a room as the
// group's dismissal or a group custom message with action 200.
//
// The client follows the seat state with the local audio itself: taking a
// seat makes the local user an anchor with local audio (muted on a muted
// seat); leaving it, or its closing, back an audience member. On the owner's
// device a seated member who left the audio room is kicked from the seat.
//
// When the audio room's link breaks, the TRTC client enters the room again
// by itself; meanwhile the delegate hears onAudioRoomLost, taking a seat
// fails with kErrorNoAudioRoom, and a role switch or microphone start the
// TRTC client refuses reaches the delegate as onLocalAudioFailed. Once back
// in (onAudioRoomBack), the local audio is set to follow the seat as it is
// then, and the owner's device kicks the seats of members who left the
// audio room meanwhile (it heard nobody leave while it was out). A client
// that gave up reports onAudioRoomGivenUp and tries once more on
// reenterAudioRoom.
//
// Only the room's owner ends the room or moves others' seats: the client
// refuses those operations to anyone else, and ignores an end-of-room
// message or a seat offer that does not come from the owner.
//
// The app uses the shared instance over the shared IM and TRTC clients; a
// test makes more over clients of its own. Every completion and delegate
// call arrives on the main queue. Main thread.
class VoiceRoomClient {
public:
    // code 0 is success; otherwise message says why.
    using ActionCallback = std::function<void(int code, const std::string& message)>;
    using UserListCallback
        = std::function<void(int code, const std::string& message, const std::vector<UserInfo>& users)>;

    struct Login {
        int32_t sdkAppID = 0;
        std::string userId;
        std::string userSig;
    };

    // How long a seat write waits for the seat's change to be heard.
    static constexpr int kSeatTimeoutSeconds = 10;
    // A failure the client finds itself, before IM or TRTC is asked.
    static constexpr int kErrorRefused = -1;
    // The seat change was not heard in time.
    static constexpr int kErrorTimeout = -2;
    // The audio room's link is down: a seat would have no sound.
    static constexpr int kErrorNoAudioRoom = -3;

    static VoiceRoomClient& sharedInstance();

    // A client over those IM and TRTC clients, which it borrows.
    VoiceRoomClient(im::V2TIMManager& im, trtc::TRTCCloud& trtc);
    ~VoiceRoomClient();
    VoiceRoomClient(const VoiceRoomClient&) = delete;
    VoiceRoomClient& operator=(const VoiceRoomClient&) = delete;

    // Held weakly.
    void setDelegate(std::weak_ptr<VoiceRoomClientDelegate> delegate);

    // Remembers the app id, user and signature, marks the client logged in
    // and fetches the user's IM nickname. The IM client must be logged in
    // as that user already. A "voiceRoomLogin" transcript line names the
    // app id and the user, never the signature.
    void login(int32_t sdkAppID, const std::string& userId, const std::string& userSig);
    // Sets the own IM nickname and face URL; the nickname is also the one
    // the client writes as a new room's owner name.
    void setSelfProfile(const std::string& userName, const std::string& avatarURL, ActionCallback callback);

    // The owner's: makes the group (or joins the one of that id), writes the
    // shared state and enters the audio room as anchor. roomId must lie in
    // 1…4294967295.
    void createRoom(int64_t roomId, const RoomParam& param, ActionCallback callback);
    // Enters the audio room as audience and joins the group; completes once
    // both are in and the room information and seats were read, which the
    // delegate hears first. Any failure leaves both again.
    void enterRoom(int64_t roomId, ActionCallback callback);
    // Leaves the own seat, the group and the audio room.
    void exitRoom(ActionCallback callback);
    // The owner's: leaves the audio room and dismisses the group; when IM
    // refuses the dismissal, clears the shared state and tells the members
    // with the end-of-room message instead.
    void destroyRoom(ActionCallback callback);

    // Takes a seat; completes when the change was heard, or fails on a taken
    // or closed seat, a failed write or kSeatTimeoutSeconds without it.
    void enterSeat(int index, ActionCallback callback);
    void leaveSeat(ActionCallback callback);
    // The owner's seat operations.
    void pickSeat(int index, const std::string& userId, ActionCallback callback);
    void kickSeat(int index, ActionCallback callback);
    void muteSeat(int index, bool isMute, ActionCallback callback);
    // Closing fails on a taken seat.
    void closeSeat(int index, bool isClose, ActionCallback callback);

    // With ids: those users' IM profiles; without: the room's plain members
    // (first page).
    void getUserInfoList(const std::optional<std::vector<std::string>>& userIds, UserListCallback callback);
    void sendRoomTextMsg(const std::string& message, ActionCallback callback);
    void sendRoomCustomMsg(const std::string& command, const std::string& message, ActionCallback callback);

    // Sends a seat invitation (cmd "takeSeat" or "pickSeat", content the
    // seat number) to the user; returns its id at once.
    std::string sendInvitation(const std::string& cmd, const std::string& userId, const std::string& content,
        ActionCallback callback);
    void acceptInvitation(const std::string& identifier, ActionCallback callback);
    void rejectInvitation(const std::string& identifier, ActionCallback callback);
    void cancelInvitation(const std::string& identifier, ActionCallback callback);

    // The audio: quality 1 speech, 3 music, else default.
    void setAudioQuality(int quality);
    void startMicrophone();
    void stopMicrophone();
    void muteLocalAudio(bool mute);
    void muteAllRemoteAudio(bool mute);
    void setAudioCaptureVolume(int volume);
    void setVoiceEarMonitorEnable(bool enable);
    // After onAudioRoomGivenUp: enters the current room's audio room again,
    // in the role the own seat wants; the delegate hears onAudioRoomBack or
    // onAudioRoomGivenUp once more. Does nothing otherwise.
    void reenterAudioRoom();
    trtc::TXAudioEffectManager& getAudioEffectManager();

    // State, for callers and tests.
    bool isLoggedIn() const { return m_loggedIn; }
    // The user the client is logged in as; empty before the login.
    const std::string& userId() const { return m_userId; }
    const std::string& selfName() const { return m_selfName; }
    uint32_t roomId() const { return m_roomId; }
    const std::vector<SeatInfo>& seats() const { return m_seats; }
    // The local user's seat, or -1.
    int selfSeatIndex() const;
    // In a room whose audio room link broke and is not back yet.
    bool isAudioRoomLost() const { return m_audioLost; }
    // Lost, and the TRTC client stopped trying to get back in.
    bool isAudioRoomGivenUp() const { return m_audioLost && m_audioGivenUp; }

    // The logins since the last reset (the shared instance's, for tests).
    const std::vector<Login>& logins() const { return m_logins; }
    // Leaves nothing of the shared instance's state: login, room, delegate.
    static void resetForTesting();

    class Listener;

private:
    struct PendingSeat {
        int index = -1;
        std::string userId;
        ActionCallback callback;
        std::shared_ptr<foundation::Timer> timer;
    };
    struct Entry {
        ActionCallback callback;
        bool trtcIn = false;
        bool imIn = false;
    };

    // Listens to the IM client (again, as a reset may have dropped it).
    void attachListeners();
    // Runs callback on the main queue (later when called from a caller's
    // call), for failures found before asking anyone.
    void finishLater(const ActionCallback& callback, int code, const std::string& message);
    // False, with a failure handed to callback, unless the local user is
    // the owner of the current room and index names one of its seats (any
    // index when negative).
    bool checkOwner(const ActionCallback& callback, int index);
    // The local user's seat in a seat list, or -1.
    int seatOf(const std::vector<SeatInfo>& seats) const;
    bool validSeat(int index) const { return index >= 0 && static_cast<size_t>(index) < m_seats.size(); }
    void writeSeat(int index, const SeatInfo& seat, ActionCallback callback);
    void waitForSeat(int index, const std::string& userId, ActionCallback callback);
    // Writes the seat as taken by userId; a refused write fails the wait.
    void writeTakenSeat(int index, const SeatInfo& seat);
    void resolvePendingSeats();
    void failPendingSeats(const std::string& why);
    void enterTrtc(uint32_t roomId, int role);
    // Room creation's steps after the group stands.
    void setUpCreatedRoom(uint32_t roomId, const RoomParam& param, bool joined, ActionCallback callback);
    void writeSharedState(uint32_t roomId, const RoomParam& param, ActionCallback callback);
    // Entry's IM side: join, read the shared state.
    void joinForEntry(uint32_t roomId);
    void readSharedState(uint32_t roomId);
    void entryStepDone();
    void failEntry(int code, const std::string& message);
    // Forgets the room after leaving it.
    void clearRoom();
    // The room ended elsewhere: tell the delegate and leave.
    void roomEnded();

    // Events (VoiceRoomClientEvents.cpp).
    void onAttributesChanged(const std::string& groupID, const std::map<std::string, std::string>& attributes);
    void applySeatChanges(const std::vector<SeatInfo>& before, const std::vector<SeatInfo>& after);
    void followSeatWithAudio(const std::vector<SeatInfo>& before, const std::vector<SeatInfo>& after);
    void onGroupCustomMessage(const std::string& groupID, const std::string& sender, const UserInfo& user,
        const std::string& data);
    void onInvitation(const std::string& identifier, const std::string& inviter, const std::string& data);
    void onTrtcEnter(int64_t result);
    void onTrtcExit(int reason);
    void onTrtcRefused(int code);
    // Back in the audio room: the role and local audio the own seat wants.
    void followSeatAfterReentry();
    void onRemoteUserLeft(const std::string& userId);
    void onRemoteUserEntered(const std::string& userId);
    // The owner's, back in the audio room: once the members present are
    // known, kicks the seats of members who are not among them.
    void checkSeatsAfterReentry();
    // After a failed creation: the group made for it goes again.
    void abandonCreatedGroup(uint32_t roomId);
    // The member record of a user, from IM profiles, to the block.
    void withUser(const std::string& userId, std::function<void(const UserInfo&)> block);
    std::shared_ptr<VoiceRoomClientDelegate> delegate() const { return m_delegate.lock(); }
    static std::vector<SeatInfo> seatsFrom(const std::map<std::string, std::string>& attributes, size_t count);
    std::string groupId() const { return std::to_string(m_roomId); }
    bool isOwner() const { return m_roomId != 0 && !m_userId.empty() && m_ownerId == m_userId; }

    im::V2TIMManager& m_im;
    trtc::TRTCCloud& m_trtc;
    std::shared_ptr<Listener> m_listener;
    std::weak_ptr<VoiceRoomClientDelegate> m_delegate;
    // Gone with the client: late completions check it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    bool m_loggedIn = false;
    int32_t m_sdkAppID = 0;
    std::string m_userId;
    std::string m_userSig;
    std::string m_selfName;
    std::vector<Login> m_logins;

    uint32_t m_roomId = 0;
    std::string m_ownerId;
    std::vector<SeatInfo> m_seats;
    std::optional<Entry> m_entry;
    std::optional<ActionCallback> m_createCallback;
    bool m_audioLost = false;
    // A seat taken while the audio room was out of reach: its local audio
    // starts once back in.
    bool m_startAfterReentry = false;
    bool m_audioGivenUp = false;
    // While set, the members the audio room reports on the way back in.
    std::optional<std::set<std::string>> m_reentryMembers;
    std::vector<PendingSeat> m_pendingSeats;
};

} // namespace vendors::voice_scenario
