#include "vendors/im/V2TIMTypes.h"

#include <nlohmann/json.hpp>

namespace vendors::im {

namespace {

std::optional<std::string> textOf(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

V2TIMUserFullInfo V2TIMUserFullInfo::fromJson(const nlohmann::json& profile)
{
    V2TIMUserFullInfo info;
    if (!profile.is_object())
        return info;
    info.userID = textOf(profile, "userID").value_or("");
    info.nickName = textOf(profile, "nickName");
    info.faceURL = textOf(profile, "faceURL");
    info.selfSignature = textOf(profile, "selfSignature");
    const auto custom = profile.find("customInfo");
    if (custom != profile.end() && custom->is_object()) {
        for (const auto& [key, value] : custom->items()) {
            if (value.is_string())
                info.customInfo[key] = value.get<std::string>();
        }
    }
    return info;
}

nlohmann::json V2TIMUserFullInfo::toJson() const
{
    nlohmann::json profile = nlohmann::json::object();
    if (!userID.empty())
        profile["userID"] = userID;
    if (nickName)
        profile["nickName"] = *nickName;
    if (faceURL)
        profile["faceURL"] = *faceURL;
    if (selfSignature)
        profile["selfSignature"] = *selfSignature;
    if (!customInfo.empty())
        profile["customInfo"] = customInfo;
    return profile;
}

std::optional<V2TIMMessage> V2TIMMessage::fromJson(const nlohmann::json& message)
{
    if (!message.is_object())
        return std::nullopt;
    V2TIMMessage result;
    result.msgID = textOf(message, "msgID").value_or("");
    result.sender = textOf(message, "sender").value_or("");
    result.nickName = textOf(message, "nickName").value_or("");
    result.faceURL = textOf(message, "faceURL").value_or("");
    const auto timestamp = message.find("timestamp");
    if (timestamp != message.end() && timestamp->is_number_integer())
        result.timestamp = timestamp->get<int64_t>();
    result.userID = textOf(message, "userID").value_or("");
    result.groupID = textOf(message, "groupID").value_or("");
    result.cloudCustomData = textOf(message, "cloudCustomData").value_or("");
    const auto revoked = message.find("revoked");
    result.status = revoked != message.end() && revoked->is_boolean() && revoked->get<bool>()
        ? V2TIM_MSG_STATUS_LOCAL_REVOKED
        : V2TIM_MSG_STATUS_SEND_SUCC;
    const std::string type = textOf(message, "elemType").value_or("");
    if (type == "text") {
        result.elemType = V2TIM_ELEM_TYPE_TEXT;
        result.textElem = V2TIMTextElem { textOf(message, "text").value_or("") };
    } else if (type == "custom") {
        result.elemType = V2TIM_ELEM_TYPE_CUSTOM;
        result.customElem = V2TIMCustomElem { textOf(message, "data").value_or("") };
    }
    return result;
}

nlohmann::json V2TIMMessage::toJson() const
{
    nlohmann::json message = { { "sender", sender } };
    if (!msgID.empty())
        message["msgID"] = msgID;
    if (!cloudCustomData.empty())
        message["cloudCustomData"] = cloudCustomData;
    if (elemType == V2TIM_ELEM_TYPE_TEXT) {
        message["elemType"] = "text";
        message["text"] = textElem ? textElem->text : std::string();
    } else if (elemType == V2TIM_ELEM_TYPE_CUSTOM) {
        message["elemType"] = "custom";
        message["data"] = customElem ? customElem->data : std::string();
    }
    return message;
}

} // namespace vendors::im
