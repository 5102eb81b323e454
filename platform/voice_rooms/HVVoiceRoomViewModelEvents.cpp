// The room client's room and seat events as the view model follows them.

#include "platform/voice_rooms/HVVoiceRoomViewModel.h"

#include "platform/voice_rooms/HVAudienceInfoModel.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"
#include "platform/voice_rooms/HVVoiceRoomViewModelDelegate.h"
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "vendors/voice_scenario/VoiceRoomClient.h"

#include <optional>

// The client ended the room, so the screen goes too: exitRoom gets no completion, and the screen
// is popped without waiting for a result.
void HVVoiceRoomViewModel::onRoomDestroy(const std::string&)
{
    m_voiceRoom.exitRoom(nullptr);
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.popToPrevious(); });
}

// Each change builds a fresh VoiceRoomInfo instead of editing the current one, so whoever still
// holds the earlier pointer keeps the earlier values.
void HVVoiceRoomViewModel::onRoomInfoChange(const vendors::voice_scenario::RoomInfo& info)
{
    auto room = std::make_shared<VoiceRoomInfo>(info.roomId, info.ownerId, info.memberCount);
    room->ownerName = info.ownerName;
    room->coverUrl = info.coverUrl;
    room->roomName = info.roomName;
    // Only the value 1 turns seat requests on; with any other number startTakeSeatWithSeatIndex
    // enters the seat directly.
    room->needRequest = info.needRequest == 1;
    // Right after joining no count is known; the room keeps the one it had.
    if (room->memberCount == -1)
        room->memberCount = m_roomInfo->memberCount;
    // Stored before the screen is told, so a screen that reads the model from its callback already
    // finds the new room.
    m_roomInfo = room;
    tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.changeRoomWithRoomInfo(room); });
}

// Rebuilds the seats from the client's list. Entry 0 is the owner's seat and lives in
// m_masterAnchor; entry i goes to position i - 1 of the seat list. With 7 entries and an empty
// list, six seats are pushed; at the next change the list holds 6 = 7 - 1, so each seat is
// replaced in place. The list carries user ids only, so the profiles follow later through
// applySeatUsers.
void HVVoiceRoomViewModel::onSeatListChange(const std::vector<SeatInfo>& seats)
{
    m_seatInitSuccess = true;
    SeatList& list = anchorSeatList();
    const bool owner = isRoomOwner();
    for (size_t i = 0; i < seats.size(); ++i) {
        auto seat = std::make_shared<HVSeatInfoModel>();
        // The model owns the seat and the seat owns this action, so a strong capture would keep
        // both alive forever. The tapped seat is looked up at tap time from its number counted
        // from 1 (n = 3 reads position 2), which gives the current seat object even after the list
        // was rebuilt.
        seat->action = [weak = weak_from_this()](int64_t n) {
            std::shared_ptr<HVVoiceRoomViewModel> self = weak.lock();
            if (!self)
                return;
            SeatList& tapped = self->anchorSeatList();
            if (n >= 1 && static_cast<size_t>(n) <= tapped.size())
                self->clickSeatWithModel(tapped[static_cast<size_t>(n - 1)]);
        };
        // A copy of the client's entry, so onSeatMute can later change the flag in place.
        seat->seatInfo = std::make_shared<SeatInfo>(seats[i]);
        // The owner's seat keeps the mute flag it had.
        if (i == 0)
            seat->seatInfo->mute = m_masterAnchor && m_masterAnchor->seatInfo && m_masterAnchor->seatInfo->mute;
        seat->isUsed = seats[i].status == static_cast<int>(vendors::voice_scenario::SeatStatus::Taken);
        seat->isClosed = seats[i].status == static_cast<int>(vendors::voice_scenario::SeatStatus::Closed);
        seat->seatIndex = static_cast<int64_t>(i);
        seat->isOwner = owner;
        if (i == 0) {
            // The profile already shown is kept until the user lookup answers, so the header does
            // not go blank at every seat change.
            seat->seatUser = m_masterAnchor ? m_masterAnchor->seatUser : nullptr;
            m_masterAnchor = seat;
        } else if (list.size() == seats.size() - 1) {
            // Same for the other seats while they are taken; a seat that is free or closed loses
            // its user at once.
            seat->seatUser = seat->isUsed ? list[i - 1]->seatUser : nullptr;
            list[i - 1] = seat;
        } else {
            list.push_back(seat);
        }
    }

    if (isOwnerRole() && followSeatsInAudience()) {
        tellDelegate([](HVVoiceRoomViewModelDelegate& screen) {
            screen.audienceListRefresh();
            screen.refreshTakeInvitations();
        });
    }

    std::vector<std::string> userIds;
    for (const SeatInfo& seat : seats) {
        // Free seats have no user id and are left out of the lookup.
        if (!seat.userId.empty())
            userIds.push_back(seat.userId);
    }
    // The answer arrives later, so the completion keeps its own copy of the seats and pairs the
    // users with the list they were asked for.
    m_voiceRoom.getUserInfoList(userIds,
        weakly([seats](HVVoiceRoomViewModel& self, int code, const std::string&, const std::vector<UserInfo>& users) {
            // applySeatUsers reads entry 0 and computes size() - 1, which would wrap round to a
            // huge number for an empty list.
            if (code != 0 || seats.empty())
                return;
            // Keyed by id, so neither the order of the answer nor a user missing from it can shift
            // profiles to the wrong seat.
            std::map<std::string, UserInfo> byId;
            for (const UserInfo& user : users)
                byId.emplace(user.userId, user);
            self.applySeatUsers(seats, byId);
        }));
}

