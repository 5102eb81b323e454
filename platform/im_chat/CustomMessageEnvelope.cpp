/*
 * Converts between the JSON bodies of IM custom messages and typed models, and writes the
 * group-created marker. hvCustomMessageObject turns raw text into a JSON object or nullopt, and
 * the from_json overloads, which nlohmann picks by the model's type, copy such an object's fields
 * into a model. They share envelopeData, which finds the inner object, so a malformed envelope
 * gives empty fields instead of an exception. In the other direction, hvInsertGroupCreateMessage
 * takes its text from hvGroupCreateMessageBody and hands it to the IM SDK's local storage.
 */
#include "platform/im_chat/CustomMessageEnvelope.h"

#include "platform/core/HVModelMapper.h"

#include "vendors/im/V2TIMManager.h"

namespace {

// The "data" object of an envelope, or an empty object.
const nlohmann::json& envelopeData(const nlohmann::json& json)
{
    // Static because the function returns a reference: the fallback must outlive the call. The
    // other result points into the caller's json, so it is valid only as long as that json lives
    // and stays unchanged.
    static const nlohmann::json empty = nlohmann::json::object();
    if (!json.is_object())
        return empty;
    const auto found = json.find("data");
    return found != json.end() && found->is_object() ? *found : empty;
}

// The type and the kept data object of the four models that keep it.
template<typename Model> void readEnvelopeHead(const nlohmann::json& json, Model& message)
{
    hvMapText(json, "customMsg_type", message.customMsg_type);
    // The contains test is required: operator[] on a const json has undefined behaviour for a
    // missing key. The value is kept whatever its kind, so a "data" that is a string lands in
    // message.data while the text fields stay empty.
    if (json.is_object() && json.contains("data"))
        message.data = json["data"];
}

} // namespace

void from_json(const nlohmann::json& json, HVIMPacketMessage& message)
{
    // Reset first, so that a reused message carries no field over from an earlier parse when a key
    // is missing now.
    message = {};
    readEnvelopeHead(json, message);
    const nlohmann::json& data = envelopeData(json);
    hvMapText(data, "packet_id", message.packet_id);
    hvMapText(data, "bless_text", message.bless_text);
    hvMapText(data, "method", message.method);
    hvMapText(data, "tid", message.tid);
    hvMapText(data, "tUser", message.tUser);
}

void from_json(const nlohmann::json& json, HVIMTradeShareMessage& message)
{
    message = {};
    readEnvelopeHead(json, message);
    const nlohmann::json& data = envelopeData(json);
    hvMapText(data, "trade_id", message.trade_id);
    hvMapText(data, "trade_title", message.trade_title);
    hvMapText(data, "trade_price", message.trade_price);
    hvMapText(data, "game_id", message.game_id);
    hvMapText(data, "game_name", message.game_name);
    hvMapText(data, "game_icon", message.game_icon);
    hvMapText(data, "share_desc", message.share_desc);
}

void from_json(const nlohmann::json& json, HVMonmentVideoShareMessage& message)
{
    message = {};
    readEnvelopeHead(json, message);
    const nlohmann::json& data = envelopeData(json);
    hvMapText(data, "monment_id", message.monment_id);
    hvMapText(data, "video_cover", message.video_cover);
    hvMapText(data, "video_url", message.video_url);
    hvMapText(data, "content", message.content);
    hvMapText(data, "game_id", message.game_id);
    hvMapText(data, "game_name", message.game_name);
    hvMapText(data, "game_icon", message.game_icon);
    hvMapText(data, "publisher_uid", message.publisher_uid);
    hvMapText(data, "publisher_name", message.publisher_name);
    hvMapText(data, "publisher_avatar", message.publisher_avatar);
}

void from_json(const nlohmann::json& json, HVGroupShareMessage& message)
{
    message = {};
    readEnvelopeHead(json, message);
    const nlohmann::json& data = envelopeData(json);
    hvMapText(data, "groupId", message.groupId);
    hvMapText(data, "groupName", message.groupName);
    hvMapText(data, "groupOwner", message.groupOwner);
    hvMapText(data, "groupMemberCount", message.groupMemberCount);
    hvMapText(data, "groupFaceURL", message.groupFaceURL);
}

void from_json(const nlohmann::json& json, HVGroupCreateMessage& message)
{
    message = {};
    hvMapText(json, "customMsg_type", message.customMsg_type);
    // The wire key is "groupID" here, while HVGroupShareMessage reads "groupId"; the two spellings
    // can't be swapped, since keys are matched exactly.
    hvMapText(envelopeData(json), "groupID", message.groupId);
}

std::optional<nlohmann::json> hvCustomMessageObject(const std::string& data)
{
    if (data.empty())
        return std::nullopt;
    // With exceptions switched off, bad text yields a discarded value instead of a throw, which
    // the next test catches. Valid JSON such as [1] or 5 parses but is refused there too, as it is
    // no object.
    nlohmann::json parsed = nlohmann::json::parse(data, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::string hvGroupCreateMessageBody(const std::string& groupId)
{
    // The inner double braces matter: a list of key and value pairs becomes an object, whereas a
    // single pair of braces would make "data" the array ["groupID", id].
    const nlohmann::json body
        = { { "customMsg_type", kCustomMsgTypeGroupCreate }, { "data", { { "groupID", groupId } } } };
    // Indent -1 gives one line without spaces. The replace handler turns bytes that are not UTF-8
    // into U+FFFD; the default handler would throw on such a group id.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void hvInsertGroupCreateMessage(const std::string& groupId, const std::string& sender,
    std::function<void(bool stored)> completion)
{
    auto& manager = vendors::im::V2TIMManager::sharedInstance();
    const vendors::im::V2TIMMessage message = manager.createCustomMessage(hvGroupCreateMessageBody(groupId));
    // Both callbacks hold their own copy of completion, so it outlives this function. An empty
    // completion is allowed, and the error code and text of a failure are dropped.
    manager.insertGroupMessageToLocalStorage(message, groupId, sender,
        [completion](const vendors::im::V2TIMMessage&) {
            if (completion)
                completion(true);
        },
        [completion](int, const std::string&) {
            if (completion)
                completion(false);
        });
}
