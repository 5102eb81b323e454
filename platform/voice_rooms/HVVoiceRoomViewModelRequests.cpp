// Seat requests and invitations between the owner and the audience, the
// audience list and the message lines.

#include "platform/voice_rooms/HVVoiceRoomViewModel.h"

#include "platform/voice_rooms/HVAudienceInfoModel.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"
#include "platform/voice_rooms/HVSeatInvitation.h"
#include "platform/voice_rooms/HVTakeSeatInvitation.h"
#include "platform/voice_rooms/HVVoiceApplyInfoModel.h"
#include "platform/voice_rooms/HVVoiceRoomMsgEntity.h"
#include "platform/voice_rooms/HVVoiceRoomViewModelDelegate.h"
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "os/foundation/RunLoop.h"
#include "vendors/voice_scenario/VoiceRoomClient.h"

#include <cstdlib>

namespace {

// The commands the two sides exchange: a listener sends takeSeat to the owner, the owner sends
// pickSeat to a listener. onReceiveNewInvitation compares the same texts, so both ends must agree
// on them.
constexpr const char* kTakeSeat = "takeSeat";
constexpr const char* kPickSeat = "pickSeat";

// The seat number an invitation carries as text; 0 when it holds none.
int64_t seatNumberOf(const std::string& content)
{
    // Reads leading digits only: "3" gives 3, while "abc" or an empty text gives 0.
    return std::strtoll(content.c_str(), nullptr, 10);
}

} // namespace

// A listener asks for a seat. The owner is turned away, a room without requests is entered
// directly, and otherwise an invitation goes to the owner; the seat is then entered from
// onInviteeAccepted.
void HVVoiceRoomViewModel::startTakeSeatWithSeatIndex(int64_t seatIndex)
{
    const auto show = [this](const std::string& message) {
        tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(message); });
    };
    if (m_role == RoleOwner) {
        show("您是上麦主播");
        return;
    }
    if (!m_roomInfo->needRequest) {
        m_voiceRoom.enterSeat(static_cast<int>(seatIndex), weakly([](HVVoiceRoomViewModel& self, int code, const std::string& message) {
            self.tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(seatFailureText(code, message)); });
        }));
        return;
    }
    // The request is addressed to the owner, so it cannot be sent while the owner's id is unknown.
    if (m_roomInfo->ownerId.empty()) {
        show("房间还没有准备好");
        return;
    }
    // The id comes back at once and is stored before the completion can
    // arrive; a failed request stays stored, as a refused one does.
    const std::string identifier = m_voiceRoom.sendInvitation(kTakeSeat, m_roomInfo->ownerId, std::to_string(seatIndex),
        weakly([](HVVoiceRoomViewModel& self, int code, const std::string& message) {
            const std::string text = code == 0 ? "已发送上麦请求" : "发送上麦请求失败：" + message;
            self.tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(text); });
        }));
    // The acceptance is matched by invitation id, so the seat wanted is remembered under that id.
    m_mInvitationSeatDic[identifier] = seatIndex;
}

// Each side listens to one command: the owner to seat requests, a member to invitations. Any other
// pairing is dropped without a sound or a message.
void HVVoiceRoomViewModel::onReceiveNewInvitation(const std::string& identifier, const std::string& inviter,
    const std::string& cmd, const std::string& content)
{
    if (cmd == kTakeSeat && isOwnerRole()) {
        playSystemSound(kSoundRequest, true);
        recvTakeSeatWithIdentifier(identifier, inviter, content);
    } else if (cmd == kPickSeat && m_role == RoleMember) {
        playSystemSound(kSoundInvited, true);
        recvPickSeatWithIdentifier(identifier, cmd, content);
    }
}

