/*
 * Runs a voice room on two services: an IM group, whose attributes "roomInfo", "seat0", "seat1"
 * and so on are the shared state, and a TRTC room for the sound. createRoom() sets up the group
 * and its attributes before entering TRTC; enterRoom() starts both sides at once and is done when
 * both are in. Taking a seat is a write to IM, and its caller waits in m_pendingSeats until the
 * seat's change settles it, the write fails or time runs out. A nonzero m_roomId marks the current
 * room, and late answers are checked against m_alive and, where it matters, that id.
 */
#include "vendors/voice_scenario/VoiceRoomClient.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/trtc/TRTCCloud.h"
#include "vendors/trtc/TXAudioEffectManager.h"
#include "vendors/voice_scenario/VoiceRoomClientDelegate.h"
#include "vendors/voice_scenario/VoiceRoomClientListener.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <limits>

// The room client's operations. Each IM or TRTC step answers on the main
// queue; a step that comes back after the client or its room is gone does
// nothing.

namespace vendors::voice_scenario {

namespace {

constexpr const char* kRoomGroupType = "AVChatRoom";
constexpr const char* kStateVersion = "1.0";
// IM's answers that matter here: a group id in use, a user who is a member
// already, a dismissal by someone who does not own the group, and the limits
// that keep a group from being made.
constexpr int kImGroupIdInUse = 10021;
constexpr int kImAlreadyMember = 10013;
constexpr int kImNotOwner = 10007;
constexpr int kImRoomLimit = 10036;
constexpr int kImUserGroupLimit = 10037;
constexpr int kImMemberLimit = 10038;
// More seats than any room could show: a "seatSize" beyond it is no room.
constexpr int64_t kMostSeats = 64;

// IM's refusal of a new group, with the limit explained where IM names one.
std::string groupRefusalMessage(int code, const std::string& desc)
{
    switch (code) {
    case kImRoomLimit:
        return "创建语音房失败：音视频聊天室的数量已达到应用的上限，请联系管理员扩容后再试";
    case kImUserGroupLimit:
        return "创建语音房失败：您创建和加入的群组数量已达到上限，请先退出或解散一些群组";
    case kImMemberLimit:
        return "创建语音房失败：群组成员数量已达到上限";
    default:
        return "创建语音房失败：" + desc;
    }
}

// A room id must fit TRTC's 32-bit id, and 0 is kept for "no room" in m_roomId. Checking before
// the cast matters: 4294967296 would turn into 0.
bool validRoomId(int64_t roomId)
{
    return roomId >= 1 && roomId <= std::numeric_limits<uint32_t>::max();
}

// The data of an answer to or a cancel of an invitation.
std::string answerData()
{
    return nlohmann::ordered_json { { "version", 1 }, { "businessID", "VoiceRoom" }, { "platform", "iOS" } }.dump();
}

// IM's success and failure blocks that end in the client's callback.
im::V2TIMSucc succeeding(const VoiceRoomClient::ActionCallback& callback)
{
    // The callback is captured by copy, as IM answers long after the caller's own is gone, and it
    // may be empty.
    return [callback] {
        if (callback)
            callback(0, "");
    };
}

im::V2TIMFail failing(const VoiceRoomClient::ActionCallback& callback)
{
    return [callback](int code, const std::string& desc) {
        if (callback)
            callback(code, desc);
    };
}

} // namespace

VoiceRoomClient& VoiceRoomClient::sharedInstance()
{
    static VoiceRoomClient client(im::V2TIMManager::sharedInstance(), trtc::TRTCCloud::sharedInstance());
    return client;
}

// The listener is a separate object holding a pointer back to this client, so the destructor has
// to cut that tie.
VoiceRoomClient::VoiceRoomClient(im::V2TIMManager& im, trtc::TRTCCloud& trtc)
    : m_im(im)
    , m_trtc(trtc)
    , m_listener(std::make_shared<Listener>(this))
{
    attachListeners();
}

VoiceRoomClient::~VoiceRoomClient()
{
    // The timers belong to the main run loop and could fire after the client is gone, so they are
    // stopped first. The waiting callbacks are not called.
    for (PendingSeat& pending : m_pendingSeats) {
        if (pending.timer)
            pending.timer->invalidate();
    }
    m_listener->detach();
    // IM was given raw pointers to the listener, so they must be taken back before m_listener lets
    // go of it.
    m_im.removeGroupListener(m_listener.get());
    m_im.removeSimpleMsgListener(m_listener.get());
    m_im.removeSignalingListener(m_listener.get());
}

// Called by the constructor, login(), createRoom() and enterRoom(), so whatever is added here has
// to bear being done repeatedly.
void VoiceRoomClient::attachListeners()
{
    m_im.addGroupListener(m_listener.get());
    m_im.addSimpleMsgListener(m_listener.get());
    m_im.addSignalingListener(m_listener.get());
    m_trtc.setDelegate(m_listener);
}

void VoiceRoomClient::setDelegate(std::weak_ptr<VoiceRoomClientDelegate> delegate)
{
    m_delegate = std::move(delegate);
}

// Answers from the main queue rather than on the spot, so that a caller's callback never runs
// before the call it belongs to has returned.
void VoiceRoomClient::finishLater(const ActionCallback& callback, int code, const std::string& message)
{
    if (callback)
        foundation::dispatchMainAsync([callback, code, message] { callback(code, message); });
}

void VoiceRoomClient::login(int32_t sdkAppID, const std::string& userId, const std::string& userSig)
{
    m_logins.push_back({ sdkAppID, userId, userSig });
    // The record names the app and the user but leaves out the signature.
    foundation::Transcript::shared().record("voiceRoomLogin", { { "sdkAppID", sdkAppID }, { "userId", userId } });
    m_sdkAppID = sdkAppID;
    m_userId = userId;
    m_userSig = userSig;
    m_loggedIn = true;
    attachListeners();
    m_im.getUsersInfo({ userId },
        [this, alive = std::weak_ptr<bool>(m_alive), userId](const std::vector<im::V2TIMUserFullInfo>& users) {
            // Another user may have logged in before the profile arrives; the earlier user's name
            // must not become the new one's.
            if (alive.expired() || userId != m_userId)
                return;
            for (const im::V2TIMUserFullInfo& user : users) {
                if (user.userID == userId)
                    m_selfName = user.nickName.value_or("");
            }
        },
        nullptr);
}

void VoiceRoomClient::setSelfProfile(const std::string& userName, const std::string& avatarURL,
    ActionCallback callback)
{
    im::V2TIMUserFullInfo info;
    info.nickName = userName;
    info.faceURL = avatarURL;
    m_im.setSelfInfo(info,
        [this, alive = std::weak_ptr<bool>(m_alive), userName, callback] {
            if (alive.expired())
                return;
            // The name written as the owner's in the rooms created next.
            m_selfName = userName;
            if (callback)
                callback(0, "");
        },
        failing(callback));
}

// The chain is: create the group, or join it if the id is in use, then write the attributes, then
// enter TRTC. On success the callback comes from onTrtcEnter(), not from here. m_roomId stays 0
// until writeSharedState(), so the steps in between do not yet count as being in a room.
void VoiceRoomClient::createRoom(int64_t roomId, const RoomParam& param, ActionCallback callback)
{
    if (!m_loggedIn)
        return finishLater(callback, kErrorRefused, "还未登录，无法创建语音房");
    if (!validRoomId(roomId))
        return finishLater(callback, kErrorRefused, "房间号无效，无法创建语音房");
    if (m_roomId != 0)
        return finishLater(callback, kErrorRefused, "已在语音房中，请先退出");
    attachListeners();
    const uint32_t id = static_cast<uint32_t>(roomId);
    im::V2TIMGroupInfo info;
    info.groupID = std::to_string(id);
    info.groupType = kRoomGroupType;
    info.groupName = param.roomName;
    info.faceURL = param.coverUrl;
    // The group's introduction carries the owner's name.
    info.introduction = m_selfName;
    const std::weak_ptr<bool> alive = m_alive;
    m_im.createGroup(info,
        [this, alive, id, param, callback](const std::string&) {
            if (!alive.expired())
                setUpCreatedRoom(id, param, false, callback);
        },
        [this, alive, id, param, callback](int code, const std::string& desc) {
            if (alive.expired())
                return;
            if (code != kImGroupIdInUse) {
                if (callback)
                    callback(code, groupRefusalMessage(code, desc));
                return;
            }
            // The room's group outlived an earlier session: take it over.
            const auto joined = [this, alive, id, param, callback] {
                if (!alive.expired())
                    setUpCreatedRoom(id, param, true, callback);
            };
            m_im.joinGroup(std::to_string(id), "", joined, [joined, callback](int joinCode, const std::string& joinDesc) {
                // Being a member already is what the join was for, so this failure goes on as a
                // success.
                if (joinCode == kImAlreadyMember)
                    joined();
                else if (callback)
                    callback(joinCode, groupRefusalMessage(joinCode, joinDesc));
            });
        });
}

// A group made just now has its name, cover and introduction from createGroup(). One that was
// joined still shows those of its earlier session, so they are overwritten before the attributes
// are.
void VoiceRoomClient::setUpCreatedRoom(uint32_t roomId, const RoomParam& param, bool joined, ActionCallback callback)
{
    if (!joined)
        return writeSharedState(roomId, param, std::move(callback));
    im::V2TIMGroupInfo info;
    info.groupID = std::to_string(roomId);
    info.groupName = param.roomName;
    info.faceURL = param.coverUrl;
    info.introduction = m_selfName;
    m_im.setGroupInfo(info,
        [this, alive = std::weak_ptr<bool>(m_alive), roomId, param, callback] {
            if (!alive.expired())
                writeSharedState(roomId, param, callback);
        },
        [this, alive = std::weak_ptr<bool>(m_alive), roomId, callback](int code, const std::string& desc) {
            if (alive.expired())
                return;
            abandonCreatedGroup(roomId);
            if (callback)
                callback(code, "创建语音房失败：" + desc);
        });
}

void VoiceRoomClient::writeSharedState(uint32_t roomId, const RoomParam& param, ActionCallback callback)
{
    // createRoom() checked this too, but IM has answered at least once since then and another room
    // may have been entered meanwhile.
    if (m_roomId != 0)
        return finishLater(callback, kErrorRefused, "已在语音房中，请先退出");
    RoomInfo info;
    info.roomName = param.roomName;
    info.coverUrl = param.coverUrl;
    info.ownerId = m_userId;
    info.ownerName = m_selfName;
    // A negative count becomes a room without seats; cast to size_t as it is, it would ask for a
    // huge list.
    info.seatSize = std::max(param.seatCount, 0);
    info.needRequest = param.needRequest;
    std::vector<SeatInfo> seats(static_cast<size_t>(info.seatSize));
    // A short list leaves the rest at their defaults, and a long one is cut: with 8 seats and 3
    // entries, seats 0 to 2 come from the list and 3 to 7 are default ones.
    for (size_t i = 0; i < seats.size() && i < param.seatInfoList.size(); ++i)
        seats[i] = param.seatInfoList[i];
    im::V2TIMManager::V2TIMGroupAttributes attributes = { { "version", kStateVersion },
        { "roomInfo", info.toAttribute() } };
    for (size_t i = 0; i < seats.size(); ++i)
        attributes["seat" + std::to_string(i)] = seats[i].toAttribute();
    // The room is this one from now on, so that the change the write sends
    // back finds the seats as written.
    m_roomId = roomId;
    m_ownerId = m_userId;
    m_seats = seats;
    m_im.initGroupAttributes(std::to_string(roomId), attributes,
        [this, alive = std::weak_ptr<bool>(m_alive), roomId, callback] {
            if (alive.expired() || m_roomId != roomId)
                return;
            // enterTrtc() takes no callback, so the caller's waits here until onTrtcEnter() picks
            // it up. That a callback is parked is also how onTrtcEnter() knows that a creation is
            // under way.
            m_createCallback = callback;
            enterTrtc(roomId, trtc::TRTCRoleAnchor);
        },
        [this, alive = std::weak_ptr<bool>(m_alive), roomId, callback](int code, const std::string& desc) {
            if (alive.expired())
                return;
            // The user may have left, or be in another room, by the time the failure arrives. Only
            // the state of this room is cleared, while its group is given up either way.
            if (m_roomId == roomId)
                clearRoom();
            abandonCreatedGroup(roomId);
            if (callback)
                callback(code, "创建语音房失败：" + desc);
        });
}

void VoiceRoomClient::enterTrtc(uint32_t roomId, int role)
{
    trtc::TRTCParams params;
    params.sdkAppId = static_cast<uint32_t>(m_sdkAppID);
    params.userId = m_userId;
    params.userSig = m_userSig;
    params.roomId = roomId;
    params.role = static_cast<trtc::TRTCRoleType>(role);
    m_trtc.enterRoom(params, trtc::TRTCAppSceneVoiceChatRoom);
    // Asks for volume reports every 300 ms.
    m_trtc.enableAudioVolumeEvaluation(300);
}

// One answer serves three situations, tried in this order: a creation waiting for its sound, a
// return after a lost connection, and a first entry. TRTC reports a failure as a negative number
// and a success as the time taken, so a result of 350 reaches the callback as 0.
void VoiceRoomClient::onTrtcEnter(int64_t result)
{
    if (m_createCallback) {
        // Taken out of the member before it runs, so the callback can start another creation
        // without its own being wiped afterwards.
        ActionCallback callback = std::move(*m_createCallback);
        m_createCallback.reset();
        if (result < 0) {
            // A room nobody can hear is no room: its group goes too, so the
            // failed creation leaves nothing behind for others to find.
            const uint32_t roomId = m_roomId;
            clearRoom();
            abandonCreatedGroup(roomId);
        }
        if (callback)
            callback(result < 0 ? static_cast<int>(result) : 0, result < 0 ? "进入语音房间失败" : "");
        return;
    }
    if (m_audioLost && m_roomId != 0) {
        if (result < 0) {
            // m_audioLost stays set: the user is still in the IM room without sound, and
            // reenterAudioRoom() needs both flags to try again.
            m_audioGivenUp = true;
            if (auto listener = delegate())
                listener->onAudioRoomGivenUp(static_cast<int>(result), "语音连接已断开，请点击重新连接");
            return;
        }
        m_audioLost = false;
        m_audioGivenUp = false;
        // Role and microphone are put in line with the seat before the delegate hears that the
        // sound is back.
        followSeatAfterReentry();
        checkSeatsAfterReentry();
        if (auto listener = delegate())
            listener->onAudioRoomBack();
    }
    // The return above falls through to here on purpose of the flow: an entry still waiting for IM
    // when the connection broke counts the return as its TRTC half.
    if (!m_entry)
        return;
    if (result < 0)
        return failEntry(static_cast<int>(result), "进入语音房间失败");
    m_entry->trtcIn = true;
    entryStepDone();
}

// Works only after a return has failed. While m_audioGivenUp is unset an attempt is still running,
// and clearing it here makes a second call do nothing until that attempt is answered.
void VoiceRoomClient::reenterAudioRoom()
{
    if (m_roomId == 0 || !m_audioLost || !m_audioGivenUp)
        return;
    m_audioGivenUp = false;
    enterTrtc(m_roomId, selfSeatIndex() >= 0 ? trtc::TRTCRoleAnchor : trtc::TRTCRoleAudience);
}

void VoiceRoomClient::onTrtcExit(int reason)
{
    // Only a broken link takes the client out on its own; TRTC is on its
    // way back in already.
    if (reason != 1 || m_roomId == 0 || m_audioLost)
        return;
    // From here on enterSeat() refuses and the next answer in onTrtcEnter() counts as a return.
    // The check above keeps a repeated exit from being reported twice.
    m_audioLost = true;
    if (auto listener = delegate())
        listener->onAudioRoomLost();
}

// The seat may have been taken, lost or muted while the sound was away. The seat list decides: a
// seated user becomes an anchor with the seat's mute, and an anchor without a seat stops sending
// and joins the audience.
void VoiceRoomClient::followSeatAfterReentry()
{
    const int seat = selfSeatIndex();
    if (seat >= 0) {
        // The role comes before the audio, because in TRTC only an anchor can send sound.
        if (m_trtc.role() != trtc::TRTCRoleAnchor)
            m_trtc.switchRole(trtc::TRTCRoleAnchor);
        // TRTC kept the local audio it had; a seat taken meanwhile starts it.
        if (m_startAfterReentry)
            m_trtc.startLocalAudio();
        m_trtc.muteLocalAudio(m_seats[static_cast<size_t>(seat)].mute);
    } else if (m_trtc.role() == trtc::TRTCRoleAnchor) {
        m_trtc.stopLocalAudio();
        m_trtc.switchRole(trtc::TRTCRoleAudience);
    }
    // Cleared in both branches, or a later return would start a microphone for a seat long given
    // up.
    m_startAfterReentry = false;
}

void VoiceRoomClient::abandonCreatedGroup(uint32_t roomId)
{
    const std::string group = std::to_string(roomId);
    // Success needs no further step; the clean-up below is for a refused dismissal.
    m_im.dismissGroup(group, nullptr, [this, alive = std::weak_ptr<bool>(m_alive), group](int, const std::string&) {
        if (alive.expired())
            return;
        // A group IM does not let this user end (one taken over from an
        // earlier session): nothing of the room stays in it.
        m_im.deleteGroupAttributes(group, {}, nullptr, nullptr);
        m_im.quitGroup(group, nullptr, nullptr);
    });
}

void VoiceRoomClient::enterRoom(int64_t roomId, ActionCallback callback)
{
    if (!m_loggedIn)
        return finishLater(callback, kErrorRefused, "还未登录，无法进入语音房");
    if (!validRoomId(roomId))
        return finishLater(callback, kErrorRefused, "房间号无效，无法进入语音房");
    if (m_roomId != 0)
        return finishLater(callback, kErrorRefused, "已在语音房中，请先退出");
    attachListeners();
    // Set before either service answers: a second enterRoom() is refused from now on, and late
    // answers have an id to be compared with.
    m_roomId = static_cast<uint32_t>(roomId);
    // In place before enterTrtc(), so that the answer finds an entry to complete.
    m_entry = Entry { std::move(callback) };
    enterTrtc(m_roomId, trtc::TRTCRoleAudience);
    joinForEntry(m_roomId);
}

void VoiceRoomClient::joinForEntry(uint32_t roomId)
{
    const std::weak_ptr<bool> alive = m_alive;
    const auto joined = [this, alive, roomId] {
        if (alive.expired())
            return;
        // A join that arrives for a room no longer current is undone, or the user would stay a
        // member unseen. If the room is current but no entry is waiting, the group is in use and
        // is left alone.
        if (m_entry && m_roomId == roomId)
            readSharedState(roomId);
        else if (m_roomId != roomId)
            m_im.quitGroup(std::to_string(roomId), nullptr, nullptr); // the entry was given up meanwhile
    };
    m_im.joinGroup(std::to_string(roomId), "", joined, [this, alive, roomId, joined](int code, const std::string& desc) {
        // `joined` looks at `alive` itself, so it can be called before the check below.
        if (code == kImAlreadyMember)
            return joined();
        if (!alive.expired() && m_entry && m_roomId == roomId)
            failEntry(code, "加入语音房失败：" + desc);
    });
}

void VoiceRoomClient::readSharedState(uint32_t roomId)
{
    const std::weak_ptr<bool> alive = m_alive;
    m_im.getGroupAttributes(std::to_string(roomId), {},
        [this, alive, roomId](const im::V2TIMManager::V2TIMGroupAttributes& attributes) {
            if (alive.expired() || !m_entry || m_roomId != roomId)
                return;
            const auto text = attributes.find("roomInfo");
            // Without this attribute the group was never set up as a voice room, or its state has
            // been cleared.
            if (text == attributes.end())
                return failEntry(kErrorRefused, "语音房信息缺失，无法进入");
            const std::optional<RoomInfo> info = RoomInfo::fromAttribute(roomId, text->second);
            // The number comes from the group's attributes, so it is bounded before it sizes the
            // seat list: 0 to 64 pass, while -1 and 65 end the entry.
            if (!info || info->seatSize < 0 || info->seatSize > kMostSeats)
                return failEntry(kErrorRefused, "语音房信息无法读取，无法进入");
            m_ownerId = info->ownerId;
            m_seats = seatsFrom(attributes, static_cast<size_t>(info->seatSize));
            // Marked before the delegate is called, as the delegate may leave the room from its
            // callback and so reset m_entry. entryStepDone() looks at m_entry again for that
            // reason.
            m_entry->imIn = true;
            if (auto listener = delegate()) {
                listener->onRoomInfoChange(*info);
                listener->onSeatListChange(m_seats);
            }
            entryStepDone();
        },
        [this, alive, roomId](int code, const std::string& desc) {
            if (!alive.expired() && m_entry && m_roomId == roomId)
                failEntry(code, "读取语音房信息失败：" + desc);
        });
}

// Called by both halves, in whichever order they finish. If TRTC is first, imIn is still false and
// nothing happens; the later call from readSharedState() then finds both set and answers.
void VoiceRoomClient::entryStepDone()
{
    if (!m_entry || !m_entry->trtcIn || !m_entry->imIn)
        return;
    // The entry is gone before the callback runs, so a callback that leaves the room does not find
    // it still under way.
    ActionCallback callback = std::move(m_entry->callback);
    m_entry.reset();
    if (callback)
        callback(0, "");
}

void VoiceRoomClient::failEntry(int code, const std::string& message)
{
    // Resetting the entry first means that the other half, if it fails or succeeds later, has
    // nothing left to answer and the callback runs only once.
    ActionCallback callback = m_entry ? std::move(m_entry->callback) : nullptr;
    m_entry.reset();
    // Read before clearRoom() forgets which room this was.
    const std::string group = groupId();
    m_trtc.exitRoom();
    m_im.quitGroup(group, nullptr, nullptr);
    clearRoom();
    if (auto listener = delegate())
        listener->onError(code, message);
    if (callback)
        callback(code, message);
}

// Forgets the room on this device only. Leaving TRTC and the group is up to the caller, and so are
// m_entry and m_createCallback, which stay untouched. Those still waiting for a seat are refused.
void VoiceRoomClient::clearRoom()
{
    failPendingSeats("已离开语音房");
    m_audioLost = false;
    m_audioGivenUp = false;
    m_reentryMembers.reset();
    m_startAfterReentry = false;
    m_roomId = 0;
    m_ownerId.clear();
    m_seats.clear();
}

void VoiceRoomClient::exitRoom(ActionCallback callback)
{
    // An entry under way gets a refusal, so its caller is not left waiting for an answer.
    if (m_entry) {
        ActionCallback entry = std::move(m_entry->callback);
        m_entry.reset();
        finishLater(entry, kErrorRefused, "已退出语音房");
    }
    // Being in no room already is what the caller wants, so this is a success.
    if (m_roomId == 0)
        return finishLater(callback, 0, "");
    const std::string group = groupId();
    const int seat = selfSeatIndex();
    if (seat >= 0) {
        SeatInfo free;
        // Mute belongs to the seat and not to the person on it: a muted seat stays muted for
        // whoever takes it next.
        free.mute = m_seats[static_cast<size_t>(seat)].mute;
        // Sent while the user is still in the group and before clearRoom() drops the seats and the
        // room id it needs.
        writeSeat(seat, free, nullptr);
    }
    m_createCallback.reset();
    m_trtc.exitRoom();
    clearRoom();
    // The owner cannot quit the group, only end it; either way the client
    // is out of the room.
    m_im.quitGroup(group, succeeding(callback), [callback](int, const std::string&) {
        if (callback)
            callback(0, "");
    });
}

void VoiceRoomClient::destroyRoom(ActionCallback callback)
{
    // An index of -1 asks for the owner check alone, without a seat.
    if (!checkOwner(callback, -1))
        return;
    const std::string group = groupId();
    m_createCallback.reset();
    m_trtc.exitRoom();
    // Forgotten first: the dismissal this device sends must not come back
    // to it as the end of a room it is still in.
    clearRoom();
    const std::weak_ptr<bool> alive = m_alive;
    m_im.dismissGroup(group, succeeding(callback), [this, alive, group, callback](int code, const std::string& desc) {
        if (alive.expired())
            return;
        // Any other refusal is passed on, though this device has left the room by then in either
        // case.
        if (code != kImNotOwner) {
            if (callback)
                callback(code, desc);
            return;
        }
        // IM does not count this user as the group's owner: clear the
        // shared state and tell the members that the room ended.
        m_im.deleteGroupAttributes(group, {}, nullptr, nullptr);
        const std::string ended = nlohmann::ordered_json { { "version", kStateVersion }, { "action", 200 } }.dump();
        m_im.sendGroupCustomMessage(ended, group, im::V2TIM_PRIORITY_NORMAL, succeeding(callback), failing(callback));
    });
}

// Finds this user's seat in any list, so a list that is not in m_seats yet can be searched too.
// Returns -1 if there is none. An empty user id matches nothing, which keeps a logged-out client
// from claiming a taken seat that has no name.
int VoiceRoomClient::seatOf(const std::vector<SeatInfo>& seats) const
{
    for (size_t i = 0; i < seats.size(); ++i) {
        if (seats[i].status == static_cast<int>(SeatStatus::Taken) && !m_userId.empty() && seats[i].userId == m_userId)
            return static_cast<int>(i);
    }
    return -1;
}

int VoiceRoomClient::selfSeatIndex() const
{
    return seatOf(m_seats);
}

// On false the callback has its refusal already and the caller must simply return. A negative
// index skips the seat check; others must name a seat, which lets callers index m_seats directly
// afterwards.
bool VoiceRoomClient::checkOwner(const ActionCallback& callback, int index)
{
    if (!isOwner()) {
        finishLater(callback, kErrorRefused, "只有房主可以这样做");
        return false;
    }
    if (index >= 0 && !validSeat(index)) {
        finishLater(callback, kErrorRefused, "没有这个麦位");
        return false;
    }
    return true;
}

// Replaces one attribute in IM and leaves m_seats as it is. The callback tells whether IM took the
// write, which is not yet proof that the seat list has changed.
void VoiceRoomClient::writeSeat(int index, const SeatInfo& seat, ActionCallback callback)
{
    m_im.setGroupAttributes(groupId(), { { "seat" + std::to_string(index), seat.toAttribute() } },
        succeeding(callback), failing(callback));
}

void VoiceRoomClient::enterSeat(int index, ActionCallback callback)
{
    // The seats are empty until readSharedState() has answered, so an entry that is only half done
    // is refused here as well.
    if (m_roomId == 0 || m_seats.empty())
        return finishLater(callback, kErrorRefused, "还未进入语音房");
    if (selfSeatIndex() >= 0)
        return finishLater(callback, kErrorRefused, "您已经在麦位上了");
    // An error code of its own lets the caller tell missing sound from a seat that cannot be had.
    if (m_audioLost)
        return finishLater(callback, kErrorNoAudioRoom, "语音连接已断开，暂时无法上麦");
    if (!validSeat(index))
        return finishLater(callback, kErrorRefused, "没有这个麦位");
    const SeatInfo& seat = m_seats[static_cast<size_t>(index)];
    if (seat.status == static_cast<int>(SeatStatus::Taken))
        return finishLater(callback, kErrorRefused, "这个麦位已经有人了");
    if (seat.status == static_cast<int>(SeatStatus::Closed))
        return finishLater(callback, kErrorRefused, "这个麦位已被锁定");
    SeatInfo taken { static_cast<int>(SeatStatus::Taken), seat.mute, m_userId };
    // The wait is registered before the write goes out, because writeTakenSeat() looks for it in
    // m_pendingSeats when the write fails.
    waitForSeat(index, m_userId, std::move(callback));
    writeTakenSeat(index, taken);
}

void VoiceRoomClient::pickSeat(int index, const std::string& userId, ActionCallback callback)
{
    if (!checkOwner(callback, index))
        return;
    // checkOwner() has checked the index, so reading the seat is within bounds. The seat keeps its
    // mute, and the wait below is for the picked user rather than for the owner.
    SeatInfo taken { static_cast<int>(SeatStatus::Taken), m_seats[static_cast<size_t>(index)].mute, userId };
    waitForSeat(index, userId, std::move(callback));
    writeTakenSeat(index, taken);
}

// Only a failed write ends the wait here. A success is not reported, because another device's
// write may still win; the seat's change decides that in resolvePendingSeats().
void VoiceRoomClient::writeTakenSeat(int index, const SeatInfo& seat)
{
    const std::string userId = seat.userId;
    writeSeat(index, seat, [this, alive = std::weak_ptr<bool>(m_alive), index, userId](int code, const std::string& message) {
        if (code == 0 || alive.expired())
            return;
        for (auto it = m_pendingSeats.begin(); it != m_pendingSeats.end(); ++it) {
            if (it->index != index || it->userId != userId)
                continue;
            it->timer->invalidate();
            // The callback is moved out and the entry erased before it runs, since it may ask for
            // a seat again and so change the list under the iterator.
            ActionCallback failed = std::move(it->callback);
            m_pendingSeats.erase(it);
            if (failed)
                failed(code, message);
            return;
        }
    });
}

void VoiceRoomClient::waitForSeat(int index, const std::string& userId, ActionCallback callback)
{
    PendingSeat pending { index, userId, std::move(callback), nullptr };
    // The seat's change may never come (the write got lost, or another
    // device's write won): the caller hears of it after a while all the
    // same.
    pending.timer = foundation::RunLoop::main().scheduleTimer(std::chrono::seconds(kSeatTimeoutSeconds),
        foundation::TimerRepeat::Once, [this, alive = std::weak_ptr<bool>(m_alive)](foundation::Timer& timer) {
            if (alive.expired())
                return;
            for (auto it = m_pendingSeats.begin(); it != m_pendingSeats.end(); ++it) {
                // Entries are found by their timer, because positions in the list shift as others
                // are settled and two waits may share a seat and a user.
                if (it->timer.get() != &timer)
                    continue;
                ActionCallback late = std::move(it->callback);
                m_pendingSeats.erase(it);
                if (late)
                    late(kErrorTimeout, "上麦超时，请稍后再试");
                return;
            }
        });
    // Added only once the timer is set, so entries in the list have a timer that can be stopped
    // without a null check.
    m_pendingSeats.push_back(std::move(pending));
}

// Compares the waits with the current seats. A seat that is still free leaves its wait alone; a
// taken or closed one settles it. If "a" waits for seat 2 and the list shows "b" there, "a" is
// refused; if it shows "a", the callback gets 0.
void VoiceRoomClient::resolvePendingSeats()
{
    // The callbacks run after the loop, when m_pendingSeats is consistent again, since they may
    // add or fail waits themselves.
    std::vector<std::pair<ActionCallback, bool>> done;
    for (auto it = m_pendingSeats.begin(); it != m_pendingSeats.end();) {
        const SeatInfo& seat = m_seats.at(static_cast<size_t>(it->index));
        const bool taken = seat.status == static_cast<int>(SeatStatus::Taken);
        if (!taken && seat.status != static_cast<int>(SeatStatus::Closed)) {
            ++it;
            continue;
        }
        it->timer->invalidate();
        done.emplace_back(std::move(it->callback), taken && seat.userId == it->userId);
        it = m_pendingSeats.erase(it);
    }
    for (auto& [callback, success] : done) {
        if (callback)
            callback(success ? 0 : kErrorRefused, success ? "" : "这个麦位已被占用");
    }
}

// Stops each timer, so that no timeout follows the refusal, and answers through finishLater(). The
// callbacks therefore run once clearRoom() and its caller are through, not in the middle of them.
void VoiceRoomClient::failPendingSeats(const std::string& why)
{
    std::vector<PendingSeat> pending = std::move(m_pendingSeats);
    m_pendingSeats.clear();
    for (PendingSeat& seat : pending) {
        seat.timer->invalidate();
        finishLater(seat.callback, kErrorRefused, why);
    }
}

void VoiceRoomClient::leaveSeat(ActionCallback callback)
{
    const int seat = selfSeatIndex();
    if (seat < 0)
        return finishLater(callback, kErrorRefused, "您不在麦位上");
    // A fresh SeatInfo drops the user; only the seat's mute is carried over. The callback comes
    // with the answer to the write, without a wait for the seat's change as in enterSeat().
    SeatInfo free;
    free.mute = m_seats[static_cast<size_t>(seat)].mute;
    writeSeat(seat, free, std::move(callback));
}

void VoiceRoomClient::kickSeat(int index, ActionCallback callback)
{
    if (!checkOwner(callback, index))
        return;
    SeatInfo free;
    free.mute = m_seats[static_cast<size_t>(index)].mute;
    writeSeat(index, free, std::move(callback));
}

void VoiceRoomClient::muteSeat(int index, bool isMute, ActionCallback callback)
{
    if (!checkOwner(callback, index))
        return;
    // The attribute is replaced as a whole, so the seat is copied with its status and user and
    // only the mute differs.
    SeatInfo seat = m_seats[static_cast<size_t>(index)];
    seat.mute = isMute;
    writeSeat(index, seat, std::move(callback));
}

void VoiceRoomClient::closeSeat(int index, bool isClose, ActionCallback callback)
{
    if (!checkOwner(callback, index))
        return;
    const SeatInfo& seat = m_seats[static_cast<size_t>(index)];
    // Closing writes an empty user id, which would throw out the person sitting there, so a taken
    // seat has to be freed first.
    if (isClose && seat.status == static_cast<int>(SeatStatus::Taken))
        return finishLater(callback, kErrorRefused, "麦位上有人，不能锁定");
    SeatInfo closed { static_cast<int>(isClose ? SeatStatus::Closed : SeatStatus::Free), seat.mute, "" };
    writeSeat(index, closed, std::move(callback));
}

void VoiceRoomClient::getUserInfoList(const std::optional<std::vector<std::string>>& userIds,
    UserListCallback callback)
{
    const auto fail = [callback](int code, const std::string& desc) {
        if (callback)
            callback(code, desc, {});
    };
    // With ids given, the profiles are asked for directly and no room is needed. Without them the
    // list is that of the current group's members. An empty list still counts as given.
    if (userIds) {
        m_im.getUsersInfo(*userIds, [callback](const std::vector<im::V2TIMUserFullInfo>& profiles) {
            std::vector<UserInfo> users;
            for (const im::V2TIMUserFullInfo& profile : profiles)
                users.push_back({ profile.userID, profile.nickName.value_or(""), profile.faceURL.value_or(""), false });
            if (callback)
                callback(0, "", users);
        }, fail);
        return;
    }
    if (m_roomId == 0) {
        // finishLater() does not fit this callback's three arguments, so the refusal is queued by
        // hand to keep the same late answer.
        if (callback)
            foundation::dispatchMainAsync([callback] { callback(kErrorRefused, "还未进入语音房", {}); });
        return;
    }
    m_im.getGroupMemberList(groupId(), im::V2TIM_GROUP_MEMBER_FILTER_COMMON, 0,
        [callback](uint64_t, const std::vector<im::V2TIMGroupMemberFullInfo>& members) {
            std::vector<UserInfo> users;
            for (const im::V2TIMGroupMemberFullInfo& member : members)
                users.push_back({ member.userID, member.nickName, member.faceURL, false });
            if (callback)
                callback(0, "", users);
        },
        fail);
}

void VoiceRoomClient::sendRoomTextMsg(const std::string& message, ActionCallback callback)
{
    if (m_roomId == 0)
        return finishLater(callback, kErrorRefused, "还未进入语音房");
    m_im.sendGroupTextMessage(message, groupId(), im::V2TIM_PRIORITY_NORMAL, succeeding(callback), failing(callback));
}

void VoiceRoomClient::sendRoomCustomMsg(const std::string& command, const std::string& message,
    ActionCallback callback)
{
    if (m_roomId == 0)
        return finishLater(callback, kErrorRefused, "还未进入语音房");
    const std::string data = nlohmann::ordered_json { { "version", kStateVersion }, { "action", 301 },
        { "command", command }, { "message", message } }.dump();
    m_im.sendGroupCustomMessage(data, groupId(), im::V2TIM_PRIORITY_NORMAL, succeeding(callback), failing(callback));
}

// Packs the command into a signalling invitation and returns the identifier IM gives it, which
// accepting, rejecting and cancelling refer to. The callback only tells whether the invitation was
// sent, not how it was answered.
std::string VoiceRoomClient::sendInvitation(const std::string& cmd, const std::string& userId,
    const std::string& content, ActionCallback callback)
{
    nlohmann::ordered_json data;
    data["version"] = 1;
    data["businessID"] = "VoiceRoom";
    data["platform"] = "iOS";
    data["extInfo"] = "";
    data["data"] = nlohmann::ordered_json { { "room_id", m_roomId }, { "cmd", cmd }, { "seat_number", content } };
    // `true` limits the invitation to users who are online, and the timeout of 0 means that IM
    // does not let it expire by itself.
    return m_im.invite(userId, data.dump(), true, nullptr, 0, succeeding(callback), failing(callback));
}

void VoiceRoomClient::acceptInvitation(const std::string& identifier, ActionCallback callback)
{
    m_im.accept(identifier, answerData(), succeeding(callback), failing(callback));
}

void VoiceRoomClient::rejectInvitation(const std::string& identifier, ActionCallback callback)
{
    m_im.reject(identifier, answerData(), succeeding(callback), failing(callback));
}

void VoiceRoomClient::cancelInvitation(const std::string& identifier, ActionCallback callback)
{
    m_im.cancel(identifier, answerData(), succeeding(callback), failing(callback));
}

void VoiceRoomClient::setAudioQuality(int quality)
{
    m_trtc.setAudioQuality(quality);
}

void VoiceRoomClient::startMicrophone()
{
    m_trtc.startLocalAudio();
}

void VoiceRoomClient::stopMicrophone()
{
    m_trtc.stopLocalAudio();
}

// Acts on this device's sound only. muteSeat() is the one that writes a mute into the shared seat.
void VoiceRoomClient::muteLocalAudio(bool mute)
{
    m_trtc.muteLocalAudio(mute);
}

void VoiceRoomClient::muteAllRemoteAudio(bool mute)
{
    m_trtc.muteAllRemoteAudio(mute);
}

void VoiceRoomClient::setAudioCaptureVolume(int volume)
{
    m_trtc.setAudioCaptureVolume(volume);
}

void VoiceRoomClient::setVoiceEarMonitorEnable(bool enable)
{
    m_trtc.getAudioEffectManager().enableVoiceEarMonitor(enable);
}

trtc::TXAudioEffectManager& VoiceRoomClient::getAudioEffectManager()
{
    return m_trtc.getAudioEffectManager();
}

// Returns the shared client to its state before any login. Unlike clearRoom(), it drops entries,
// creations and seat waits without calling them back, so nothing from one test answers into the
// next. The listeners stay registered and the IM group is not left.
void VoiceRoomClient::resetForTesting()
{
    VoiceRoomClient& client = sharedInstance();
    client.m_entry.reset();
    client.m_createCallback.reset();
    for (PendingSeat& pending : client.m_pendingSeats)
        pending.timer->invalidate();
    client.m_pendingSeats.clear();
    // Asked while m_roomId still tells whether there is a TRTC room to leave.
    if (client.m_roomId != 0)
        client.m_trtc.exitRoom();
    client.m_roomId = 0;
    client.m_audioLost = false;
    client.m_audioGivenUp = false;
    client.m_reentryMembers.reset();
    client.m_startAfterReentry = false;
    client.m_ownerId.clear();
    client.m_seats.clear();
    client.m_delegate.reset();
    client.m_logins.clear();
    client.m_loggedIn = false;
    client.m_sdkAppID = 0;
    client.m_userId.clear();
    client.m_userSig.clear();
    client.m_selfName.clear();
}

} // namespace vendors::voice_scenario
