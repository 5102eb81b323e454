/*
 * The room client's reaction to IM and TRTC events. The Listener methods pass some events straight
 * to the delegate and hand the rest to VoiceRoomClient methods that work on the room's state. At
 * the centre is the attribute change: it rebuilds m_seats, compares the old list with the new one
 * to report seat events and steer the local audio, then settles waiting seat requests. On the
 * owner's device, members missing from the audio room lose their seats through kickSeat.
 * Dismissal, recycling and the owner's end message all finish in roomEnded, which takes the client
 * out before the delegate hears of it.
 */
#include "vendors/voice_scenario/VoiceRoomClient.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/trtc/TRTCCloud.h"
#include "vendors/voice_scenario/VoiceRoomClientDelegate.h"
#include "vendors/voice_scenario/VoiceRoomClientListener.h"

#include "os/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

// What the IM and TRTC clients report, turned into the room client's state
// and its delegate's calls.

namespace vendors::voice_scenario {

namespace {

constexpr int kActionRoomDestroyed = 200;
// Carries a "command" and a "message" text for the app; any other integer action is ignored.
constexpr int kActionCustom = 301;

UserInfo userOf(const im::V2TIMGroupMemberInfo& member)
{
    return { member.userID, member.nickName, member.faceURL, false };
}

// Reads a text field from a peer's JSON without throwing: a missing key or a value of another type
// gives an empty string. A "seat_number" sent as the number 3 therefore reads as empty, while "3"
// reads as "3". The caller must have checked that object is a JSON object.
std::string textOf(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool isTaken(const SeatInfo& seat)
{
    return seat.status == static_cast<int>(SeatStatus::Taken);
}

} // namespace

void VoiceRoomClient::Listener::onMemberEnter(const std::string& groupID, const MemberList& memberList)
{
    // The room id is tested before the group id, because groupId() of a client in no room is the
    // text "0".
    if (!m_client || m_client->m_roomId == 0 || groupID != m_client->groupId())
        return;
    for (const im::V2TIMGroupMemberInfo& member : memberList) {
        // The local user's own join is not news to the delegate.
        if (member.userID == m_client->m_userId)
            continue;
        if (auto listener = m_client->delegate())
            listener->onAudienceEnter(userOf(member));
    }
}

void VoiceRoomClient::Listener::onMemberLeave(const std::string& groupID, const im::V2TIMGroupMemberInfo& member)
{
    if (!m_client || m_client->m_roomId == 0 || groupID != m_client->groupId())
        return;
    if (auto listener = m_client->delegate())
        listener->onAudienceExit(userOf(member));
}

void VoiceRoomClient::Listener::onGroupDismissed(const std::string& groupID, const im::V2TIMGroupMemberInfo*)
{
    if (m_client && m_client->m_roomId != 0 && groupID == m_client->groupId())
        m_client->roomEnded();
}

void VoiceRoomClient::Listener::onGroupRecycled(const std::string& groupID, const im::V2TIMGroupMemberInfo*)
{
    if (m_client && m_client->m_roomId != 0 && groupID == m_client->groupId())
        m_client->roomEnded();
}

void VoiceRoomClient::Listener::onGroupAttributeChanged(const std::string& groupID,
    const std::map<std::string, std::string>& attributes)
{
    if (m_client)
        m_client->onAttributesChanged(groupID, attributes);
}

void VoiceRoomClient::Listener::onRecvGroupTextMessage(const std::string&, const std::string& groupID,
    const im::V2TIMGroupMemberInfo& sender, const std::string& text)
{
    if (!m_client || m_client->m_roomId == 0 || groupID != m_client->groupId())
        return;
    if (auto listener = m_client->delegate())
        listener->onRecvRoomTextMsg(text, userOf(sender));
}

void VoiceRoomClient::Listener::onRecvGroupCustomMessage(const std::string&, const std::string& groupID,
    const im::V2TIMGroupMemberInfo& sender, const std::string& customData)
{
    if (m_client)
        m_client->onGroupCustomMessage(groupID, sender.userID, userOf(sender), customData);
}

void VoiceRoomClient::Listener::onReceiveNewInvitation(const std::string& inviteID, const std::string& inviter,
    const std::string&, const std::vector<std::string>&, const std::string& data)
{
    if (m_client)
        m_client->onInvitation(inviteID, inviter, data);
}

void VoiceRoomClient::Listener::onInviteeAccepted(const std::string& inviteID, const std::string& invitee,
    const std::string&)
{
    // Unlike a new invitation, the answers to one are passed on without checking the room; the
    // delegate matches them by inviteID.
    if (auto listener = m_client ? m_client->delegate() : nullptr)
        listener->onInviteeAccepted(inviteID, invitee);
}

void VoiceRoomClient::Listener::onInviteeRejected(const std::string& inviteID, const std::string& invitee,
    const std::string&)
{
    if (auto listener = m_client ? m_client->delegate() : nullptr)
        listener->onInviteeRejected(inviteID, invitee);
}

void VoiceRoomClient::Listener::onInvitationCancelled(const std::string& inviteID, const std::string& inviter,
    const std::string&)
{
    if (auto listener = m_client ? m_client->delegate() : nullptr)
        listener->onInvitationCancelled(inviteID, inviter);
}

void VoiceRoomClient::Listener::onEnterRoom(int64_t result)
{
    if (m_client)
        m_client->onTrtcEnter(result);
}

void VoiceRoomClient::Listener::onExitRoom(int reason)
{
    if (m_client)
        m_client->onTrtcExit(reason);
}

void VoiceRoomClient::Listener::onSwitchRole(int errorCode, const std::string&)
{
    // Only a refused switch is reported; a successful one passes silently. The text tells the
    // player that the voice connection is broken and speaking from a seat is not possible for now.
    if (errorCode == 0 || !m_client)
        return;
    if (auto listener = m_client->delegate())
        listener->onLocalAudioFailed(errorCode, "语音连接已断开，暂时无法上麦发言");
}

void VoiceRoomClient::Listener::onRemoteUserEnterRoom(const std::string& userId)
{
    if (m_client)
        m_client->onRemoteUserEntered(userId);
}

void VoiceRoomClient::Listener::onRemoteUserLeaveRoom(const std::string& userId, int)
{
    if (m_client)
        m_client->onRemoteUserLeft(userId);
}

void VoiceRoomClient::Listener::onUserAudioAvailable(const std::string& userId, bool available)
{
    // The sense is inverted on the way: available true becomes mute false.
    if (auto listener = m_client ? m_client->delegate() : nullptr)
        listener->onUserMicrophoneMute(userId, !available);
}

void VoiceRoomClient::Listener::onUserVoiceVolume(const std::vector<trtc::TRTCVolumeInfo>& userVolumes,
    uint32_t totalVolume)
{
    if (auto listener = m_client ? m_client->delegate() : nullptr)
        listener->onUserVolumeUpdate(userVolumes, totalVolume);
}

void VoiceRoomClient::Listener::onError(int errorCode, const std::string& errorMessage)
{
    auto listener = m_client ? m_client->delegate() : nullptr;
    if (!listener)
        return;
    // Not being in the audio room is reported as a local audio failure, with a text for the player
    // saying the microphone cannot be opened for now. Other codes go on with TRTC's own message.
    if (errorCode == trtc::kTRTCErrorNotInRoom)
        listener->onLocalAudioFailed(errorCode, "语音连接已断开，暂时无法打开麦克风");
    else
        listener->onError(errorCode, errorMessage);
}

// Builds exactly count seats, so that the position in the list is the seat index. The map must
// hold the group's whole attribute set: with count 3 and only "seat0" and "seat2" present, seat 1
// is built from nullopt rather than kept from the previous list.
std::vector<SeatInfo> VoiceRoomClient::seatsFrom(const std::map<std::string, std::string>& attributes, size_t count)
{
    std::vector<SeatInfo> seats;
    for (size_t i = 0; i < count; ++i) {
        const auto found = attributes.find("seat" + std::to_string(i));
        seats.push_back(SeatInfo::fromAttribute(
            found == attributes.end() ? std::nullopt : std::optional<std::string>(found->second)));
    }
    return seats;
}

void VoiceRoomClient::onAttributesChanged(const std::string& groupID,
    const std::map<std::string, std::string>& attributes)
{
    // Until the entry read the room's state there are no seats to compare
    // with; that read brings whatever changed meanwhile.
    if (m_roomId == 0 || groupID != groupId() || (m_entry && !m_entry->imIn))
        return;
    // The number of seats is the one read at entry: a later "roomInfo" is
    // not read again.
    const std::vector<SeatInfo> before = m_seats;
    // Replaced before any delegate call, so that a delegate asking for seats() gets the new list.
    // Passing before.size() keeps both lists the same length, which the comparisons below rely on
    // when they index both.
    m_seats = seatsFrom(attributes, before.size());
    if (auto listener = delegate())
        listener->onSeatListChange(m_seats);
    applySeatChanges(before, m_seats);
    followSeatWithAudio(before, m_seats);
    // Comes last, when the seat list, the delegate and the local audio already reflect the change.
    resolvePendingSeats();
}

// Reports at most one status event per seat, chosen by the new status first: Taken, then Closed,
// then what the seat was before. Closed to Taken thus reports only the entry, and Taken to Closed
// only the closing. A mute change is compared separately, so one seat can report both. Both lists
// must have the same length.
void VoiceRoomClient::applySeatChanges(const std::vector<SeatInfo>& before, const std::vector<SeatInfo>& after)
{
    const std::shared_ptr<VoiceRoomClientDelegate> listener = delegate();
    for (size_t i = 0; i < after.size(); ++i) {
        const int index = static_cast<int>(i);
        const SeatInfo& old = before[i];
        const SeatInfo& now = after[i];
        if (old.status != now.status) {
            if (isTaken(now)) {
                // The profile may arrive after this method returned, so the block asks for the
                // delegate again instead of keeping the one fetched above alive.
                withUser(now.userId, [this, index](const UserInfo& user) {
                    if (auto late = delegate())
                        late->onAnchorEnterSeat(index, user);
                });
            } else if (now.status == static_cast<int>(SeatStatus::Closed)) {
                if (listener)
                    listener->onSeatClose(index, true);
            } else if (old.status == static_cast<int>(SeatStatus::Closed)) {
                if (listener)
                    listener->onSeatClose(index, false);
            } else {
                // The new record no longer describes who sat here, so the user id comes from the
                // old one.
                withUser(old.userId, [this, index](const UserInfo& user) {
                    if (auto late = delegate())
                        late->onAnchorLeaveSeat(index, user);
                });
            }
        }
        if (old.mute != now.mute && listener)
            listener->onSeatMute(index, now.mute);
    }
}

// Acts on the local user's seat alone, by its index before and after, -1 meaning none. From -1 to
// a muted seat 2 it switches to anchor, starts the audio and mutes it. From seat 1 to seat 3 the
// role and capture stay and only the mute flag is applied again. From seat 2 to -1 it stops the
// audio and goes back to audience.
void VoiceRoomClient::followSeatWithAudio(const std::vector<SeatInfo>& before, const std::vector<SeatInfo>& after)
{
    const int was = seatOf(before);
    const int is = seatOf(after);
    if (is >= 0) {
        const bool mute = after[static_cast<size_t>(is)].mute;
        if (was < 0) {
            // Out of the audio room the switch fails, and the delegate hears
            // of it; the audio follows the seat once back in.
            m_trtc.switchRole(trtc::TRTCRoleAnchor);
            if (m_audioLost)
                m_startAfterReentry = true;
            else
                m_trtc.startLocalAudio();
            m_trtc.muteLocalAudio(mute);
        } else if (was != is || before[static_cast<size_t>(was)].mute != mute) {
            m_trtc.muteLocalAudio(mute);
        }
    } else if (was >= 0) {
        m_trtc.stopLocalAudio();
        // A start still owed from a seat taken while the link was down must not happen once that
        // seat is gone.
        m_startAfterReentry = false;
        // Out of the audio room the role is set on the way back in.
        if (!m_audioLost)
            m_trtc.switchRole(trtc::TRTCRoleAudience);
    }
}

// Calls block with the user's profile, or with the id and empty names when the lookup fails or
// returns no matching profile. The blocks given here capture this, so m_alive is checked first: a
// lookup that ends after the client is destroyed calls nothing.
void VoiceRoomClient::withUser(const std::string& userId, std::function<void(const UserInfo&)> block)
{
    const std::weak_ptr<bool> alive = m_alive;
    m_im.getUsersInfo({ userId },
        [alive, userId, block](const std::vector<im::V2TIMUserFullInfo>& profiles) {
            if (alive.expired())
                return;
            UserInfo user { userId, "", "", false };
            for (const im::V2TIMUserFullInfo& profile : profiles) {
                if (profile.userID == userId)
                    user = { userId, profile.nickName.value_or(""), profile.faceURL.value_or(""), false };
            }
            block(user);
        },
        [alive, userId, block](int, const std::string&) {
            // The seat changed all the same: report it with the id alone.
            if (!alive.expired())
                block(UserInfo { userId, "", "", false });
        });
}

void VoiceRoomClient::onGroupCustomMessage(const std::string& groupID, const std::string& sender,
    const UserInfo& user, const std::string& data)
{
    if (m_roomId == 0 || groupID != groupId())
        return;
    // With exceptions turned off, malformed text gives a discarded value, which fails the
    // is_object test below. That test has to come first, since value() throws on anything but an
    // object.
    const nlohmann::json message = nlohmann::json::parse(data, nullptr, false);
    // COMPAT: peers write the version as the text "1.0"; anything else is
    // not a message of this room.
    if (!message.is_object() || message.value("version", nlohmann::json()) != "1.0")
        return;
    const nlohmann::json action = message.value("action", nlohmann::json());
    if (!action.is_number_integer())
        return;
    if (action == kActionRoomDestroyed) {
        // Only the owner ends a room; a member's claim to it changes nothing.
        if (sender == m_ownerId)
            roomEnded();
    } else if (action == kActionCustom) {
        if (auto listener = delegate())
            listener->onRecvRoomCustomMsg(textOf(message, "command"), textOf(message, "message"), user);
    }
}

// Passes an invitation on only if each layer fits: an object with a numeric version of at least 1
// and the expected businessID, whose "data" object names the current room. A version of 1 passes;
// 0.5 or the text "1" does not. Whatever fails is dropped without an answer to the inviter.
void VoiceRoomClient::onInvitation(const std::string& identifier, const std::string& inviter,
    const std::string& data)
{
    if (m_roomId == 0)
        return;
    const nlohmann::json invitation = nlohmann::json::parse(data, nullptr, false);
    if (!invitation.is_object())
        return;
    const nlohmann::json version = invitation.value("version", nlohmann::json());
    if (!version.is_number() || version.get<double>() < 1 || textOf(invitation, "businessID") != "VoiceRoom")
        return;
    const nlohmann::json body = invitation.value("data", nlohmann::json());
    if (!body.is_object())
        return;
    const nlohmann::json roomId = body.value("room_id", nlohmann::json());
    // Compared as 64-bit values, since room ids reach 4294967295, beyond a signed 32-bit integer.
    if (!roomId.is_number_integer() || roomId.get<int64_t>() != static_cast<int64_t>(m_roomId))
        return;
    const std::string cmd = textOf(body, "cmd");
    // Only the owner offers seats: an offer from anyone else would seat this
    // user at the sender's word.
    if (cmd == "pickSeat" && inviter != m_ownerId)
        return;
    if (auto listener = delegate())
        listener->onReceiveNewInvitation(identifier, inviter, cmd, textOf(body, "seat_number"));
}

void VoiceRoomClient::onRemoteUserLeft(const std::string& userId)
{
    // Every device hears the departure, but only the owner may kick, so the others leave the seat
    // to the owner's device.
    if (!isOwner())
        return;
    // A member who left the audio room cannot speak from the seat any more.
    for (size_t i = 0; i < m_seats.size(); ++i) {
        if (isTaken(m_seats[i]) && m_seats[i].userId == userId)
            kickSeat(static_cast<int>(i), nullptr);
    }
}

void VoiceRoomClient::onRemoteUserEntered(const std::string& userId)
{
    // The set exists only between checkSeatsAfterReentry and its queued check; at other times
    // arrivals are not recorded.
    if (m_reentryMembers)
        m_reentryMembers->insert(userId);
}

// Opens m_reentryMembers for onRemoteUserEntered to fill, then compares the seats with it in a
// later main-queue turn. With seats held by the owner, A and B and only A reported present, B's
// seat is kicked.
void VoiceRoomClient::checkSeatsAfterReentry()
{
    if (!isOwner())
        return;
    // The audio room names the members present right after the entry's
    // answer, in the same turn of the main queue: the check runs after.
    m_reentryMembers.emplace();
    foundation::dispatchMainAsync([this, alive = std::weak_ptr<bool>(m_alive), roomId = m_roomId] {
        if (alive.expired())
            return;
        // Moving the set out leaves the optional engaged, so the reset is still needed to end the
        // collecting.
        std::set<std::string> present = std::move(m_reentryMembers).value_or(std::set<std::string> {});
        m_reentryMembers.reset();
        // The world may have changed before this block ran: in another room, or with the link down
        // again, the collected names say nothing about who is absent.
        if (m_roomId != roomId || m_audioLost || !isOwner())
            return;
        for (size_t i = 0; i < m_seats.size(); ++i) {
            const std::string& userId = m_seats[i].userId;
            // The owner is skipped because the audio room reports remote users only, so the own id
            // would always look absent.
            if (isTaken(m_seats[i]) && userId != m_userId && !present.contains(userId))
                kickSeat(static_cast<int>(i), nullptr);
        }
    });
}

// Order matters here: the group id is copied first because clearRoom forgets the room it is
// derived from, and the delegate is told last, when the client is already out.
void VoiceRoomClient::roomEnded()
{
    const std::string group = groupId();
    if (m_entry) {
        // Moved out before the reset, which would destroy it; the waiting enterRoom caller then
        // gets a failure saying the room was dissolved.
        ActionCallback entry = std::move(m_entry->callback);
        m_entry.reset();
        finishLater(entry, kErrorRefused, "语音房已解散");
    }
    m_createCallback.reset();
    m_trtc.exitRoom();
    // A group that still stands (the owner sent the end as a message) is
    // left too.
    m_im.quitGroup(group, nullptr, nullptr);
    clearRoom();
    if (auto listener = delegate())
        listener->onRoomDestroy(group);
}

} // namespace vendors::voice_scenario
