/*
 * Keeps voice rooms as JSON objects, newest first, and answers requests to list, open and close
 * them and to apply for the permission to open one. The constructor copies rooms, permissions and
 * users from the scenario and sets the counters for new room numbers. add() checks the user's
 * permission and puts the new room at the front, where list() finds it until its owner has
 * remove() take it out. Refusals are envelopes with code 400; an empty optional means the model
 * has no answer for the path.
 */
#include "tools/standin-server/PlatformVoiceModel.h"

#include "tools/standin-server/PlatformChatToolsFields.h"

#include <algorithm>

namespace standin {

namespace {

// A room field as text: a text as it is, an integer in decimal.
std::string voiceRoomText(const nlohmann::json& room, const char* key)
{
    return chatToolsText(room, key);
}

// The largest integer value of a room field; 0 when no room has one.
int64_t highestVoiceField(const nlohmann::json& rooms, const char* key)
{
    // Starting at 0 means negative values don't count.
    int64_t highest = 0;
    for (const auto& room : rooms)
        highest = std::max(highest, chatToolsInteger(room, key));
    return highest;
}

} // namespace

PlatformVoiceModel::PlatformVoiceModel(const nlohmann::json& scenario)
{
    if (!scenario.is_object())
        return;
    const auto section = scenario.find("voice");
    if (section == scenario.end() || !section->is_object())
        return;
    m_enabled = true;
    // At least 1, because with a page size of 0 list() would stop before its first room.
    m_pageSize = std::max<int64_t>(1, chatToolsInteger(*section, "pageSize", kDefaultPageSize));
    // Rooms keep the scenario's order, so they should be written newest first there. Entries that
    // aren't objects are dropped.
    if (const auto rooms = section->find("rooms"); rooms != section->end() && rooms->is_array()) {
        for (const auto& room : *rooms) {
            if (room.is_object())
                m_rooms.push_back(room);
        }
    }
    if (const auto power = section->find("power"); power != section->end() && power->is_object())
        m_power = *power;
    // The login section's users serve nicknameOf(), which names the owner of a new room.
    if (const auto login = scenario.find("login"); login != scenario.end() && login->is_object()) {
        if (const auto users = login->find("users"); users != login->end() && users->is_array())
            m_users = *users;
    }
    // Without a number set in the scenario, new ids continue after the highest in use: rooms 3 and
    // 7 make the next one 8, and no rooms make it 1. The shown number works alike but starts no
    // lower than kFirstRoomIdShow.
    m_nextRoomId = chatToolsInteger(*section, "nextRoomId", highestVoiceField(m_rooms, "room_id") + 1);
    const int64_t firstShow = std::max<int64_t>(kFirstRoomIdShow, highestVoiceField(m_rooms, "room_id_show") + 1);
    m_nextRoomIdShow = chatToolsInteger(*section, "nextRoomIdShow", firstShow);
}

std::optional<nlohmann::json> PlatformVoiceModel::answer(const std::string& path,
    const nlohmann::ordered_json& parameters)
{
    if (!m_enabled)
        return std::nullopt;
    if (path == "v1/Voice/list")
        return list(parameters);
    if (path == "v1/Voice/power") {
        // Converted from the ordered type, so that the same field helpers read both requests and
        // rooms.
        const nlohmann::json request = parameters;
        return chatToolsEnvelope(200, "成功", { { "isExamine", powerOf(chatToolsText(request, "userId")) } });
    }
    if (path == "v1/Voice/apply") {
        const nlohmann::json request = parameters;
        const std::string user = chatToolsText(request, "userId");
        if (user.empty())
            return chatToolsEnvelope(400, "参数错误");
        // Replaces whatever entry the user had; the next power request answers this value.
        m_power[user] = kReviewing;
        return chatToolsEnvelope(200, "申请已提交");
    }
    if (path == "v1/Voice/add")
        return add(parameters);
    if (path == "v1/Voice/delete")
        return remove(parameters);
    return std::nullopt;
}

// The value goes back in the type the scenario gave it, number or text. A user without an entry
// gets 0, which add() refuses.
nlohmann::json PlatformVoiceModel::powerOf(const std::string& userId) const
{
    const auto found = m_power.find(userId);
    return found != m_power.end() ? *found : nlohmann::json(0);
}

nlohmann::json PlatformVoiceModel::list(const nlohmann::ordered_json& parameters) const
{
    const nlohmann::json request = parameters;
    const std::string game = chatToolsText(request, "gameId");
    const std::string keyword = chatToolsText(request, "keyword");
    const int64_t page = std::max<int64_t>(1, chatToolsInteger(request, "page", 1));
    // Page 3 with a page size of 10 skips 20 rooms. Only rooms that pass the game and keyword
    // filters count towards the skip, so the filters must stay ahead of it.
    int64_t skip = (page - 1) * m_pageSize;
    nlohmann::json rooms = nlohmann::json::array();
    for (const auto& room : m_rooms) {
        if (static_cast<int64_t>(rooms.size()) >= m_pageSize)
            break;
        if (voiceRoomText(room, "game_id") != game)
            continue;
        // The keyword may occur anywhere in the shown number or the name, with case respected; an
        // empty one matches every room of the game.
        if (!keyword.empty() && voiceRoomText(room, "room_id_show").find(keyword) == std::string::npos
            && voiceRoomText(room, "name").find(keyword) == std::string::npos)
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        rooms.push_back(room);
    }
    return chatToolsEnvelope(200, "成功", { { "list", std::move(rooms) } });
}

nlohmann::json PlatformVoiceModel::add(const nlohmann::ordered_json& parameters)
{
    const nlohmann::json request = parameters;
    const std::string user = chatToolsText(request, "userId");
    const std::string name = chatToolsText(request, "name");
    if (user.empty() || name.empty())
        return chatToolsEnvelope(400, "参数错误");
    // The permission is wrapped in an object because the integer helper reads a field by its key.
    // Only the value 1 allows a room.
    if (chatToolsInteger(nlohmann::json { { "isExamine", powerOf(user) } }, "isExamine") != 1)
        return chatToolsEnvelope(400, "您还没有开通语音房权限");
    // Numbers are taken after the checks, so a refused request uses none up. Both are stored as
    // text.
    const std::string roomId = std::to_string(m_nextRoomId++);
    const std::string roomIdShow = std::to_string(m_nextRoomIdShow++);
    // Newest first, as the list shows them.
    m_rooms.insert(m_rooms.begin(),
        nlohmann::json { { "room_id", roomId }, { "room_id_show", roomIdShow },
            { "game_id", chatToolsText(request, "gameId") }, { "name", name }, { "owner", user },
            { "nick", nicknameOf(user) }, { "cover", chatToolsText(request, "cover") },
            { "create_time", m_nextCreateTime++ } });
    // The client needs both: remove() finds a room by roomId, while the list's keyword search
    // looks at the shown number.
    return chatToolsEnvelope(200, "创建成功", { { "roomId", roomId }, { "roomIdShow", roomIdShow } });
}

// The first room with the id decides the outcome. An empty roomId skips the search and is answered
// as unknown, and an empty userId is refused even for a room that has no owner.
nlohmann::json PlatformVoiceModel::remove(const nlohmann::ordered_json& parameters)
{
    const nlohmann::json request = parameters;
    const std::string roomId = chatToolsText(request, "roomId");
    const std::string user = chatToolsText(request, "userId");
    for (auto room = m_rooms.begin(); !roomId.empty() && room != m_rooms.end(); ++room) {
        if (voiceRoomText(*room, "room_id") != roomId)
            continue;
        // Only the owner closes a room; anybody else changes nothing.
        if (user.empty() || voiceRoomText(*room, "owner") != user)
            return chatToolsEnvelope(400, "只有房主可以关闭房间");
        // The erase invalidates the iterator, so the loop must not go on after it.
        m_rooms.erase(room);
        return chatToolsEnvelope(200, "删除成功");
    }
    return chatToolsEnvelope(400, "房间不存在");
}

// Prefers the user's "nicename", then "username"; an id not among the users stands for itself.
// add() stores the result in the room, so it is looked up once, at creation.
std::string PlatformVoiceModel::nicknameOf(const std::string& userId) const
{
    for (const auto& user : m_users) {
        if (!user.is_object() || chatToolsText(user, "id") != userId)
            continue;
        const std::string nick = chatToolsText(user, "nicename");
        return nick.empty() ? chatToolsText(user, "username") : nick;
    }
    return userId;
}

} // namespace standin
