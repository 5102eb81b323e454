/*
 * Carries out the group and friend operations of the IM service and tells the affected members
 * through events and chat tips. Client requests enter through groupRequestLocked, which picks a
 * helper by operation name; the server's own control calls enter through memberControl and reach
 * the same join, quit and role helpers. Methods whose names end in Locked use the shared groups,
 * applications, messages and conversations without locking, so m_mutex must already be held; those
 * without the suffix take it themselves. Where members are removed, the order of change and
 * delivery decides who hears of it, because events go to the members of that moment.
 */
#include "tools/standin-server/ImService.h"

#include "tools/standin-server/ImSession.h"

#include <algorithm>

// Group profiles, members, joining and leaving, roles and join requests, the
// friend lists, and the control operations on members and messages. The
// service decides every right: a client's request names only what it asks.

namespace standin {

namespace {

// These codes go out in the code field of a refusal. None may be 0, because memberControl tells
// success from refusal by comparing that field with 0.
constexpr int kGroupBadArguments = 6017;
constexpr int kGroupMissing = 10010;
constexpr int kGroupNoRight = 10007;
constexpr int kGroupOwnerCannotQuit = 10009;
constexpr int kGroupAlreadyMember = 10013;
constexpr int kGroupJoinForbidden = 10014;
constexpr int kGroupNoApplication = 10015;
// The per-member results of a removal, as the IM SDK numbers them.
constexpr int kKickResultRemoved = 1;
constexpr int kKickResultInvalid = 2;
// Members a member list page holds at most.
constexpr size_t kMemberPage = 50;
// The IM SDK's group change types of the fields a member may change.
// The kinds of the group tips the service posts, and their sender.
constexpr int kTipsJoin = 1;
constexpr int kTipsQuit = 3;
constexpr int kTipsKicked = 4;
constexpr int kTipsSetAdmin = 5;
constexpr int kTipsCancelAdmin = 6;
constexpr int kTipsGroupInfoChange = 7;
constexpr const char* kImSystemSender = "@TIM#SYSTEM";

// The keys setGroupInfoLocked accepts, each with the type number it announces. Custom fields are
// not in this table: they are announced as type 6, with their own name in key.
constexpr std::pair<const char*, int> kGroupChangeTypes[] = {
    { "groupName", 1 }, { "introduction", 2 }, { "notification", 3 }, { "faceURL", 4 }, { "allMuted", 8 },
    { "groupAddOpt", 10 },
};

// Takes the payload by value and adds the success code and an empty description, so a caller
// passes only its own fields; a code or desc among them would be overwritten.
nlohmann::json groupReply(nlohmann::json fields = nlohmann::json::object())
{
    fields["code"] = 0;
    fields["desc"] = "";
    return fields;
}

nlohmann::json groupRefusal(int code, std::string desc)
{
    return { { "code", code }, { "desc", std::move(desc) } };
}

// An empty role, which stands for a user who is not in the group, gives false, so callers need no
// separate membership check before asking for manager rights.
bool imManagesGroup(const std::optional<int>& role)
{
    return role && (*role == kImRoleOwner || *role == kImRoleAdmin);
}

// Gives JSON null rather than an object with an empty userID when there is no operator.
nlohmann::json imOperatorJson(const std::optional<std::string>& user)
{
    return user ? nlohmann::json { { "userID", *user } } : nlohmann::json();
}

} // namespace

// Works for outsiders too: without a member record the result holds only userID, nickName and
// faceURL. joinLocked relies on this for applicants. Role and join time come from the record, so a
// caller that needs them must ask while the user is still a member.
nlohmann::json ImService::memberJsonLocked(const std::string& groupId, const std::string& userId) const
{
    const nlohmann::json profile = profileLocked(userId);
    nlohmann::json member = { { "userID", userId }, { "nickName", profile["nickName"] },
        { "faceURL", profile["faceURL"] } };
    if (const nlohmann::json* record = m_groups.member(groupId, userId)) {
        for (const char* key : { "role", "joinTime" })
            member[key] = (*record)[key];
        // Only a member who has a name card (empty or not) sends one.
        if ((*record)["nameCard"].is_string())
            member["nameCard"] = (*record)["nameCard"];
    }
    return member;
}

// Stores a system message in the group and delivers it to the current members. Call it after the
// membership change: memberCount and the recipients are both taken at this moment, so someone just
// removed is neither counted nor told.
void ImService::postGroupTipsLocked(const std::string& groupId, int type, const nlohmann::json& opMember,
    const nlohmann::json& memberList, nlohmann::json fields)
{
    fields["type"] = type;
    fields["opMember"] = opMember;
    fields["memberList"] = memberList;
    fields["memberCount"] = m_groups.memberIds(groupId).size();
    // A tip shows in the chat only: it neither counts as unread nor becomes
    // the conversation's last message, so the conversation lists do not move.
    nlohmann::json message = stampedMessageLocked(kImSystemSender,
        { { "elemType", "groupTips" }, { "groupTips", fields }, { "excludedFromUnreadCount", true },
            { "excludedFromLastMessage", true } });
    // Set before the message is stored, so the stored copy has it as well; memberControl later
    // tells group messages from direct ones by the presence of this key.
    message["groupID"] = groupId;
    m_messages.push_back(message);
    deliverToMembersLocked(groupId, { { "event", "newMessage" }, { "message", message } });
}

// Describes the group as one user sees it. The group must exist, since the pointer is used without
// a check; callers test hasGroup first or take the id from the user's own groups. For an outsider
// role and joinTime stay 0.
nlohmann::json ImService::groupInfoLocked(const std::string& groupId, const std::string& user) const
{
    const nlohmann::json& group = *m_groups.group(groupId);
    nlohmann::json info = { { "groupID", groupId }, { "memberCount", group["members"].size() }, { "role", 0 },
        { "joinTime", 0 }, { "recvOpt", 0 } };
    for (const char* key : { "groupType", "groupName", "notification", "introduction", "faceURL", "allMuted",
             "groupAddOpt", "customInfo", "owner", "createTime" })
        info[key] = group[key];
    if (const nlohmann::json* member = m_groups.member(groupId, user)) {
        info["role"] = (*member)["role"];
        info["joinTime"] = (*member)["joinTime"];
    }
    // Both levels are tested before reading, so a user without a stored conversation keeps the
    // default recvOpt of 0 and this const method creates no entry. The stored value is the one
    // setGroupReceiveMessageOpt writes.
    if (m_conversations.contains(user) && m_conversations.at(user).contains("group_" + groupId))
        info["recvOpt"] = m_conversations.at(user).at("group_" + groupId).recvOpt;
    return info;
}

// Either admits the user at once or files a request for the managers, depending on the group's
// groupAddOpt. With askAlways the option is ignored and a request is always filed, even for a
// group that is closed or open to anyone; memberControl uses this for joinApplication. Both
// outcomes reply with code 0, so the reply alone does not tell whether the user is now a member.
nlohmann::json ImService::joinLocked(const std::string& user, const std::string& groupId, const std::string& message,
    bool askAlways)
{
    const nlohmann::json* group = m_groups.group(groupId);
    if (!group)
        return groupRefusal(kGroupMissing, "group not found");
    // Tested before the joining option, so a member of a closed group gets 10013 and not 10014.
    if (m_groups.member(groupId, user))
        return groupRefusal(kGroupAlreadyMember, "already a member of the group");
    const int addOpt = (*group)["groupAddOpt"];
    if (addOpt == kImAddForbid && !askAlways)
        return groupRefusal(kGroupJoinForbidden, "the group takes no new members");
    if (addOpt == kImAddAny && !askAlways) {
        addJoinedMemberLocked(user, groupId);
        return groupReply();
    }
    // A newer request of the same user replaces the waiting one.
    std::erase_if(m_applications, [&](const nlohmann::json& application) {
        // Only waiting requests match. Answered ones have another handleStatus and stay in the
        // list, where getGroupApplicationList still shows them.
        return application["groupID"] == groupId && application["fromUser"] == user
            && application["handleStatus"] == 0;
    });
    const nlohmann::json profile = profileLocked(user);
    // A handleStatus of 0 marks the request as waiting; the search, the unread count and
    // hasWaitingApplication all depend on it. toUser names the owner, although admins are told of
    // the request and may answer it too.
    m_applications.push_back({ { "groupID", groupId }, { "fromUser", user }, { "fromUserNickName", profile["nickName"] },
        { "fromUserFaceUrl", profile["faceURL"] }, { "toUser", (*group)["owner"] }, { "addTime", nowSeconds() },
        { "requestMsg", message }, { "handledMsg", "" }, { "type", 0 }, { "handleStatus", 0 }, { "handleResult", 0 } });
    const nlohmann::json event = { { "event", "receiveJoinApplication" }, { "groupID", groupId },
        { "member", memberJsonLocked(groupId, user) }, { "opReason", message } };
    // Ordinary members are not told of requests, only those who could answer them.
    for (const std::string& member : m_groups.memberIds(groupId)) {
        if (imManagesGroup(m_groups.roleOf(groupId, member)))
            deliverLocked(member, event);
    }
    return groupReply();
}

// The common last step of a free join, an accepted request and a join made by the server. It
// checks neither rights nor the joining option, so that is up to the caller.
void ImService::addJoinedMemberLocked(const std::string& user, const std::string& groupId)
{
    // Comes first so that the member JSON below has a role and join time, and so that the newcomer
    // is among the receivers of memberEnter and of the tip.
    m_groups.addMember(groupId, user, kImRoleMember, nowSeconds());
    const nlohmann::json joined = memberJsonLocked(groupId, user);
    deliverToMembersLocked(groupId, { { "event", "memberEnter" }, { "groupID", groupId },
                                        { "memberList", { joined } } });
    announceConversationLocked(user, "group_" + groupId);
    postGroupTipsLocked(groupId, kTipsJoin, joined, nlohmann::json::array({ joined }));
}

// Removes the user at their own wish. The owner is refused, so a group is not left without one
// this way; the owner ends it with dismissGroup instead.
nlohmann::json ImService::quitLocked(const std::string& user, const std::string& groupId)
{
    const std::optional<int> role = m_groups.roleOf(groupId, user);
    if (!role)
        return groupRefusal(kGroupNoRight, "not a member of the group");
    if (*role == kImRoleOwner)
        return groupRefusal(kGroupOwnerCannotQuit, "the owner cannot quit the group");
    // Read before the removal, because role, join time and name card come from the member record
    // that the next line takes away.
    const nlohmann::json member = memberJsonLocked(groupId, user);
    m_groups.removeMembers(groupId, { user });
    deliverToMembersLocked(groupId, { { "event", "memberLeave" }, { "groupID", groupId }, { "member", member } });
    // The user is no longer a member by now and so gets neither memberLeave nor the tip; this
    // separate event tells them.
    deliverLocked(user, { { "event", "quitFromGroup" }, { "groupID", groupId } });
    postGroupTipsLocked(groupId, kTipsQuit, member, nlohmann::json::array());
    return groupReply();
}

// Removes several members in one request. The list is checked in full before anything changes, so
// one malformed id or one member the user may not remove refuses the whole request and everybody
// stays.
nlohmann::json ImService::kickLocked(const std::string& user, const std::string& groupId, const nlohmann::json& members)
{
    const std::optional<int> role = m_groups.roleOf(groupId, user);
    if (!imManagesGroup(role))
        return groupRefusal(kGroupNoRight, "only the owner and admins remove members");
    if (!members.is_array() || members.empty())
        return groupRefusal(kGroupBadArguments, "memberList is no list of members");
    std::vector<std::string> kicked;
    nlohmann::json list = nlohmann::json::array();
    nlohmann::json results = nlohmann::json::array();
    for (const auto& id : members) {
        if (!id.is_string())
            return groupRefusal(kGroupBadArguments, "memberList holds no user id");
        const std::optional<int> theirs = m_groups.roleOf(groupId, id);
        // A user who is not in the group has nothing to lose: that member's
        // result says so and the others still go.
        if (!theirs) {
            results.push_back({ { "userID", id }, { "result", kKickResultInvalid } });
            continue;
        }
        // The owner removes anyone but the owner; an admin only plain members.
        if (*theirs == kImRoleOwner || (*role == kImRoleAdmin && *theirs != kImRoleMember))
            return groupRefusal(kGroupNoRight, "that member cannot be removed by this user");
        // An id given twice is removed and reported once. For the list a, x, a with x outside the
        // group, the results are a with 1 and x with 2.
        if (std::find(kicked.begin(), kicked.end(), id) != kicked.end())
            continue;
        kicked.push_back(id);
        list.push_back(memberJsonLocked(groupId, id));
        results.push_back({ { "userID", id }, { "result", kKickResultRemoved } });
    }
    // If the list named outsiders only, nothing is sent and the reply still has code 0; the
    // per-user results tell the caller that nobody was removed.
    if (!kicked.empty()) {
        // Sent while the removed are still members, so that they hear of it themselves. The tip
        // after the removal reaches only those who remain and has the reduced member count.
        deliverToMembersLocked(groupId, { { "event", "memberKicked" }, { "groupID", groupId },
                                            { "opUser", imOperatorJson(user) }, { "memberList", list } });
        m_groups.removeMembers(groupId, kicked);
        postGroupTipsLocked(groupId, kTipsKicked, memberJsonLocked(groupId, user), list);
    }
    return groupReply({ { "resultList", results } });
}

// Makes a member an admin or takes that away. An empty opUser means the server itself acts, and
// the owner check is skipped; a client request always passes its user. The owner role can neither
// be given nor taken here.
nlohmann::json ImService::setRoleLocked(const std::optional<std::string>& opUser, const std::string& groupId,
    const std::string& userId, int role)
{
    // An empty optional also differs from the owner role, so an operator who is not in the group
    // is refused by the same test.
    if (opUser && m_groups.roleOf(groupId, *opUser) != kImRoleOwner)
        return groupRefusal(kGroupNoRight, "only the owner gives and takes admin rights");
    const std::optional<int> theirs = m_groups.roleOf(groupId, userId);
    if (!theirs || *theirs == kImRoleOwner || (role != kImRoleAdmin && role != kImRoleMember))
        return groupRefusal(kGroupBadArguments, "only members other than the owner take the roles 200 and 300");
    // Repeating the present role succeeds without an event or a tip, so members see only real
    // changes.
    if (*theirs == role)
        return groupReply();
    // Precedes the event because memberJsonLocked reads the stored role; built earlier, the event
    // would show the old one.
    m_groups.setRole(groupId, userId, role);
    nlohmann::json event = { { "event", role == kImRoleAdmin ? "grantAdministrator" : "revokeAdministrator" },
        { "groupID", groupId }, { "memberList", { memberJsonLocked(groupId, userId) } } };
    if (opUser)
        event["opUser"] = imOperatorJson(opUser);
    deliverToMembersLocked(groupId, event);
    // The tip always has an operator object: for a change by the server its userID is empty,
    // whereas the event above leaves opUser out entirely.
    postGroupTipsLocked(groupId, role == kImRoleAdmin ? kTipsSetAdmin : kTipsCancelAdmin,
        opUser ? memberJsonLocked(groupId, *opUser) : nlohmann::json { { "userID", "" } },
        event["memberList"]);
    return groupReply();
}

// Applies the fields it can use and passes over the rest, so a bad field does not stop the others.
// The reply has code 0 even if nothing was applied; what was applied shows in the groupInfoChanged
// event.
nlohmann::json ImService::setGroupInfoLocked(const std::string& user, const std::string& groupId,
    const nlohmann::json& info)
{
    if (!imManagesGroup(m_groups.roleOf(groupId, user)))
        return groupRefusal(kGroupNoRight, "only the owner and admins change the group");
    if (!info.is_object())
        return groupRefusal(kGroupBadArguments, "info is not an object");
    nlohmann::json& group = *m_groups.group(groupId);
    nlohmann::json changes = nlohmann::json::array();
    for (const auto& [key, type] : kGroupChangeTypes) {
        if (!info.contains(key))
            continue;
        // The option arrives as whatever kind of integer the JSON reader
        // made of it; the others must match the stored kind.
        if (key == std::string("groupAddOpt")) {
            // The integer test must come first, as the range comparisons mean something only for a
            // number. A value outside the range is skipped like a wrong type.
            if (!info[key].is_number_integer() || info[key] < kImAddForbid || info[key] > kImAddAny)
                continue;
            group[key] = info[key].get<int>();
        } else if (info[key].type() != group[key].type()) {
            continue;
        } else {
            group[key] = info[key];
        }
        // The value is always sent as text: strings go as they are, other kinds in their JSON
        // form, so allMuted set to true is announced as "true".
        changes.push_back({ { "type", type }, { "key", "" },
            { "value", info[key].is_string() ? info[key].get<std::string>() : info[key].dump() } });
    }
    if (info.contains("customInfo") && info["customInfo"].is_object()) {
        // Merges key by key: names absent from the request keep their stored values, and values
        // that are not strings are skipped.
        for (const auto& [key, value] : info["customInfo"].items()) {
            if (!value.is_string())
                continue;
            group["customInfo"][key] = value;
            changes.push_back({ { "type", 6 }, { "key", key }, { "value", value } });
        }
    }
    if (!changes.empty()) {
        deliverToMembersLocked(groupId, { { "event", "groupInfoChanged" }, { "groupID", groupId },
                                            { "changeInfoList", changes } });
    }
    // The profile fields members see (name, introduction, announcement,
    // picture) also leave a tip in the chat.
    nlohmann::json shown = nlohmann::json::array();
    // Picks the tip's entries out of all changes. If groupName (1) and allMuted (8) change
    // together, the event lists both but the tip only groupName; a change of allMuted alone leaves
    // no tip.
    for (const auto& change : changes) {
        if (change["type"] >= 1 && change["type"] <= 4)
            shown.push_back(change);
    }
    if (!shown.empty()) {
        postGroupTipsLocked(groupId, kTipsGroupInfoChange, memberJsonLocked(groupId, user), nlohmann::json::array(),
            { { "groupChangeInfoList", shown } });
    }
    return groupReply();
}

// Closes a waiting request and, if accepted, makes the applicant a member. It is reached before
// the dispatcher's group check, so the role test here is what stops requests for groups the user
// does not manage.
nlohmann::json ImService::answerApplicationLocked(const std::string& user, const nlohmann::json& request)
{
    const std::string groupId = imTextField(request, "groupID");
    const std::string applicant = imTextField(request, "userID");
    if (!imManagesGroup(m_groups.roleOf(groupId, user)))
        return groupRefusal(kGroupNoRight, "only the owner and admins answer join requests");
    auto application = std::find_if(m_applications.begin(), m_applications.end(), [&](const nlohmann::json& item) {
        return item["groupID"] == groupId && item["fromUser"] == applicant && item["handleStatus"] == 0;
    });
    if (application == m_applications.end())
        return groupRefusal(kGroupNoApplication, "no waiting request of that user");
    // Only the JSON value true accepts. A missing field, the number 1 or the text "true" all count
    // as a rejection.
    const bool accept = request.value("accept", nlohmann::json(false)) == true;
    (*application)["handleStatus"] = 2;
    (*application)["handleResult"] = accept ? 1 : 0;
    (*application)["handledMsg"] = imTextField(request, "reason");
    if (accept)
        addJoinedMemberLocked(applicant, groupId);
    // Sent in both cases. On acceptance the applicant has already received memberEnter by this
    // point.
    deliverLocked(applicant, { { "event", "applicationProcessed" }, { "groupID", groupId },
                                 { "opUser", imOperatorJson(user) }, { "opResult", accept },
                                 { "opReason", imTextField(request, "reason") } });
    return groupReply();
}

// Lists the user's friends in stored order with their profiles. If userIDList is an array, it
// narrows the list; ids in it that are not friends are left out silently, and an empty array gives
// an empty list.
nlohmann::json ImService::friendsLocked(const std::string& user, const nlohmann::json& request) const
{
    const bool filtered = request.contains("userIDList") && request["userIDList"].is_array();
    nlohmann::json list = nlohmann::json::array();
    if (m_friends.contains(user) && m_friends[user].is_array()) {
        for (const auto& id : m_friends[user]) {
            if (!id.is_string())
                continue;
            if (filtered && std::find(request["userIDList"].begin(), request["userIDList"].end(), id)
                    == request["userIDList"].end())
                continue;
            list.push_back({ { "userID", id }, { "profile", profileLocked(id) } });
        }
    }
    return groupReply({ { "infoList", list } });
}

// Dispatches a client operation, and the order of the blocks is part of the rules. First come
// operations that need no single existing group, then those whose helpers check membership or
// rights themselves, and last those open to members only. A new operation must be placed according
// to the checks it needs.
nlohmann::json ImService::groupRequestLocked(const std::string& user, const std::string& op,
    const nlohmann::json& request)
{
    const std::string groupId = imTextField(request, "groupID");
    if (op == "getGroupApplicationList") {
        nlohmann::json list = nlohmann::json::array();
        uint64_t unread = 0;
        // Gathers the requests of every group this user manages. Answered ones are listed too, but
        // only waiting ones count as unread.
        for (const nlohmann::json& application : m_applications) {
            if (!imManagesGroup(m_groups.roleOf(application["groupID"], user)))
                continue;
            list.push_back(application);
            unread += application["handleStatus"] == 0 ? 1 : 0;
        }
        return groupReply({ { "applicationList", list }, { "unreadCount", unread } });
    }
    if (op == "getJoinedGroupList") {
        nlohmann::json list = nlohmann::json::array();
        for (const std::string& id : m_groups.groupsOf(user))
            list.push_back(groupInfoLocked(id, user));
        return groupReply({ { "groupList", list } });
    }
    if (op == "getGroupsInfo") {
        nlohmann::json results = nlohmann::json::array();
        // Gives one result per requested id, in request order, so a missing group yields an error
        // entry instead of failing the call. The user need not be a member; role is then 0.
        for (const auto& id : request.value("groupIDList", nlohmann::json::array())) {
            if (id.is_string() && m_groups.hasGroup(id))
                results.push_back({ { "resultCode", 0 }, { "resultMsg", "" }, { "info", groupInfoLocked(id, user) } });
            else
                results.push_back({ { "resultCode", kGroupMissing }, { "resultMsg", "group not found" },
                    { "info", { { "groupID", id.is_string() ? id : nlohmann::json("") } } } });
        }
        return groupReply({ { "results", results } });
    }
    if (op == "answerGroupApplication")
        return answerApplicationLocked(user, request);
    if (!m_groups.hasGroup(groupId))
        return groupRefusal(kGroupMissing, "group not found");
    // Must stay above the membership test below, since the one who joins is not yet a member.
    if (op == "joinGroup")
        return joinLocked(user, groupId, imTextField(request, "message"), false);
    if (op == "quitGroup")
        return quitLocked(user, groupId);
    if (op == "kickGroupMember")
        return kickLocked(user, groupId, request.value("memberList", nlohmann::json()));
    if (op == "setGroupInfo")
        return setGroupInfoLocked(user, groupId, request.value("info", nlohmann::json()));
    if (op == "setGroupMemberRole") {
        const auto role = request.value("role", nlohmann::json());
        // A role that is missing or no integer becomes 0, which setRoleLocked refuses because it
        // takes only the admin and member roles.
        return setRoleLocked(user, groupId, imTextField(request, "userID"), role.is_number_integer() ? role.get<int>() : 0);
    }
    // From here on the user must be a member; the operations below rely on this test.
    const std::optional<int> role = m_groups.roleOf(groupId, user);
    if (!role)
        return groupRefusal(kGroupNoRight, "not a member of the group");
    if (op == "dismissGroup") {
        if (*role != kImRoleOwner)
            return groupRefusal(kGroupNoRight, "only the owner dismisses the group");
        // Must precede removeGroup, because the receivers are looked up through the group's member
        // list.
        deliverToMembersLocked(groupId, { { "event", "groupDismissed" }, { "groupID", groupId },
                                            { "opUser", imOperatorJson(user) } });
        m_groups.removeGroup(groupId);
        return groupReply();
    }
    if (op == "setGroupReceiveMessageOpt") {
        const auto opt = request.value("opt", nlohmann::json());
        if (!opt.is_number_integer() || opt < 0 || opt > 2)
            return groupRefusal(kGroupBadArguments, "opt is 0, 1 or 2");
        // Creates the conversation entry if there is none yet, so the option can be set before any
        // message arrives.
        m_conversations[user]["group_" + groupId].recvOpt = opt;
        return groupReply();
    }
    if (op == "getGroupMemberList") {
        // The filter is a set of bits: 1 admits the owner, 2 admins, 4 plain members, and 0
        // everybody. For example, 3 lists the owner and the admins.
        const int filter = request.value("filter", nlohmann::json(0)).is_number_integer() ? request["filter"].get<int>() : 0;
        const size_t start = request.value("nextSeq", nlohmann::json(0)).is_number_integer()
            ? request["nextSeq"].get<size_t>()
            : 0;
        std::vector<std::string> ids;
        for (const std::string& id : m_groups.memberIds(groupId)) {
            const int theirs = *m_groups.roleOf(groupId, id);
            const bool admitted = filter == 0 || ((filter & 1) && theirs == kImRoleOwner)
                || ((filter & 2) && theirs == kImRoleAdmin) || ((filter & 4) && theirs == kImRoleMember);
            if (admitted)
                ids.push_back(id);
        }
        nlohmann::json list = nlohmann::json::array();
        for (size_t i = start; i < ids.size() && list.size() < kMemberPage; ++i)
            list.push_back(memberJsonLocked(groupId, ids[i]));
        // nextSeq is an index into the filtered ids, so the client must keep the same filter from
        // page to page. With 120 ids the pages start at 0, 50 and 100 and return 50, 100 and
        // finally 0, which marks the end.
        const size_t next = start + list.size();
        return groupReply({ { "memberList", list }, { "nextSeq", next >= ids.size() ? 0 : next } });
    }
    if (op == "getGroupMembersInfo") {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& id : request.value("memberList", nlohmann::json::array())) {
            // Ids that are not members are left out without an error, so the list may be shorter
            // than the one requested.
            if (id.is_string() && m_groups.member(groupId, id))
                list.push_back(memberJsonLocked(groupId, id));
        }
        return groupReply({ { "memberList", list } });
    }
    return groupRefusal(kGroupBadArguments, "unknown operation or bad arguments");
}

