#pragma once

#include <nlohmann/json.hpp>

#include <string>

// A group system tip: a small typed JSON message the platform server hands to
// every member of one IM group, for group state that each member's chat
// screen must learn at once. The only type sent is "groupTips", the all-mute
// tip, whose data holds "sender", "sendername", "role" (400 owner, 300
// administrator, 200 member) and "allmute" (true or false).
struct HVResetApiMsg {
    std::string resetApiType;
    // The tip's fields; null when not set.
    nlohmann::json data;
};

// The tip's wire form: {"resetApiType", "data"}, an unset (empty or null)
// field left out.
void to_json(nlohmann::json& json, const HVResetApiMsg& message);
// resetApiType and data read from the top level; a missing or mistyped one
// stays unset.
void from_json(const nlohmann::json& json, HVResetApiMsg& message);
