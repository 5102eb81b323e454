/*
 * Converts between the service's JSON and the client's records for groups, members, applications,
 * conversations and friends. Reading goes field by field through the im* helpers, and enum values
 * with a checked range are cast only when they lie inside it. Writing exists for two records only
 * and covers fewer fields than reading, so a record does not survive a round trip whole. The
 * functions share no state and can be called in any order.
 */
#include "vendors/im/V2TIMConversation.h"
#include "vendors/im/V2TIMFriendTypes.h"
#include "vendors/im/V2TIMGroupTypes.h"

#include "vendors/im/ImJsonRead.h"

#include <nlohmann/json.hpp>

namespace vendors::im {

// Input that is not an object gives a default record rather than an error, so a caller that must
// tell the two apart has to look at groupID.
V2TIMGroupInfo V2TIMGroupInfo::fromJson(const nlohmann::json& group)
{
    V2TIMGroupInfo info;
    if (!group.is_object())
        return info;
    info.groupID = imText(group, "groupID");
    info.groupType = imText(group, "groupType");
    // These fields are optional so that toJson can tell a value that was set, even an empty one,
    // from one that was not.
    info.groupName = imOptionalText(group, "groupName");
    info.notification = imOptionalText(group, "notification");
    info.introduction = imOptionalText(group, "introduction");
    info.faceURL = imOptionalText(group, "faceURL");
    info.allMuted = imOptionalBool(group, "allMuted");
    const int64_t addOpt = imInt(group, "groupAddOpt", -1);
    // A missing or unknown option leaves groupAddOpt at its default instead of casting a number
    // the enum does not name.
    if (addOpt >= V2TIM_GROUP_ADD_FORBID && addOpt <= V2TIM_GROUP_ADD_ANY)
        info.groupAddOpt = static_cast<V2TIMGroupAddOpt>(addOpt);
    info.customInfo = imTextMap(group, "customInfo");
    info.owner = imText(group, "owner");
    info.createTime = imInt(group, "createTime");
    info.memberCount = static_cast<uint32_t>(imInt(group, "memberCount"));
    info.role = static_cast<uint32_t>(imInt(group, "role"));
    info.joinTime = imInt(group, "joinTime");
    info.recvOpt = static_cast<int32_t>(imInt(group, "recvOpt"));
    return info;
}

// Writes the group's id and the editable fields that hold a value, so an update touches nothing
// else. A groupName set to "" is written, while an unset one is left out. Fields such as owner,
// memberCount and role are read but not written.
nlohmann::json V2TIMGroupInfo::toJson() const
{
    nlohmann::json group = { { "groupID", groupID } };
    if (groupName)
        group["groupName"] = *groupName;
    if (notification)
        group["notification"] = *notification;
    if (introduction)
        group["introduction"] = *introduction;
    if (faceURL)
        group["faceURL"] = *faceURL;
    if (allMuted)
        group["allMuted"] = *allMuted;
    if (groupAddOpt)
        group["groupAddOpt"] = static_cast<int>(*groupAddOpt);
    // Unlike the optional fields, an empty map counts as unset, so it cannot be used to ask for
    // the custom info to be emptied.
    if (!customInfo.empty())
        group["customInfo"] = customInfo;
    return group;
}

V2TIMGroupMemberOperationResult V2TIMGroupMemberOperationResult::fromJson(const nlohmann::json& result)
{
    V2TIMGroupMemberOperationResult record;
    record.userID = imText(result, "userID");
    // A result that is missing counts as a failure, so an incomplete answer is not taken for
    // success.
    record.result = static_cast<int32_t>(imInt(result, "result", V2TIM_GROUP_MEMBER_RESULT_FAIL));
    return record;
}

V2TIMGroupMemberFullInfo V2TIMGroupMemberFullInfo::fromJson(const nlohmann::json& member)
{
    V2TIMGroupMemberFullInfo info;
    info.userID = imText(member, "userID");
    info.nickName = imText(member, "nickName");
    info.friendRemark = imText(member, "friendRemark");
    info.nameCard = imText(member, "nameCard");
    // Tells a member with an empty name card from one without any, which nameCard alone cannot: ""
    // gives true, a missing key or a number gives false. The key must be tested before the lookup,
    // since indexing a const object with an absent key is undefined.
    info.hasNameCard = member.is_object() && member.contains("nameCard") && member["nameCard"].is_string();
    info.faceURL = imText(member, "faceURL");
    // A member without a stated role is an ordinary member.
    info.role = static_cast<uint32_t>(imInt(member, "role", V2TIM_GROUP_MEMBER_ROLE_MEMBER));
    info.muteUntil = imInt(member, "muteUntil");
    info.joinTime = imInt(member, "joinTime");
    info.customInfo = imTextMap(member, "customInfo");
    return info;
}

V2TIMGroupApplication V2TIMGroupApplication::fromJson(const nlohmann::json& application)
{
    V2TIMGroupApplication result;
    result.groupID = imText(application, "groupID");
    result.fromUser = imText(application, "fromUser");
    result.fromUserNickName = imText(application, "fromUserNickName");
    result.fromUserFaceUrl = imText(application, "fromUserFaceUrl");
    result.toUser = imText(application, "toUser");
    result.addTime = imInt(application, "addTime");
    result.requestMsg = imText(application, "requestMsg");
    result.handledMsg = imText(application, "handledMsg");
    result.type = static_cast<int32_t>(imInt(application, "type"));
    const int64_t status = imInt(application, "handleStatus");
    // A status outside the enum is dropped and handleStatus keeps its default.
    if (status >= V2TIM_GROUP_APPLICATION_HANDLE_STATUS_UNHANDLED
        && status <= V2TIM_GROUP_APPLICATION_HANDLE_STATUS_HANDLED_BY_SELF)
        result.handleStatus = static_cast<V2TIMGroupApplicationHandleStatus>(status);
    result.handleResult = static_cast<int32_t>(imInt(application, "handleResult"));
    return result;
}

// Carries just the group, the applicant and the time of the application; the texts, type and
// handling state stay behind.
nlohmann::json V2TIMGroupApplication::toJson() const
{
    return { { "groupID", groupID }, { "fromUser", fromUser }, { "addTime", addTime } };
}

// Gives nullopt only for input that is not an object; missing fields inside an object do not
// reject the conversation.
std::optional<V2TIMConversation> V2TIMConversation::fromJson(const nlohmann::json& conversation)
{
    if (!conversation.is_object())
        return std::nullopt;
    V2TIMConversation result;
    result.conversationID = imText(conversation, "conversationID");
    result.userID = imText(conversation, "userID");
    result.groupID = imText(conversation, "groupID");
    // The type is derived from the ids rather than read. A group id wins when both are present,
    // and with neither the type is unknown.
    result.type = !result.groupID.empty() ? V2TIM_GROUP : !result.userID.empty() ? V2TIM_C2C : V2TIM_UNKNOWN;
    result.groupType = imText(conversation, "groupType");
    result.showName = imText(conversation, "showName");
    result.faceUrl = imText(conversation, "faceUrl");
    result.recvOpt = static_cast<int32_t>(imInt(conversation, "recvOpt"));
    result.unreadCount = static_cast<int32_t>(imInt(conversation, "unreadCount"));
    // V2TIMMessage::fromJson returns an optional, so a last message it turns down leaves
    // lastMessage empty and the conversation is still kept.
    if (conversation.contains("lastMessage"))
        result.lastMessage = V2TIMMessage::fromJson(conversation["lastMessage"]);
    result.draftText = imText(conversation, "draftText");
    result.draftTimestamp = imInt(conversation, "draftTimestamp");
    if (conversation.contains("groupAtInfoList") && conversation["groupAtInfoList"].is_array()) {
        for (const auto& at : conversation["groupAtInfoList"]) {
            const int64_t type = imInt(at, "atType");
            // An entry with an unknown type is skipped on its own; the others keep their order.
            if (type >= TIM_AT_ME && type <= TIM_AT_ALL_AT_ME)
                result.groupAtInfolist.push_back(
                    { static_cast<uint64_t>(imInt(at, "seq")), static_cast<V2TIMGroupAtType>(type) });
        }
    }
    result.isPinned = imBool(conversation, "isPinned");
    result.orderKey = static_cast<uint64_t>(imInt(conversation, "orderKey"));
    return result;
}

V2TIMFriendInfo V2TIMFriendInfo::fromJson(const nlohmann::json& info)
{
    V2TIMFriendInfo result;
    result.userID = imText(info, "userID");
    result.friendRemark = imText(info, "friendRemark");
    result.friendGroups = imTextList(info, "friendGroups");
    // Without a profile an empty object is parsed instead, so userFullInfo is filled the same way
    // in both cases.
    result.userFullInfo = V2TIMUserFullInfo::fromJson(info.is_object() && info.contains("profile") ? info["profile"] : nlohmann::json::object());
    // The profile may lack its own id; it then takes the friend's, so both records name the same
    // user. An id the profile does carry is left alone.
    if (result.userFullInfo.userID.empty())
        result.userFullInfo.userID = result.userID;
    return result;
}

V2TIMFriendApplication V2TIMFriendApplication::fromJson(const nlohmann::json& application)
{
    V2TIMFriendApplication result;
    result.userID = imText(application, "userID");
    result.nickName = imText(application, "nickName");
    result.faceUrl = imText(application, "faceUrl");
    result.addTime = imInt(application, "addTime");
    result.addSource = imText(application, "addSource");
    result.addWording = imText(application, "addWording");
    result.type = static_cast<int32_t>(imInt(application, "type"));
    return result;
}

} // namespace vendors::im