// Runs the control operations, which come from the server side and not from a client user. It
// takes the mutex for the whole call and reduces each outcome to a bool: false covers bad
// arguments, an unknown group or message, and a refusal by a helper.
bool ImService::memberControl(const std::string& operation, const nlohmann::json& body)
{
    if (!body.is_object())
        return false;
    std::lock_guard lock(m_mutex);
    const std::string groupId = imTextField(body, "groupID");
    if (operation == "delay") {
        // Checked here because injectedDelay later reads ms as an integer without testing it.
        if (imTextField(body, "op").empty() || !body.value("ms", nlohmann::json()).is_number_integer())
            return false;
        m_delays.push_back(body);
        return true;
    }
    if (operation == "modifyMessage") {
        auto message = std::find_if(m_messages.begin(), m_messages.end(),
            [&](const nlohmann::json& item) { return item["msgID"] == imTextField(body, "msgID"); });
        if (message == m_messages.end())
            return false;
        // Only these text fields can be replaced, and only by strings. The stored message is
        // changed in place, so the event below has its new content.
        for (const char* key : { "text", "data", "cloudCustomData" }) {
            if (body.contains(key) && body[key].is_string())
                (*message)[key] = body[key];
        }
        const nlohmann::json event = { { "event", "messageModified" }, { "message", *message } };
        // A group message goes to the present members; a direct one goes to both its sender and
        // its receiver.
        if (message->contains("groupID"))
            deliverToMembersLocked((*message)["groupID"], event);
        else {
            deliverLocked((*message)["sender"], event);
            deliverLocked(imTextField(*message, "userID"), event);
        }
        return true;
    }
    if (!m_groups.hasGroup(groupId))
        return false;
    // Files a request even if the group is open to anyone, because the last argument makes
    // joinLocked skip the joining option. It still fails for a user who is already a member.
    if (operation == "joinApplication")
        return joinLocked(imTextField(body, "fromUser"), groupId, imTextField(body, "requestMsg"), true)["code"] == 0;
    if (operation == "join") {
        // The user is made a member whatever the group's joining rule, as a
        // member the service itself adds; the members hear it as a join.
        const std::string user = imTextField(body, "userID");
        if (user.empty() || m_groups.member(groupId, user))
            return false;
        addJoinedMemberLocked(user, groupId);
        return true;
    }
    if (operation == "quit")
        return quitLocked(imTextField(body, "userID"), groupId)["code"] == 0;
    const std::optional<std::string> opUser
        = body.contains("opUser") && body["opUser"].is_string() ? std::optional<std::string>(body["opUser"]) : std::nullopt;
    if (operation == "role") {
        const auto role = body.value("role", nlohmann::json());
        // With an operator the change is that owner's; without one it is the
        // server's own.
        return role.is_number_integer()
            && setRoleLocked(opUser, groupId, imTextField(body, "userID"), role.get<int>())["code"] == 0;
    }
    if (operation == "recycle") {
        nlohmann::json event = { { "event", "groupRecycled" }, { "groupID", groupId } };
        if (opUser)
            event["opUser"] = imOperatorJson(opUser);
        // Delivered before the group is removed, while its members can still be found.
        deliverToMembersLocked(groupId, event);
        m_groups.removeGroup(groupId);
        return true;
    }
    return false;
}

