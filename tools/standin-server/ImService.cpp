/*
 * Runs the service side of instant messaging: logins, profiles, one-to-one and group messages,
 * revoking, history, and HTTP controls that steer it from outside. A session must log in first;
 * login ties a user to the connection, and later requests take their user from there. sendMessage
 * stamps a message, stores it, updates conversations and then delivers it to the other users'
 * sessions. m_mutex guards the shared state; methods ending in Locked, and sessionsOf, expect the
 * caller to hold it. Most methods gather the target sessions under the lock and deliver once it is
 * released.
 */
#include "tools/standin-server/ImService.h"

#include "tools/standin-server/ImSession.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/SharedMount.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

namespace standin {

namespace {

// The IM SDK's codes for the failures the service reports.
constexpr int kInvalidSignature = 70001;
constexpr int kNotLoggedIn = 6014;
constexpr int kImServiceBadArguments = 6017;
// The status event's value for a user kicked offline.
constexpr int kImStatusKickedOffline = 0;
// Answers, for instance, a revoke by someone other than the sender and a history request from a
// user outside the group.
constexpr int kNoPermission = 10007;
constexpr int kMessageNotFound = 20001;
constexpr int kRevokeTimeLimit = 20016;
// What a client hears of a request its failing network did not carry.
constexpr int kNetworkFailure = 6002;

// How long after sending its sender may revoke a message.
constexpr int64_t kRevokeLimitSeconds = 120;

// The text fields setSelfInfo lets users change in their own profile; customInfo is merged
// separately there.
const char* const kProfileFields[] = { "nickName", "faceURL", "selfSignature" };

nlohmann::json ok()
{
    return { { "code", 0 }, { "desc", "" } };
}

nlohmann::json failure(int code, std::string desc)
{
    return { { "code", code }, { "desc", std::move(desc) } };
}

bool sameText(const std::string& a, const std::string& b)
{
    // The lengths must match first, since CRYPTO_memcmp reads the same number of bytes from both.
    // Its running time does not depend on where the texts differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// "msg-<start>-": the start's wall-clock milliseconds and a random part, in
// hex, so that two starts, even in the same millisecond, number apart.
std::string imMessageIdPrefix()
{
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    std::random_device random;
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "msg-%llx%04x-", static_cast<unsigned long long>(millis),
        static_cast<unsigned>(random() & 0xffff));
    return prefix;
}

// The first sequence number of a start: its wall-clock milliseconds times
// a thousand. Clients keep their histories across a restart and order what
// they hold by sequence, so a later start numbers above every message of an
// earlier one (unless that one carried a thousand messages for each
// millisecond between the two starts).
uint64_t imFirstSequence()
{
    // Services started one after another in one process (tests) may start
    // within one millisecond; each still starts above the one before.
    static std::atomic<uint64_t> s_previous { 0 };
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    // At millisecond 5 the first start gets 5001; a second one in the same millisecond gets
    // max(5001, 6001) = 6001. When another thread changes s_previous in between, the failed
    // exchange reloads previous and the loop works out a new value.
    uint64_t previous = s_previous.load();
    uint64_t first = 0;
    do
        first = std::max<uint64_t>(static_cast<uint64_t>(millis) * 1000 + 1, previous + 1000);
    while (!s_previous.compare_exchange_weak(previous, first));
    return first;
}

} // namespace

ImService::ImService(nlohmann::json scenario)
    : m_nextSequence(imFirstSequence())
    , m_messageIdPrefix(imMessageIdPrefix())
{
    // The sequence and id prefix are already set by the initialisers, so a service without a
    // usable scenario can still number messages. Below, a section of the wrong type is passed over
    // and the others still load.
    if (!scenario.is_object())
        return;
    if (scenario.contains("secret") && scenario["secret"].is_string())
        m_secret = scenario["secret"];
    if (scenario.contains("profiles") && scenario["profiles"].is_object())
        m_profiles = scenario["profiles"];
    if (scenario.contains("groups"))
        m_groups = ImGroupStore(scenario["groups"]);
    if (scenario.contains("friends") && scenario["friends"].is_object())
        m_friends = scenario["friends"];
}

// The signature is the HMAC-SHA256 of the user id, keyed with the secret and written as 64
// lower-case hex digits. login computes it again and compares, so whoever issues signatures must
// use this same form.
std::string ImService::signatureFor(const std::string& secret, const std::string& userId)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
            reinterpret_cast<const unsigned char*>(userId.data()), userId.size(), digest, &length))
        return {};
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

