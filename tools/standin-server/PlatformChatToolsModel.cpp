/*
 * Answers the chat tools' requests from an in-memory copy of the scenario's packets. The
 * constructor normalises the packets it keeps so that they have an id and a logList of objects,
 * and the later methods rely on that. answer picks the handler by path and looks the packet up
 * once; the status and the page only read it, while a take appends to its logList. That list is
 * the sole record of who took what: the shares left, the money left, the next share and the
 * one-take rule are worked out from it on each request.
 */
#include "tools/standin-server/PlatformChatToolsModel.h"

#include "tools/standin-server/PlatformChatToolsFields.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace standin {

namespace {

// The time given to the first take made here (a Unix time), one second more
// for each take after it.
constexpr int64_t kChatToolsFirstTakeTime = 1767225600;

int64_t takenMoneyOf(const nlohmann::json& packet)
{
    int64_t taken = 0;
    for (const auto& log : packet["logList"])
        taken += chatToolsInteger(log, "money");
    return taken;
}

// The first take by the user, or null. The pointer leads into the packet's logList, so it must not
// be kept across a push to that list.
const nlohmann::json* takeOf(const nlohmann::json& packet, const std::string& user)
{
    for (const auto& log : packet["logList"]) {
        if (chatToolsText(log, "userId") == user)
            return &log;
    }
    return nullptr;
}

// Takes listed in the scenario count as well: with "num" 10 and 10 entries in logList the packet
// starts out used up.
bool isUsedUp(const nlohmann::json& packet)
{
    return static_cast<int64_t>(packet["logList"].size()) >= chatToolsInteger(packet, "num");
}

bool isForSomebodyElse(const nlohmann::json& packet, const std::string& user)
{
    return chatToolsInteger(packet, "method") == 2 && chatToolsText(packet, "toUser") != user;
}

} // namespace

PlatformChatToolsModel::PlatformChatToolsModel(const nlohmann::json& scenario)
{
    if (!scenario.is_object())
        return;
    // The login users are read before the chatTools section is checked, so they are kept even when
    // that section is missing.
    if (const auto login = scenario.find("login"); login != scenario.end() && login->is_object()) {
        if (const auto users = login->find("users"); users != login->end() && users->is_array())
            m_users = *users;
    }
    const auto section = scenario.find("chatTools");
    if (section == scenario.end() || !section->is_object())
        return;
    m_enabled = true;
    // Page sizes are held at 1 or more: 0 would make every page empty, and a negative one would
    // turn into a huge size_t when the pages are cut.
    m_logPageSize = std::max<int64_t>(1, chatToolsInteger(*section, "logPageSize", kDefaultLogPageSize));
    m_searchPageSize = std::max<int64_t>(1, chatToolsInteger(*section, "searchPageSize", kDefaultSearchPageSize));
    m_noticePageSize = std::max<int64_t>(1, chatToolsInteger(*section, "noticePageSize", kDefaultNoticePageSize));
    if (const auto notices = section->find("notices"); notices != section->end() && notices->is_object())
        m_notices = *notices;
    if (const auto packets = section->find("packets"); packets != section->end() && packets->is_array()) {
        for (const auto& packet : *packets) {
            // A packet without an id could never be found, since packetWithId refuses an empty id.
            if (!packet.is_object() || chatToolsText(packet, "id").empty())
                continue;
            nlohmann::json kept = packet;
            // The helpers index "logList" on a const packet, which nlohmann::json allows only for
            // a key that exists, so the key is made here.
            if (!kept.contains("logList") || !kept["logList"].is_array())
                kept["logList"] = nlohmann::json::array();
            nlohmann::json logs = nlohmann::json::array();
            for (const auto& log : kept["logList"]) {
                if (!log.is_object())
                    continue;
                logs.push_back(log);
                // Log ids run on across packets and replace any given ones: packets with 2 and 3
                // takes get 1, 2 and 3, 4, 5, and the next take made gets 6.
                logs.back()["id"] = m_nextLogId++;
            }
            kept["logList"] = std::move(logs);
            m_packets.push_back(std::move(kept));
        }
    }
}

