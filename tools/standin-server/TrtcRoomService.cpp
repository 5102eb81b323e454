/*
 * Keeps audio rooms in memory: it answers the JSON operations of the sessions, relays audio frames
 * between members and tells the others in a room what changed. Two tables must agree, m_rooms with
 * the members of each room and m_roomOf with the room of each session, and both are used under
 * m_mutex. The helpers ending in Locked expect the caller to hold that mutex. An HTTP side lists
 * the rooms, drops a user's links and arranges for an enter to fail.
 */
#include "tools/standin-server/TrtcRoomService.h"

#include "tools/standin-server/ImService.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/SharedMount.h"
#include "tools/standin-server/TrtcRoomSession.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

namespace standin {

namespace {

namespace http = boost::beast::http;

// Equal sizes are checked first because CRYPTO_memcmp reads the same count from both sides; its
// time does not depend on where they differ. An empty signature never matches.
bool sameSignature(const std::string& a, const std::string& b)
{
    return !a.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

nlohmann::json roomFailure(const std::string& op, int code, const std::string& desc)
{
    return { { "op", op }, { "code", code }, { "desc", desc } };
}

// A value of another type reads as missing, so a client's malformed field ends in the caller's own
// checks instead of an exception.
std::string trtcText(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only JSON integers count: 20.0 or "20" gives the fallback.
int64_t trtcInteger(const nlohmann::json& object, const char* key, int64_t fallback)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int64_t>() : fallback;
}

} // namespace

// Without a secret no enter can succeed. Without an appId the value 0 makes enter() accept any
// sdkAppId.
TrtcRoomService::TrtcRoomService(const nlohmann::json& imScenario)
{
    if (!imScenario.is_object())
        return;
    m_secret = trtcText(imScenario, "secret");
    m_appId = trtcInteger(imScenario, "appId", 0);
}

nlohmann::json TrtcRoomService::answer(const std::shared_ptr<TrtcRoomSession>& session, const nlohmann::json& request)
{
    if (!request.is_object())
        return roomFailure("", kInvalidParameters, "frame is not a JSON object");
    const std::string op = trtcText(request, "op");
    // Dispatched before the lock below because enter() takes m_mutex itself.
    if (op == "enter")
        return enter(session, request);
    std::lock_guard lock(m_mutex);
    Member* member = memberLocked(*session);
    if (op == "audio") {
        const auto on = request.find("on");
        if (member && on != request.end() && on->is_boolean()) {
            // The state is read before the change so that noteAudioLocked() can announce a flip
            // and stay silent when the client repeats itself.
            const bool was = member->audioAvailable();
            member->soundOn = on->get<bool>();
            noteAudioLocked(*session, *member, was);
        }
        // This operation yields JSON null, also when the request was ignored for want of a room or
        // a boolean "on".
        return nullptr;
    }
    if (op == "switchRole") {
        const int64_t role = trtcInteger(request, "role", 0);
        if (role != kRoleAnchor && role != kRoleAudience)
            return roomFailure(op, kInvalidParameters, "role must be 20 or 21");
        if (!member)
            return roomFailure(op, kInvalidParameters, "not in a room");
        const bool was = member->audioAvailable();
        member->role = static_cast<int>(role);
        noteAudioLocked(*session, *member, was);
        return { { "op", op }, { "code", 0 }, { "desc", "" }, { "role", role } };
    }
    if (op == "exit") {
        // Leaving without being in a room does nothing, so "exit" always reports success. Reason 0
        // marks a leave the client asked for; 1 marks a link that ended or was replaced.
        leaveLocked(*session, 0);
        return { { "op", op }, { "code", 0 }, { "desc", "" } };
    }
    return roomFailure(op, kInvalidParameters, "unknown operation");
}

// Every check comes before the first change to the rooms, so a refused enter leaves the session in
// the room it was in.
nlohmann::json TrtcRoomService::enter(const std::shared_ptr<TrtcRoomSession>& session, const nlohmann::json& request)
{
    const std::string userId = trtcText(request, "userId");
    const std::string userSig = trtcText(request, "userSig");
    const int64_t appId = trtcInteger(request, "sdkAppId", 0);
    const int64_t roomId = trtcInteger(request, "roomId", 0);
    const int64_t role = trtcInteger(request, "role", 0);
    std::lock_guard lock(m_mutex);
    // An arranged failure wins over all validation and is used up by one attempt.
    if (const auto failing = m_failEnter.find(userId); failing != m_failEnter.end()) {
        nlohmann::json failure = roomFailure("enter", failing->second.value("code", kInvalidParameters),
            failing->second.value("desc", "enter failed"));
        m_failEnter.erase(failing);
        return failure;
    }
    // A relayed frame names its sender in at most 255 bytes.
    if (userId.empty() || userId.size() > 255 || roomId <= 0 || roomId > 0xffffffffLL
        || (role != kRoleAnchor && role != kRoleAudience))
        return roomFailure("enter", kInvalidParameters, "user id, room id or role is not valid");
    if (m_appId != 0 && appId != m_appId)
        return roomFailure("enter", kInvalidSdkAppId, "sdkAppId is not this service's");
    if (m_secret.empty() || !sameSignature(userSig, ImService::signatureFor(m_secret, userId)))
        return roomFailure("enter", kInvalidUserSig, "userSig is not valid for this user");
    // An enter while in a room moves the link: it leaves the old one first.
    leaveLocked(*session, 0);
    // The app id is part of the key, so the same room number under two app ids names two separate
    // rooms.
    const RoomKey key { appId, roomId };
    // Looked up only after leaveLocked(), which erases a room it empties, possibly this very one.
    // The lookup creates the room if it is new.
    std::vector<Member>& members = m_rooms[key];
    // The same user entering again from another link replaces that link.
    for (auto it = members.begin(); it != members.end();) {
        if (it->userId == userId) {
            if (auto other = it->session.lock()) {
                // Forgotten before the drop, so that a later sessionEnded() for the old link finds
                // no room and does not announce a second exit.
                m_roomOf.erase(other.get());
                other->drop();
            }
            // Erasing first keeps the replaced link from being told of its own exit, and yields
            // the next valid iterator.
            it = members.erase(it);
            tellOthersLocked(key, nullptr, { { "event", "userExit" }, { "userId", userId }, { "reason", 1 } });
        } else {
            ++it;
        }
    }
    // Collected before the newcomer is added, so the answer lists only the people already there.
    nlohmann::json others = nlohmann::json::array();
    for (const Member& member : members)
        others.push_back({ { "userId", member.userId }, { "role", member.role }, { "audio", member.audioAvailable() } });
    tellOthersLocked(key, session.get(), { { "event", "userEnter" }, { "userId", userId }, { "role", role } });
    members.push_back({ session, session.get(), userId, static_cast<int>(role), false });
    m_roomOf[session.get()] = key;
    return { { "op", "enter" }, { "code", 0 }, { "desc", "" }, { "members", others } };
}

void TrtcRoomService::relayAudio(const TrtcRoomSession& session, const std::string& frame)
{
    std::lock_guard lock(m_mutex);
    Member* member = memberLocked(session);
    // Frames from a session outside any room, or whose audio is not available, are dropped
    // silently.
    if (!member || !member->audioAvailable())
        return;
    std::string relayed;
    relayed.reserve(1 + member->userId.size() + frame.size());
    // The relayed frame is one length byte, the user id, then the original frame: for "bob" the
    // byte 3, the three letters and the audio. enter() limits ids to 255 bytes, so the length
    // fits.
    relayed.push_back(static_cast<char>(member->userId.size()));
    relayed += member->userId;
    relayed += frame;
    // memberLocked() has found this session's entries in both tables, so neither [] adds one.
    for (Member& other : m_rooms[m_roomOf[&session]]) {
        if (other.identity == &session)
            continue;
        if (auto link = other.session.lock())
            link->deliverBinary(relayed);
    }
}

// After an "exit" this finds nothing to do, so the others hear of one departure only.
void TrtcRoomService::sessionEnded(const TrtcRoomSession& session)
{
    std::lock_guard lock(m_mutex);
    leaveLocked(session, 1);
}

// The pointer leads into the room's vector: it holds only while the mutex is held and no member is
// added or removed. Null means the session is in no room.
TrtcRoomService::Member* TrtcRoomService::memberLocked(const TrtcRoomSession& session)
{
    const auto room = m_roomOf.find(&session);
    if (room == m_roomOf.end())
        return nullptr;
    for (Member& member : m_rooms[room->second]) {
        // Addresses are compared without locking the session link, so a session is still found
        // when that link no longer locks.
        if (member.identity == &session)
            return &member;
    }
    return nullptr;
}

// The session must be in a room, since the [] lookup would otherwise add an entry for it.
// wasAvailable is the value from before the caller's change.
void TrtcRoomService::noteAudioLocked(const TrtcRoomSession& session, Member& member, bool wasAvailable)
{
    const bool now = member.audioAvailable();
    if (now == wasAvailable)
        return;
    tellOthersLocked(m_roomOf[&session], &session,
        { { "event", "audioAvailable" }, { "userId", member.userId }, { "available", now } });
}

void TrtcRoomService::leaveLocked(const TrtcRoomSession& session, int reason)
{
    const auto room = m_roomOf.find(&session);
    if (room == m_roomOf.end())
        return;
    // Copied because the next line invalidates the iterator it comes from.
    const RoomKey key = room->second;
    m_roomOf.erase(room);
    std::vector<Member>& members = m_rooms[key];
    std::string userId;
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it->identity == &session) {
            // Kept for the event, which is sent after the entry is gone. enter() refuses empty
            // ids, so an empty one here means no member was found.
            userId = it->userId;
            members.erase(it);
            break;
        }
    }
    if (!userId.empty())
        tellOthersLocked(key, &session, { { "event", "userExit" }, { "userId", userId }, { "reason", reason } });
    // Empty rooms are removed, so they do not pile up or show in rooms().
    if (members.empty())
        m_rooms.erase(key);
}

