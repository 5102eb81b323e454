#pragma once

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKValues.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Reading the channel server's replies and building the answers handed to
// blocks. Keys are table keys of the channel string table; each is looked up
// as its table value. Any thread.

// The member under the table value of the key; null when the object is not
// an object or lacks it.
const nlohmann::json* tarvoSDKMember(const nlohmann::json& object, const char* tableKey);
// A reply is accepted when its success flag has the integer value 1.
bool tarvoSDKIsAccepted(const nlohmann::json& reply);
// The integer a value stands for: a number (truncated), a boolean as 1 or 0,
// a text's leading integer; 0 for anything else and for none.
long long tarvoSDKIntegerValue(const nlohmann::json* value);
// The truth a value stands for: a boolean, a number other than 0, a text
// that starts with y, t or a digit 1 to 9 (either case); false otherwise.
bool tarvoSDKBoolValue(const nlohmann::json* value);
// The text of the member, or "" when it is absent or null.
std::string tarvoSDKTextOrEmpty(const nlohmann::json& object, const char* tableKey);
// The two-entry answer {code, message} under the table values of
// TarvoSDKcode and TarvoSDKmsg.
nlohmann::json tarvoSDKCodeAnswer(const std::string& code, const std::string& message);
// Copies data's member under one table key to the answer under another, as
// text; a missing or null member stays missing.
void tarvoSDKCopyEntry(nlohmann::json& answer, const char* answerKey, const nlohmann::json* data, const char* dataKey);
// Sets the request field when there is a value; none leaves it out.
void tarvoSDKSetField(nlohmann::json& form, const char* tableKey, const std::optional<std::string>& value);
// Sets the field under the table value of the key; an absent value (or a
// key the table lacks) leaves the field out.
void tarvoSDKSetKnownField(nlohmann::json& form, const char* tableKey, const std::optional<std::string>& value);

// Short names for the code that reads members by table key or literal key
// (purchase, role, reward-ad, init and settings); they share the readers
// above.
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
    return tarvoSDKMember(object, tableKey);
}

inline long long integerValue(const nlohmann::json* value)
{
    return tarvoSDKIntegerValue(value);
}

// The truth of a success flag: a non-zero number or numeric text, or true.
inline bool boolValue(const nlohmann::json* value)
{
    return integerValue(value) != 0;
}

inline bool isAccepted(const nlohmann::json& reply)
{
    return tarvoSDKIsAccepted(reply);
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
