/*
 * Turns messages, profiles and group tips into JSON and back, in two forms: the object exchanged
 * with the service and the fuller one kept on the device. Reading a message fills its plain
 * fields, then the element kind, and then the one element that kind names; writing goes by which
 * elements are set. The kept form builds on the service's form, adding display names, service
 * addresses and local file paths, and reading it back adds the paths last. The key names are
 * repeated on the reading and the writing side, so a change to one needs the same change in the
 * other. The download methods share one helper that reports a missing address.
 */
#include "vendors/im/V2TIMTypes.h"

#include "vendors/im/ImJsonRead.h"
#include "vendors/im/ImMediaDownload.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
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
    { V2TIM_ELEM_TYPE_GROUP_TIPS, "groupTips" },
    { V2TIM_ELEM_TYPE_MERGER, "merger" },
};

// Searches the table in order by the exact, case-sensitive name.
V2TIMElemType elemTypeNamed(const std::string& name)
{
    for (const auto& [type, text] : kElemNames) {
        if (name == text)
            return type;
    }
    // A name the table does not hold, the empty one included, gives NONE, so a message of an
    // unknown kind is still read, just without an element.
    return V2TIM_ELEM_TYPE_NONE;
}

// The reverse search through the same table. Every kind but NONE has a row there; a new kind needs
// one too, or toJson would write its name as "" and it would read back as NONE.
const char* elemTypeName(V2TIMElemType type)
{
    for (const auto& [kind, text] : kElemNames) {
        if (kind == type)
            return text;
    }
    return "";
}

uint32_t imUnsigned(const nlohmann::json& object, const char* key)
{
    const int64_t value = imInt(object, key);
    // Clamps instead of letting the cast wrap: -5 becomes 0 and 5000000000 becomes 4294967295. The
    // comparison is made in 64 bits, before the value is narrowed.
    return value < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(value, UINT32_MAX));
}

V2TIMGroupTipsElem readGroupTips(const nlohmann::json& tips)
{
    V2TIMGroupTipsElem elem;
    // json::value throws on anything but an object, so this check has to come before the reads
    // below; other input gives a tip with default fields.
    if (!tips.is_object())
        return elem;
    // The kind stays a plain integer, so a number outside V2TIMGroupTipsType survives reading and
    // writing unchanged.
    elem.type = static_cast<int32_t>(imInt(tips, "type"));
    elem.opMember = V2TIMGroupMemberInfo::fromJson(tips.value("opMember", nlohmann::json::object()));
    elem.memberList = imRecords<V2TIMGroupMemberInfo>(tips, "memberList", V2TIMGroupMemberInfo::fromJson);
    elem.groupChangeInfoList
        = imRecords<V2TIMGroupChangeInfo>(tips, "groupChangeInfoList", V2TIMGroupChangeInfo::fromJson);
    // This record has no fromJson of its own, so the lambda builds it. Its values follow the field
    // order of the struct, and a negative muteTime becomes 0, which means the mute was lifted.
    elem.memberChangeInfoList = imRecords<V2TIMGroupMemberChangeInfo>(tips, "memberChangeInfoList",
        [](const nlohmann::json& item) {
            return V2TIMGroupMemberChangeInfo { imText(item, "userID"), imUnsigned(item, "muteTime") };
        });
    elem.memberCount = imUnsigned(tips, "memberCount");
    return elem;
}

nlohmann::json writeGroupTips(const V2TIMGroupTipsElem& elem)
{
    // The three lists start as explicit arrays, so an empty one is written as [] and not left out.
    nlohmann::json tips = { { "type", elem.type }, { "opMember", elem.opMember.toJson() },
        { "memberList", nlohmann::json::array() }, { "groupChangeInfoList", nlohmann::json::array() },
        { "memberChangeInfoList", nlohmann::json::array() }, { "memberCount", elem.memberCount } };
    for (const V2TIMGroupMemberInfo& member : elem.memberList)
        tips["memberList"].push_back(member.toJson());
    for (const V2TIMGroupChangeInfo& change : elem.groupChangeInfoList)
        tips["groupChangeInfoList"].push_back({ { "type", change.type }, { "key", change.key }, { "value", change.value } });
    // Because the target is already an array, push_back takes the two pairs in braces as one
    // object with two keys and appends that.
    for (const V2TIMGroupMemberChangeInfo& change : elem.memberChangeInfoList)
        tips["memberChangeInfoList"].push_back({ { "userID", change.userID }, { "muteTime", change.muteTime } });
    return tips;
}

