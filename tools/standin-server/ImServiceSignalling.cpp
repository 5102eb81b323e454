#include "tools/standin-server/ImService.h"

#include <algorithm>

// Signalling: one user invites others with a text of data; an invitee
// accepts or refuses, the inviter may cancel. The invitation lives here until
// every invitee answered or the inviter cancelled it, and the service checks
// who may do which: only an invitee answers, only the inviter cancels.

namespace standin {

namespace {

constexpr int kSignallingBadArguments = 6017;
// The IM SDK's codes for an invitation that is unknown or already over, and
// for an answer or a cancel by a user who may not give it.
constexpr int kSignallingInvalidInvitation = 8010;
constexpr int kSignallingNoPermission = 8011;

nlohmann::json signallingReply(nlohmann::json fields = nlohmann::json::object())
{
    fields["code"] = 0;
    fields["desc"] = "";
    return fields;
}

nlohmann::json signallingRefusal(int code, std::string desc)
{
    return { { "code", code }, { "desc", std::move(desc) } };
}

} // namespace

nlohmann::json ImService::inviteLocked(const std::string& user, const nlohmann::json& request)
{
    const std::string inviteId = imTextField(request, "inviteID");
    const nlohmann::json invitees = request.value("inviteeList", nlohmann::json());
    if (inviteId.empty() || !invitees.is_array() || invitees.empty() || !request.value("data", nlohmann::json()).is_string())
        return signallingRefusal(kSignallingBadArguments, "an invitation needs its id, invitees and data");
    if (m_invitations.contains(inviteId))
        return signallingRefusal(kSignallingBadArguments, "the invitation id is in use");
    std::vector<std::string> pending;
    for (const auto& invitee : invitees) {
        if (!invitee.is_string() || invitee.get<std::string>().empty() || invitee == user)
            return signallingRefusal(kSignallingBadArguments, "an invitee is no other user");
        if (std::find(pending.begin(), pending.end(), invitee) == pending.end())
            pending.push_back(invitee);
    }
    const std::string groupId = imTextField(request, "groupID");
    if (!groupId.empty() && !m_groups.member(groupId, user))
        return signallingRefusal(kSignallingNoPermission, "not a member of the group");
    m_invitations[inviteId] = { { "inviter", user }, { "groupID", groupId }, { "pending", pending },
        { "data", request["data"] } };
    const nlohmann::json event = { { "event", "signalingNewInvitation" }, { "inviteID", inviteId },
        { "inviter", user }, { "groupID", groupId }, { "inviteeList", pending }, { "data", request["data"] } };
    for (const std::string& invitee : pending)
        deliverLocked(invitee, event);
    return signallingReply({ { "inviteID", inviteId } });
}

nlohmann::json ImService::answerInvitationLocked(const std::string& user, const std::string& op,
    const nlohmann::json& request)
{
    const std::string inviteId = imTextField(request, "inviteID");
    const auto found = m_invitations.find(inviteId);
    if (found == m_invitations.end())
        return signallingRefusal(kSignallingInvalidInvitation, "no such invitation");
    nlohmann::json& invitation = found->second;
    const std::string data = imTextField(request, "data");
    std::vector<std::string> pending = invitation["pending"];
    if (op == "cancelInvitation") {
        if (invitation["inviter"] != user)
            return signallingRefusal(kSignallingNoPermission, "only the inviter cancels an invitation");
        const nlohmann::json event = { { "event", "signalingInvitationCancelled" }, { "inviteID", inviteId },
            { "inviter", user }, { "data", data } };
        for (const std::string& invitee : pending)
            deliverLocked(invitee, event);
        m_invitations.erase(found);
        return signallingReply();
    }
    const auto mine = std::find(pending.begin(), pending.end(), user);
    if (mine == pending.end())
        return signallingRefusal(kSignallingNoPermission, "only a waiting invitee answers an invitation");
    pending.erase(mine);
    const nlohmann::json event = { { "event", op == "acceptInvitation" ? "signalingInviteeAccepted" : "signalingInviteeRejected" },
        { "inviteID", inviteId }, { "invitee", user }, { "data", data } };
    deliverLocked(invitation["inviter"], event);
    for (const std::string& other : pending)
        deliverLocked(other, event);
    if (pending.empty())
        m_invitations.erase(found);
    else
        invitation["pending"] = pending;
    return signallingReply();
}

} // namespace standin