// Returns a copy, so the caller can use it after the mutex is released; empty if there is no such
// group.
std::optional<nlohmann::json> ImService::groupRecord(const std::string& groupId) const
{
    std::lock_guard lock(m_mutex);
    const nlohmann::json* group = m_groups.group(groupId);
    return group ? std::optional<nlohmann::json>(*group) : std::nullopt;
}

nlohmann::json ImService::groupRecords() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [groupId, group] : m_groups.groups().items()) {
        list.push_back(group);
        // The groups are keyed by id, so the id is written into each copied record to keep it with
        // the entry in a plain list.
        list.back()["groupID"] = groupId;
    }
    return list;
}

bool ImService::hasWaitingApplication(const std::string& groupId, const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_applications.begin(), m_applications.end(), [&](const nlohmann::json& application) {
        return application["groupID"] == groupId && application["fromUser"] == userId
            && application["handleStatus"] == 0;
    });
}

// Creates a group with its avatar and announces the conversation to the owner. The result holds
// the group id and an empty error, or an empty id and the reason.
ImService::CreatedGroup ImService::createGroup(const std::string& groupId, const std::string& owner,
    nlohmann::json seed, const std::string& avatarBase64, const std::string& baseUrl)
{
    // The media work is done before m_mutex is taken, so no group state may be read or changed up
    // to the lock below.
    const nlohmann::json upload = m_media->addPiece(owner, {}, "image", avatarBase64, true);
    const std::string uuid = imTextField(upload, "uuid");
    const std::optional<nlohmann::json> images = uuid.empty() ? std::nullopt : m_media->imagesOf(owner, uuid, baseUrl);
    if (!images || images->empty())
        return { {}, "the avatar is no image" };
    seed["faceURL"] = (*images)[0]["url"];
    seed["owner"] = owner;
    std::lock_guard lock(m_mutex);
    seed["createTime"] = nowSeconds();
    // This is the check for a taken id; making it part of the insertion under the lock keeps two
    // simultaneous calls from both getting the same id.
    if (!m_groups.addGroup(groupId, seed))
        return { {}, "the group id is taken" };
    announceConversationLocked(owner, "group_" + groupId);
    return { groupId, {} };
}

