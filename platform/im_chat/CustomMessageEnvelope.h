#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

// The platform's own chat content travels as IM custom messages whose data
// is one compact JSON object: the type's name in "customMsg_type" at the top
// and the type's fields inside "data". Every field is read from "data" only
// (a key of the same name beside "customMsg_type" is never read), as text: a
// number gives its decimal text, a missing key or null leaves it "". Models
// also keep the whole "data" object as `data` (all but HVGroupCreateMessage).

// The type names, compared exactly and case-sensitively.
inline constexpr const char* kCustomMsgTypePacket = "packet";
inline constexpr const char* kCustomMsgTypeTradeShare = "tradeShare";
inline constexpr const char* kCustomMsgTypeMonmentVideoShare = "monmentVideoShare";
inline constexpr const char* kCustomMsgTypeGroupShare = "groupShare";
inline constexpr const char* kCustomMsgTypeGroupCreate = "groupCreate";

// A red packet ("福包"); method "0" luck-based, "1" normal, "2" exclusive to
// the user named in tUser.
struct HVIMPacketMessage {
    std::string customMsg_type;
    nlohmann::json data;
    std::string packet_id;
    std::string bless_text;
    std::string method;
    std::string tid;
    std::string tUser;
};

// A shared trade listing.
struct HVIMTradeShareMessage {
    std::string customMsg_type;
    nlohmann::json data;
    std::string trade_id;
    std::string trade_title;
    std::string trade_price;
    std::string game_id;
    std::string game_name;
    std::string game_icon;
    std::string share_desc;
};

// A shared moment with a video. COMPAT: "monment" is the spelling the
// messages use.
struct HVMonmentVideoShareMessage {
    std::string customMsg_type;
    nlohmann::json data;
    std::string monment_id;
    std::string video_cover;
    std::string video_url;
    std::string content;
    std::string game_id;
    std::string game_name;
    std::string game_icon;
    std::string publisher_uid;
    std::string publisher_name;
    std::string publisher_avatar;
};

// A shared group.
struct HVGroupShareMessage {
    std::string customMsg_type;
    nlohmann::json data;
    std::string groupId;
    std::string groupName;
    std::string groupOwner;
    std::string groupMemberCount;
    std::string groupFaceURL;
};

// The marker of a newly created group; its id is read from "data.groupID"
// (capital "ID" on the wire).
struct HVGroupCreateMessage {
    std::string customMsg_type;
    std::string groupId;
};

void from_json(const nlohmann::json& json, HVIMPacketMessage& message);
void from_json(const nlohmann::json& json, HVIMTradeShareMessage& message);
void from_json(const nlohmann::json& json, HVMonmentVideoShareMessage& message);
void from_json(const nlohmann::json& json, HVGroupShareMessage& message);
void from_json(const nlohmann::json& json, HVGroupCreateMessage& message);

// The custom data as a JSON object; nullopt for data that is empty, no JSON
// or no object.
std::optional<nlohmann::json> hvCustomMessageObject(const std::string& data);

// The compact body of the group-created marker:
// {"customMsg_type":"groupCreate","data":{"groupID":id}}.
std::string hvGroupCreateMessageBody(const std::string& groupId);

// Writes the group-created marker into the local history of the new group,
// from the sender (the logged-in user): it is never sent, so only this device
// shows it. completion gets whether the IM SDK stored it. Main thread.
void hvInsertGroupCreateMessage(const std::string& groupId, const std::string& sender,
    std::function<void(bool stored)> completion);
