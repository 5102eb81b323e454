/*
 * Answers client requests about conversations by computing each view on demand: a conversation is
 * rebuilt by walking m_messages and applying the user's ConversationState and set of deleted
 * messages. Requests enter through answerRequest, which takes m_mutex, resolves the user and hands
 * over to a Locked method that relies on the lock being held. Where a change is announced, the
 * state is written first, because announceConversationLocked recomputes the conversation and the
 * unread total it sends. Media of an outgoing message is also resolved here, from the media store.
 */
#include "tools/standin-server/ImService.h"

#include "tools/standin-server/ImSession.h"

#include <algorithm>

// Each user's conversations: made from the stored messages and the groups,
// with what the user keeps of each (read mark, draft, pin, deletion).

namespace standin {

namespace {

constexpr int kConversationBadArguments = 6017;
constexpr int kConversationNotFound = 10010;
constexpr int kConversationNotLoggedIn = 6014;
// Conversations a page holds at most.
constexpr uint64_t kMaxConversationPage = 100;
// Set in the order key of a pinned conversation, above any activity key, so
// that ordering by the key alone puts pinned conversations first.
constexpr uint64_t kPinnedOrderBit = uint64_t(1) << 62;

// Takes the fields by value and adds the success pair to them, so a "code" or "desc" passed in is
// overwritten.
nlohmann::json conversationReply(nlohmann::json fields = nlohmann::json::object())
{
    fields["code"] = 0;
    fields["desc"] = "";
    return fields;
}

nlohmann::json conversationRefusal(int code, std::string desc)
{
    return { { "code", code }, { "desc", std::move(desc) } };
}

// The match is on the exact id, and a missing or non-array list counts as no mention. The id may
// also be the marker that stands for everyone, as in conversationLocked.
bool imMessageMentions(const nlohmann::json& message, const std::string& id)
{
    const auto list = message.find("groupAtUserList");
    return list != message.end() && list->is_array() && std::find(list->begin(), list->end(), id) != list->end();
}

} // namespace

// The id depends on who is looking. A message from u1 to u2 is in "c2c_u2" for u1 and in "c2c_u1"
// for u2. The user is assumed to be a party to the message: for an outsider u3 the result would
// still be "c2c_u1".
std::string ImService::conversationIdOf(const nlohmann::json& message, const std::string& user)
{
    const std::string groupId = imTextField(message, "groupID");
    if (!groupId.empty())
        return "group_" + groupId;
    const std::string sender = imTextField(message, "sender");
    return "c2c_" + (sender == user ? imTextField(message, "userID") : sender);
}

// Decides whether a message shows in this user's view of the conversation. Group membership is not
// tested here, so callers check it first. Stored messages must carry "sender", "msgID" and "seq",
// since operator[] on a const object needs the key to be there.
bool ImService::visibleLocked(const nlohmann::json& message, const std::string& user,
    const std::string& conversationId) const
{
    if (conversationIdOf(message, user) != conversationId)
        return false;
    // Without this test, u3 would see what u1 wrote to u2 as part of its own conversation with u1,
    // because conversationIdOf names the sender for anyone else.
    if (imTextField(message, "groupID").empty() && message["sender"] != user && message.value("userID", "") != user)
        return false;
    const auto deleted = m_deletedMessages.find(user);
    if (deleted != m_deletedMessages.end() && deleted->second.contains(message["msgID"].get<std::string>()))
        return false;
    // Everything up to and including clearedSeq is hidden: with a mark of 40, message 40 is gone
    // and message 41 shows.
    const auto states = m_conversations.find(user);
    if (states != m_conversations.end()) {
        const auto state = states->second.find(conversationId);
        if (state != states->second.end() && message["seq"].get<uint64_t>() <= state->second.clearedSeq)
            return false;
    }
    return true;
}

// Groups come from membership, so a group without messages is listed too, while one-to-one
// conversations exist only through a message sent or received. The result is unsorted;
// getConversationList does the ordering.
std::vector<std::string> ImService::conversationIdsLocked(const std::string& user) const
{
    std::vector<std::string> ids;
    for (const std::string& groupId : m_groups.groupsOf(user)) {
        if (makesConversationLocked(groupId))
            ids.push_back("group_" + groupId);
    }
    // Messages the user deleted one by one still count here, so a conversation stays listed after
    // its last visible message is deleted.
    for (const nlohmann::json& message : m_messages) {
        if (!imTextField(message, "groupID").empty() || (message["sender"] != user && message.value("userID", "") != user))
            continue;
        const std::string id = conversationIdOf(message, user);
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    // The deleted flag is applied only in this list. conversationLocked does not look at it and
    // still answers for a deleted conversation when asked by id.
    const auto states = m_conversations.find(user);
    if (states != m_conversations.end()) {
        std::erase_if(ids, [&](const std::string& id) {
            const auto state = states->second.find(id);
            return state != states->second.end() && state->second.deleted;
        });
    }
    return ids;
}

// Gives nullopt for an unknown prefix, an empty id, a group the user is not in, or a group that
// makes no conversation. A one-to-one id needs no earlier message: the result then has no
// "lastMessage" and an unread count of 0.
std::optional<nlohmann::json> ImService::conversationLocked(const std::string& user,
    const std::string& conversationId) const
{
    const bool isGroup = conversationId.rfind("group_", 0) == 0;
    if (!isGroup && conversationId.rfind("c2c_", 0) != 0)
        return std::nullopt;
    const std::string other = conversationId.substr(isGroup ? 6 : 4);
    if (other.empty() || (isGroup && (!m_groups.member(other, user) || !makesConversationLocked(other))))
        return std::nullopt;
    // Works on a copy that starts from the defaults, because this const method must not create an
    // entry for a conversation the user has never touched.
    ConversationState state;
    if (m_conversations.contains(user) && m_conversations.at(user).contains(conversationId))
        state = m_conversations.at(user).at(conversationId);
    nlohmann::json conversation = { { "conversationID", conversationId }, { "recvOpt", state.recvOpt },
        { "draftText", state.draft }, { "draftTimestamp", state.draftTime }, { "isPinned", state.pinned } };
    // The latest of draft time, group join time and message times, in seconds, becomes the high
    // part of the order key. Activity 1700000000 with lastSeq 42 gives 1700000000000042, well
    // below the pin bit, so a pinned conversation outranks any unpinned one.
    int64_t activity = std::max<int64_t>(state.draftTime, 0);
    if (isGroup) {
        // The dereference relies on the check above: makesConversationLocked is true only for a
        // group that exists, and the user is known to be a member.
        const nlohmann::json& group = *m_groups.group(other);
        conversation["groupID"] = other;
        conversation["groupType"] = group["groupType"];
        conversation["showName"] = group["groupName"] == "" ? nlohmann::json(other) : group["groupName"];
        conversation["faceUrl"] = group["faceURL"];
        activity = std::max(activity, (*m_groups.member(other, user))["joinTime"].get<int64_t>());
    } else {
        const nlohmann::json profile = profileLocked(other);
        conversation["userID"] = other;
        conversation["showName"] = profile["nickName"] == "" ? nlohmann::json(other) : profile["nickName"];
        conversation["faceUrl"] = profile["faceURL"];
    }
    int unread = 0;
    uint64_t lastSeq = 0;
    nlohmann::json atInfo = nlohmann::json::array();
    for (const nlohmann::json& message : m_messages) {
        if (!visibleLocked(message, user, conversationId))
            continue;
        const uint64_t seq = message["seq"];
        // Each qualifying message replaces the one before, so the last in stored order wins. A
        // message kept out of "lastMessage" goes on to the unread test below, as the two
        // exclusions are independent.
        if (!message.value("excludedFromLastMessage", false)) {
            conversation["lastMessage"] = message;
            lastSeq = seq;
            activity = std::max(activity, message["timestamp"].get<int64_t>());
        }
        // A revoked message no longer counts as unread, though it may still be the last message.
        // Mentions are collected after this test, so reading the conversation empties the mention
        // list as well.
        if (seq <= state.readSeq || message["sender"] == user || message.value("revoked", false)
            || message.value("excludedFromUnreadCount", false))
            continue;
        ++unread;
        // Two bits: 1 when the user is named, 2 when everyone is, and 3 when one message does
        // both.
        const int atType = (imMessageMentions(message, user) ? 1 : 0) | (imMessageMentions(message, "__kImSDK_MesssageAtALL__") ? 2 : 0);
        if (isGroup && atType != 0)
            atInfo.push_back({ { "seq", seq }, { "atType", atType } });
    }
    conversation["unreadCount"] = unread;
    conversation["groupAtInfoList"] = std::move(atInfo);
    // Later activity sorts first; the sequence tells apart what happened in
    // one second.
    conversation["orderKey"] = static_cast<uint64_t>(activity) * 1'000'000 + lastSeq % 1'000'000
        + (state.pinned ? kPinnedOrderBit : 0);
    return conversation;
}

// Fallback for getConversation when conversationLocked has no answer. Members are turned away
// here, so a member of an audio-video chat room gets neither view and the request ends as not
// found.
std::optional<nlohmann::json> ImService::unjoinedGroupConversationLocked(const std::string& user,
    const std::string& conversationId) const
{
    if (conversationId.rfind("group_", 0) != 0)
        return std::nullopt;
    const std::string groupId = conversationId.substr(6);
    const nlohmann::json* group = m_groups.group(groupId);
    if (!group || m_groups.member(groupId, user))
        return std::nullopt;
    // What anyone may see of a group: its name and picture, never its
    // messages.
    return nlohmann::json { { "conversationID", conversationId }, { "groupID", groupId },
        { "groupType", (*group)["groupType"] },
        { "showName", (*group)["groupName"] == "" ? nlohmann::json(groupId) : (*group)["groupName"] },
        { "faceUrl", (*group)["faceURL"] }, { "recvOpt", 0 }, { "draftText", "" }, { "draftTimestamp", 0 },
        { "isPinned", false }, { "unreadCount", 0 }, { "groupAtInfoList", nlohmann::json::array() },
        { "orderKey", 0 } };
}

// Recomputed from the messages on each call, with a full walk per conversation. Conversations
// flagged as deleted add nothing, since conversationIdsLocked leaves them out.
uint64_t ImService::totalUnreadLocked(const std::string& user) const
{
    uint64_t total = 0;
    for (const std::string& id : conversationIdsLocked(user)) {
        if (const std::optional<nlohmann::json> conversation = conversationLocked(user, id))
            total += (*conversation)["unreadCount"].get<uint64_t>();
    }
    return total;
}

void ImService::deliverLocked(const std::string& user, const nlohmann::json& frame) const
{
    for (const auto& session : sessionsOf(user))
        session->deliver(frame);
}

void ImService::deliverToMembersLocked(const std::string& groupId, const nlohmann::json& frame) const
{
    for (const std::string& member : m_groups.memberIds(groupId))
        deliverLocked(member, frame);
}

// Call this after the state has changed. Nothing is sent, not even the total, when
// conversationLocked has no answer, as for an audio-video chat room.
void ImService::announceConversationLocked(const std::string& user, const std::string& conversationId)
{
    const std::optional<nlohmann::json> conversation = conversationLocked(user, conversationId);
    if (!conversation)
        return;
    // insert reports false when the id was already there, so the first announcement says
    // "newConversation" and later ones "conversationChanged". Ids also become known when a client
    // fetches them by list or by id.
    const bool known = m_knownConversations[user].insert(conversationId).second == false;
    deliverLocked(user, { { "event", known ? "conversationChanged" : "newConversation" },
                            { "conversationList", nlohmann::json::array({ *conversation }) } });
    deliverLocked(user, { { "event", "totalUnread" }, { "count", totalUnreadLocked(user) } });
}

nlohmann::json ImService::markAsReadLocked(const std::string& user, const nlohmann::json& request)
{
    const std::string peer = imTextField(request, "userID");
    const std::string groupId = imTextField(request, "groupID");
    // Equal emptiness means both ids or neither were given; exactly one is accepted.
    if (peer.empty() == groupId.empty())
        return conversationRefusal(kConversationBadArguments, "a read mark needs one user or one group");
    const std::string conversationId = groupId.empty() ? "c2c_" + peer : "group_" + groupId;
    if (!groupId.empty() && !m_groups.member(groupId, user))
        return conversationRefusal(kConversationNotFound, "not a member of the group");
    // The mark goes to the newest message the user can see and never moves back. If nothing is
    // visible, newest stays 0 and the old mark holds.
    uint64_t newest = 0;
    for (const nlohmann::json& message : m_messages) {
        if (visibleLocked(message, user, conversationId))
            newest = std::max(newest, message["seq"].get<uint64_t>());
    }
    ConversationState& state = m_conversations[user][conversationId];
    state.readSeq = std::max(state.readSeq, newest);
    announceConversationLocked(user, conversationId);
    // Only one-to-one conversations send a receipt. It goes to the other party and names the
    // reader.
    if (!peer.empty()) {
        deliverLocked(peer, { { "event", "c2cReadReceipt" },
                                { "receiptList", { { { "userID", user }, { "timestamp", nowSeconds() } } } } });
    }
    return conversationReply();
}

nlohmann::json ImService::conversationRequestLocked(const std::string& user, const std::string& op,
    const nlohmann::json& request)
{
    if (op == "markAsRead")
        return markAsReadLocked(user, request);
    if (op == "deleteMessages") {
        const auto ids = request.find("msgIDList");
        if (ids == request.end() || !ids->is_array())
            return conversationRefusal(kConversationBadArguments, "msgIDList is not a list");
        // Hides the messages for this user alone; m_messages is untouched and other participants
        // still see them. Entries that are not strings are skipped, and ids are not checked
        // against stored messages.
        for (const auto& id : *ids) {
            if (id.is_string())
                m_deletedMessages[user].insert(id.get<std::string>());
        }
        return conversationReply();
    }
    if (op == "getConversationList") {
        std::vector<nlohmann::json> all;
        for (const std::string& id : conversationIdsLocked(user)) {
            if (std::optional<nlohmann::json> conversation = conversationLocked(user, id))
                all.push_back(std::move(*conversation));
        }
        std::stable_sort(all.begin(), all.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
            if (a["isPinned"] != b["isPinned"])
                return a["isPinned"].get<bool>();
            return a["orderKey"].get<uint64_t>() > b["orderKey"].get<uint64_t>();
        });
        // nextSeq is an offset into the sorted list, which is rebuilt for each request. A missing,
        // negative or non-integer value starts at 0. With 250 conversations and pages of 100, the
        // replies carry 100, 200 and 250, and only the last is finished.
        const uint64_t start = std::max<int64_t>(request.value("nextSeq", nlohmann::json(0)).is_number_unsigned()
                ? request["nextSeq"].get<int64_t>()
                : 0, 0);
        const int64_t asked = request.value("count", nlohmann::json(0)).is_number_integer() ? request["count"].get<int64_t>() : 0;
        // A count that is absent, zero or negative gives a full page of 100, and 500 is cut to
        // 100.
        const uint64_t count = std::min<uint64_t>(asked > 0 ? asked : kMaxConversationPage, kMaxConversationPage);
        nlohmann::json page = nlohmann::json::array();
        for (uint64_t i = start; i < all.size() && page.size() < count; ++i) {
            // Only conversations actually put on the page become known; those on later pages are
            // still announced as new.
            m_knownConversations[user].insert(all[i]["conversationID"].get<std::string>());
            page.push_back(all[i]);
        }
        const uint64_t next = start + page.size();
        return conversationReply({ { "conversationList", page }, { "nextSeq", next }, { "isFinished", next >= all.size() } });
    }
    const std::string conversationId = imTextField(request, "conversationID");
    std::optional<nlohmann::json> conversation = conversationLocked(user, conversationId);
    if (!conversation && op == "getConversation") {
        if (std::optional<nlohmann::json> unjoined = unjoinedGroupConversationLocked(user, conversationId))
            return conversationReply({ { "conversation", *unjoined } });
    }
    if (!conversation)
        return conversationRefusal(kConversationNotFound, "no such conversation");
    // Creates the entry if there is none, which is why it comes after the existence check: a
    // refused id leaves no state behind.
    ConversationState& state = m_conversations[user][conversationId];
    if (op == "getConversation") {
        m_knownConversations[user].insert(conversationId);
        return conversationReply({ { "conversation", *conversation } });
    }
    if (op == "setConversationDraft") {
        state.draft = imTextField(request, "draftText");
        // A draft's time counts as activity, so saving one moves the conversation up. Clearing it
        // resets the time to 0 and the conversation falls back to its other activity.
        state.draftTime = state.draft.empty() ? 0 : nowSeconds();
    } else if (op == "pinConversation" && request.value("isPinned", nlohmann::json()).is_boolean()) {
        state.pinned = request["isPinned"];
    } else if (op == "deleteConversation") {
        // visibleLocked reads the same clearedSeq this loop raises. That is harmless, because it
        // only hides messages at or below the mark, which could not raise it further. With 3, 7
        // and 9 visible, the mark ends at 9.
        for (const nlohmann::json& message : m_messages) {
            if (visibleLocked(message, user, conversationId))
                state.clearedSeq = std::max(state.clearedSeq, message["seq"].get<uint64_t>());
        }
        state.readSeq = std::max(state.readSeq, state.clearedSeq);
        // Set before the total is computed so that this conversation is left out. The method
        // returns without announcing, since that would send the deleted conversation back to the
        // client.
        state.deleted = true;
        deliverLocked(user, { { "event", "totalUnread" }, { "count", totalUnreadLocked(user) } });
        return conversationReply();
    } else {
        return conversationRefusal(kConversationBadArguments, "bad arguments");
    }
    announceConversationLocked(user, conversationId);
    return conversationReply();
}

// The user comes from the session, not from the request. The lock is held until the reply is
// built, so a request sees and changes the state as one step.
nlohmann::json ImService::answerRequest(const ImSession& session, const std::string& op, const nlohmann::json& request)
{
    std::lock_guard lock(m_mutex);
    const std::string user = userOfLocked(session);
    if (user.empty())
        return conversationRefusal(kConversationNotLoggedIn, "not logged in");
    if (op == "upload") {
        return m_media->addPiece(user, imTextField(request, "uploadID"), imTextField(request, "kind"),
            imTextField(request, "data"), request.value("last", nlohmann::json(false)) == true);
    }
    // The operations listed here must match the branches of conversationRequestLocked, which
    // refuses any it does not handle.
    if (op == "markAsRead" || op == "deleteMessages" || op == "getConversationList" || op == "getConversation"
        || op == "setConversationDraft" || op == "pinConversation" || op == "deleteConversation")
        return conversationRequestLocked(user, op, request);
    if (op == "getFriendList")
        return friendsLocked(user, request);
    if (op == "createGroup")
        return createGroupLocked(user, request);
    // attributesRequestLocked treats whatever is not get, delete or init as a merge, so only these
    // four names may reach it.
    if (op == "initGroupAttributes" || op == "setGroupAttributes" || op == "deleteGroupAttributes"
        || op == "getGroupAttributes")
        return attributesRequestLocked(user, op, request);
    if (op == "invite")
        return inviteLocked(user, request);
    if (op == "acceptInvitation" || op == "rejectInvitation" || op == "cancelInvitation")
        return answerInvitationLocked(user, op, request);
    return groupRequestLocked(user, op, request);
}

// Returns false when the store has no match for the sender and uuid, and then leaves message
// unchanged. Element types without media return true with nothing added. URLs come from the store;
// any URL in content is ignored.
bool ImService::attachMediaLocked(const std::string& sender, const std::string& baseUrl,
    const nlohmann::json& content, nlohmann::json& message) const
{
    const std::string elemType = message["elemType"];
    if (elemType == "image") {
        const nlohmann::json images = content.value("images", nlohmann::json::array());
        // Only the first entry's uuid is used; the store supplies the whole image list from it.
        const std::string uuid = images.is_array() && !images.empty() ? imTextField(images[0], "uuid") : "";
        const std::optional<nlohmann::json> stored = m_media->imagesOf(sender, uuid, baseUrl);
        if (!stored)
            return false;
        message["images"] = *stored;
        return true;
    }
    if (elemType != "sound" && elemType != "video" && elemType != "file")
        return true;
    const nlohmann::json media = content.value("media", nlohmann::json::object());
    const std::optional<std::string> url = m_media->fileUrlOf(sender, imTextField(media, "uuid"), baseUrl);
    if (!url)
        return false;
    nlohmann::json stored = { { "uuid", imTextField(media, "uuid") }, { "url", *url } };
    if (media.contains("duration") && media["duration"].is_number_integer())
        stored["duration"] = media["duration"];
    if (elemType == "file")
        stored["filename"] = imTextField(media, "filename");
    if (elemType == "video") {
        const std::optional<std::string> snapshot
            = m_media->fileUrlOf(sender, imTextField(media, "snapshotUUID"), baseUrl);
        // A video needs both its file and its snapshot. Since "media" is assigned only at the end,
        // a missing snapshot leaves no half-filled field in message.
        if (!snapshot)
            return false;
        stored["videoType"] = imTextField(media, "videoType");
        stored["snapshotUUID"] = imTextField(media, "snapshotUUID");
        stored["snapshotUrl"] = *snapshot;
    }
    message["media"] = std::move(stored);
    return true;
}

} // namespace standin