nlohmann::json ImService::login(const std::shared_ptr<ImSession>& session, const std::string& userId,
    const std::string& userSig)
{
    std::lock_guard lock(m_mutex);
    // Creates the record at a connection's first attempt. After a refusal it remains with an empty
    // userId, which sessionsOf passes over, until sessionEnded removes it.
    Connection& connection = m_connections[session.get()];
    connection.session = session;
    // The same user again on this connection is still logged in.
    if (!userId.empty() && connection.userId == userId) {
        // Returning here skips the offline, fail-rule and signature checks, so a repeated login
        // does not use up a queued failure.
        m_attempts.push_back({ { "userId", userId }, { "code", 0 } });
        return ok();
    }
    // Comes before the fail rules, so an attempt while offline leaves them queued for a later one.
    if (m_offlineUsers.contains(userId)) {
        m_attempts.push_back({ { "userId", userId }, { "code", kNetworkFailure } });
        // Answered as the client describes a network that fails it.
        return failure(kNetworkFailure, "网络连接失败，请检查网络");
    }
    nlohmann::json result = ok();
    for (auto rule = m_failRules.begin(); rule != m_failRules.end(); ++rule) {
        // The first rule that fits wins, in the order added; a rule without userId fits whoever
        // logs in next.
        if (!rule->contains("userId") || (*rule)["userId"] == userId) {
            result = failure((*rule)["code"].get<int>(), imTextField(*rule, "desc", "login refused"));
            // The rule works once. The result is built before the erase, which invalidates the
            // iterator, and the loop has to end here for the same reason.
            m_failRules.erase(rule);
            break;
        }
    }
    // A refusal from a rule stands as it is and the signature is not looked at. With no secret
    // configured, every login that gets this far is refused.
    if (result["code"] == 0 && (userId.empty() || m_secret.empty() || !sameText(userSig, signatureFor(m_secret, userId))))
        result = failure(kInvalidSignature, "userSig is not valid for this user");
    m_attempts.push_back({ { "userId", userId }, { "code", result["code"] } });
    if (result["code"] == 0) {
        connection.userId = userId;
        // A user is online on one link: the older ones are kicked offline.
        // Delivering only queues the frame, so it may happen under the lock.
        for (auto& [key, other] : m_connections) {
            // This session has just been given the same userId, so it must be left out or it would
            // kick itself.
            if (key == session.get() || other.userId != userId)
                continue;
            // Cleared before the event goes out, so the older connection no longer counts as
            // logged in: its requests are refused and it receives no further messages.
            other.userId.clear();
            if (auto older = other.session.lock())
                older->deliver({ { "event", "userStatus" }, { "status", kImStatusKickedOffline } });
        }
    }
    return result;
}

void ImService::logout(const ImSession& session)
{
    std::lock_guard lock(m_mutex);
    // The connection's record stays, without a user, so the same session can log in again.
    auto found = m_connections.find(&session);
    if (found != m_connections.end())
        found->second.userId.clear();
}

void ImService::sessionEnded(const ImSession& session)
{
    std::lock_guard lock(m_mutex);
    // The key is the session's bare address, so the record has to go when the session ends; a
    // later session could be given the same address.
    m_connections.erase(&session);
}

nlohmann::json ImService::profileLocked(const std::string& userId) const
{
    nlohmann::json profile = { { "userID", userId }, { "nickName", "" }, { "faceURL", "" }, { "selfSignature", "" },
        { "customInfo", nlohmann::json::object() } };
    // Stored fields overwrite the defaults, so callers can rely on nickName and faceURL being
    // present even for a user with no profile.
    if (m_profiles.contains(userId) && m_profiles[userId].is_object())
        profile.update(m_profiles[userId]);
    // Set again after the update, so a stored profile cannot carry a different id from the one it
    // is filed under.
    profile["userID"] = userId;
    return profile;
}

std::optional<nlohmann::json> ImService::profileOf(const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    // Unlike usersInfo, which gives a default profile for an unknown id, this tells the caller
    // that none is stored.
    if (!m_profiles.contains(userId))
        return std::nullopt;
    return profileLocked(userId);
}

nlohmann::json ImService::usersInfo(const nlohmann::json& userIds) const
{
    if (!userIds.is_array())
        return failure(6017, "userIds is not a list");
    std::lock_guard lock(m_mutex);
    nlohmann::json users = nlohmann::json::array();
    for (const auto& id : userIds) {
        // Entries that are not text are skipped, so the reply may hold fewer users than were asked
        // for.
        if (id.is_string())
            users.push_back(profileLocked(id));
    }
    nlohmann::json reply = ok();
    reply["users"] = users;
    return reply;
}

nlohmann::json ImService::setSelfInfo(const ImSession& session, const nlohmann::json& info)
{
    if (!info.is_object())
        return failure(6017, "info is not an object");
    std::lock_guard lock(m_mutex);
    auto found = m_connections.find(&session);
    if (found == m_connections.end() || found->second.userId.empty())
        return failure(kNotLoggedIn, "not logged in");
    // A user without a profile gets a null entry here, which the next check turns into an object
    // before fields are set.
    nlohmann::json& profile = m_profiles[found->second.userId];
    if (!profile.is_object())
        profile = nlohmann::json::object();
    for (const char* field : kProfileFields) {
        if (info.contains(field) && info[field].is_string())
            profile[field] = info[field];
    }
    if (info.contains("customInfo") && info["customInfo"].is_object()) {
        // Merged key by key: with {"a": "1"} stored, sending {"b": "2"} keeps both. Values that
        // are not text are ignored.
        nlohmann::json& custom = profile["customInfo"];
        if (!custom.is_object())
            custom = nlohmann::json::object();
        for (const auto& [key, value] : info["customInfo"].items()) {
            if (value.is_string())
                custom[key] = value;
        }
    }
    return ok();
}

