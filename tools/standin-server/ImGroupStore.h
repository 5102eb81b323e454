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

// The IM service's groups, seeded from the scenario's "groups" object:
//   {groupID: {"groupType", "owner", "allMuted", "members": [{"userID",
//     "role", "nameCard", "joinTime"}]}}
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
