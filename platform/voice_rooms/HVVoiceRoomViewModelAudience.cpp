// The room's audience list and its message lines.

#include "platform/voice_rooms/HVVoiceRoomViewModel.h"

#include "platform/voice_rooms/HVAudienceInfoModel.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"
#include "platform/voice_rooms/HVVoiceRoomMsgEntity.h"
#include "platform/voice_rooms/HVSeatInvitation.h"
#include "platform/voice_rooms/HVTakeSeatInvitation.h"
#include "platform/voice_rooms/HVVoiceRoomViewModelDelegate.h"
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "os/foundation/RunLoop.h"

#include <algorithm>
#include <set>

// Keeps the room's audience in two structures, a list in arrival order and a map by user id, and
// appends the notice and chat lines. Enter and exit events change both structures together, add a
// notice and then ask the delegate to redraw. On the owner's device each entry also carries a
// kind, set directly by changeAudienceWithStatus or worked out again from the seats, sent
// invitations and received requests whenever the audience is read here. Line additions go through
// appendMsg, which keeps the message list bounded.
HVVoiceRoomViewModel::AudienceList HVVoiceRoomViewModel::getRealMemberAudienceList()
{
    // The panels that list the audience show each entry as the seats stand.
    if (isOwnerRole())
        followSeatsInAudience();
    AudienceList present;
    for (const std::shared_ptr<HVAudienceInfoModel>& entry : m_memberAudienceList) {
        // An entry counts as present only while the map knows its user too; entries without user
        // information are left out.
        if (entry->userInfo && m_memberAudienceDic.contains(entry->userInfo->userId))
            present.push_back(entry);
    }
    return present;
}

void HVVoiceRoomViewModel::changeAudienceWithStatus(int64_t status, const UserInfo& user)
{
    // The range test relies on TypeAudience being the lowest kind and TypePending the highest.
    if (status < HVAudienceInfoModel::TypeAudience || status > HVAudienceInfoModel::TypePending)
        return;
    if (isOwnerRole()) {
        const auto found = m_memberAudienceDic.find(user.userId);
        if (found != m_memberAudienceDic.end()) {
            const std::shared_ptr<HVAudienceInfoModel> entry = found->second;
            // An unchanged kind ends the call before the delegate is told, so an owner's caller
            // that needs a redraw regardless has to ask for it itself. On a member's device no
            // kind is stored and the redraw always follows.
            if (entry->type == status)
                return;
            entry->type = status;
            replaceAudienceEntry(user.userId, entry);
        }
    }
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.audienceListRefresh(); });
}

// Works in three passes: collect who is seated, collect who holds an unanswered invitation, then
// correct each entry against both sets. It changes the entries in place and tells the delegate
// nothing; the return value lets a caller decide on a redraw.
bool HVVoiceRoomViewModel::followSeatsInAudience()
{
    std::set<std::string> seated;
    const auto addSeated = [&](const std::shared_ptr<HVSeatInfoModel>& seat) {
        if (seat && seat->isUsed && seat->seatInfo)
            seated.insert(seat->seatInfo->userId);
    };
    addSeated(m_masterAnchor);
    for (const std::shared_ptr<HVSeatInfoModel>& seat : m_anchorSeatList)
        addSeated(seat);
    std::set<std::string> invited;
    for (const auto& [identifier, invitation] : m_mPickSeatInvitationDic)
        invited.insert(invitation->inviteUserId);
    bool changed = false;
    for (const std::shared_ptr<HVAudienceInfoModel>& entry : m_memberAudienceList) {
        if (!entry->userInfo)
            continue;
        const std::string& userId = entry->userInfo->userId;
        int64_t type = entry->type;
        // A seat outranks everything else: a pending member who now sits becomes seated. A seated
        // entry whose user is on no seat falls back to audience, and a pending one does so only
        // when neither an invitation nor a request backs it. An audience entry is never raised to
        // pending here.
        if (seated.contains(userId))
            type = HVAudienceInfoModel::TypeSeated;
        else if (type == HVAudienceInfoModel::TypeSeated)
            type = HVAudienceInfoModel::TypeAudience;
        else if (type == HVAudienceInfoModel::TypePending && !invited.contains(userId)
            && !m_mTakeSeatInvitationDic.contains(userId))
            type = HVAudienceInfoModel::TypeAudience;
        changed = changed || type != entry->type;
        entry->type = type;
    }
    return changed;
}

