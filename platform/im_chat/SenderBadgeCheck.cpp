/*
 * Looks up a sender's group role and administrator standing once and keeps the answers. check
 * starts both lookups; as each reply arrives it is stored, and tellWaiting runs the callbacks
 * queued through whenAnswered. Until its own reply is in, each confirmed getter returns nothing.
 * Replies hold the object weakly, so it has to be owned by a shared_ptr, as create arranges.
 */
#include "platform/im_chat/SenderBadgeCheck.h"

#include "platform/account/HVAccountHelper.h"

#include "vendors/im/V2TIMManager.h"

std::shared_ptr<SenderBadgeCheck> SenderBadgeCheck::create(std::string groupID)
{
    return std::shared_ptr<SenderBadgeCheck>(new SenderBadgeCheck(std::move(groupID)));
}

SenderBadgeCheck::SenderBadgeCheck(std::string groupID)
    : m_groupID(std::move(groupID))
{
}

std::optional<uint32_t> SenderBadgeCheck::confirmedRole(const std::string& sender) const
{
    const auto found = m_roles.find(sender);
    return found == m_roles.end() ? std::nullopt : std::optional<uint32_t>(found->second);
}

std::optional<bool> SenderBadgeCheck::confirmedAdministrator(const std::string& sender) const
{
    const auto found = m_administrators.find(sender);
    return found == m_administrators.end() ? std::nullopt : std::optional<bool>(found->second);
}

void SenderBadgeCheck::check(const std::string& sender)
{
    if (sender.empty() || m_asked[sender])
        return;
    // Marked before asking, so repeated calls send nothing more, even after a failed lookup.
    m_asked[sender] = true;
    std::weak_ptr<SenderBadgeCheck> weak = weak_from_this();
    if (m_groupID.empty()) {
        m_roles[sender] = 0;
    } else {
        vendors::im::V2TIMManager::sharedInstance().getGroupMembersInfo(m_groupID, { sender },
            [weak, sender](const std::vector<vendors::im::V2TIMGroupMemberFullInfo>& members) {
                auto self = weak.lock();
                if (!self)
                    return;
                // Role 0 stays when the reply does not list the sender.
                uint32_t role = 0;
                for (const auto& member : members) {
                    if (member.userID == sender)
                        role = member.role;
                }
                self->m_roles[sender] = role;
                self->tellWaiting(sender);
            },
            [weak, sender](int, const std::string&) {
                // A role that cannot be confirmed confirms no badge.
                if (auto self = weak.lock()) {
                    self->m_roles[sender] = 0;
                    self->tellWaiting(sender);
                }
            });
    }
    HVAccountHelper::checkManagementWithUserId(sender, [weak, sender](bool isAdministrator) {
        if (auto self = weak.lock()) {
            self->m_administrators[sender] = isAdministrator;
            self->tellWaiting(sender);
        }
    });
}

// The callback runs once, at the next reply of either kind; to hear the other one too, it must be
// queued again.
void SenderBadgeCheck::whenAnswered(const std::string& sender, std::function<void()> answered)
{
    if (answered)
        m_waiting[sender].push_back(std::move(answered));
}

void SenderBadgeCheck::tellWaiting(const std::string& sender)
{
    const auto found = m_waiting.find(sender);
    if (found == m_waiting.end())
        return;
    // The list is taken out before the calls, so a callback can queue itself again without
    // disturbing this loop.
    std::vector<std::function<void()>> waiting = std::move(found->second);
    m_waiting.erase(found);
    for (const auto& answered : waiting)
        answered();
}
