#pragma once

#include "channel/TarvoSDKStringUtil.h"
#include "channel/TarvoSDKUtils.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

// Reading the channel server's replies and the game's dictionaries: members
// by table key or literal key, text forms and integer values as the channel
// SDK reads them.
namespace tarvosdkreply {

inline const nlohmann::json* member(const nlohmann::json& object, const std::string& key)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

inline const nlohmann::json* tableMember(const nlohmann::json& object, const char* tableKey)
{
    return member(object, tarvoSDKStr(tableKey));
}

// The integer value of a number, a numeric text (leading digits, as the
// platform reads it) or a boolean; 0 for anything else.
inline long long integerValue(const nlohmann::json* value)
{
    if (!value)
        return 0;
    if (value->is_number_integer())
        return value->get<long long>();
    if (value->is_number())
        return static_cast<long long>(value->get<double>());
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (value->is_string())
        return std::atoll(value->get_ref<const std::string&>().c_str());
    return 0;
}

// The truth of a success flag: a non-zero number or numeric text, or true.
inline bool boolValue(const nlohmann::json* value)
{
    return integerValue(value) != 0;
}

// A reply is accepted when its success flag has the integer value 1.
inline bool isAccepted(const nlohmann::json& reply)
{
    return integerValue(tableMember(reply, "TarvoSDKsuccess")) == 1;
}

inline std::string tableText(const nlohmann::json& object, const char* tableKey)
{
    return tarvoSDKTextForm(tableMember(object, tableKey));
}

// Sets the text form of value under key; a missing or null value removes the
// entry instead.
inline void setOrRemove(nlohmann::json& object, const std::string& key, const nlohmann::json* value)
{
    if (value && !value->is_null())
        object[key] = tarvoSDKTextForm(value);
    else if (object.is_object())
        object.erase(key);
}

} // namespace tarvosdkreply
