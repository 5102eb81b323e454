/*
 * Sends signalling requests to the service and turns incoming signalling data into invitations.
 * Inviting, accepting, rejecting and cancelling each become one simpleRequest whose outcome
 * reaches succ or fail, and the inviteID ties them together. Incoming data takes two paths: an
 * event is handed to the registered listeners, while a custom message is parsed on demand into a
 * V2TIMSignalingInfo. No record of open invitations is kept here, so callers must hold on to the
 * id.
 */
#include "vendors/im/V2TIMManager.h"

#include "vendors/im/ImJsonRead.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <random>

// Signalling invitations: the client names each invitation, so that the
// caller has its id before the service answered.

namespace vendors::im {

namespace {

// The user's id, a dash and 64 random bits as 16 zero-padded hex digits: a draw of 255 for "ann"
// gives "ann-00000000000000ff". The generator is seeded once and then shared by later calls.
std::string newInviteId(const std::string& user)
{
    static std::mt19937_64 generator { std::random_device {}() };
    // 16 hex digits and the terminating null.
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(generator()));
    return user + "-" + suffix;
}

} // namespace

// The returned id says nothing about success: it is handed back even when the request later ends
// in fail.
std::string V2TIMManager::invite(const std::string& invitee, const std::string& data, bool onlineUserOnly,
    const V2TIMOfflinePushInfo*, int timeout, V2TIMSucc succ, V2TIMFail fail)
{
    const std::string inviteID = newInviteId(m_loginUser);
    simpleRequest({ { "op", "invite" }, { "inviteID", inviteID }, { "inviteeList", nlohmann::json::array({ invitee }) },
                      { "data", data }, { "onlineUserOnly", onlineUserOnly }, { "timeout", timeout } },
        std::move(succ), std::move(fail));
    return inviteID;
}

// accept, reject and cancel differ only in their op. The id is not checked here, so an unknown one
// is for the service to answer.
void V2TIMManager::accept(const std::string& inviteID, const std::string& data, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "acceptInvitation" }, { "inviteID", inviteID }, { "data", data } }, std::move(succ),
        std::move(fail));
}

void V2TIMManager::reject(const std::string& inviteID, const std::string& data, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "rejectInvitation" }, { "inviteID", inviteID }, { "data", data } }, std::move(succ),
        std::move(fail));
}

void V2TIMManager::cancel(const std::string& inviteID, const std::string& data, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "cancelInvitation" }, { "inviteID", inviteID }, { "data", data } }, std::move(succ),
        std::move(fail));
}

std::optional<V2TIMSignalingInfo> V2TIMManager::getSignallingInfo(const V2TIMMessage& message) const
{
    if (!message.customElem)
        return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value instead of throwing, as a
    // custom message may hold anything.
    const nlohmann::json record = nlohmann::json::parse(message.customElem->data, nullptr, false);
    const int64_t action = imInt(record, "actionType");
    // The action must be in range before the cast to the enum further down.
    if (imInt(record, "businessID") != 1 || action < SignalingActionType_Invite
        || action > SignalingActionType_Invite_Timeout || imText(record, "inviteID").empty())
        return std::nullopt;
    V2TIMSignalingInfo info;
    info.inviteID = imText(record, "inviteID");
    info.inviter = imText(record, "inviter");
    info.inviteeList = imTextList(record, "inviteeList");
    info.groupID = imText(record, "groupID");
    info.data = imText(record, "data");
    const int64_t timeout = imInt(record, "timeout");
    // A timeout that is not positive or does not fit becomes 0: 30 stays 30, while -5 and
    // 3000000000 both give 0.
    info.timeout = timeout > 0 && timeout <= INT32_MAX ? static_cast<int>(timeout) : 0;
    info.actionType = static_cast<V2TIMSignalingActionType>(action);
    return info;
}

void V2TIMManager::handleSignalingEvent(const std::string& kind, const nlohmann::json& event)
{
    const std::string inviteID = imText(event, "inviteID");
    const std::string data = imText(event, "data");
    // Iterates over a copy, so a listener that registers or unregisters during its callback does
    // not invalidate the loop.
    const std::vector<V2TIMSignalingListener*> listeners = m_signalingListeners;
    for (V2TIMSignalingListener* listener : listeners) {
        if (kind == "signalingNewInvitation") {
            listener->onReceiveNewInvitation(inviteID, imText(event, "inviter"), imText(event, "groupID"),
                imTextList(event, "inviteeList"), data);
        } else if (kind == "signalingInviteeAccepted") {
            listener->onInviteeAccepted(inviteID, imText(event, "invitee"), data);
        } else if (kind == "signalingInviteeRejected") {
            listener->onInviteeRejected(inviteID, imText(event, "invitee"), data);
        } else if (kind == "signalingInvitationCancelled") {
            listener->onInvitationCancelled(inviteID, imText(event, "inviter"), data);
        }
    }
}

} // namespace vendors::im