// Takes in a seat request on the owner's side: a pending message line, the listener's entry marked
// pending, and the request stored for the microphone-request panel. If a user asks for seat 2 and
// then seat 5, the first line becomes handled and only the request for seat 5 remains to be
// accepted.
void HVVoiceRoomViewModel::recvTakeSeatWithIdentifier(const std::string& identifier, const std::string& inviter,
    const std::string& content)
{
    // A newer request of the member makes the older ones handled.
    const MsgList lines = m_msgEntityList;
    for (const std::shared_ptr<HVVoiceRoomMsgEntity>& line : lines) {
        if (line->userId == inviter && line->type == HVVoiceRoomMsgEntity::TypeRequestPending)
            line->type = HVVoiceRoomMsgEntity::TypeRequestHandled;
    }
    const auto found = m_memberAudienceDic.find(inviter);
    // Null when the inviter is not among the known audience. The request is still listed and
    // stored, with the user id standing in for the name.
    const std::shared_ptr<HVAudienceInfoModel> entry = found == m_memberAudienceDic.end() ? nullptr : found->second;
    // By now the older lines are already marked handled; a request without a seat number adds
    // nothing new.
    if (content.empty())
        return;

    const int64_t seatIndex = seatNumberOf(content);
    auto line = std::make_shared<HVVoiceRoomMsgEntity>();
    line->userId = inviter;
    line->userName = entry && entry->userInfo && !entry->userInfo->userName.empty() ? entry->userInfo->userName : inviter;
    line->content = line->userName + "申请上" + std::to_string(seatIndex) + "号麦";
    line->invitedId = identifier;
    line->type = HVVoiceRoomMsgEntity::TypeRequestPending;
    appendMsg(std::move(line), MsgTrim::Never);
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.refreshMsgView(); });

    if (entry) {
        entry->type = HVAudienceInfoModel::TypePending;
        replaceAudienceEntry(inviter, entry);
        tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.audienceListRefresh(); });
    }
    auto request = std::make_shared<HVTakeSeatInvitation>();
    request->identifier = identifier;
    request->seatIndex = seatIndex;
    // Keyed by user, so a newer request replaces the older one, and accepting answers the latest
    // identifier.
    m_mTakeSeatInvitationDic[inviter] = std::move(request);
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.refreshTakeInvitations(); });
}

// Joins the audience with the stored requests, in the order of the audience list. A request whose
// user is not in that list stays stored but gets no row. Every entry needs its userInfo, which is
// read unchecked.
std::vector<std::shared_ptr<HVVoiceApplyInfoModel>> HVVoiceRoomViewModel::getApplyAudienceList()
{
    std::vector<std::shared_ptr<HVVoiceApplyInfoModel>> rows;
    for (const std::shared_ptr<HVAudienceInfoModel>& entry : getRealMemberAudienceList()) {
        const auto request = m_mTakeSeatInvitationDic.find(entry->userInfo->userId);
        if (request == m_mTakeSeatInvitationDic.end())
            continue;
        auto row = std::make_shared<HVVoiceApplyInfoModel>();
        row->audience = entry;
        row->invitation = request->second;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Takes a user id, not an invitation id. An unknown user, or one without details, is ignored
// without a message.
void HVVoiceRoomViewModel::acceptTakeSeatWithIdentier(const std::string& userId)
{
    const auto found = m_memberAudienceDic.find(userId);
    if (found != m_memberAudienceDic.end() && found->second->userInfo)
        acceptTakeSeatInviattionWithUserInfo(*found->second->userInfo);
}

// Accepts the one stored request of the user. This only answers the invitation; the listener's own
// client then enters the seat.
void HVVoiceRoomViewModel::acceptTakeSeatInviattionWithUserInfo(const UserInfo& user)
{
    const auto found = m_mTakeSeatInvitationDic.find(user.userId);
    if (found == m_mTakeSeatInvitationDic.end()) {
        tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage("上麦邀请已过期"); });
        return;
    }
    // Copied out because the stored request is erased below, while the completion still needs the
    // identifier.
    const std::string identifier = found->second->identifier;
    m_voiceRoom.acceptInvitation(identifier,
        weakly([identifier](HVVoiceRoomViewModel& self, int code, const std::string&) {
            if (code != 0) {
                self.tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage("接受上麦邀请失败"); });
                return;
            }
            // The handled request shows again at the end of the list.
            for (const std::shared_ptr<HVVoiceRoomMsgEntity>& line : self.m_msgEntityList) {
                if (line->invitedId == identifier) {
                    line->type = HVVoiceRoomMsgEntity::TypeRequestHandled;
                    // The same line object is added again, not a copy, so both places in the list
                    // show it as handled.
                    self.appendMsg(line, MsgTrim::Never);
                    // The loop must end here: appending to the list being walked can invalidate
                    // its iterators.
                    break;
                }
            }
            self.tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.refreshMsgView(); });
        }));
    // Removed without waiting for the answer, so a second accept for this user finds nothing and
    // shows the expired text.
    m_mTakeSeatInvitationDic.erase(found);
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.refreshTakeInvitations(); });
}

