/*
 * Keeps chat groups as normalised JSON records in one object keyed by group id. Each seed passes
 * through addGroup, which fills in missing or wrongly typed fields, so the other methods can read
 * owner, members, role and allMuted without checking their types. Reads check that the group
 * exists before they index, because indexing a const JSON object with an absent key is undefined.
 * Changes edit the records in place, so a pointer handed out by group or member may dangle once
 * members or groups are added or removed.
 */
#include "tools/standin-server/ImGroupStore.h"

#include <algorithm>

namespace standin {

namespace {

// The IM SDK's codes for refused group operations.
constexpr int kGroupNotFound = 10010;
constexpr int kNotGroupMember = 10007;
constexpr int kGroupMuted = 10017;

// A member record with every field the service reads; a member without a
// name card keeps null there (one set empty stays the empty text).
nlohmann::json normalizedMember(const nlohmann::json& member)
{
    // Starts from the defaults and copies a field across only when its type fits: a role given as
    // the text "300" leaves a plain member with 200, and fields not named here are dropped.
    nlohmann::json record = { { "userID", "" }, { "role", kImRoleMember }, { "nameCard", nullptr }, { "joinTime", 0 } };
    for (const char* key : { "userID", "nameCard" }) {
        if (member.contains(key) && member[key].is_string())
            record[key] = member[key];
    }
    for (const char* key : { "role", "joinTime" }) {
        if (member.contains(key) && member[key].is_number_integer())
            record[key] = member[key];
    }
    return record;
}

} // namespace

ImGroupStore::ImGroupStore(const nlohmann::json& groups)
{
    if (!groups.is_object())
        return;
    // A seed that addGroup refuses, such as one that is no object, is skipped and the rest still
    // load.
    for (const auto& [groupId, seed] : groups.items())
        addGroup(groupId, seed);
}

bool ImGroupStore::addGroup(const std::string& groupId, const nlohmann::json& seed)
{
    // An existing group is never overwritten; a seed that is no object is refused as well.
    if (groupId.empty() || !seed.is_object() || hasGroup(groupId))
        return false;
    {
        // The record starts as a copy of the seed, so fields that are not normalised below stay in
        // it as given.
        nlohmann::json group = seed;
        const auto ownerField = seed.find("owner");
        const std::string owner
            = ownerField != seed.end() && ownerField->is_string() ? ownerField->get<std::string>() : std::string();
        nlohmann::json members = nlohmann::json::array();
        bool ownerListed = false;
        if (seed.contains("members") && seed["members"].is_array()) {
            for (const auto& member : seed["members"]) {
                if (!member.is_object())
                    continue;
                nlohmann::json record = normalizedMember(member);
                // An entry without a text userID still has the empty default and could not be
                // looked up, so it is left out.
                if (record["userID"] == "")
                    continue;
                // The owner field outranks the list: an owner listed with role 200 is stored with
                // 400.
                if (!owner.empty() && record["userID"] == owner) {
                    record["role"] = kImRoleOwner;
                    ownerListed = true;
                }
                members.push_back(std::move(record));
            }
        }
        // Must be settled before the owner is added below, whose joinTime is read from it.
        if (!group.contains("createTime") || !group["createTime"].is_number_integer())
            group["createTime"] = 0;
        // An owner the seed does not list joined when the group was made.
        if (!owner.empty() && !ownerListed) {
            members.push_back(normalizedMember(
                { { "userID", owner }, { "role", kImRoleOwner }, { "joinTime", group["createTime"] } }));
        }
        group["members"] = std::move(members);
        // A missing or non-text owner is stored as empty text; no member was added for it above.
        group["owner"] = owner;
        const auto allMuted = seed.find("allMuted");
        group["allMuted"] = allMuted != seed.end() && allMuted->is_boolean() && allMuted->get<bool>();
        for (const char* key : { "groupType", "groupName", "faceURL", "introduction", "notification" }) {
            if (!group.contains(key) || !group[key].is_string())
                group[key] = key == std::string("groupType") ? "Public" : "";
        }
        if (!group.contains("customInfo") || !group["customInfo"].is_object())
            group["customInfo"] = nlohmann::json::object();
        // Only whole numbers from 0 to 2 are taken: 1 stays 1, while 3, -1 or the text "1" become
        // 2.
        const auto addOpt = seed.find("groupAddOpt");
        group["groupAddOpt"] = addOpt != seed.end() && addOpt->is_number_integer() && *addOpt >= kImAddForbid
                && *addOpt <= kImAddAny
            ? addOpt->get<int>()
            : kImAddAny;
        m_groups[groupId] = std::move(group);
    }
    return true;
}

bool ImGroupStore::hasGroup(const std::string& groupId) const
{
    return m_groups.contains(groupId);
}

std::optional<int> ImGroupStore::roleOf(const std::string& groupId, const std::string& userId) const
{
    if (!hasGroup(groupId))
        return std::nullopt;
    for (const auto& member : m_groups[groupId]["members"]) {
        if (member["userID"] == userId)
            return member["role"].get<int>();
    }
    return std::nullopt;
}

std::vector<std::string> ImGroupStore::memberIds(const std::string& groupId) const
{
    std::vector<std::string> ids;
    if (hasGroup(groupId)) {
        for (const auto& member : m_groups[groupId]["members"])
            ids.push_back(member["userID"]);
    }
    return ids;
}

nlohmann::json* ImGroupStore::group(const std::string& groupId)
{
    // The pointer leads into m_groups itself, so writing through it changes the stored group.
    const auto found = m_groups.find(groupId);
    return found == m_groups.end() ? nullptr : &*found;
}

const nlohmann::json* ImGroupStore::group(const std::string& groupId) const
{
    const auto found = m_groups.find(groupId);
    return found == m_groups.end() ? nullptr : &*found;
}

const nlohmann::json* ImGroupStore::member(const std::string& groupId, const std::string& userId) const
{
    const nlohmann::json* record = group(groupId);
    if (!record)
        return nullptr;
    for (const auto& member : (*record)["members"]) {
        if (member["userID"] == userId)
            return &member;
    }
    return nullptr;
}

void ImGroupStore::addMember(const std::string& groupId, const std::string& userId, int role, int64_t joinTime)
{
    nlohmann::json* record = group(groupId);
    // Adding someone who is already a member changes nothing, not even the role; setRole does
    // that.
    if (!record || member(groupId, userId))
        return;
    (*record)["members"].push_back(
        normalizedMember({ { "userID", userId }, { "role", role }, { "joinTime", joinTime } }));
}

void ImGroupStore::setRole(const std::string& groupId, const std::string& userId, int role)
{
    nlohmann::json* record = group(groupId);
    if (!record)
        return;
    for (auto& member : (*record)["members"]) {
        if (member["userID"] == userId)
            member["role"] = role;
    }
}

std::vector<std::string> ImGroupStore::groupsOf(const std::string& userId) const
{
    std::vector<std::string> ids;
    // Walks every group and its members; the ids come out in key order, as the JSON object keeps
    // its keys sorted.
    for (const auto& [groupId, record] : m_groups.items()) {
        if (member(groupId, userId))
            ids.push_back(groupId);
    }
    return ids;
}

void ImGroupStore::removeMembers(const std::string& groupId, const std::vector<std::string>& userIds)
{
    if (!hasGroup(groupId))
        return;
    nlohmann::json& members = m_groups[groupId]["members"];
    // The members who stay are moved into a new array that then replaces the old one, so nothing
    // is erased while the loop runs. Ids that are not in the group have no effect.
    nlohmann::json kept = nlohmann::json::array();
    for (auto& member : members) {
        if (std::find(userIds.begin(), userIds.end(), member["userID"].get<std::string>()) == userIds.end())
            kept.push_back(std::move(member));
    }
    members = std::move(kept);
}

std::optional<ImRefusal> ImGroupStore::sendRefusal(const std::string& groupId, const std::string& userId) const
{
    if (!hasGroup(groupId))
        return ImRefusal { kGroupNotFound, "group not found" };
    const std::optional<int> role = roleOf(groupId, userId);
    if (!role)
        return ImRefusal { kNotGroupMember, "not a member of the group" };
    // Membership is settled first, so an outsider hears "not a member" even when the group is
    // muted, and role is known to hold a value here.
    if (m_groups[groupId]["allMuted"].get<bool>() && *role != kImRoleOwner && *role != kImRoleAdmin)
        return ImRefusal { kGroupMuted, "the group is muted" };
    return std::nullopt;
}

} // namespace standin