void HVVoiceRoomViewModel::replaceAudienceEntry(const std::string& userId,
    const std::shared_ptr<HVAudienceInfoModel>& entry)
{
    m_memberAudienceDic[userId] = entry;
    // The loop compares against a copy, so writing into the member list cannot disturb the search.
    const AudienceList list = m_memberAudienceList;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->userInfo && list[i]->userInfo->userId == userId)
            m_memberAudienceList[i] = entry;
    }
}

void HVVoiceRoomViewModel::onAudienceEnter(const UserInfo& user)
{
    if (user.userId == m_roomInfo->ownerId)
        return;
    // The owner test above comes first so that the owner's arrival leaves no notice line either.
    showNotifyMsg(user.userName + "进入房间", user.userName);
    addAudience(user);
}

void HVVoiceRoomViewModel::addAudience(const UserInfo& user)
{
    if (user.userId == m_roomInfo->ownerId)
        return;
    auto entry = std::make_shared<HVAudienceInfoModel>();
    entry->userInfo = std::make_shared<UserInfo>(user);
    // The entry is owned by the model and stores this action, so a strong capture of the model
    // would form a cycle and keep both alive. The user is captured by value because the action
    // runs long after the event's reference is gone.
    entry->action = weakly([user](HVVoiceRoomViewModel& self, bool accept) {
        if (!accept) {
            self.sendInvitationWithUserInfo(user);
            return;
        }
        self.acceptTakeSeatInviattionWithUserInfo(user);
        self.tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.audiceneListWithShow(false); });
    });
    // Map and list are filled under one test, so a repeated enter event cannot list the member
    // twice.
    if (!m_memberAudienceDic.contains(user.userId)) {
        m_memberAudienceDic[user.userId] = entry;
        m_memberAudienceList.push_back(entry);
    }
    // Needed on the owner's device: a fresh entry already has the audience kind, so the call below
    // returns without a redraw.
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.audienceListRefresh(); });
    changeAudienceWithStatus(HVAudienceInfoModel::TypeAudience, user);
}

void HVVoiceRoomViewModel::onAudienceExit(const UserInfo& user)
{
    if (user.userId == m_roomInfo->ownerId)
        return;
    showNotifyMsg(user.userName + "退出房间", user.userName);
    std::erase_if(m_memberAudienceList, [&](const std::shared_ptr<HVAudienceInfoModel>& entry) {
        return entry->userInfo && entry->userInfo->userId == user.userId;
    });
    m_memberAudienceDic.erase(user.userId);
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) {
        screen.refreshAnchorInfos();
        screen.audienceListRefresh();
    });
    // The entry is already gone, so this changes no kind and only asks for another redraw of the
    // list.
    changeAudienceWithStatus(HVAudienceInfoModel::TypeAudience, user);
}

void HVVoiceRoomViewModel::showNotifyMsg(const std::string& content, const std::string& userName)
{
    auto line = std::make_shared<HVVoiceRoomMsgEntity>();
    line->userName = userName;
    line->content = content;
    appendMsg(std::move(line), MsgTrim::WhenFull);
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.refreshMsgView(); });
}

void HVVoiceRoomViewModel::onRecvRoomTextMsg(const std::string& message, const UserInfo& user)
{
    auto line = std::make_shared<HVVoiceRoomMsgEntity>();
    line->userId = user.userId;
    line->userName = user.userName;
    line->content = message;
    msgEntity(std::move(line));
}

void HVVoiceRoomViewModel::msgEntity(std::shared_ptr<HVVoiceRoomMsgEntity> entity)
{
    if (!entity)
        return;
    // Because the append waits for the main queue, a notice added in the meantime stands before
    // this chat line. A model released by then drops the line.
    foundation::dispatchMainAsync(weakly([entity](HVVoiceRoomViewModel& self) {
        self.appendMsg(entity, MsgTrim::WhenFull);
        self.tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.refreshMsgView(); });
    }));
}

void HVVoiceRoomViewModel::appendMsg(std::shared_ptr<HVVoiceRoomMsgEntity> entity, MsgTrim trim)
{
    // The test runs before the append: at 1000 lines nothing is dropped and the list grows to
    // 1001; the next trimmed line removes 100 and leaves 902. Lines added with MsgTrim::Never can
    // push the list further past the limit, and one trim still removes only 100.
    if (trim == MsgTrim::WhenFull && m_msgEntityList.size() > kMsgListLimit)
        m_msgEntityList.erase(m_msgEntityList.begin(), m_msgEntityList.begin() + kMsgTrimCount);
    m_msgEntityList.push_back(std::move(entity));
}