// The owner invites a listener to the seat chosen earlier, kept in m_currentInvitateSeatIndex.
// Seats count from 1: index 3 reads position 2, while 0, negative numbers and numbers past the
// list end the call silently.
void HVVoiceRoomViewModel::sendInvitationWithUserInfo(const UserInfo& user)
{
    SeatList& seats = anchorSeatList();
    if (m_currentInvitateSeatIndex < 1 || static_cast<size_t>(m_currentInvitateSeatIndex) > seats.size())
        return;
    if (seats[static_cast<size_t>(m_currentInvitateSeatIndex - 1)]->isUsed) {
        tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage("该座位已有人上麦"); });
        return;
    }
    auto invitation = std::make_shared<HVSeatInvitation>();
    invitation->seatIndex = m_currentInvitateSeatIndex;
    invitation->inviteUserId = user.userId;
    const std::string identifier = m_voiceRoom.sendInvitation(kPickSeat, user.userId,
        std::to_string(m_currentInvitateSeatIndex), weakly([](HVVoiceRoomViewModel& self, int code, const std::string&) {
            if (code == 0)
                self.tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage("发送上麦邀请成功"); });
        }));
    // Keeps seat and listener together under the invitation id; onInviteeAccepted and
    // onInviteeRejected use it to know whom the answer concerns.
    m_mPickSeatInvitationDic[identifier] = std::move(invitation);
    if (m_memberAudienceDic.contains(user.userId)) {
        for (const std::shared_ptr<HVAudienceInfoModel>& entry : m_memberAudienceList) {
            // Marked as pending until the listener answers; a refusal sets the entry back to plain
            // audience.
            if (entry->userInfo && entry->userInfo->userId == user.userId)
                entry->type = HVAudienceInfoModel::TypePending;
        }
    }
    // The panel closes as soon as the invitation is handed over, not when its result arrives.
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.audiceneListWithShow(false); });
}

// Asks the member whether to take the offered seat. Button 0 agrees; any other index counts as a
// refusal.
void HVVoiceRoomViewModel::recvPickSeatWithIdentifier(const std::string& identifier, const std::string&,
    const std::string& content)
{
    if (content.empty())
        return;
    const std::string message = "主播邀请你上" + std::to_string(seatNumberOf(content)) + "号麦";
    tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) {
        screen.showActionSheetTitle("上麦邀请", message, { "同意", "拒绝" },
            { ui::Color::systemBlueColor(), ui::Color::systemRedColor() },
            weakly([identifier](HVVoiceRoomViewModel& self, int64_t index) { self.answerPickSeat(identifier, index == 0); }));
    });
}

// Sends the member's answer. Accepting does not enter the seat from here: the owner's side gets
// the acceptance in onInviteeAccepted and puts the member on the seat with pickSeat.
void HVVoiceRoomViewModel::answerPickSeat(const std::string& identifier, bool accept)
{
    if (accept) {
        // A failure is shown too: the member would otherwise wait for a seat
        // that never comes.
        m_voiceRoom.acceptInvitation(identifier, weakly([](HVVoiceRoomViewModel& self, int code, const std::string& message) {
            const std::string text = code == 0 ? "您同意了上麦邀请" : message;
            self.tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(text); });
        }));
        return;
    }
    m_voiceRoom.rejectInvitation(identifier, weakly([](HVVoiceRoomViewModel& self, int, const std::string&) {
        self.tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage("您拒绝了上麦邀请"); });
    }));
}

