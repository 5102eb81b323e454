/*
 * Sends a chat tools path to one of six handlers, which check the request against the IM service's
 * groups and reply with a 200 or 400 envelope. Updating and deleting a group only check the
 * caller's right and change nothing here. updateUser records a status per user and group in
 * m_statuses, and statusOf combines it with membership and waiting applications for the group
 * search. Of the six, only customGroup creates a group, numbered from m_nextCustomGroup.
 */
#include "tools/standin-server/PlatformChatToolsModel.h"

#include "tools/standin-server/ImGroupStore.h"
#include "tools/standin-server/ImService.h"
#include "tools/standin-server/PlatformChatToolsFields.h"

#include <algorithm>
#include <array>

// The group paths of the chat tools: the platform server's side of the
// group changes that the client then makes in the IM group, the group
// search and the creation of player groups, all read from the IM service's
// groups as they stand.

namespace standin {

namespace {

constexpr const char* kAvatarPrefix = "data:image/jpeg;base64,";
// The types updateUser accepts; another one is refused before the group is looked up.
constexpr std::array<const char*, 4> kUserStatuses = { "join", "apply", "quit", "kicking" };

// The user's role, or none for a non-member. An empty optional equals no role, so callers that
// compare the result with a role refuse non-members without a separate check.
std::optional<int> roleIn(const nlohmann::json& group, const std::string& user)
{
    for (const auto& member : group["members"]) {
        if (member["userID"] == user)
            return member["role"].get<int>();
    }
    return std::nullopt;
}

nlohmann::json refusal(const char* reason)
{
    return chatToolsEnvelope(400, reason);
}

nlohmann::json success(nlohmann::json data = nlohmann::json::object())
{
    return chatToolsEnvelope(200, "成功", std::move(data));
}

// The Base64 text of a "data:" address, its line breaks taken out; none
// when the address is no JPEG.
std::optional<std::string> avatarBase64(const std::string& file)
{
    if (!file.starts_with(kAvatarPrefix))
        return std::nullopt;
    // Cuts off the 23 characters of the prefix. What follows is not decoded here: "AB\r\nCD" after
    // the prefix simply becomes "ABCD".
    std::string base64 = file.substr(std::char_traits<char>::length(kAvatarPrefix));
    std::erase_if(base64, [](char c) { return c == '\r' || c == '\n'; });
    return base64;
}

} // namespace

// None means that the path is not answered here, which is also the case for these paths when there
// is no IM service. A refused request is still an answer, with code 400.
std::optional<nlohmann::json> PlatformChatToolsModel::answerGroup(const std::string& path,
    const nlohmann::json& request, const std::string& host)
{
    if (!m_im)
        return std::nullopt;
    if (path == "v1/ChatTools/updateGroup")
        return updateGroup(request);
    if (path == "v1/ChatTools/deleteGroup")
        return deleteGroup(request);
    if (path == "v1/ChatTools/updateUser")
        return updateUser(request);
    if (path == "v1/ChatTools/searchGroup")
        return searchGroup(request);
    if (path == "v1/ChatTools/customGroup")
        return customGroup(request, host);
    if (path == "v1/ChatTools/searchUser")
        return searchUser(request);
    return std::nullopt;
}

nlohmann::json PlatformChatToolsModel::updateGroup(const nlohmann::json& request) const
{
    const std::optional<nlohmann::json> group = m_im->groupRecord(chatToolsText(request, "groupId"));
    if (!group)
        return refusal("群不存在");
    const std::optional<int> role = roleIn(*group, chatToolsText(request, "userId"));
    if (role != kImRoleOwner && role != kImRoleAdmin)
        return refusal("只有群主和管理员可以修改群资料");
    const std::string option = chatToolsText(request, "applyJoinOption");
    // Leaving the option out is fine. Once present it must be one of the two texts; a null, for
    // instance, reads as empty text and is refused.
    if (request.contains("applyJoinOption") && option != "FreeAccess" && option != "NeedPermission")
        return refusal("参数错误");
    return success();
}

nlohmann::json PlatformChatToolsModel::deleteGroup(const nlohmann::json& request) const
{
    const std::optional<nlohmann::json> group = m_im->groupRecord(chatToolsText(request, "groupId"));
    if (!group)
        return refusal("群不存在");
    const std::string user = chatToolsText(request, "userId");
    // The request names its user twice, as userId and uid, and both must agree before the role
    // counts.
    if (user != chatToolsText(request, "uid") || roleIn(*group, user) != kImRoleOwner)
        return refusal("只有群主可以解散群聊");
    return success();
}

nlohmann::json PlatformChatToolsModel::updateUser(const nlohmann::json& request)
{
    const std::string type = chatToolsText(request, "type");
    const std::string user = chatToolsText(request, "userId");
    const std::string groupId = chatToolsText(request, "groupId");
    if (user.empty() || std::find(kUserStatuses.begin(), kUserStatuses.end(), type) == kUserStatuses.end())
        return refusal("参数错误");
    const std::optional<nlohmann::json> group = m_im->groupRecord(groupId);
    if (!group)
        return refusal("群不存在");
    const bool member = roleIn(*group, user).has_value();
    // Joining and applying need a user outside the group, quitting needs a member; "kicking"
    // passes without a membership check.
    if (type == "join" || type == "apply") {
        if (member)
            return refusal("已在群中");
        if ((*group)["groupAddOpt"] == kImAddForbid)
            return refusal("该群不允许加入");
    } else if (type == "quit" && !member) {
        return refusal("不是群成员");
    }
    // The newest status replaces the one before. A later "join" thus wipes out a recorded
    // "kicking", and statusOf goes back to "apply" or "add" for a user who is still outside the
    // group.
    m_statuses[user][groupId] = type;
    return success();
}

// The order of the checks decides: a member is "exists" even with "kicking" on record, and
// "kicking" in turn hides a waiting application. Other recorded types have no influence on the
// result.
std::string PlatformChatToolsModel::statusOf(const nlohmann::json& group, const std::string& user) const
{
    const std::string groupId = group["groupID"];
    if (roleIn(group, user))
        return "exists";
    const auto statuses = m_statuses.find(user);
    if (statuses != m_statuses.end()) {
        const auto recorded = statuses->second.find(groupId);
        if (recorded != statuses->second.end() && recorded->second == "kicking")
            return "kicking";
    }
    return m_im->hasWaitingApplication(groupId, user) ? "apply" : "add";
}

nlohmann::json PlatformChatToolsModel::searchGroup(const nlohmann::json& request) const
{
    const std::string keyword = chatToolsText(request, "keyword");
    const std::string user = chatToolsText(request, "userId");
    // Pages count from 1, and zero or a negative page is read as the first.
    const int64_t page = std::max<int64_t>(1, chatToolsInteger(request, "page", 1));
    std::vector<nlohmann::json> found;
    for (const auto& group : m_im->groupRecords()) {
        // A case-sensitive match on part of the name; an empty keyword is found in every name and
        // so lists all groups.
        if (group["groupName"].get<std::string>().find(keyword) != std::string::npos)
            found.push_back(group);
    }
    nlohmann::json list = nlohmann::json::array();
    // With a page size of 20, page 3 starts at index 40 and ends before 60. A page beyond the last
    // match gives an empty list, still with code 200.
    const auto first = static_cast<size_t>((page - 1) * m_searchPageSize);
    for (size_t i = first; i < found.size() && i < first + static_cast<size_t>(m_searchPageSize); ++i) {
        const nlohmann::json& group = found[i];
        list.push_back({ { "GroupId", group["groupID"] }, { "Name", group["groupName"] },
            { "FaceUrl", group["faceURL"] }, { "MemberCount", group["members"].size() },
            { "applyJoinOption", group["groupAddOpt"] == kImAddAny ? "FreeAccess" : "NeedPermission" },
            { "status", statusOf(group, user) } });
    }
    return success({ { "list", list } });
}

// Searches the members of one group by id or nickname and returns bare ids. Unlike in searchGroup,
// an empty keyword matches nobody; an unknown group also gives an empty list, not a refusal.
nlohmann::json PlatformChatToolsModel::searchUser(const nlohmann::json& request) const
{
    const std::string keyword = chatToolsText(request, "keyword");
    const int64_t page = std::max<int64_t>(1, chatToolsInteger(request, "page", 1));
    const std::optional<nlohmann::json> group = m_im->groupRecord(chatToolsText(request, "groupId"));
    std::vector<std::string> found;
    if (group && !keyword.empty()) {
        for (const auto& member : (*group)["members"]) {
            const std::string id = member["userID"];
            const std::optional<nlohmann::json> profile = m_im->profileOf(id);
            // A member without a profile can still be found by id, as the nickname is then empty
            // and the keyword is not.
            const std::string nickname = profile ? chatToolsText(*profile, "nickName") : std::string();
            if (id.find(keyword) != std::string::npos || nickname.find(keyword) != std::string::npos)
                found.push_back(id);
        }
    }
    nlohmann::json list = nlohmann::json::array();
    const auto first = static_cast<size_t>((page - 1) * m_searchPageSize);
    for (size_t i = first; i < found.size() && i < first + static_cast<size_t>(m_searchPageSize); ++i)
        list.push_back(found[i]);
    return success({ { "list", list } });
}

nlohmann::json PlatformChatToolsModel::customGroup(const nlohmann::json& request, const std::string& host)
{
    const std::string user = chatToolsText(request, "userId");
    const std::string name = chatToolsText(request, "name");
    if (user.empty() || name.empty())
        return refusal("参数错误");
    // A missing file reads as empty text, which lacks the prefix, so a group cannot be made
    // without an avatar.
    const std::optional<std::string> avatar = avatarBase64(chatToolsText(request, "file"));
    if (!avatar)
        return refusal("群头像格式错误");
    // Skips numbers whose group already exists: with the counter at 5 and groups 5 and 6 present,
    // the new id is "@USER#7".
    while (m_im->groupRecord("@USER#" + std::to_string(m_nextCustomGroup)))
        ++m_nextCustomGroup;
    const std::string groupId = "@USER#" + std::to_string(m_nextCustomGroup);
    const nlohmann::json seed = { { "groupName", name }, { "introduction", chatToolsText(request, "introduction") },
        { "groupAddOpt", kImAddAuth } };
    const ImService::CreatedGroup created = m_im->createGroup(groupId, user, seed, *avatar, "http://" + host);
    // An empty id reports that no group was made. The counter has not moved past this number yet,
    // so the next attempt can use it.
    if (created.groupId.empty())
        return refusal("群头像格式错误");
    ++m_nextCustomGroup;
    return chatToolsEnvelope(200, "群聊创建成功!", { { "GroupId", created.groupId } });
}

} // namespace standin