// The element's fields as the service stores them; local paths are not
// among them.
void readElement(const nlohmann::json& message, V2TIMMessage& result)
{
    // A copy of the nested object that sound, video and file share; an empty object stands in when
    // the key is missing. The message must be an object here, which fromJson has checked.
    const nlohmann::json media = message.value("media", nlohmann::json::object());
    // Goes by result.elemType, so the caller sets that first. At most one element is filled. There
    // is no default case, which lets a compiler warn when a kind is added to the enum but not
    // here.
    switch (result.elemType) {
    case V2TIM_ELEM_TYPE_TEXT:
        result.textElem = V2TIMTextElem { imText(message, "text") };
        break;
    case V2TIM_ELEM_TYPE_CUSTOM:
        result.customElem = V2TIMCustomElem { imText(message, "data") };
        break;
    case V2TIM_ELEM_TYPE_IMAGE: {
        V2TIMImageElem image;
        // The contains test must come first, since operator[] on a const object may not be used
        // with a missing key. Without a proper array the image element is still set, with an empty
        // list.
        if (message.contains("images") && message["images"].is_array()) {
            for (const auto& item : message["images"])
                image.imageList.push_back(V2TIMImage::fromJson(item));
        }
        result.imageElem = std::move(image);
        break;
    }
    case V2TIM_ELEM_TYPE_SOUND:
        // The values go in by position: the leading {} is the local path, which stays empty here
        // and is filled by readLocalPaths for a kept message. Reordering the struct's fields would
        // silently shift them.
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
    case V2TIM_ELEM_TYPE_GROUP_TIPS:
        result.groupTipsElem = readGroupTips(message.value("groupTips", nlohmann::json::object()));
        break;
    case V2TIM_ELEM_TYPE_MERGER: {
        const nlohmann::json merger = message.value("merger", nlohmann::json::object());
        result.mergerElem = V2TIMMergerElem { imText(merger, "title"), imTextList(merger, "abstractList") };
        break;
    }
    case V2TIM_ELEM_TYPE_NONE:
        break;
    }
}

// Looks at which elements are set, not at elemType. Service addresses of sound, video and file are
// left out here; toStoredJson adds them afterwards.
void writeElement(const V2TIMMessage& message, nlohmann::json& out)
{
    if (message.textElem)
        out["text"] = message.textElem->text;
    if (message.customElem)
        out["data"] = message.customElem->data;
    // A face shares the "data" key with a custom element. Should both be set, the face is written
    // later and its text stays.
    if (message.faceElem) {
        out["faceIndex"] = message.faceElem->index;
        out["data"] = message.faceElem->data;
    }
    if (message.imageElem) {
        out["images"] = nlohmann::json::array();
        for (const V2TIMImage& image : message.imageElem->imageList)
            out["images"].push_back(image.toJson());
    }
    // Sound, video and file each replace the whole "media" object, which relies on a message
    // carrying no more than one of them.
    if (message.soundElem)
        out["media"] = { { "uuid", message.soundElem->uuid }, { "duration", message.soundElem->duration } };
    if (message.videoElem) {
        out["media"] = { { "uuid", message.videoElem->videoUUID }, { "videoType", message.videoElem->videoType },
            { "snapshotUUID", message.videoElem->snapshotUUID }, { "duration", message.videoElem->duration } };
    }
    if (message.fileElem)
        out["media"] = { { "uuid", message.fileElem->uuid }, { "filename", message.fileElem->filename } };
    if (message.groupTipsElem)
        out["groupTips"] = writeGroupTips(*message.groupTipsElem);
    if (message.mergerElem)
        out["merger"] = { { "title", message.mergerElem->title }, { "abstractList", message.mergerElem->abstractList } };
}

} // namespace

V2TIMUserFullInfo V2TIMUserFullInfo::fromJson(const nlohmann::json& profile)
{
    V2TIMUserFullInfo info;
    if (!profile.is_object())
        return info;
    info.userID = imText(profile, "userID");
    // The optional fields keep "not given" apart from "given but empty", a difference toJson
    // depends on.
    info.nickName = imOptionalText(profile, "nickName");
    info.faceURL = imOptionalText(profile, "faceURL");
    info.selfSignature = imOptionalText(profile, "selfSignature");
    info.customInfo = imTextMap(profile, "customInfo");
    return info;
}

nlohmann::json V2TIMUserFullInfo::toJson() const
{
    // Starting from an explicit object makes a profile with nothing set come out as {} and not
    // null.
    nlohmann::json profile = nlohmann::json::object();
    if (!userID.empty())
        profile["userID"] = userID;
    // A set but empty name is written as "", which can clear it, while an unset one is left out
    // and so not touched.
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
    // Filled by position, so the order must match the struct: userID, nickName, nameCard, faceURL.
    return { imText(member, "userID"), imText(member, "nickName"), imText(member, "nameCard"),
        imText(member, "faceURL") };
}