// Takes no lock itself. Without a userId it gives the sessions of all logged-in users. The shared
// pointers it returns keep the sessions alive after the caller releases the lock.
std::vector<std::shared_ptr<ImSession>> ImService::sessionsOf(const std::optional<std::string>& userId) const
{
    std::vector<std::shared_ptr<ImSession>> sessions;
    for (const auto& [key, connection] : m_connections) {
        if (connection.userId.empty() || (userId && connection.userId != *userId))
            continue;
        // The service does not own sessions, so one that is already gone yields null here and is
        // left out.
        if (auto session = connection.session.lock())
            sessions.push_back(std::move(session));
    }
    return sessions;
}

bool ImService::failNextLogin(const nlohmann::json& rule)
{
    // The code must be a whole number because login reads it as an int without checking again.
    if (!rule.is_object() || !rule.value("code", nlohmann::json()).is_number_integer()
        || (rule.contains("userId") && !rule["userId"].is_string()))
        return false;
    std::lock_guard lock(m_mutex);
    m_failRules.push_back(rule);
    return true;
}

bool ImService::raiseUserStatus(const std::string& userId, int status)
{
    std::vector<std::shared_ptr<ImSession>> sessions;
    {
        std::lock_guard lock(m_mutex);
        sessions = sessionsOf(userId);
    }
    for (const auto& session : sessions)
        session->deliver({ { "event", "userStatus" }, { "status", status } });
    // True even when the user has no session: the control request was valid and there was simply
    // nobody to tell.
    return true;
}

bool ImService::dropUser(const std::string& userId)
{
    std::vector<std::shared_ptr<ImSession>> sessions;
    {
        std::lock_guard lock(m_mutex);
        // Copied out under the lock and dropped after it is released; sessionEnded takes the same
        // mutex.
        sessions = sessionsOf(userId);
    }
    for (const auto& session : sessions)
        session->drop();
    return true;
}

std::optional<nlohmann::json> ImService::sentWithKeyLocked(const std::string& sender, const std::string& localKey) const
{
    // The key pairs the sender with the device's key, so two users who happen to use the same
    // localKey do not get each other's messages.
    const auto sent = m_sentKeys.find({ sender, localKey });
    if (sent == m_sentKeys.end())
        return std::nullopt;
    // m_sentKeys holds just the message id, so the message is read as it stands now, including a
    // "revoked" mark set since it was sent.
    const auto message = std::find_if(m_messages.begin(), m_messages.end(),
        [&](const nlohmann::json& kept) { return imTextField(kept, "msgID") == sent->second; });
    if (message == m_messages.end())
        return std::nullopt;
    return *message;
}

bool ImService::holdAnswers(const std::string& userId, bool held)
{
    std::vector<std::shared_ptr<ImSession>> sessions;
    {
        std::lock_guard lock(m_mutex);
        // Reaches the sessions logged in at this moment. The service keeps no note of it, so a
        // session that logs in later is not told to hold.
        sessions = sessionsOf(userId);
    }
    for (const auto& session : sessions)
        session->holdAnswers(held);
    return true;
}

bool ImService::releaseDelayed(const std::string& userId, const std::string& op)
{
    std::vector<std::shared_ptr<ImSession>> sessions;
    {
        std::lock_guard lock(m_mutex);
        sessions = sessionsOf(userId);
    }
    for (const auto& session : sessions)
        session->releaseDelayed(op);
    return true;
}

bool ImService::setUserOffline(const std::string& userId, bool offline)
{
    {
        std::lock_guard lock(m_mutex);
        if (offline)
            m_offlineUsers.insert(userId);
        else
            m_offlineUsers.erase(userId);
    }
    // The user is marked offline before the sessions are dropped, so a client that reconnects at
    // once is already refused by login. Coming back online drops nothing.
    return !offline || dropUser(userId);
}

