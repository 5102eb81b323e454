#pragma once

#include "platform/im_chat/HVResetApiMsg.h"

#include <string>
#include <string_view>

// The all-mute tip as the chat screen reads it from a group's REST custom
// data. Besides the tip's own fields, each text below is read from the key of
// the same name inside the inner "data" object, never from the top level;
// numbers and booleans become their decimal text (true "1", false "0"). A
// missing key, or an inner "data" that is no object, leaves the text empty.
struct HVGroupAllMuteModel : HVResetApiMsg {
    std::string sender;
    std::string sendername;
    std::string role;
    std::string allmute;

    // Builds the model from the payload bytes: UTF-8 JSON text. Bytes that
    // are no JSON object give an empty model (not muted).
    static HVGroupAllMuteModel fromPayload(std::string_view payload);

    // The text's truth as a text's boolean value reads it: after leading
    // white space, an optional sign and leading zeros, a digit 1 to 9 or a
    // "T" or "Y" in either case is true; anything else, and "", is false.
    bool isAllMuted() const;
};

void from_json(const nlohmann::json& json, HVGroupAllMuteModel& model);
