/*
 * Builds the JSON that goes out beside a chat message: the sender's badges, and the push extension
 * that names the conversation. Everything is computed from the arguments except the push channel
 * id, which is read from the settings at each call.
 */
#include "platform/im_chat/SenderBadgeData.h"

#include "platform/core/HVUserInfo.h"

#include "os/foundation/Settings.h"

#include <nlohmann/json.hpp>

namespace SenderBadgeData {

nlohmann::json badgeObject(const std::string& groupID, std::optional<uint32_t> memberRole, const HVUserInfo* user)
{
    nlohmann::json badges = nlohmann::json::object();
    if (!groupID.empty())
        badges["ownerRole"] = memberRole.value_or(0);
    badges["ownerIsVip"] = user && user->isMonthcard_vip() ? 1 : 0;
    // Each inner brace pair starts with a string, so the JSON library builds an object here and
    // not an array.
    if (user && !user->rLevel.empty() && !user->rLevelBackground.empty())
        badges["RLevel"] = { { "name", user->rLevel }, { "background", user->rLevelBackground } };
    if (!groupID.empty() && groupID.find("@USER#") != std::string::npos)
        badges["isManager"] = user && user->isManager ? 1 : 0;
    return badges;
}

std::string cloudCustomData(const std::string& groupID, std::optional<uint32_t> memberRole, const HVUserInfo* user)
{
    // The texts must be valid UTF-8, since dump() throws on other bytes.
    return badgeObject(groupID, memberRole, user).dump();
}

vendors::im::V2TIMOfflinePushInfo offlinePushInfo(const PushSource& source)
{
    const bool group = !source.groupID.empty();
    // Used for a one-to-one chat only; a group's push carries the conversation title instead.
    std::string nickname = source.loginNickName.empty() ? source.loginUserID : source.loginNickName;
    const nlohmann::json entity = {
        { "action", 1 },
        { "content", source.content },
        { "sender", group ? source.groupID : source.loginUserID },
        { "nickname", group ? source.conversationTitle : nickname },
        { "faceUrl", source.loginFaceUrl },
        { "chatType", group ? 2 : 1 },
    };
    vendors::im::V2TIMOfflinePushInfo info;
    info.ext = nlohmann::json { { "entity", entity } }.dump(2);
    info.androidOPPOChannelID = foundation::Settings::shared().stringForKey("im.pushChannelId");
    return info;
}

} // namespace SenderBadgeData
