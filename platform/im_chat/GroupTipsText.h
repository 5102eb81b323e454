#pragma once

#include <string>

namespace vendors::im {
struct V2TIMGroupMemberInfo;
struct V2TIMGroupTipsElem;
}

// The name a group tip shows for a member: the group name card, else the
// nick name, else the user id.
std::string groupTipsMemberName(const vendors::im::V2TIMGroupMemberInfo& member);

// The one-line text of a group tip from the kit's string table: who joined,
// was invited, left or was removed, who became or stopped being an
// administrator, which profile fields changed and who was muted or unmuted.
// Several members' names are joined by "、". Empty for a tip of an unknown
// type or one that names nothing. Main thread (reads the string table).
std::string groupTipsText(const vendors::im::V2TIMGroupTipsElem& tips);
