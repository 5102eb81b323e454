#include "tools/standin-server/ImService.h"

#include <algorithm>

// Signalling: one user invites others with a text of data; an invitee
// accepts or refuses, the inviter may cancel. The invitation lives here until
// every invitee answered or the inviter cancelled it, and the service checks
// who may do which: only an invitee answers, only the inviter cancels.
//
// An invitation that is not for online users only is also kept as messages:
// the invitation and each answer or cancel become a custom message in the
// one-to-one conversation of the inviter and each invitee, whose data is the
// signalling record the IM SDK reads back as call signalling. Online-only
// invitations (the voice rooms') leave no trace in any conversation.

namespace standin {

namespace {

constexpr int kSignallingBadArguments = 6017;
// The IM SDK's codes for an invitation that is unknown or already over, and
// for an answer or a cancel by a user who may not give it.
constexpr int kSignallingInvalidInvitation = 8010;
constexpr int kSignallingNoPermission = 8011;
// The action of a stored signalling record; a time-out (5) is never made
// here, since the stand-in lets invitations wait for ever.
constexpr int kSignallingInvite = 1;
constexpr int kSignallingCancel = 2;
constexpr int kSignallingAccept = 3;
constexpr int kSignallingReject = 4;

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

// The signalling record a stored invitation message carries, in the field
// order the IM SDK writes it.
std::string signallingRecord(const std::string& inviteId, const nlohmann::json& invitation, int actionType,
    const std::string& data)
{
    nlohmann::ordered_json record;
    record["businessID"] = 1;
    record["inviteID"] = inviteId;
    record["inviter"] = invitation["inviter"].get<std::string>();
    record["actionType"] = actionType;
    record["inviteeList"] = invitation["inviteeList"].get<std::vector<std::string>>();
    record["data"] = data;
    record["timeout"] = invitation["timeout"].get<int64_t>();
    record["groupID"] = invitation["groupID"].get<std::string>();
    return record.dump();
}

} // namespace

void ImService::storeSignallingMessageLocked(const std::string& sender, const std::string& receiver,
    const std::string& record)
{
    nlohmann::json message = stampedMessageLocked(sender, { { "elemType", "custom" }, { "data", record } });
    message["userID"] = receiver;
    m_messages.push_back(message);
    // No client sent it, so both sides hear it, the acting user's devices too.
    const nlohmann::json frame = { { "event", "newMessage" }, { "message", message } };
    for (const std::string& user : { sender, receiver }) {
        deliverLocked(user, frame);
        const std::string conversationId = conversationIdOf(message, user);
        m_conversations[user][conversationId].deleted = false;
        announceConversationLocked(user, conversationId);
    }
}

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
    // An invitation without the flag stays online-only, as it always was. A
    // group's invitation has no one-to-one conversation to be kept in.
    const bool stored = request.value("onlineUserOnly", nlohmann::json(true)) == false && groupId.empty();
    const nlohmann::json timeout = request.value("timeout", nlohmann::json(0));
    nlohmann::json& invitation = m_invitations[inviteId];
    invitation = { { "inviter", user }, { "groupID", groupId }, { "pending", pending }, { "inviteeList", pending },
        { "data", request["data"] }, { "stored", stored },
        { "timeout", timeout.is_number_integer() && timeout.get<int64_t>() > 0 ? timeout.get<int64_t>() : 0 } };
    const nlohmann::json event = { { "event", "signalingNewInvitation" }, { "inviteID", inviteId },
        { "inviter", user }, { "groupID", groupId }, { "inviteeList", pending }, { "data", request["data"] } };
    for (const std::string& invitee : pending)
        deliverLocked(invitee, event);
    if (stored) {
        const std::string record = signallingRecord(inviteId, invitation, kSignallingInvite, request["data"].get<std::string>());
        for (const std::string& invitee : pending)
            storeSignallingMessageLocked(user, invitee, record);
    }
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
        if (invitation["stored"] == true) {
            const std::string record = signallingRecord(inviteId, invitation, kSignallingCancel, data);
            for (const std::string& invitee : pending)
                storeSignallingMessageLocked(user, invitee, record);
        }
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
    if (invitation["stored"] == true) {
        const bool accepted = op == "acceptInvitation";
        storeSignallingMessageLocked(user, invitation["inviter"],
            signallingRecord(inviteId, invitation, accepted ? kSignallingAccept : kSignallingReject, data));
    }
    if (pending.empty())
        m_invitations.erase(found);
    else
        invitation["pending"] = pending;
    return signallingReply();
}

} // namespace standin