// Finds the delay for a call, if a rule set through memberControl applies. The first matching rule
// wins, in the order they were added, and a rule without userId applies to every user. The held
// call is recorded until delayOver is called with its number.
ImService::InjectedDelay ImService::injectedDelay(const ImSession& session, const std::string& op)
{
    std::lock_guard lock(m_mutex);
    const std::string user = userOfLocked(session);
    for (auto rule = m_delays.begin(); rule != m_delays.end(); ++rule) {
        if ((*rule)["op"] != op || (rule->contains("userId") && (*rule)["userId"] != user))
            continue;
        // Built before the rule may be erased, as erasing invalidates the iterator. The method
        // returns right after, so the loop does not step on from it.
        const InjectedDelay held { std::chrono::milliseconds((*rule)["ms"].get<int64_t>()), m_nextDelayedCall++ };
        // A rule serves once unless it sets every to true. With ms 500 and no every, the first
        // matching call is held for 500 milliseconds and the next one finds this rule gone.
        if (!rule->value("every", false))
            m_delays.erase(rule);
        m_delayedCalls[held.heldCall] = { { "userId", user }, { "op", op } };
        return held;
    }
    return {};
}

// Ends the record injectedDelay made, using the heldCall number it returned. A number that is not
// recorded changes nothing.
void ImService::delayOver(uint64_t heldCall)
{
    std::lock_guard lock(m_mutex);
    m_delayedCalls.erase(heldCall);
}

} // namespace standin