// Puts the looked-up users on the seats. The seats must not be empty: entry 0 belongs to the owner
// and entry k + 1 to position k of the seat list. A user id without a profile clears the seat's
// user.
void HVVoiceRoomViewModel::applySeatUsers(const std::vector<SeatInfo>& seats,
    const std::map<std::string, UserInfo>& users)
{
    const auto userOf = [&](const std::string& userId) -> std::shared_ptr<UserInfo> {
        const auto found = users.find(userId);
        return found == users.end() ? nullptr : std::make_shared<UserInfo>(found->second);
    };
    // A user newly seen on a seat counts as muted until their audio is heard.
    if (m_masterAnchor) {
        if (m_masterAnchor->seatUser && !m_userMuteMap.contains(seats[0].userId))
            m_userMuteMap[seats[0].userId] = true;
        m_masterAnchor->seatUser = userOf(seats[0].userId);
    }
    // The seat list may have changed size while the lookup ran; pairing by position would then
    // read the wrong entries or run past the end.
    if (m_anchorSeatList.size() != seats.size() - 1) {
        tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage("座位列表数据出问题了"); });
        return;
    }
    for (size_t k = 0; k < m_anchorSeatList.size(); ++k) {
        HVSeatInfoModel& seat = *m_anchorSeatList[k];
        const std::string& userId = seats[k + 1].userId;
        // This has to be tested before seatUser is assigned below, because the missing user is
        // what marks the seat as newly taken. A state already in the map is kept.
        if (!seat.seatUser && users.contains(userId) && !m_userMuteMap.contains(userId))
            m_userMuteMap[userId] = true;
        seat.seatUser = userOf(userId);
    }
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) {
        screen.refreshAnchorInfos();
        screen.onAnchorMute(false);
    });
}

// Follows a user onto a seat. For seat 0, the owner's, only the local seat index and the menu
// change: no message line, no sound and no audience update. Negative indexes are ignored.
void HVVoiceRoomViewModel::onAnchorEnterSeat(int index, const UserInfo& user)
{
    const bool self = user.userId == selfUserId();
    if (index == 0) {
        if (self) {
            m_mSelfSeatIndex = 0;
            tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.recoveryVoiceSetting(); });
        }
        return;
    }
    if (index < 0)
        return;
    showNotifyMsg(user.userName + "上了" + std::to_string(index) + "号麦", user.userName);
    playSystemSound(kSoundEnteredSeat, true);
    if (self) {
        m_role = RoleMember;
        // Set before the screen is told, since the rebuilt menu depends on the local seat.
        m_mSelfSeatIndex = index;
        setAllRemoteAudioMute(false);
        tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.recoveryVoiceSetting(); });
    }
    // Whoever sits down counts as unmuted until onUserMicrophoneMute says otherwise. As
    // applySeatUsers fills in only missing ids, a later lookup does not turn this back to muted.
    m_userMuteMap[user.userId] = false;
    changeAudienceWithStatus(HVAudienceInfoModel::TypeSeated, user);
}

