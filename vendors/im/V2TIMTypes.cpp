#include "vendors/im/V2TIMTypes.h"

#include "vendors/im/ImJsonRead.h"
#include "vendors/im/ImMediaDownload.h"

#include "os/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace vendors::im {

namespace {

// The element kinds by their names on the wire.
constexpr std::pair<V2TIMElemType, const char*> kElemNames[] = {
    { V2TIM_ELEM_TYPE_TEXT, "text" },
    { V2TIM_ELEM_TYPE_CUSTOM, "custom" },
    { V2TIM_ELEM_TYPE_IMAGE, "image" },
    { V2TIM_ELEM_TYPE_SOUND, "sound" },
    { V2TIM_ELEM_TYPE_VIDEO, "video" },
    { V2TIM_ELEM_TYPE_FILE, "file" },
    { V2TIM_ELEM_TYPE_FACE, "face" },
};

V2TIMElemType elemTypeNamed(const std::string& name)
{
    for (const auto& [type, text] : kElemNames) {
        if (name == text)
            return type;
    }
    return V2TIM_ELEM_TYPE_NONE;
}

const char* elemTypeName(V2TIMElemType type)
{
    for (const auto& [kind, text] : kElemNames) {
        if (kind == type)
            return text;
    }
    return "";
}

// The element's fields as the service stores them; local paths are not
// among them.
void readElement(const nlohmann::json& message, V2TIMMessage& result)
{
    const nlohmann::json media = message.value("media", nlohmann::json::object());
    switch (result.elemType) {
    case V2TIM_ELEM_TYPE_TEXT:
        result.textElem = V2TIMTextElem { imText(message, "text") };
        break;
    case V2TIM_ELEM_TYPE_CUSTOM:
        result.customElem = V2TIMCustomElem { imText(message, "data") };
        break;
    case V2TIM_ELEM_TYPE_IMAGE: {
        V2TIMImageElem image;
        if (message.contains("images") && message["images"].is_array()) {
            for (const auto& item : message["images"])
                image.imageList.push_back(V2TIMImage::fromJson(item));
        }
        result.imageElem = std::move(image);
        break;
    }
    case V2TIM_ELEM_TYPE_SOUND:
        result.soundElem = V2TIMSoundElem { {}, imText(media, "uuid"), imText(media, "url"),
            static_cast<int32_t>(imInt(media, "duration")) };
        break;
    case V2TIM_ELEM_TYPE_VIDEO: {
        V2TIMVideoElem video;
        video.videoType = imText(media, "videoType");
        video.videoUUID = imText(media, "uuid");
        video.videoUrl = imText(media, "url");
        video.snapshotUUID = imText(media, "snapshotUUID");
        video.snapshotUrl = imText(media, "snapshotUrl");
        video.duration = static_cast<int32_t>(imInt(media, "duration"));
        result.videoElem = std::move(video);
        break;
    }
    case V2TIM_ELEM_TYPE_FILE:
        result.fileElem = V2TIMFileElem { {}, imText(media, "filename"), imText(media, "uuid"), imText(media, "url") };
        break;
    case V2TIM_ELEM_TYPE_FACE:
        result.faceElem = V2TIMFaceElem { static_cast<int32_t>(imInt(message, "faceIndex")), imText(message, "data") };
        break;
    case V2TIM_ELEM_TYPE_NONE:
        break;
    }
}

void writeElement(const V2TIMMessage& message, nlohmann::json& out)
{
    if (message.textElem)
        out["text"] = message.textElem->text;
    if (message.customElem)
        out["data"] = message.customElem->data;
    if (message.faceElem) {
        out["faceIndex"] = message.faceElem->index;
        out["data"] = message.faceElem->data;
    }
    if (message.imageElem) {
        out["images"] = nlohmann::json::array();
        for (const V2TIMImage& image : message.imageElem->imageList)
            out["images"].push_back(image.toJson());
    }
    if (message.soundElem)
        out["media"] = { { "uuid", message.soundElem->uuid }, { "duration", message.soundElem->duration } };
    if (message.videoElem) {
        out["media"] = { { "uuid", message.videoElem->videoUUID }, { "videoType", message.videoElem->videoType },
            { "snapshotUUID", message.videoElem->snapshotUUID }, { "duration", message.videoElem->duration } };
    }
    if (message.fileElem)
        out["media"] = { { "uuid", message.fileElem->uuid }, { "filename", message.fileElem->filename } };
}

} // namespace

