#include "vendors/im/V2TIMManager.h"

#include "vendors/im/ImJsonRead.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>

// Signalling invitations: the client names each invitation, so that the
// caller has its id before the service answered.

namespace vendors::im {

namespace {

std::string newInviteId(const std::string& user)
{
    static std::mt19937_64 generator { std::random_device {}() };
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(generator()));
    return user + "-" + suffix;
}

} // namespace

std::string V2TIMManager::invite(const std::string& invitee, const std::string& data, bool,
    const V2TIMOfflinePushInfo*, int, V2TIMSucc succ, V2TIMFail fail)
{
    const std::string inviteID = newInviteId(m_loginUser);
    simpleRequest({ { "op", "invite" }, { "inviteID", inviteID }, { "inviteeList", nlohmann::json::array({ invitee }) },
                      { "data", data } },
        std::move(succ), std::move(fail));
    return inviteID;
}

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

void V2TIMManager::handleSignalingEvent(const std::string& kind, const nlohmann::json& event)
{
    const std::string inviteID = imText(event, "inviteID");
    const std::string data = imText(event, "data");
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