// The other side said yes. For a member this means the owner granted the seat request, so the
// member enters the seat; for the owner it means an invited listener agreed, so the owner seats
// that user. Unknown identifiers are ignored.
void HVVoiceRoomViewModel::onInviteeAccepted(const std::string& identifier, const std::string&)
{
    if (m_role == RoleMember) {
        const auto found = m_mInvitationSeatDic.find(identifier);
        if (found == m_mInvitationSeatDic.end())
            return;
        const int64_t seatIndex = found->second;
        // Removed before acting, so a repeated acceptance does nothing. The seat index was copied
        // first because erasing ends the iterator.
        m_mInvitationSeatDic.erase(found);
        enterInvitedSeat(seatIndex);
    } else if (isOwnerRole()) {
        const auto found = m_mPickSeatInvitationDic.find(identifier);
        if (found == m_mPickSeatInvitationDic.end())
            return;
        // Holding the pointer keeps the invitation alive once its entry is erased.
        const std::shared_ptr<HVSeatInvitation> invitation = found->second;
        m_mPickSeatInvitationDic.erase(found);
        pickInvitedSeat(invitation);
    }
}

// Searches by the seat's own number, not its position. onSeatListChange keeps seat 0, the owner's,
// out of this list, so asking for 0 finds nothing there.
std::shared_ptr<HVSeatInfoModel> HVVoiceRoomViewModel::seatWithIndex(int64_t seatIndex)
{
    for (const std::shared_ptr<HVSeatInfoModel>& seat : anchorSeatList()) {
        if (seat->seatIndex == seatIndex)
            return seat;
    }
    return nullptr;
}

void HVVoiceRoomViewModel::enterInvitedSeat(int64_t seatIndex)
{
    // A seat taken meanwhile is silently not entered.
    const std::shared_ptr<HVSeatInfoModel> seat = seatWithIndex(seatIndex);
    // isUsed reflects the latest seat list, which may have changed between the request and its
    // acceptance.
    if (!seat || seat->isUsed)
        return;
    m_voiceRoom.enterSeat(static_cast<int>(seatIndex), weakly([](HVVoiceRoomViewModel& self, int code, const std::string& message) {
        self.tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(seatFailureText(code, message)); });
    }));
}

// Seats the listener who accepted, unless the seat is gone or was taken in the meantime, in which
// case nothing is shown.
void HVVoiceRoomViewModel::pickInvitedSeat(const std::shared_ptr<HVSeatInvitation>& invitation)
{
    const std::shared_ptr<HVSeatInfoModel> seat = seatWithIndex(invitation->seatIndex);
    if (!seat || seat->isUsed)
        return;
    const std::string userId = invitation->inviteUserId;
    m_voiceRoom.pickSeat(static_cast<int>(invitation->seatIndex), userId,
        weakly([userId](HVVoiceRoomViewModel& self, int code, const std::string&) {
            // Looked up only when the answer arrives, as the listener may have left by then; the
            // toast is skipped in that case.
            const auto found = self.m_memberAudienceDic.find(userId);
            if (code != 0 || found == self.m_memberAudienceDic.end())
                return;
            const std::string text = found->second->userInfo->userName + "接受了您的上麦邀请";
            self.tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(text); });
        }));
}

// An invited listener said no. The invitation is dropped in any case; the toast and the audience
// update need the listener to be still known.
void HVVoiceRoomViewModel::onInviteeRejected(const std::string& identifier, const std::string&)
{
    const auto found = m_mPickSeatInvitationDic.find(identifier);
    if (found == m_mPickSeatInvitationDic.end())
        return;
    // Copied before the erase, which destroys the invitation's entry.
    const std::string userId = found->second->inviteUserId;
    m_mPickSeatInvitationDic.erase(found);
    const auto entry = m_memberAudienceDic.find(userId);
    if (entry == m_memberAudienceDic.end())
        return;
    // A copy, so the user's details stay valid whatever happens to the audience entry during the
    // update.
    const UserInfo user = *entry->second->userInfo;
    tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(user.userName + "拒绝上麦"); });
    // Undoes the pending mark that sendInvitationWithUserInfo set.
    changeAudienceWithStatus(HVAudienceInfoModel::TypeAudience, user);
}