V2TIMGroupChangeInfo V2TIMGroupChangeInfo::fromJson(const nlohmann::json& change)
{
    return { static_cast<int32_t>(imInt(change, "type")), imText(change, "key"), imText(change, "value") };
}

nlohmann::json V2TIMGroupMemberInfo::toJson() const
{
    return { { "userID", userID }, { "nickName", nickName }, { "nameCard", nameCard }, { "faceURL", faceURL } };
}

// Reads the service's form. isSelf and localCustomInt are not taken from the object and keep their
// defaults, false and 0, until the caller sets them.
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
    result.localKey = imText(message, "localKey");
    result.groupAtUserList = imTextList(message, "groupAtUserList");
    result.isExcludedFromUnreadCount = imBool(message, "excludedFromUnreadCount");
    result.isExcludedFromLastMessage = imBool(message, "excludedFromLastMessage");
    if (message.contains("offlinePushInfo") && message["offlinePushInfo"].is_object()) {
        const nlohmann::json& push = message["offlinePushInfo"];
        result.offlinePushInfo = V2TIMOfflinePushInfo { imText(push, "title"), imText(push, "desc"),
            imText(push, "ext"), imBool(push, "disablePush"), imText(push, "androidOPPOChannelID") };
    }
    // Only two states can come out of reading: revoked or sent. SENDING and SEND_FAIL are never
    // restored here, so a caller that keeps a failed message has to set its status again.
    result.status = imBool(message, "revoked") ? V2TIM_MSG_STATUS_LOCAL_REVOKED : V2TIM_MSG_STATUS_SEND_SUCC;
    // Must be set before readElement, which switches on it.
    result.elemType = elemTypeNamed(imText(message, "elemType"));
    readElement(message, result);
    return result;
}

nlohmann::json V2TIMMessage::toJson() const
{
    // The double braces make an object with one key. The sender is written even when empty; most
    // fields after it are left out at their empty or false value.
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
    // Once set, the push info is written whole, with its empty texts and a false disablePush too.
    if (offlinePushInfo) {
        message["offlinePushInfo"] = { { "title", offlinePushInfo->title }, { "desc", offlinePushInfo->desc },
            { "ext", offlinePushInfo->ext }, { "disablePush", offlinePushInfo->disablePush },
            { "androidOPPOChannelID", offlinePushInfo->androidOPPOChannelID } };
    }
    if (elemType != V2TIM_ELEM_TYPE_NONE)
        message["elemType"] = elemTypeName(elemType);
    writeElement(*this, message);
    // Keeps the object true to its kind: a message of kind TEXT with no textElem becomes
    // {"elemType":"text","text":""}. It runs after writeElement so that a real text is not
    // overwritten.
    if (elemType == V2TIM_ELEM_TYPE_TEXT && !message.contains("text"))
        message["text"] = "";
    if (elemType == V2TIM_ELEM_TYPE_CUSTOM && !message.contains("data"))
        message["data"] = "";
    return message;
}

namespace {

// A local file as a kept message holds it: relative to the home, so that
// the same files under another home are still found. One outside the home
// keeps its absolute path, which reading leaves out.
std::string keptLocalPath(const std::string& path)
{
    std::string relative = foundation::homeRelativePath(path);
    return relative.empty() ? path : relative;
}

// The local files of a kept message, under "local" beside the element.
nlohmann::json writeLocalPaths(const V2TIMMessage& message)
{
    // Image, sound and file can share "path" because a message carries one element. With no media
    // element the object stays empty, and toStoredJson then leaves "local" out.
    nlohmann::json local = nlohmann::json::object();
    if (message.imageElem)
        local["path"] = keptLocalPath(message.imageElem->path);
    if (message.soundElem)
        local["path"] = keptLocalPath(message.soundElem->path);
    if (message.videoElem) {
        local["videoPath"] = keptLocalPath(message.videoElem->videoPath);
        local["snapshotPath"] = keptLocalPath(message.videoElem->snapshotPath);
    }
    if (message.fileElem)
        local["path"] = keptLocalPath(message.fileElem->path);
    return local;
}

// A kept local path made absolute (records kept before hold absolute
// paths), or "" when it would lead outside the sandbox: the file could have
// been edited, and its paths are read and uploaded.
std::string storedLocalPath(const nlohmann::json& local, const char* key)
{
    std::string path = imText(local, key);
    // Returns before the home folder is put in front, which would turn "no file" into the path of
    // the home folder itself.
    if (path.empty())
        return path;
    // Relative paths are joined to the present home: with a home of /h, "a/b.jpg" becomes
    // "/h/a/b.jpg".
    if (path.front() != '/')
        path = foundation::homeDirectory() + "/" + path;
    // Tested after the join, so a relative path containing ".." meets the same check as an
    // absolute one.
    if (foundation::isInSandbox(path))
        return path;
    foundation::systemLog("IM: a kept message's file outside the sandbox is left out");
    return {};
}

// Writes only into elements that already exist, so it has to run after fromJson has created them.
// A "local" that is no object leaves the paths empty.
void readLocalPaths(const nlohmann::json& local, V2TIMMessage& message)
{
    if (!local.is_object())
        return;
    if (message.imageElem)
        message.imageElem->path = storedLocalPath(local, "path");
    if (message.soundElem)
        message.soundElem->path = storedLocalPath(local, "path");
    if (message.videoElem) {
        message.videoElem->videoPath = storedLocalPath(local, "videoPath");
        message.videoElem->snapshotPath = storedLocalPath(local, "snapshotPath");
    }
    if (message.fileElem)
        message.fileElem->path = storedLocalPath(local, "path");
}

} // namespace