V2TIMUserFullInfo V2TIMUserFullInfo::fromJson(const nlohmann::json& profile)
{
    V2TIMUserFullInfo info;
    if (!profile.is_object())
        return info;
    info.userID = imText(profile, "userID");
    info.nickName = imOptionalText(profile, "nickName");
    info.faceURL = imOptionalText(profile, "faceURL");
    info.selfSignature = imOptionalText(profile, "selfSignature");
    info.customInfo = imTextMap(profile, "customInfo");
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

V2TIMGroupMemberInfo V2TIMGroupMemberInfo::fromJson(const nlohmann::json& member)
{
    return { imText(member, "userID"), imText(member, "nickName"), imText(member, "nameCard"),
        imText(member, "faceURL") };
}

std::optional<V2TIMMessage> V2TIMMessage::fromJson(const nlohmann::json& message)
{
    if (!message.is_object())
        return std::nullopt;
    V2TIMMessage result;
    result.msgID = imText(message, "msgID");
    result.sender = imText(message, "sender");
    result.nickName = imText(message, "nickName");
    result.faceURL = imText(message, "faceURL");
    result.nameCard = imText(message, "nameCard");
    result.timestamp = imInt(message, "timestamp");
    result.seq = static_cast<uint64_t>(imInt(message, "seq"));
    result.userID = imText(message, "userID");
    result.groupID = imText(message, "groupID");
    result.isPeerRead = imBool(message, "peerRead");
    result.cloudCustomData = imText(message, "cloudCustomData");
    result.groupAtUserList = imTextList(message, "groupAtUserList");
    result.isExcludedFromUnreadCount = imBool(message, "excludedFromUnreadCount");
    result.isExcludedFromLastMessage = imBool(message, "excludedFromLastMessage");
    if (message.contains("offlinePushInfo") && message["offlinePushInfo"].is_object()) {
        const nlohmann::json& push = message["offlinePushInfo"];
        result.offlinePushInfo = V2TIMOfflinePushInfo { imText(push, "title"), imText(push, "desc"),
            imText(push, "ext"), imBool(push, "disablePush"), imText(push, "androidOPPOChannelID") };
    }
    result.status = imBool(message, "revoked") ? V2TIM_MSG_STATUS_LOCAL_REVOKED : V2TIM_MSG_STATUS_SEND_SUCC;
    result.elemType = elemTypeNamed(imText(message, "elemType"));
    readElement(message, result);
    return result;
}

nlohmann::json V2TIMMessage::toJson() const
{
    nlohmann::json message = { { "sender", sender } };
    if (!msgID.empty())
        message["msgID"] = msgID;
    if (!cloudCustomData.empty())
        message["cloudCustomData"] = cloudCustomData;
    if (!groupAtUserList.empty())
        message["groupAtUserList"] = groupAtUserList;
    if (isExcludedFromUnreadCount)
        message["excludedFromUnreadCount"] = true;
    if (isExcludedFromLastMessage)
        message["excludedFromLastMessage"] = true;
    if (offlinePushInfo) {
        message["offlinePushInfo"] = { { "title", offlinePushInfo->title }, { "desc", offlinePushInfo->desc },
            { "ext", offlinePushInfo->ext }, { "disablePush", offlinePushInfo->disablePush },
            { "androidOPPOChannelID", offlinePushInfo->androidOPPOChannelID } };
    }
    if (elemType != V2TIM_ELEM_TYPE_NONE)
        message["elemType"] = elemTypeName(elemType);
    writeElement(*this, message);
    if (elemType == V2TIM_ELEM_TYPE_TEXT && !message.contains("text"))
        message["text"] = "";
    if (elemType == V2TIM_ELEM_TYPE_CUSTOM && !message.contains("data"))
        message["data"] = "";
    return message;
}

void V2TIMSoundElem::downloadSound(const std::string& path, V2TIMImage::ProgressBlock progress,
    std::function<void()> succ, std::function<void(int code, const std::string& desc)> fail) const
{
    if (url.empty()) {
        // Every completion comes on the main queue, this one too.
        foundation::dispatchMainAsync([fail = std::move(fail)] {
            if (fail)
                fail(6017, "the voice message has no address on the service");
        });
        return;
    }
    downloadImMedia(url, path, "recording", std::move(progress), std::move(succ), std::move(fail));
}

} // namespace vendors::im