// Follows a user off a seat. Others leave just a message line here, as their seat is updated by
// the seat list; for the local user everything tied to holding a seat is reset.
void HVVoiceRoomViewModel::onAnchorLeaveSeat(int index, const UserInfo& user)
{
    const bool self = user.userId == selfUserId();
    if (index == 0) {
        if (self) {
            m_mSelfSeatIndex = -1;
            tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.recoveryVoiceSetting(); });
        }
        return;
    }
    if (index < 0)
        return;
    showNotifyMsg(user.userName + "下了" + std::to_string(index) + "号麦", user.userName);
    if (!self)
        return;
    m_role = RoleMember;
    m_mSelfSeatIndex = -1;
    // The owner's mute applied to the seat just left and must not follow the user to the next one.
    m_ownerMute = false;
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.stopPlayBGM(); });
    if (m_voiceEarMonitor)
        setVoiceEarMonitor(false);
    // Leaving the seat as part of leaving the room makes no sound.
    if (!m_isExitingRoom)
        playSystemSound(kSoundLeftSeat, true);
    // Comes after the seat index was reset to -1, so the menu is rebuilt for a user without a
    // seat.
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.recoveryVoiceSetting(); });
}

void HVVoiceRoomViewModel::onSeatMute(int index, bool isMute)
{
    showNotifyMsg(std::to_string(index) + (isMute ? "号位被禁言" : "号位解除禁言"), "");
    SeatList& list = anchorSeatList();
    // Seats count from 1 here, so seat 2 is position 1 of the list. Index 0 and numbers beyond the
    // list change no stored flag.
    if (index >= 1 && static_cast<size_t>(index) <= list.size()) {
        if (const std::shared_ptr<SeatInfo>& seat = list[static_cast<size_t>(index - 1)]->seatInfo)
            seat->mute = isMute;
    }
    // The local index is -1 after leaving a seat, so no seat number matches it then.
    if (index == m_mSelfSeatIndex) {
        m_ownerMute = isMute;
        tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.onSeatMute(isMute); });
    }
    tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.onAnchorMute(isMute); });
}

void HVVoiceRoomViewModel::onSeatClose(int index, bool isClose)
{
    // The seat list that comes with the change redraws the seat.
    showNotifyMsg(std::to_string(index) + "号座位被" + (isClose ? "锁定" : "解锁"), "");
}

// Records what the user's own microphone reports, apart from the owner's mute on the seat. Only
// the room owner's ring is cleared here; the other rings follow the next volume report, where a
// user it does not name counts as silent.
void HVVoiceRoomViewModel::onUserMicrophoneMute(const std::string& userId, bool mute)
{
    m_userMuteMap[userId] = mute;
    // Nobody hears the owner with its microphone off: its ring goes with the
    // sound, whatever the last volume report said.
    if (mute && m_masterAnchor && m_masterAnchor->seatUser && m_masterAnchor->seatUser->userId == userId)
        m_masterAnchor->isTalking = false;
    tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.onAnchorMute(mute); });
}

void HVVoiceRoomViewModel::onAudioRoomLost()
{
    // Out of the audio room nobody is heard, and the volume reports that
    // would turn the rings off stop with the sound: the rings go now.
    bool talked = false;
    if (m_masterAnchor) {
        talked = m_masterAnchor->isTalking;
        m_masterAnchor->isTalking = false;
    }
    for (const std::shared_ptr<HVSeatInfoModel>& seat : anchorSeatList()) {
        talked = talked || seat->isTalking;
        seat->isTalking = false;
    }
    // The seats are redrawn only if a ring was lit, but the link state and the toast go out in
    // every case.
    tellDelegate([talked](HVVoiceRoomViewModelDelegate& screen) {
        if (talked)
            screen.refreshAnchorInfos();
        screen.refreshAudioLink();
        screen.showMessage("语音连接已断开，正在重新连接");
    });
}