bool ImService::postMessage(const nlohmann::json& message, const std::string& baseUrl)
{
    // The types are checked up front because the code below converts sender, receiver and picture
    // without looking again. Absent optional fields pass.
    if (!message.is_object() || !message.value("sender", nlohmann::json()).is_string()
        || (message.contains("picture") && !message["picture"].is_string())
        || (message.contains("receiver") && !message["receiver"].is_string())
        || (message.contains("groupID") && !message["groupID"].is_string())
        || (message.contains("elemType") && !message["elemType"].is_string())
        || (message.contains("images") && !message["images"].is_array())
        || (message.contains("media") && !message["media"].is_object()))
        return false;
    const std::string elemType = imTextField(message, "elemType", "text");
    // Tips and forwarded histories come from the service or a test, never
    // from a client's send.
    if (elemType != "text" && elemType != "custom" && elemType != "face" && elemType != "image"
        && elemType != "sound" && elemType != "video" && elemType != "file" && elemType != "groupTips"
        && elemType != "merger")
        return false;
    const std::string groupId = imTextField(message, "groupID");
    const std::string sender = message["sender"];
    // A picture given whole is uploaded as the sender's, as a client sends.
    nlohmann::json images = message.value("images", nlohmann::json::array());
    if (elemType == "image" && message.contains("picture")) {
        // An empty upload id together with last = true starts and finishes the upload in one call.
        // This happens before m_mutex is taken; the media store has a lock of its own.
        const nlohmann::json upload = m_media->addPiece(sender, "", "image", message["picture"], true);
        const std::optional<nlohmann::json> uploaded
            = upload.contains("uuid") ? m_media->imagesOf(sender, upload["uuid"], baseUrl) : std::nullopt;
        if (!uploaded)
            return false;
        images = *uploaded;
    }
    std::vector<std::shared_ptr<ImSession>> sessions;
    nlohmann::json frame;
    {
        std::lock_guard lock(m_mutex);
        nlohmann::json fields = message;
        fields.erase("picture");
        fields["elemType"] = elemType;
        frame = stampedMessageLocked(sender, fields);
        // A test's media need no upload: they stand as given.
        if (elemType == "image")
            frame["images"] = images;
        else if (elemType == "sound" || elemType == "video" || elemType == "file")
            frame["media"] = message.value("media", nlohmann::json::object());
        // Outside a group the message is only delivered, not stored, so history will not show it.
        // Without a receiver it goes to every logged-in session.
        if (groupId.empty()) {
            const std::optional<std::string> receiver
                = message.contains("receiver") ? std::optional<std::string>(message["receiver"]) : std::nullopt;
            sessions = sessionsOf(receiver);
        } else {
            frame["groupID"] = groupId;
            if (const nlohmann::json* member = m_groups.member(groupId, sender))
                frame["nameCard"] = imTextField(*member, "nameCard");
            // The sender's own sessions are left out, as they are in sendMessage.
            sessions = sessionsOfUsersLocked(m_groups.memberIds(groupId), sender);
            m_messages.push_back(frame);
            // The members' conversation lists hear of it as of a sent one.
            for (const std::string& member : m_groups.memberIds(groupId)) {
                // A new message brings back a conversation the member had deleted. The message is
                // stored before this, so it is in place when the conversation is announced.
                m_conversations[member]["group_" + groupId].deleted = false;
                announceConversationLocked(member, "group_" + groupId);
            }
        }
    }
    for (const auto& session : sessions)
        session->deliver({ { "event", "newMessage" }, { "message", frame } });
    return true;
}