std::optional<nlohmann::json> PlatformChatToolsModel::answer(const std::string& path,
    const nlohmann::ordered_json& parameters, const std::string& host)
{
    // Notices come before the m_enabled checks, so they are answered without a chatTools section
    // too.
    if (path == "v1/ChatTools/sendSystemNotice")
        return systemNotice(parameters);
    if (auto group = answerGroup(path, parameters, host))
        return group;
    if (m_enabled && path == "v1/ChatTools/noticeList")
        return noticeList(parameters);
    const bool packetPath = path == "v1/ChatTools/takePacketsInfo" || path == "v1/ChatTools/takePackets"
        || path == "v1/ChatTools/packets";
    if (!m_enabled || !packetPath)
        return std::nullopt;
    const nlohmann::json request = parameters;
    const std::string user = chatToolsText(request, "userId");
    nlohmann::json* packet = packetWithId(chatToolsText(request, "packetsId"));
    // The status check names no group; the take and the list must name the
    // packet's own.
    const bool groupNamed = path != "v1/ChatTools/takePacketsInfo";
    // An unknown id and a packet of another group get the same reply. The null test has to come
    // first because the group test reads the packet.
    if (!packet || (groupNamed && chatToolsText(request, "groupId") != chatToolsText(*packet, "groupId")))
        return chatToolsEnvelope(400, "福包不存在");
    if (path == "v1/ChatTools/takePacketsInfo")
        return chatToolsEnvelope(200, "成功", packetStatus(*packet, user));
    if (path == "v1/ChatTools/takePackets")
        return chatToolsEnvelope(200, "成功", takePacket(*packet, user));
    return chatToolsEnvelope(200, "成功", packetPage(*packet, user, std::max<int64_t>(1, chatToolsInteger(request, "page", 1))));
}

nlohmann::json PlatformChatToolsModel::packetStatus(const nlohmann::json& packet, const std::string& user) const
{
    int64_t received = takeOf(packet, user) ? 1 : 0;
    // A take outranks the receiver check: a user listed in logList gets 1 even when the exclusive
    // packet names somebody else.
    if (!received && isForSomebodyElse(packet, user))
        received = 2;
    return { { "isReceive", received }, { "isLog", 1 }, { "isAllReceive", isUsedUp(packet) ? 1 : 0 } };
}

// Gives the user the next share and records it. The packet must be the model's own element, not a
// copy, or the take would be forgotten by the next request.
nlohmann::json PlatformChatToolsModel::takePacket(nlohmann::json& packet, const std::string& user)
{
    if (user.empty() || takeOf(packet, user) || isUsedUp(packet) || isForSomebodyElse(packet, user))
        return { { "isReceive", 0 } };
    // The split is worked out anew for each take. That holds together because sharesOf gives the
    // same result for the same packet during a run, and the number of takes so far is the index:
    // with shares 30, 5 and one take made, this user gets 5.
    const std::vector<int64_t> shares = sharesOf(packet);
    const size_t index = packet["logList"].size();
    // A "shares" list shorter than "num" leaves the later takers with a share of 0.
    const int64_t money = index < shares.size() ? shares[index] : 0;
    nlohmann::json log = takerRecord(user);
    // The log keeps the money as text, as the page lists it, while the reply below gives it as a
    // number.
    log["money"] = std::to_string(money);
    // The id and the time both come from m_nextLogId, so it goes up only after both are set. The
    // take with id 7 is timed 7 seconds after kChatToolsFirstTakeTime.
    log["id"] = m_nextLogId;
    log["create_time"] = std::to_string(kChatToolsFirstTakeTime + m_nextLogId);
    ++m_nextLogId;
    packet["logList"].push_back(std::move(log));
    return { { "isReceive", 1 }, { "money", money } };
}

nlohmann::json PlatformChatToolsModel::packetPage(const nlohmann::json& packet, const std::string& user,
    int64_t page) const
{
    const int64_t num = chatToolsInteger(packet, "num");
    const int64_t money = chatToolsInteger(packet, "money");
    const auto& logs = packet["logList"];
    nlohmann::json data = { { "avatar", chatToolsText(packet, "avatar") },
        { "bless_text", chatToolsText(packet, "bless_text") },
        { "create_time", chatToolsInteger(packet, "create_time") },
        { "isReceive", takeOf(packet, user) ? 1 : 0 }, { "method", chatToolsInteger(packet, "method") },
        { "money", money }, { "num", num },
        { "receive_num", std::max<int64_t>(0, num - static_cast<int64_t>(logs.size())) },
        { "rest_money", std::max<int64_t>(0, money - takenMoneyOf(packet)) },
        { "username", chatToolsText(packet, "username") }, { "logList", nlohmann::json::array() } };
    // Page 3 with 10 takes a page starts at index 20; a start past the end leaves the list empty.
    const auto first = static_cast<size_t>((page - 1) * m_logPageSize);
    for (size_t i = first; i < logs.size() && i < first + static_cast<size_t>(m_logPageSize); ++i) {
        const auto& log = logs[i];
        data["logList"].push_back({ { "avatar", chatToolsText(log, "avatar") },
            { "create_time", chatToolsText(log, "create_time") }, { "id", chatToolsInteger(log, "id") },
            { "money", chatToolsText(log, "money") }, { "username", chatToolsText(log, "username") } });
    }
    // Looked up in the whole log, so the user's own take is given whichever page was asked for.
    if (const nlohmann::json* mine = takeOf(packet, user)) {
        data["myReceive"] = { { "username", chatToolsText(*mine, "username") },
            { "create_time", chatToolsText(*mine, "create_time") }, { "money", chatToolsInteger(*mine, "money") },
            { "status", 1 } };
    }
    return data;
}