void HVVoiceRoomViewModel::onAudioRoomBack()
{
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) {
        screen.refreshAudioLink();
        screen.showMessage("语音连接已恢复");
    });
}

void HVVoiceRoomViewModel::onAudioRoomGivenUp(int, const std::string& message)
{
    tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) {
        screen.refreshAudioLink();
        screen.showMessage(message);
    });
}

HVVoiceRoomViewModel::AudioLink HVVoiceRoomViewModel::audioLink() const
{
    // Asked first, so that giving up wins should the client report the room as lost as well.
    if (m_voiceRoom.isAudioRoomGivenUp())
        return AudioLink::GivenUp;
    return m_voiceRoom.isAudioRoomLost() ? AudioLink::Reconnecting : AudioLink::Connected;
}

// Works only once the client has given up; while it is still reconnecting by itself, or is
// connected, the call does nothing.
void HVVoiceRoomViewModel::reconnectAudioRoom()
{
    if (audioLink() != AudioLink::GivenUp)
        return;
    m_voiceRoom.reenterAudioRoom();
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.refreshAudioLink(); });
}

void HVVoiceRoomViewModel::onLocalAudioFailed(int, const std::string& message)
{
    tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(message); });
}

// Toast text for the result of entering a seat, success included. Only the missing audio room
// shows the client's own message; other failures share one fixed text.
std::string HVVoiceRoomViewModel::seatFailureText(int code, const std::string& message)
{
    if (code == 0)
        return "上麦成功";
    if (code == vendors::voice_scenario::VoiceRoomClient::kErrorNoAudioRoom)
        return message;
    return "上麦失败";
}

// Turns a volume report into speaking rings. Volumes are first gathered by user id, then compared
// with kTalkingVolume; a volume equal to it still counts as silent.
void HVVoiceRoomViewModel::onUserVolumeUpdate(const std::vector<vendors::trtc::TRTCVolumeInfo>& userVolumes,
    uint32_t)
{
    // The local user's entry has no id; without one of its own the model
    // cannot tell whose seat it belongs to.
    if (selfUserId().empty())
        return;
    std::map<std::string, uint32_t> volumes;
    for (const vendors::trtc::TRTCVolumeInfo& entry : userVolumes)
        volumes[entry.userId.empty() ? selfUserId() : entry.userId] = entry.volume;
    // No value means the report does not name the user, which is different from a reported volume
    // of 0: the owner's ring keeps its state in the first case and goes off in the second.
    const auto volumeOf = [&](const std::shared_ptr<UserInfo>& user) -> std::optional<uint32_t> {
        if (!user)
            return std::nullopt;
        const auto found = volumes.find(user->userId);
        return found == volumes.end() ? std::nullopt : std::optional<uint32_t>(found->second);
    };

    bool changed = false;
    // The owner's ring changes only when the report names the owner.
    if (m_masterAnchor) {
        if (const std::optional<uint32_t> volume = volumeOf(m_masterAnchor->seatUser)) {
            const bool talking = *volume > kTalkingVolume;
            changed = changed || talking != m_masterAnchor->isTalking;
            m_masterAnchor->isTalking = talking;
        }
    }
    // The copied list shares the seat objects, so the flags set below reach the model's own seats.
    const SeatList seats = anchorSeatList();
    for (const std::shared_ptr<HVSeatInfoModel>& seat : seats) {
        // Unlike the owner, a seat whose user is missing from the report, or that has no user,
        // goes dark.
        const bool talking = volumeOf(seat->seatUser).value_or(0) > kTalkingVolume;
        changed = changed || talking != seat->isTalking;
        seat->isTalking = talking;
    }
    // A report that changes no ring causes no redraw.
    if (changed)
        tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.refreshAnchorInfos(); });
}
