#pragma once

#include "vendors/im/V2TIMTypes.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

// How the IM entry's group notifications carry members in their userInfo;
// include only from the entry's sources.

// A member as {"userID"} with those of "nickName", "nameCard" and "faceURL"
// that it has; null for none, so that the key is left out.
inline nlohmann::json imKitMemberJson(const vendors::im::V2TIMGroupMemberInfo* member)
{
    if (!member)
        return nullptr;
    nlohmann::json json = { { "userID", member->userID } };
    for (const auto& [key, value] : { std::pair<const char*, const std::string*> { "nickName", &member->nickName },
             { "nameCard", &member->nameCard }, { "faceURL", &member->faceURL } }) {
        if (!value->empty())
            json[key] = *value;
    }
    return json;
}

inline nlohmann::json imKitMemberListJson(const std::vector<vendors::im::V2TIMGroupMemberInfo>& members)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& member : members)
        list.push_back(imKitMemberJson(&member));
    return list;
}