// A null except reaches every member whose session still exists; an unknown room is ignored.
void TrtcRoomService::tellOthersLocked(const RoomKey& room, const TrtcRoomSession* except, const nlohmann::json& event)
{
    const auto found = m_rooms.find(room);
    if (found == m_rooms.end())
        return;
    for (Member& member : found->second) {
        auto link = member.session.lock();
        if (link && link.get() != except)
            link->deliver(event);
    }
}

nlohmann::json TrtcRoomService::rooms() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [key, members] : m_rooms) {
        nlohmann::json people = nlohmann::json::array();
        for (const Member& member : members)
            people.push_back({ { "userId", member.userId }, { "role", member.role }, { "audio", member.audioAvailable() } });
        list.push_back({ { "sdkAppId", key.first }, { "roomId", key.second }, { "members", people } });
    }
    return { { "rooms", list } };
}

// Leaves the room tables alone: the members stay listed until their sessions leave or are
// replaced. A user present under several room keys loses all those links; false means there was
// none.
bool TrtcRoomService::drop(const std::string& userId)
{
    std::vector<std::shared_ptr<TrtcRoomSession>> links;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [key, members] : m_rooms) {
            for (Member& member : members) {
                if (member.userId == userId) {
                    if (auto link = member.session.lock())
                        links.push_back(link);
                }
            }
        }
    }
    // The links are dropped after the mutex is released; the shared pointers keep the sessions
    // alive until then.
    for (const auto& link : links)
        link->drop();
    return !links.empty();
}

