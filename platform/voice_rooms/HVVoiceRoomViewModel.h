#pragma once

#include "platform/voice_rooms/HVVoiceRoomViewsModel.h"

#include "vendors/voice_scenario/VoiceRoomClientDelegate.h"
#include "vendors/voice_scenario/VoiceRoomRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vendors::voice_scenario {
class VoiceRoomClient;
}

class HVAudienceInfoModel;
class HVSeatInfoModel;
class HVSeatInvitation;
class HVTakeSeatInvitation;
class HVVoiceApplyInfoModel;
class HVVoiceEffectViewModel;
class HVVoiceRoomMsgEntity;
class HVVoiceRoomViewModelDelegate;
class VoiceRoomInfo;

// The model of one open voice room. The room screen makes it for a room
// record and a role, becomes its delegate and then creates the room (the
// owner, role 0) or enters it (everybody else, role 1). It drives a voice-room
// client, is that client's delegate, and keeps the room's seats (seat 0 the
// owner's, 1…12 in anchorSeatList), audience, pending seat requests and
// invitations and message lines; it tells the screen what to redraw through
// its delegate. The room's lists and panels read it, and hand their taps
// back, through HVVoiceRoomViewsModel.
//
// The client and every completion and delayed step hold the model weakly:
// once the screen lets it go, nothing of the room reaches it any more.
//
// Make it with viewModelWithRoomInfo. Main thread.
class HVVoiceRoomViewModel : public std::enable_shared_from_this<HVVoiceRoomViewModel>,
                             public vendors::voice_scenario::VoiceRoomClientDelegate,
                             public HVVoiceRoomViewsModel {
public:
    using VoiceRoomClient = vendors::voice_scenario::VoiceRoomClient;
    using SeatInfo = vendors::voice_scenario::SeatInfo;
    using UserInfo = vendors::voice_scenario::UserInfo;
    using SeatList = std::vector<std::shared_ptr<HVSeatInfoModel>>;
    using AudienceList = std::vector<std::shared_ptr<HVAudienceInfoModel>>;
    using MsgList = std::vector<std::shared_ptr<HVVoiceRoomMsgEntity>>;

    enum Role : int64_t {
        // The owner, who creates the room.
        RoleOwner = 0,
        // Everybody else, who enters it.
        RoleMember = 1,
    };

    // Where the local audio room's link stands.
    enum class AudioLink {
        Connected,
        // Broken; the room client is on its way back in by itself.
        Reconnecting,
        // Broken, and the room client stopped trying: reconnectAudioRoom.
        GivenUp,
    };

    // A seat's user talks while the volume reported for them lies above this.
    static constexpr uint32_t kTalkingVolume = 25;
    // A notice or chat line added to more lines than this first drops the
    // oldest kMsgTrimCount.
    static constexpr size_t kMsgListLimit = 1000;
    static constexpr size_t kMsgTrimCount = 100;

    // The sounds the room plays.
    static constexpr uint32_t kSoundInvited = 1007;
    static constexpr uint32_t kSoundRequest = 1009;
    static constexpr uint32_t kSoundLeftSeat = 1022;
    static constexpr uint32_t kSoundEnteredSeat = 1103;
    static constexpr uint32_t kSoundVibrate = 4095;

    // A model over the shared room client, or over the given one (a test's
    // device). It becomes the client's delegate, sets the capture volume to
    // 100 and starts the microphone; a member's starts with all remote audio
    // muted.
    static std::shared_ptr<HVVoiceRoomViewModel> viewModelWithRoomInfo(std::shared_ptr<VoiceRoomInfo> roomInfo,
        int64_t role);
    static std::shared_ptr<HVVoiceRoomViewModel> viewModelWithRoomInfo(std::shared_ptr<VoiceRoomInfo> roomInfo,
        int64_t role, VoiceRoomClient& voiceRoom);

    // Use viewModelWithRoomInfo; public for std::make_shared.
    explicit HVVoiceRoomViewModel(VoiceRoomClient& voiceRoom);
    ~HVVoiceRoomViewModel() override;
    HVVoiceRoomViewModel(const HVVoiceRoomViewModel&) = delete;
    HVVoiceRoomViewModel& operator=(const HVVoiceRoomViewModel&) = delete;

    // The room, its seats and leaving it.
    // The owner's: sets the audio quality and the own profile, creates the
    // room with 13 empty seats, then takes seat 0 and fetches the audience.
    // A failure shows the client's message and pops the screen 1 s later.
    void createRoomWithAuidoQuality(int quality);
    // Everybody else's: enters the room; the room information and the seats
    // then arrive as events. A failure takes the creation's path.
    void enterRoomWithAuidoQuality(int quality);
    // Pops the screen and leaves (the owner of a room opened as owner ends
    // it); nothing while an exit is in progress.
    void exitRoom();
    // A tap on a seat: the audience's or the owner's rules and sheets.
    void clickSeatWithModel(const std::shared_ptr<HVSeatInfoModel>& model);
    // The owner's lock (or unlock) of a seat; the result arrives as events.
    void clickSeatLockWithModel(const std::shared_ptr<HVSeatInfoModel>& model, bool lock) override;
    void takeMainSeat();
    void getAudienceList();
    // The audience entries still in the room, in arrival order.
    AudienceList getRealMemberAudienceList() override;
    // Plays the system sound and, with vibrate, the vibration (4095).
    void playSystemSound(uint32_t soundId, bool vibrate);

    // Seat requests, invitations, audience and messages.
    // A member's request for the seat ("takeSeat" to the owner).
    void startTakeSeatWithSeatIndex(int64_t seatIndex);
    // The owner's invitation of the member to the seat last tapped.
    void sendInvitationWithUserInfo(const UserInfo& user);
    // The owner's acceptance of the member's pending request.
    void acceptTakeSeatInviattionWithUserInfo(const UserInfo& user);
    void acceptTakeSeatWithIdentier(const std::string& userId) override;
    // The owner's pending requests of members still in the room.
    std::vector<std::shared_ptr<HVVoiceApplyInfoModel>> getApplyAudienceList() override;
    // Kinds: HVAudienceInfoModel::Type; anything else does nothing.
    void changeAudienceWithStatus(int64_t status, const UserInfo& user);
    // A notice line, added at once.
    void showNotifyMsg(const std::string& content, const std::string& userName);
    // A chat line, added on a later pass of the main queue.
    void msgEntity(std::shared_ptr<HVVoiceRoomMsgEntity> entity);
    void recvTakeSeatWithIdentifier(const std::string& identifier, const std::string& inviter,
        const std::string& content);
    void recvPickSeatWithIdentifier(const std::string& identifier, const std::string& cmd,
        const std::string& content);

    // The local audio switches: each stores the value and passes it to the
    // room client.
    bool voiceEarMonitor() const { return m_voiceEarMonitor; }
    void setVoiceEarMonitor(bool voiceEarMonitor);
    // YES starts the microphone, NO stops it.
    bool voiceMicorphone() const { return m_voiceMicorphone; }
    void setVoiceMicorphone(bool voiceMicorphone);
    bool allRemoteAudioMute() const { return m_allRemoteAudioMute; }
    void setAllRemoteAudioMute(bool allRemoteAudioMute);
    // 0…100.
    int64_t captureVolume() const { return m_captureVolume; }
    void setCaptureVolume(int64_t captureVolume);

    // The audio room's link, as the room client knows it.
    AudioLink audioLink() const;
    // After the room client gave up: tries to get back into the audio room.
    void reconnectAudioRoom();

    // State.
    bool isExitingRoom() const { return m_isExitingRoom; }
    bool seatInitSuccess() const { return m_seatInitSuccess; }
    // The owner muted the local user's seat.
    bool ownerMute() const { return m_ownerMute; }
    std::shared_ptr<HVVoiceRoomViewModelDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly.
    void setDelegate(std::weak_ptr<HVVoiceRoomViewModelDelegate> delegate) { m_delegate = std::move(delegate); }
    // YES: the user's microphone counts as muted.
    std::map<std::string, bool>& userMuteMap() { return m_userMuteMap; }
    // Seats 1…12; filled with memberCount - 1 empty seats on the first read.
    SeatList& anchorSeatList();
    AudienceList& memberAudienceList() { return m_memberAudienceList; }
    // Seat 0; null until the first seat list.
    const std::shared_ptr<HVSeatInfoModel>& masterAnchor() const { return m_masterAnchor; }
    MsgList& msgEntityList() override { return m_msgEntityList; }
    // The owner's received requests, by requesting user.
    std::map<std::string, std::shared_ptr<HVTakeSeatInvitation>>& mTakeSeatInvitationDic() override
    {
        return m_mTakeSeatInvitationDic;
    }
    // Made on first use, with this model as its weak owner.
    const std::shared_ptr<HVVoiceEffectViewModel>& effectViewModel();
    VoiceRoomClient& voiceRoom() const { return m_voiceRoom; }
    // The local user's seat; -1 when not seated.
    int64_t mSelfSeatIndex() const { return m_mSelfSeatIndex; }
    const std::shared_ptr<VoiceRoomInfo>& roomInfo() const { return m_roomInfo; }
    int64_t role() const { return m_role; }
    std::map<std::string, std::shared_ptr<HVAudienceInfoModel>>& memberAudienceDic() { return m_memberAudienceDic; }
    // The free seat the owner tapped last; -1 before the first.
    int64_t currentInvitateSeatIndex() const { return m_currentInvitateSeatIndex; }
    // The member's sent requests: invitation id → seat.
    std::map<std::string, int64_t>& mInvitationSeatDic() { return m_mInvitationSeatDic; }
    // The owner's sent invitations, by invitation id.
    std::map<std::string, std::shared_ptr<HVSeatInvitation>>& mPickSeatInvitationDic()
    {
        return m_mPickSeatInvitationDic;
    }

    // The room client's events.
    void onRoomDestroy(const std::string& roomId) override;
    void onRoomInfoChange(const vendors::voice_scenario::RoomInfo& info) override;
    void onSeatListChange(const std::vector<SeatInfo>& seats) override;
    void onAnchorEnterSeat(int index, const UserInfo& user) override;
    void onAnchorLeaveSeat(int index, const UserInfo& user) override;
    void onSeatMute(int index, bool isMute) override;
    void onSeatClose(int index, bool isClose) override;
    void onUserMicrophoneMute(const std::string& userId, bool mute) override;
    void onAudienceEnter(const UserInfo& user) override;
    void onAudienceExit(const UserInfo& user) override;
    void onUserVolumeUpdate(const std::vector<vendors::trtc::TRTCVolumeInfo>& userVolumes,
        uint32_t totalVolume) override;
    void onRecvRoomTextMsg(const std::string& message, const UserInfo& user) override;
    void onReceiveNewInvitation(const std::string& identifier, const std::string& inviter, const std::string& cmd,
        const std::string& content) override;
    void onInviteeAccepted(const std::string& identifier, const std::string& invitee) override;
    void onInviteeRejected(const std::string& identifier, const std::string& invitee) override;
    // The audio room's link, and what cannot be done while it is down: the
    // player is told each time, since a seat without sound looks like one
    // with it.
    void onAudioRoomLost() override;
    void onAudioRoomBack() override;
    void onAudioRoomGivenUp(int code, const std::string& message) override;
    void onLocalAudioFailed(int code, const std::string& message) override;

private:
    // What a failed seat entry shows: why, when the audio room is out of
    // reach; else the plain failure.
    static std::string seatFailureText(int code, const std::string& message);
    // The id of the local user, as the room client is logged in.
    const std::string& selfUserId() const;
    // The local user owns the room record.
    bool isRoomOwner() const;
    // The owner's device: the local user owns the room and keeps the
    // owner's role (taking or leaving a seat of 1…12 ends it).
    bool isOwnerRole() const;
    // A completion of the client that reaches this model only while it
    // lives.
    template<typename Block>
    auto weakly(Block block);
    // Whether a new message line first drops the oldest lines when the list
    // is full: notices and chat lines do; the seat-0 line and the request
    // lines do not.
    enum class MsgTrim { WhenFull, Never };

    void createRoomWithProfileSet();
    // The creation's and the entry's failure: the message, then the pop
    // 1 s later.
    void failAndPopLater(const std::string& message);
    void applySeatUsers(const std::vector<SeatInfo>& seats, const std::map<std::string, UserInfo>& users);
    // The owner's: each audience entry's kind after the seats as they are
    // now, so that the invitation panel offers whoever is on no seat and has
    // no invitation or request pending, however they left their seat or
    // failed to take it. True when a kind changed.
    bool followSeatsInAudience();
    std::shared_ptr<HVSeatInfoModel> seatWithIndex(int64_t seatIndex);
    void runOwnerRules(const std::shared_ptr<HVSeatInfoModel>& model);
    void runAudienceRules(const std::shared_ptr<HVSeatInfoModel>& model);
    // A new audience entry of kind 0 for the member (none for the owner);
    // a member already known keeps the entry they have.
    void addAudience(const UserInfo& user);
    // Appends a line; when full and with MsgTrim::WhenFull, the oldest
    // kMsgTrimCount lines go first.
    void appendMsg(std::shared_ptr<HVVoiceRoomMsgEntity> entity, MsgTrim trim);
    // Stores the entry under the user and puts it in place of the user's
    // elements of memberAudienceList.
    void replaceAudienceEntry(const std::string& userId, const std::shared_ptr<HVAudienceInfoModel>& entry);
    // The member's answer to the owner's seat invitation.
    void answerPickSeat(const std::string& identifier, bool accept);
    void enterInvitedSeat(int64_t seatIndex);
    void pickInvitedSeat(const std::shared_ptr<HVSeatInvitation>& invitation);
    template<typename Call>
    void tellDelegate(Call call);

    VoiceRoomClient& m_voiceRoom;
    bool m_voiceEarMonitor = false;
    bool m_voiceMicorphone = false;
    bool m_allRemoteAudioMute = false;
    bool m_isExitingRoom = false;
    bool m_seatInitSuccess = false;
    bool m_ownerMute = false;
    std::weak_ptr<HVVoiceRoomViewModelDelegate> m_delegate;
    std::map<std::string, bool> m_userMuteMap;
    SeatList m_anchorSeatList;
    bool m_anchorSeatListFilled = false;
    AudienceList m_memberAudienceList;
    std::shared_ptr<HVSeatInfoModel> m_masterAnchor;
    MsgList m_msgEntityList;
    std::map<std::string, std::shared_ptr<HVTakeSeatInvitation>> m_mTakeSeatInvitationDic;
    std::shared_ptr<HVVoiceEffectViewModel> m_effectViewModel;
    int64_t m_captureVolume = 0;
    int64_t m_mSelfSeatIndex = -1;
    std::shared_ptr<VoiceRoomInfo> m_roomInfo;
    int64_t m_role = RoleOwner;
    std::map<std::string, std::shared_ptr<HVAudienceInfoModel>> m_memberAudienceDic;
    int64_t m_currentInvitateSeatIndex = -1;
    std::map<std::string, int64_t> m_mInvitationSeatDic;
    std::map<std::string, std::shared_ptr<HVSeatInvitation>> m_mPickSeatInvitationDic;
};

template<typename Block>
auto HVVoiceRoomViewModel::weakly(Block block)
{
    return [weak = weak_from_this(), block = std::move(block)](auto&&... args) {
        if (std::shared_ptr<HVVoiceRoomViewModel> self = weak.lock())
            block(*self, std::forward<decltype(args)>(args)...);
    };
}

template<typename Call>
void HVVoiceRoomViewModel::tellDelegate(Call call)
{
    if (std::shared_ptr<HVVoiceRoomViewModelDelegate> target = m_delegate.lock())
        call(*target);
}
