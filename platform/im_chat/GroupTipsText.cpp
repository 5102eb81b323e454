/*
 * Builds the sentence a chat shows for a group event out of the SDK's tip element. groupTipsText
 * resolves the operator and the members to display names, picks a string-table key by the tip's
 * type and passes the names as arguments. Profile changes and mutes can hold several changes in
 * one tip, so they go to helpers that build a part per change or per group and join the parts. An
 * empty string is the signal that there is nothing to show, so callers should test for it.
 */
#include "platform/im_chat/GroupTipsText.h"

#include "vendors/im/V2TIMTypes.h"
#include "vendors/im/kit/ImKitStrings.h"

#include <initializer_list>
#include <vector>

using vendors::im::V2TIMGroupMemberInfo;
using vendors::im::V2TIMGroupTipsElem;

namespace {

// Arguments are positional: their order at the call sites has to match the placeholders of the
// table's text for that key.
std::string tipText(const char* key, std::initializer_list<std::string> arguments)
{
    return vendors::im::ImKitStrings::shared().format(key, arguments);
}

// The separator goes in only once something has been written, so "A" and "B" give "A、B", one name
// stands alone and an empty list gives "".
std::string joinedNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty())
            joined += "、";
        joined += name;
    }
    return joined;
}

std::string memberNames(const std::vector<V2TIMGroupMemberInfo>& members)
{
    std::vector<std::string> names;
    for (const V2TIMGroupMemberInfo& member : members)
        names.push_back(groupTipsMemberName(member));
    return joinedNames(names);
}

// The name of the member with that id among the tip's members, else the id.
std::string nameOfUser(const V2TIMGroupTipsElem& tips, const std::string& userID)
{
    // A linear search by user id; the tip's change records carry bare ids, and the names are in
    // memberList.
    for (const V2TIMGroupMemberInfo& member : tips.memberList) {
        if (member.userID == userID)
            return groupTipsMemberName(member);
    }
    return userID;
}

// Turns the list of changes into one sentence, in the list's order. A tip that changes the name
// and the face gives two parts joined by "，". Kinds without a case add no part, so a tip made up
// of those alone returns "".
std::string profileChangeText(const V2TIMGroupTipsElem& tips)
{
    const std::string op = groupTipsMemberName(tips.opMember);
    std::vector<std::string> texts;
    for (const vendors::im::V2TIMGroupChangeInfo& change : tips.groupChangeInfoList) {
        switch (change.type) {
        case vendors::im::V2TIM_GROUP_INFO_CHANGE_TYPE_NAME:
            texts.push_back(tipText("groupTipName", { op, change.value }));
            break;
        case vendors::im::V2TIM_GROUP_INFO_CHANGE_TYPE_INTRODUCTION:
            texts.push_back(tipText("groupTipIntroduction", { op, change.value }));
            break;
        case vendors::im::V2TIM_GROUP_INFO_CHANGE_TYPE_NOTIFICATION:
            texts.push_back(tipText("groupTipNotification", { op, change.value }));
            break;
        case vendors::im::V2TIM_GROUP_INFO_CHANGE_TYPE_FACE:
            texts.push_back(tipText("groupTipFace", { op }));
            break;
        // The value of an owner change is a user id, not text to show, so it is looked up among
        // the tip's members first.
        case vendors::im::V2TIM_GROUP_INFO_CHANGE_TYPE_OWNER:
            texts.push_back(tipText("groupTipOwner", { op, nameOfUser(tips, change.value) }));
            break;
        default:
            break;
        }
    }
    std::string text;
    for (const std::string& part : texts) {
        if (!text.empty())
            text += "，";
        text += part;
    }
    return text;
}

// Splits the changes by muteTime: above 0 counts as muted, 0 or less as unmuted. With A at 600, B
// at 0 and C at 60, the muted part names "A、C", the unmuted part names "B", and "，" joins them. A
// group without names adds no part, and an empty change list returns "".
std::string muteText(const V2TIMGroupTipsElem& tips)
{
    std::vector<std::string> muted;
    std::vector<std::string> unmuted;
    for (const vendors::im::V2TIMGroupMemberChangeInfo& change : tips.memberChangeInfoList)
        (change.muteTime > 0 ? muted : unmuted).push_back(nameOfUser(tips, change.userID));
    std::string text;
    if (!muted.empty())
        text = tipText("groupTipMuted", { joinedNames(muted) });
    if (!unmuted.empty())
        text += (text.empty() ? "" : "，") + tipText("groupTipUnmuted", { joinedNames(unmuted) });
    return text;
}

} // namespace

// Gives "" when card, nick name and id are all empty, which groupTipsText relies on to detect a
// missing operator.
std::string groupTipsMemberName(const V2TIMGroupMemberInfo& member)
{
    if (!member.nameCard.empty())
        return member.nameCard;
    if (!member.nickName.empty())
        return member.nickName;
    return member.userID;
}

std::string groupTipsText(const V2TIMGroupTipsElem& tips)
{
    const std::string op = groupTipsMemberName(tips.opMember);
    const std::string members = memberNames(tips.memberList);
    switch (tips.type) {
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_JOIN:
        // A member who joined alone is its own operator.
        return tipText("groupTipJoined", { members.empty() ? op : members });
    // An invitation that names nobody gives "" rather than a sentence with a gap; the removal and
    // administrator cases below follow the same rule.
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_INVITE:
        return members.empty() ? std::string() : tipText("groupTipInvited", { op, members });
    // A member who leaves is taken from the operator, not from memberList, so the emptiness test
    // is on op here.
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_QUIT:
        return op.empty() ? std::string() : tipText("groupTipQuit", { op });
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_KICKED:
        return members.empty() ? std::string() : tipText("groupTipKicked", { op, members });
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_SET_ADMIN:
        return members.empty() ? std::string() : tipText("groupTipSetAdmin", { members });
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_CANCEL_ADMIN:
        return members.empty() ? std::string() : tipText("groupTipCancelAdmin", { members });
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE:
        return profileChangeText(tips);
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_MEMBER_INFO_CHANGE:
        return muteText(tips);
    default:
        return {};
    }
}