// Extends toJson's object. Timestamp, seq, conversation ids and status are not written here, so a
// caller that needs them later has to keep them itself.
nlohmann::json V2TIMMessage::toStoredJson() const
{
    nlohmann::json message = toJson();
    message["nickName"] = nickName;
    message["faceURL"] = faceURL;
    message["nameCard"] = nameCard;
    if (!localKey.empty())
        message["localKey"] = localKey;
    // The service's addresses, which a sent object leaves to the service.
    if (soundElem)
        message["media"]["url"] = soundElem->url;
    // writeElement has already made the "media" object, so these lines add to it; done before
    // toJson, they would be lost when "media" is replaced.
    if (videoElem) {
        message["media"]["url"] = videoElem->videoUrl;
        message["media"]["snapshotUrl"] = videoElem->snapshotUrl;
    }
    if (fileElem)
        message["media"]["url"] = fileElem->url;
    nlohmann::json local = writeLocalPaths(*this);
    if (!local.empty())
        message["local"] = std::move(local);
    return message;
}

std::optional<V2TIMMessage> V2TIMMessage::fromStoredJson(const nlohmann::json& message)
{
    std::optional<V2TIMMessage> result = fromJson(message);
    if (!result)
        return result;
    result->localKey = imText(message, "localKey");
    // A missing "local" yields null, which readLocalPaths ignores. The call to value needs an
    // object, and the early return above guarantees one.
    readLocalPaths(message.value("local", nlohmann::json()), *result);
    return result;
}

namespace {

// Fetches a message's file from the service, or fails (on the main queue,
// as every completion comes) when the message carries no address.
void downloadMessageFile(const std::string& url, const std::string& path, const std::string& what,
    V2TIMImage::ProgressBlock progress, std::function<void()> succ, std::function<void(int code, const std::string& desc)> fail)
{
    if (url.empty()) {
        // Posted instead of called directly, so fail does not run inside the caller's own download
        // call. The lambda owns fail and a copy of what, because both parameters are gone by the
        // time it runs.
        foundation::dispatchMainAsync([fail = std::move(fail), what] {
            if (fail)
                fail(6017, "the " + what + " has no address on the service");
        });
        return;
    }
    downloadImMedia(url, path, what, std::move(progress), std::move(succ), std::move(fail));
}

} // namespace

void V2TIMSoundElem::downloadSound(const std::string& path, V2TIMImage::ProgressBlock progress,
    std::function<void()> succ, std::function<void(int code, const std::string& desc)> fail) const
{
    // The word passed here ends up in the failure text: "the recording has no address on the
    // service".
    downloadMessageFile(url, path, "recording", std::move(progress), std::move(succ), std::move(fail));
}

void V2TIMVideoElem::downloadVideo(const std::string& path, V2TIMImage::ProgressBlock progress,
    std::function<void()> succ, std::function<void(int code, const std::string& desc)> fail) const
{
    downloadMessageFile(videoUrl, path, "video", std::move(progress), std::move(succ), std::move(fail));
}

// Uses the snapshot's own address, separate from the video's, so one of the two downloads can fail
// for want of an address while the other goes ahead.
void V2TIMVideoElem::downloadSnapshot(const std::string& path, V2TIMImage::ProgressBlock progress,
    std::function<void()> succ, std::function<void(int code, const std::string& desc)> fail) const
{
    downloadMessageFile(snapshotUrl, path, "video snapshot", std::move(progress), std::move(succ), std::move(fail));
}

void V2TIMFileElem::downloadFile(const std::string& path, V2TIMImage::ProgressBlock progress,
    std::function<void()> succ, std::function<void(int code, const std::string& desc)> fail) const
{
    downloadMessageFile(url, path, "file", std::move(progress), std::move(succ), std::move(fail));
}

} // namespace vendors::im