int64_t ImService::nowSeconds() const
{
    // A clock set in m_now replaces the system's, which lets the revoke limit be reached without
    // waiting.
    if (m_now)
        return m_now();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ImService::userOfLocked(const ImSession& session) const
{
    const auto found = m_connections.find(&session);
    // Empty text means not logged in, whether the connection is unknown or has no user.
    return found == m_connections.end() ? std::string() : found->second.userId;
}

// Builds the message from known fields alone, so a client cannot set msgID, seq, sender or
// timestamp through its content. Fields that are left out or have an unexpected type are mostly
// skipped. Images and media are not copied here; the callers attach them.
nlohmann::json ImService::stampedMessageLocked(const std::string& sender, const nlohmann::json& fields)
{
    // The name and picture are copied as they are now, so a later profile change does not alter
    // messages already sent.
    const nlohmann::json profile = profileLocked(sender);
    const int64_t now = nowSeconds();
    const std::string elemType = imTextField(fields, "elemType", "text");
    // Callers hold the lock, so sequence numbers rise in the order messages are stamped; history
    // compares them with a conversation's readSeq.
    const uint64_t seq = m_nextSequence++;
    nlohmann::json message = { { "msgID", m_messageIdPrefix + std::to_string(m_nextMessageId++) }, { "seq", seq },
        { "sender", sender },
        { "nickName", profile["nickName"] }, { "faceURL", profile["faceURL"] }, { "timestamp", now },
        { "elemType", elemType } };
    if (elemType == "custom" || elemType == "face")
        message["data"] = imTextField(fields, "data");
    else if (elemType == "text")
        message["text"] = imTextField(fields, "text");
    if (elemType == "face" && fields.contains("faceIndex") && fields["faceIndex"].is_number_integer())
        message["faceIndex"] = fields["faceIndex"];
    // Each of these is copied only when it matches the element type, so a text message that
    // carries a "merger" loses it.
    for (const char* element : { "groupTips", "merger" }) {
        if (elemType == element && fields.contains(element) && fields[element].is_object())
            message[element] = fields[element];
    }
    if (fields.contains("cloudCustomData") && fields["cloudCustomData"].is_string())
        message["cloudCustomData"] = fields["cloudCustomData"];
    for (const char* flag : { "excludedFromUnreadCount", "excludedFromLastMessage" }) {
        if (fields.contains(flag) && fields[flag].is_boolean())
            message[flag] = fields[flag];
    }
    if (fields.contains("groupAtUserList") && fields["groupAtUserList"].is_array()) {
        message["groupAtUserList"] = nlohmann::json::array();
        for (const auto& id : fields["groupAtUserList"]) {
            // Ids that are not text are dropped: ["a", 3] is stored as ["a"].
            if (id.is_string())
                message["groupAtUserList"].push_back(id);
        }
    }
    if (fields.contains("offlinePushInfo") && fields["offlinePushInfo"].is_object()) {
        const nlohmann::json& push = fields["offlinePushInfo"];
        message["offlinePushInfo"] = { { "title", imTextField(push, "title") }, { "desc", imTextField(push, "desc") },
            { "ext", imTextField(push, "ext") }, { "disablePush", push.value("disablePush", false) },
            { "androidOPPOChannelID", imTextField(push, "androidOPPOChannelID") } };
    }
    return message;
}

std::vector<std::shared_ptr<ImSession>> ImService::sessionsOfUsersLocked(const std::vector<std::string>& userIds,
    const std::string& except) const
{
    std::vector<std::shared_ptr<ImSession>> sessions;
    for (const std::string& userId : userIds) {
        // An empty except leaves nobody out, since sessionsOf passes over connections without a
        // user; groupControl relies on this.
        if (userId == except)
            continue;
        for (auto& session : sessionsOf(userId))
            sessions.push_back(std::move(session));
    }
    return sessions;
}

nlohmann::json ImService::sendMessage(const ImSession& session, const nlohmann::json& request)
{
    const std::string receiver = imTextField(request, "receiver");
    const std::string groupId = imTextField(request, "groupID");
    const nlohmann::json content = request.value("message", nlohmann::json());
    // The two being equally empty means both or neither were given; exactly one target is
    // accepted.
    if (receiver.empty() == groupId.empty() || !content.is_object())
        return failure(kImServiceBadArguments, "a message needs one receiver or one group and its content");
    const std::string elemType = imTextField(content, "elemType", "text");
    // Narrower than postMessage: groupTips and merger are refused here, because clients may not
    // send them.
    if (elemType != "text" && elemType != "custom" && elemType != "image" && elemType != "sound"
        && elemType != "video" && elemType != "file" && elemType != "face")
        return failure(kImServiceBadArguments, "unknown element type");
    std::vector<std::shared_ptr<ImSession>> sessions;
    nlohmann::json message;
    {
        std::lock_guard lock(m_mutex);
        // The sender is the connection's user, never a field of the request.
        const std::string sender = userOfLocked(session);
        if (sender.empty())
            return failure(kNotLoggedIn, "not logged in");
        if (!groupId.empty()) {
            // Checked before the localKey lookup, so a member who has since left the group is
            // refused even when repeating a message that was stored.
            if (const std::optional<ImRefusal> refusal = m_groups.sendRefusal(groupId, sender))
                return failure(refusal->code, refusal->desc);
        }
        // A message sent again under its device's key (its first reply was
        // lost) is the one already kept, not a second one.
        const std::string localKey = imTextField(request, "localKey");
        if (!localKey.empty()) {
            if (std::optional<nlohmann::json> earlier = sentWithKeyLocked(sender, localKey)) {
                // The repeat ends here: nothing is stamped, stored or delivered a second time.
                nlohmann::json reply = ok();
                reply["message"] = std::move(*earlier);
                return reply;
            }
        }
        message = stampedMessageLocked(sender, content);
        if (!localKey.empty())
            message["localKey"] = localKey;
        // Must pass before anything is stored. A refusal leaves no message behind, but its
        // sequence number and id are used up, so gaps in the numbering are normal.
        if (!attachMediaLocked(sender, session.baseUrl(), content, message))
            return failure(kImServiceBadArguments, "the message names files its sender did not upload");
        std::vector<std::string> users;
        if (groupId.empty()) {
            message["userID"] = receiver;
            // Both sides are listed because each has a conversation to update; the sender is taken
            // out again for delivery and learns of the message from the reply.
            users = { sender, receiver };
        } else {
            message["groupID"] = groupId;
            if (const nlohmann::json* member = m_groups.member(groupId, sender))
                message["nameCard"] = imTextField(*member, "nameCard");
            users = m_groups.memberIds(groupId);
        }
        sessions = sessionsOfUsersLocked(users, sender);
        m_messages.push_back(message);
        // Recorded together with the message under one lock, so a repeat on another thread finds
        // either both or neither.
        if (!localKey.empty())
            m_sentKeys[{ sender, localKey }] = imTextField(message, "msgID");
        for (const std::string& user : users) {
            // Worked out for each user, because the two sides of a one-to-one chat file it under
            // each other: for a and b, a's entry is "c2c_b" and b's is "c2c_a".
            const std::string conversationId = conversationIdOf(message, user);
            m_conversations[user][conversationId].deleted = false;
            announceConversationLocked(user, conversationId);
        }
    }
    for (const auto& other : sessions)
        other->deliver({ { "event", "newMessage" }, { "message", message } });
    nlohmann::json reply = ok();
    reply["message"] = std::move(message);
    return reply;
}

nlohmann::json ImService::revokeMessage(const ImSession& session, const nlohmann::json& request)
{
    const std::string msgId = imTextField(request, "msgID");
    std::vector<std::shared_ptr<ImSession>> sessions;
    {
        std::lock_guard lock(m_mutex);
        const std::string user = userOfLocked(session);
        if (user.empty())
            return failure(kNotLoggedIn, "not logged in");
        auto found = std::find_if(m_messages.begin(), m_messages.end(),
            [&](const nlohmann::json& message) { return message["msgID"] == msgId; });
        // A message already revoked counts as not found, so a second revoke does not notify anyone
        // again.
        if (found == m_messages.end() || found->value("revoked", false))
            return failure(kMessageNotFound, "no such message");
        if ((*found)["sender"] != user)
            return failure(kNoPermission, "only the sender revokes a message");
        const int64_t now = nowSeconds();
        // The limit itself is already too late: a message stamped 1000 can be revoked at 1119 but
        // not at 1120.
        if (now - (*found)["timestamp"].get<int64_t>() >= kRevokeLimitSeconds)
            return failure(kRevokeTimeLimit, "the message is too old to revoke");
        (*found)["revoked"] = true;
        // The message stays stored and is only marked. The group's members are read now, so those
        // who joined after it was sent are told too, and those who left are not.
        if (found->contains("groupID"))
            sessions = sessionsOfUsersLocked(m_groups.memberIds((*found)["groupID"]), user);
        else
            sessions = sessionsOfUsersLocked({ (*found)["userID"].get<std::string>() }, user);
    }
    for (const auto& other : sessions)
        other->deliver({ { "event", "messageRevoked" }, { "msgID", msgId } });
    return ok();
}

nlohmann::json ImService::history(const ImSession& session, const nlohmann::json& request) const
{
    const std::string peer = imTextField(request, "userID");
    const std::string groupId = imTextField(request, "groupID");
    const auto count = request.find("count");
    // As in sendMessage, exactly one target is accepted. The count is tested for presence before
    // its type and value are read.
    if (peer.empty() == groupId.empty() || count == request.end() || !count->is_number_integer() || *count <= 0)
        return failure(kImServiceBadArguments, "history needs one user or one group and a positive count");
    const std::string lastMsgId = imTextField(request, "lastMsgID");
    std::lock_guard lock(m_mutex);
    const std::string user = userOfLocked(session);
    if (user.empty())
        return failure(kNotLoggedIn, "not logged in");
    // Only current members may read; leaving a group ends access to its earlier messages as well.
    if (!groupId.empty() && !m_groups.roleOf(groupId, user))
        return failure(kNoPermission, "not a member of the group");
    const std::string conversationId = groupId.empty() ? "c2c_" + peer : "group_" + groupId;
    const auto inConversation = [&](const nlohmann::json& message) {
        return visibleLocked(message, user, conversationId);
    };
    // What the other user of a one-to-one conversation has read.
    uint64_t peerReadSeq = 0;
    // The peer files this chat under the user's id, so the key is turned round. Lookups use
    // contains and at, because reading history must not create conversations; without an entry
    // nothing counts as read.
    if (groupId.empty() && m_conversations.contains(peer) && m_conversations.at(peer).contains("c2c_" + user))
        peerReadSeq = m_conversations.at(peer).at("c2c_" + user).readSeq;
    nlohmann::json page = nlohmann::json::array();
    // Stored in sending order: walk back from the newest.
    bool started = lastMsgId.empty();
    // With messages 1 to 5 and a count of 2, the first page is 5, 4; asking again with lastMsgID
    // set to 4 gives 3, 2. The count applies after filtering, so messages of other conversations
    // do not shorten a page.
    for (auto message = m_messages.rbegin(); message != m_messages.rend() && page.size() < count->get<size_t>();
         ++message) {
        if (!inConversation(*message))
            continue;
        if (!started) {
            // The named message ends the skipping but is not returned itself. An id that is not in
            // this conversation is never met, and the page stays empty.
            started = (*message)["msgID"] == lastMsgId;
            continue;
        }
        page.push_back(*message);
        // Only the user's own messages carry peerRead. With peerReadSeq 7001, the one numbered
        // 7001 is read and 7002 is not. The mark goes on the page's copy, not on the stored
        // message.
        if (groupId.empty() && (*message)["sender"] == user)
            page.back()["peerRead"] = (*message)["seq"].get<uint64_t>() <= peerReadSeq;
    }
    nlohmann::json reply = ok();
    reply["messages"] = std::move(page);
    return reply;
}

bool ImService::groupControl(const std::string& operation, const nlohmann::json& body)
{
    const std::string groupId = imTextField(body, "groupID");
    // A body that is no JSON object has no groupID either, so it is refused here and the code
    // below can count on an object.
    if (groupId.empty() || (body.contains("opUser") && !body["opUser"].is_string()))
        return false;
    nlohmann::json event = { { "groupID", groupId } };
    if (body.contains("opUser"))
        event["opUser"] = { { "userID", body["opUser"] } };
    std::vector<std::string> kicked;
    if (operation == "kick") {
        const auto list = body.find("memberList");
        if (list == body.end() || !list->is_array())
            return false;
        event["event"] = "memberKicked";
        event["memberList"] = nlohmann::json::array();
        for (const auto& id : *list) {
            // One bad id refuses the whole request; nothing has been changed at this point.
            if (!id.is_string())
                return false;
            kicked.push_back(id);
            event["memberList"].push_back({ { "userID", id } });
        }
    } else if (operation == "dismiss") {
        event["event"] = "groupDismissed";
    } else if (operation == "groupCustomData") {
        if (!body.value("data", nlohmann::json()).is_string())
            return false;
        event["event"] = "groupCustomData";
        event["data"] = body["data"];
    } else {
        return false;
    }
    std::vector<std::shared_ptr<ImSession>> sessions;
    {
        std::lock_guard lock(m_mutex);
        if (!m_groups.hasGroup(groupId))
            return false;
        // Only groupCustomData can be aimed at a single user; a toUser sent with kick or dismiss
        // is ignored.
        const std::string toUser = operation == "groupCustomData" ? imTextField(body, "toUser") : std::string();
        sessions = toUser.empty() ? sessionsOfUsersLocked(m_groups.memberIds(groupId), {})
                                  : sessionsOfUsersLocked({ toUser }, {});
        // Comes after the sessions are gathered, so the kicked members, or everyone in a dismissed
        // group, still receive the event.
        if (operation == "kick")
            m_groups.removeMembers(groupId, kicked);
        else if (operation == "dismiss")
            m_groups.removeGroup(groupId);
    }
    for (const auto& session : sessions)
        session->deliver(event);
    return true;
}

bool ImService::addFailure(const nlohmann::json& rule)
{
    // Without a userId the rule applies to every user; without "every" it is used up by the first
    // call it refuses.
    if (!rule.is_object() || imTextField(rule, "op").empty() || !rule.value("code", nlohmann::json()).is_number_integer()
        || (rule.contains("userId") && !rule["userId"].is_string())
        || (rule.contains("every") && !rule["every"].is_boolean()))
        return false;
    std::lock_guard lock(m_mutex);
    m_opFailures.push_back(rule);
    return true;
}

// Gives the refusal for this operation, or nullopt when it should run as usual. The oldest
// matching rule wins: with a one-time rule followed by a lasting one for the same op, the first
// call gets the former and later calls the latter.
std::optional<nlohmann::json> ImService::injectedFailure(const ImSession& session, const std::string& op)
{
    std::lock_guard lock(m_mutex);
    const std::string user = userOfLocked(session);
    for (auto rule = m_opFailures.begin(); rule != m_opFailures.end(); ++rule) {
        if ((*rule)["op"] != op || (rule->contains("userId") && (*rule)["userId"] != user))
            continue;
        nlohmann::json reply = failure((*rule)["code"].get<int>(), imTextField(*rule, "desc", "refused"));
        // The reply is built before this, since erasing the rule invalidates the iterator it was
        // read through.
        if (!rule->value("every", false))
            m_opFailures.erase(rule);
        return reply;
    }
    return std::nullopt;
}

void ImService::noteCall(const ImSession& session, const std::string& op, int code)
{
    std::lock_guard lock(m_mutex);
    // The user is looked up when the call is noted, so after a logout the entry has an empty
    // userId.
    m_calls.push_back({ { "userId", userOfLocked(session) }, { "op", op }, { "code", code } });
}

nlohmann::json ImService::state() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::json delayed = nlohmann::json::array();
    // Only the calls are listed; the numbers they are filed under are left out.
    for (const auto& [number, call] : m_delayedCalls)
        delayed.push_back(call);
    // Everything is copied under one lock, so the parts agree with each other at a single moment.
    return { { "groups", m_groups.groups() }, { "messages", m_messages }, { "calls", m_calls },
        { "applications", m_applications }, { "delayed", std::move(delayed) } };
}

