#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// Member roles as the IM SDK numbers them.
inline constexpr int kImRoleMember = 200;
inline constexpr int kImRoleAdmin = 300;
inline constexpr int kImRoleOwner = 400;

// A refusal of the IM service: the IM SDK's code and a description.
struct ImRefusal {
    int code = 0;
    std::string desc;
};

// How users join a group, as the IM SDK numbers it.
inline constexpr int kImAddForbid = 0;
inline constexpr int kImAddAuth = 1;
inline constexpr int kImAddAny = 2;

// The IM service's groups, seeded from the scenario's "groups" object:
//   {groupID: {"groupType", "groupName", "faceURL", "introduction",
//     "notification", "customInfo": {key: text}, "groupAddOpt" (0 never,
//     1 with approval, 2 anyone; 2 when absent), "createTime", "owner",
//     "allMuted", "members": [{"userID", "role", "nameCard", "joinTime"}]}}
// The owner is a member with the owner's role whether the list names it or
// not; a member without a role is a plain member. Not thread-safe: the
// service guards it.
class ImGroupStore {
public:
    ImGroupStore() = default;
    explicit ImGroupStore(const nlohmann::json& groups);

    // Every group record, as seeded and normalised.
    [[nodiscard]] const nlohmann::json& groups() const { return m_groups; }
    [[nodiscard]] bool hasGroup(const std::string& groupId) const;
    // The user's role in the group; nullopt when the group does not exist or
    // the user is no member.
    [[nodiscard]] std::optional<int> roleOf(const std::string& groupId, const std::string& userId) const;
    [[nodiscard]] std::vector<std::string> memberIds(const std::string& groupId) const;
    // The group's record; null when there is none.
    [[nodiscard]] nlohmann::json* group(const std::string& groupId);
    [[nodiscard]] const nlohmann::json* group(const std::string& groupId) const;
    // The member's record; null when the user is no member.
    [[nodiscard]] const nlohmann::json* member(const std::string& groupId, const std::string& userId) const;
    // A new group from a seed of the scenario's form; false when the id is
    // empty or taken.
    bool addGroup(const std::string& groupId, const nlohmann::json& seed);
    void addMember(const std::string& groupId, const std::string& userId, int role, int64_t joinTime);
    void setRole(const std::string& groupId, const std::string& userId, int role);
    // The ids of the groups the user belongs to.
    [[nodiscard]] std::vector<std::string> groupsOf(const std::string& userId) const;
    // Takes members out of a group; dismisses a group.
    void removeMembers(const std::string& groupId, const std::vector<std::string>& userIds);
    void removeGroup(const std::string& groupId) { m_groups.erase(groupId); }
    // Why the user may not send into the group, or nullopt when it may: only
    // members send, and into an all-muted group only the owner and admins.
    [[nodiscard]] std::optional<ImRefusal> sendRefusal(const std::string& groupId, const std::string& userId) const;

private:
    nlohmann::json m_groups = nlohmann::json::object();
};

} // namespace standin