bool TrtcRoomService::failNextEnter(const nlohmann::json& rule)
{
    // The object test must come first, as value() throws on other JSON types. A missing "code"
    // becomes null and is refused.
    if (!rule.is_object() || trtcText(rule, "userId").empty() || !rule.value("code", nlohmann::json()).is_number_integer())
        return false;
    std::lock_guard lock(m_mutex);
    // A newer rule for the same user replaces one not yet used.
    m_failEnter[trtcText(rule, "userId")] = rule;
    return true;
}

Response TrtcRoomService::handle(const Request& request, std::string_view subPath)
{
    StringResponse response { http::status::ok, request.version() };
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, "application/json");
    if (subPath == "rooms" && request.method() == http::verb::get) {
        response.body() = rooms().dump();
        response.prepare_payload();
        return response;
    }
    // Beyond the room list only POST is served, so a GET of "drop" gets 404.
    if (request.method() != http::verb::post)
        return makeStatusResponse(request, http::status::not_found);
    // Parsing without exceptions turns broken JSON into a discarded value, which is no object and
    // so ends in 400.
    const nlohmann::json body = nlohmann::json::parse(request.body(), nullptr, false);
    bool done = false;
    if (subPath == "drop")
        done = body.is_object() && !trtcText(body, "userId").empty() && drop(trtcText(body, "userId"));
    else if (subPath == "failEnter")
        done = failNextEnter(body);
    else
        return makeStatusResponse(request, http::status::not_found);
    // Dropping a user who has no link also ends here.
    if (!done)
        return makeStatusResponse(request, http::status::bad_request);
    response.body() = "{}";
    response.prepare_payload();
    return response;
}

bool mountTrtcRoomService(Router& router, const std::shared_ptr<TrtcRoomService>& service)
{
    // The router gets the same object twice, for the WebSocket endpoint and for the control mount,
    // so both see the same rooms. The endpoint stays set even if the mount fails.
    router.setTrtcService(service);
    return router.mount(std::string(kTrtcControlPrefix), std::make_unique<SharedMount>(service));
}

} // namespace standin
