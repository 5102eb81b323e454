#pragma once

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
