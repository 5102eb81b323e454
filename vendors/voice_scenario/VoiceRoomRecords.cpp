/*
 * Turns seats and room information into JSON attribute texts and back. Writing fixes the key
 * order; reading goes through three helpers that replace a missing or mistyped field with a
 * default instead of throwing. The key names are repeated in writer and reader, so change both
 * together.
 */
#include "vendors/voice_scenario/VoiceRoomRecords.h"

#include <nlohmann/json.hpp>

namespace vendors::voice_scenario {

namespace {

nlohmann::json parsedObject(const std::string& text)
{
    // With exceptions off, bad text gives a discarded value, which is no object and so becomes
    // null below; "{}" stays an object.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    return value.is_object() ? value : nlohmann::json();
}

std::string textField(const nlohmann::json& object, const char* key)
{
    // find() is used because operator[] on a const object requires the key to exist.
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int64_t numberField(const nlohmann::json& object, const char* key, int64_t fallback)
{
    const auto found = object.find(key);
    // A 4 is accepted, but 4.0 or "4" gives the fallback.
    return found != object.end() && found->is_number_integer() ? found->get<int64_t>() : fallback;
}

} // namespace

std::string SeatInfo::toAttribute() const
{
    // A default seat gives {"status":0,"mute":false,"user":""}. dump() throws if userId is not
    // valid UTF-8.
    return nlohmann::ordered_json { { "status", status }, { "mute", mute }, { "user", userId } }.dump();
}

SeatInfo SeatInfo::fromAttribute(const std::optional<std::string>& text)
{
    SeatInfo seat;
    if (!text)
        return seat;
    const nlohmann::json object = parsedObject(*text);
    if (object.is_null())
        return seat;
    seat.status = static_cast<int>(numberField(object, "status", 0));
    const auto mute = object.find("mute");
    // Only a JSON true mutes; a 1 reads as unmuted.
    seat.mute = mute != object.end() && mute->is_boolean() && mute->get<bool>();
    seat.userId = textField(object, "user");
    return seat;
}

std::string RoomInfo::toAttribute() const
{
    nlohmann::ordered_json object;
    // A placeholder that fromAttribute never reads.
    object["memberCount"] = 0;
    object["ownerId"] = ownerId;
    object["ownerName"] = ownerName;
    object["roomName"] = roomName;
    object["cover"] = coverUrl;
    object["seatSize"] = seatSize;
    object["needRequest"] = needRequest;
    return object.dump();
}

std::optional<RoomInfo> RoomInfo::fromAttribute(uint32_t roomId, const std::string& text)
{
    const nlohmann::json object = parsedObject(text);
    // Text "{}" passes this test and yields empty names and a seatSize of 0.
    if (object.is_null())
        return std::nullopt;
    RoomInfo info;
    // The id is the group's, whatever the text says; no count is known.
    info.roomId = roomId;
    info.memberCount = -1;
    info.roomName = textField(object, "roomName");
    info.coverUrl = textField(object, "cover");
    info.ownerId = textField(object, "ownerId");
    info.ownerName = textField(object, "ownerName");
    info.seatSize = numberField(object, "seatSize", 0);
    info.needRequest = static_cast<int>(numberField(object, "needRequest", 0));
    return info;
}

} // namespace vendors::voice_scenario