nlohmann::json ImService::loginAttempts() const
{
    std::lock_guard lock(m_mutex);
    return m_attempts;
}

Response ImService::handle(const Request& request, std::string_view subPath)
{
    return handleControl(request, subPath);
}

// Answers 404 for an unknown path or method, 400 when the operation reports false, and otherwise
// 200 with "{}".
Response ImService::handleControl(const Request& request, std::string_view subPath)
{
    StringResponse response { http::status::ok, request.version() };
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, "application/json");
    if ((subPath == "logins" || subPath == "state") && request.method() == http::verb::get) {
        response.body() = (subPath == "logins" ? loginAttempts() : state()).dump();
        response.prepare_payload();
        return response;
    }
    if (request.method() != http::verb::post)
        return makeStatusResponse(request, http::status::not_found);
    // Parsing without exceptions turns malformed text into a discarded value, which is no object.
    // The checks on body.is_object() and imTextField then refuse it, and the request ends in 400.
    const nlohmann::json body = nlohmann::json::parse(request.body(), nullptr, false);
    bool done = false;
    if (subPath == "failLogin") {
        done = failNextLogin(body);
    } else if (subPath == "kick" || subPath == "dismiss" || subPath == "groupCustomData") {
        done = groupControl(std::string(subPath), body);
    } else if (subPath == "fail") {
        done = addFailure(body);
    } else if (subPath == "joinApplication" || subPath == "join" || subPath == "recycle" || subPath == "quit"
        || subPath == "role"
        || subPath == "modifyMessage" || subPath == "delay") {
        done = memberControl(std::string(subPath), body);
    } else if (subPath == "userStatus") {
        // The order matters: value() throws on anything but an object, and the conversions in the
        // call need the types already tested. The later branches follow the same pattern.
        done = body.is_object() && body.value("userId", nlohmann::json()).is_string()
            && body.value("status", nlohmann::json()).is_number_integer()
            && raiseUserStatus(body["userId"], body["status"]);
    } else if (subPath == "message") {
        // Media URLs are built on the host the caller used to reach the server. Without a Host
        // header the base is empty and the URLs are only paths.
        const std::string host(request[http::field::host]);
        done = postMessage(body, host.empty() ? std::string() : "http://" + host);
    } else if (subPath == "cutMedia") {
        // Both numbers must be unsigned, so a negative value is refused instead of wrapping round
        // to a huge one.
        done = body.is_object() && body.value("uuid", nlohmann::json()).is_string()
            && body.value("bytes", nlohmann::json()).is_number_unsigned()
            && body.value("times", nlohmann::json()).is_number_unsigned()
            && m_media->cutFetches(body["uuid"], body["bytes"], body["times"]);
    } else if (subPath == "release") {
        done = body.is_object() && body.value("userId", nlohmann::json()).is_string()
            && !imTextField(body, "op").empty() && releaseDelayed(body["userId"], imTextField(body, "op"));
    } else if (subPath == "hold") {
        done = body.is_object() && body.value("userId", nlohmann::json()).is_string()
            && body.value("held", nlohmann::json()).is_boolean() && holdAnswers(body["userId"], body["held"]);
    } else if (subPath == "drop") {
        done = body.is_object() && body.value("userId", nlohmann::json()).is_string() && dropUser(body["userId"]);
    } else if (subPath == "offline") {
        done = body.is_object() && body.value("userId", nlohmann::json()).is_string()
            && body.value("offline", nlohmann::json()).is_boolean() && setUserOffline(body["userId"], body["offline"]);
    } else {
        return makeStatusResponse(request, http::status::not_found);
    }
    if (!done)
        return makeStatusResponse(request, http::status::bad_request);
    response.body() = "{}";
    response.prepare_payload();
    return response;
}