nlohmann::json PlatformChatToolsModel::systemNotice(const nlohmann::ordered_json& parameters)
{
    const nlohmann::json request = parameters;
    const std::string groupId = chatToolsText(request, "groupId");
    if (groupId.empty())
        return chatToolsEnvelope(400, "群不存在");
    // With no push set the notice still succeeds; a push that returns false is reported as an
    // unknown group.
    if (m_push && !m_push(groupId, chatToolsText(request, "content"), chatToolsText(request, "toUser")))
        return chatToolsEnvelope(400, "群不存在");
    return chatToolsEnvelope(200, "成功");
}

// The first packet with the id wins when the scenario repeats one. The pointer leads into
// m_packets, which lets takePacket change the stored packet.
nlohmann::json* PlatformChatToolsModel::packetWithId(const std::string& id)
{
    if (id.empty())
        return nullptr;
    for (auto& packet : m_packets) {
        if (chatToolsText(packet, "id") == id)
            return &packet;
    }
    return nullptr;
}

std::vector<int64_t> PlatformChatToolsModel::sharesOf(const nlohmann::json& packet)
{
    std::vector<int64_t> shares;
    if (const auto given = packet.find("shares"); given != packet.end() && given->is_array()) {
        for (const auto& share : *given)
            shares.push_back(share.is_number_integer() ? share.get<int64_t>() : 0);
        return shares;
    }
    const int64_t money = std::max<int64_t>(0, chatToolsInteger(packet, "money"));
    const int64_t method = chatToolsInteger(packet, "method");
    // An exclusive packet is one share whatever its "num" says. A count of 0 returns early, which
    // also keeps the division below from dividing by zero.
    const int64_t num = method == 2 ? 1 : std::max<int64_t>(0, chatToolsInteger(packet, "num"));
    if (num == 0)
        return shares;
    if (method != 0) {
        shares.assign(static_cast<size_t>(num), money / num);
        // 100 split among 3 gives 33, 33 and 34.
        shares.back() += money % num;
        return shares;
    }
    // Luck: each share but the last takes a part of what is left that the
    // packet id decides, leaving at least 1 for every share after it.
    uint64_t seed = std::hash<std::string> {}(chatToolsText(packet, "id"));
    int64_t left = money;
    for (int64_t i = 0; i + 1 < num; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // room is the most this share may take. With 100 left for 10 shares it is 91, so the share
        // is 1 to 91 and at least 9 stay for the other nine. With 2 for 4 shares there is no room
        // at first, and the split is 0, 0, 1, 1.
        const int64_t room = std::max<int64_t>(0, left - (num - i - 1));
        const int64_t share = room > 0 ? 1 + static_cast<int64_t>((seed >> 33) % static_cast<uint64_t>(room)) : 0;
        shares.push_back(std::min(share, room));
        left -= shares.back();
    }
    // The last share takes all that is left, so the shares add up to the packet's money exactly.
    shares.push_back(left);
    return shares;
}

nlohmann::json PlatformChatToolsModel::takerRecord(const std::string& user) const
{
    nlohmann::json record = { { "userId", user }, { "username", user }, { "avatar", "" } };
    // The loop does not stop at a match, so the last login user with the id decides the name and
    // avatar.
    for (const auto& known : m_users) {
        if (!known.is_object() || chatToolsText(known, "id") != user)
            continue;
        const std::string nicename = chatToolsText(known, "nicename");
        record["username"] = nicename.empty() ? chatToolsText(known, "username") : nicename;
        record["avatar"] = chatToolsText(known, "avatar");
    }
    return record;
}

} // namespace standin
