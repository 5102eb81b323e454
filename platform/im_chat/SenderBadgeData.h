#pragma once

#include "vendors/im/V2TIMTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

class HVUserInfo;

// The two small pieces every message the player sends from a chat carries
// beside its content, built afresh at each send and re-send so they describe
// the sender as they are at that moment:
// - the sender badge data, a compact JSON object in the message's cloud
//   custom data that every receiver's message cell draws badges from;
// - the offline push information, whose extension text tells the push
//   channel of offline members who sent what where.
// Main thread.
namespace SenderBadgeData {

// The badge object: "ownerRole" (group chats: the member record's role, 0
// without one), "ownerIsVip" always, "RLevel" {"name", "background"} when
// the title and its colour are both set, "isManager" in player groups
// (group ids containing "@USER#"). No user record counts as a plain user.
nlohmann::json badgeObject(const std::string& groupID, std::optional<uint32_t> memberRole, const HVUserInfo* user);
// The same object as the compact UTF-8 JSON text stored as cloud data.
std::string cloudCustomData(const std::string& groupID, std::optional<uint32_t> memberRole, const HVUserInfo* user);

// What the push extension names: the conversation and the logged-in user as
// the IM entry keeps them. Absent texts are empty.
struct PushSource {
    std::string groupID;
    // The conversation's title (the group name).
    std::string conversationTitle;
    // The message's one-line text.
    std::string content;
    std::string loginUserID;
    std::string loginNickName;
    std::string loginFaceUrl;
};

// The push information: the pretty-printed {"entity": {"action": 1,
// "content", "sender", "nickname", "faceUrl", "chatType"}} as its
// extension, with chatType 2 and the group as sender for a group chat, 1
// and the own id for a one-to-one chat, and the channel id of the setting
// "im.pushChannelId" as its OPPO channel. Nothing else is set, so the push
// title and text stay the IM service's defaults.
vendors::im::V2TIMOfflinePushInfo offlinePushInfo(const PushSource& source);

} // namespace SenderBadgeData