std::string imTextField(const nlohmann::json& object, const char* key, std::string fallback)
{
    // Accepts any JSON value, so callers can pass a request without testing it first. A key that
    // is absent or not text gives the fallback; one set to empty text gives empty text.
    if (!object.is_object())
        return fallback;
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

ImServiceResult loadImService(const std::string& platformScenarioPath)
{
    std::ifstream in(platformScenarioPath);
    if (!in)
        return { nullptr, "cannot read the platform scenario '" + platformScenarioPath + "'", {} };
    const nlohmann::json scenario = nlohmann::json::parse(in, nullptr, false);
    if (scenario.is_discarded() || !scenario.is_object())
        return { nullptr, "the platform scenario '" + platformScenarioPath + "' is no JSON object", {} };
    const auto im = scenario.find("im");
    // A scenario without "im" is not an error: the empty result has neither a service nor a
    // message, unlike the failures around it, which carry a text.
    if (im == scenario.end())
        return {};
    if (!im->is_object())
        return { nullptr, "the platform scenario's \"im\" is no object", {} };
    return { std::make_shared<ImService>(*im), {}, *im };
}

bool mountImService(Router& router, const std::shared_ptr<ImService>& service)
{
    // The router shares the service with the mounts below. SharedMount wraps a shared pointer,
    // since mount takes ownership of what it is given while the service and its media store are
    // also held elsewhere.
    router.setImService(service);
    // The media store is mounted separately under its own prefix; if the control mount fails, it
    // is not tried.
    return router.mount(std::string(kImControlPrefix), std::make_unique<SharedMount>(service))
        && router.mount(std::string(kImMediaPrefix), std::make_unique<SharedMount>(service->media()));
}

} // namespace standin
