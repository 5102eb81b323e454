#include "tools/standin-server/ImService.h"

#include <algorithm>
#include <atomic>
#include <iterator>

// Groups a client creates, and the attributes a group's members share: text
// values under text keys that any member writes and every member hears of.

namespace standin {

namespace {

constexpr int kAttributesBadArguments = 6017;
constexpr int kAttributesNoGroup = 10010;
constexpr int kAttributesNotMember = 10007;
// A group id that another group has.
constexpr int kGroupIdInUse = 10021;

// The kinds of group a client may create.
constexpr const char* kGroupTypes[] = { "Work", "Public", "Meeting", "AVChatRoom", "Community" };

nlohmann::json attributesReply(nlohmann::json fields = nlohmann::json::object())
{
    fields["code"] = 0;
    fields["desc"] = "";
    return fields;
}

nlohmann::json attributesRefusal(int code, std::string desc)
{
    return { { "code", code }, { "desc", std::move(desc) } };
}

// The text values of an object of text values; nullopt when anything else
// is in it or a key is empty.
std::optional<nlohmann::json> textAttributes(const nlohmann::json& attributes)
{
    if (!attributes.is_object())
        return std::nullopt;
    for (const auto& [key, value] : attributes.items()) {
        if (key.empty() || !value.is_string())
            return std::nullopt;
    }
    return attributes;
}

// The keys a request names; an absent or empty list names every key.
std::optional<std::vector<std::string>> requestKeys(const nlohmann::json& request)
{
    std::vector<std::string> keys;
    const auto list = request.find("keys");
    if (list == request.end() || list->is_null())
        return keys;
    if (!list->is_array())
        return std::nullopt;
    for (const auto& key : *list) {
        if (!key.is_string())
            return std::nullopt;
        keys.push_back(key);
    }
    return keys;
}

} // namespace

bool ImService::makesConversationLocked(const std::string& groupId) const
{
    const nlohmann::json* group = m_groups.group(groupId);
    // An audio-video chat room lives only while its members are in it:
    // nobody keeps it in a conversation list.
    return group && imTextField(*group, "groupType") != "AVChatRoom";
}

nlohmann::json ImService::createGroupLocked(const std::string& user, const nlohmann::json& request)
{
    const nlohmann::json info = request.value("info", nlohmann::json());
    if (!info.is_object())
        return attributesRefusal(kAttributesBadArguments, "info is not an object");
    const std::string type = imTextField(info, "groupType");
    if (std::find(std::begin(kGroupTypes), std::end(kGroupTypes), type) == std::end(kGroupTypes))
        return attributesRefusal(kAttributesBadArguments, "unknown group type");
    std::string groupId = imTextField(info, "groupID");
    if (groupId.empty()) {
        static std::atomic<unsigned> next { 1 };
        do
            groupId = "@TGS#" + std::to_string(next++);
        while (m_groups.hasGroup(groupId));
    } else if (m_groups.hasGroup(groupId)) {
        return attributesRefusal(kGroupIdInUse, "the group id is in use");
    }
    nlohmann::json seed = { { "groupType", type }, { "owner", user }, { "createTime", nowSeconds() },
        { "members", nlohmann::json::array({ { { "userID", user }, { "joinTime", nowSeconds() } } }) } };
    for (const char* key : { "groupName", "faceURL", "introduction", "notification" })
        seed[key] = imTextField(info, key);
    // Anyone may enter a chat room; other groups take the option asked for.
    if (type == "AVChatRoom")
        seed["groupAddOpt"] = kImAddAny;
    else if (info.contains("groupAddOpt"))
        seed["groupAddOpt"] = info["groupAddOpt"];
    if (!m_groups.addGroup(groupId, seed))
        return attributesRefusal(kAttributesBadArguments, "the group cannot be made");
    announceConversationLocked(user, "group_" + groupId);
    return attributesReply({ { "groupID", groupId } });
}

nlohmann::json ImService::attributesRequestLocked(const std::string& user, const std::string& op,
    const nlohmann::json& request)
{
    const std::string groupId = imTextField(request, "groupID");
    nlohmann::json* group = m_groups.group(groupId);
    if (!group)
        return attributesRefusal(kAttributesNoGroup, "group not found");
    if (!m_groups.member(groupId, user))
        return attributesRefusal(kAttributesNotMember, "not a member of the group");
    nlohmann::json& attributes = (*group)["attributes"];
    if (!attributes.is_object())
        attributes = nlohmann::json::object();
    const std::optional<std::vector<std::string>> keys = requestKeys(request);
    if (op == "getGroupAttributes") {
        if (!keys)
            return attributesRefusal(kAttributesBadArguments, "keys is no list of keys");
        if (keys->empty())
            return attributesReply({ { "attributes", attributes } });
        nlohmann::json some = nlohmann::json::object();
        for (const std::string& key : *keys) {
            if (attributes.contains(key))
                some[key] = attributes[key];
        }
        return attributesReply({ { "attributes", some } });
    }
    if (op == "deleteGroupAttributes") {
        if (!keys)
            return attributesRefusal(kAttributesBadArguments, "keys is no list of keys");
        if (keys->empty())
            attributes = nlohmann::json::object();
        for (const std::string& key : *keys)
            attributes.erase(key);
    } else {
        const std::optional<nlohmann::json> written = textAttributes(request.value("attributes", nlohmann::json()));
        if (!written)
            return attributesRefusal(kAttributesBadArguments, "attributes are not text under keys");
        if (op == "initGroupAttributes")
            attributes = *written;
        else
            attributes.update(*written);
    }
    // Every member hears the whole set, the writer too: that is how each
    // device learns that its own write took effect.
    deliverToMembersLocked(groupId, { { "event", "groupAttributeChanged" }, { "groupID", groupId },
                                        { "attributes", attributes } });
    return attributesReply();
}

} // namespace standin
