/*
 * Turns IM SDK messages into the data objects that rows are filled from, and into one-line texts.
 * getCellData picks the data type by the message's element and then sets the fields shared by
 * ordinary rows; custom elements leave early through getCustomCellData, which tries a platform
 * card first and otherwise falls back on the text of getCustomElemContent. getDisplayString reads
 * custom messages through that same text, so a row and a one-line text agree. A null row means
 * that the message gets none. The provider keeps no state per message; what lasts between calls is
 * the cached default avatar.
 */
#include "platform/im_chat/MessageDataProvider.h"

#include "platform/core/HVModelMapper.h"
#include "platform/im_chat/CustomMessageEnvelope.h"
#include "platform/im_chat/GroupTipsText.h"
#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_chat/ImageMessageCellData.h"
#include "platform/im_chat/KitMessageCellData.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/InputFaceGroups.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>

using vendors::im::MessageCellData;
using vendors::im::V2TIMMessage;

namespace {

std::string providerKitText(const char* key)
{
    return vendors::im::ImKitStrings::shared().text(key);
}

// The text with each "%@" replaced by the next argument.
std::string fillProviderFormat(const std::string& format, std::initializer_list<std::string> arguments)
{
    return vendors::im::ImKitStrings::fill(format, arguments);
}

// The value under key when it is a text.
std::optional<std::string> providerTextValue(const nlohmann::json& object, const char* key)
{
    // A value of another kind, such as the number 3, reads as missing, so callers never convert a
    // non-text.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

int32_t providerDirectionOf(const V2TIMMessage& message)
{
    return message.isSelf ? vendors::im::MsgDirectionOutgoing : vendors::im::MsgDirectionIncoming;
}

// The name a platform card shows: the nick name, else the sender id (name
// cards and friend remarks are not used).
std::string cardSenderName(const V2TIMMessage& message)
{
    return message.nickName.empty() ? message.sender : message.nickName;
}

// The name is shown even in one-to-one chats, unlike the rows getCellData finishes itself. Status
// and read receipt are not set, so cards keep their type's defaults for them.
void setCardBaseFields(MessageCellData& data, const std::shared_ptr<V2TIMMessage>& message)
{
    data.name = cardSenderName(*message);
    data.setAvatarUrl(message->faceURL);
    data.showName = true;
    data.innerMessage = message;
    data.identifier = message->sender;
    data.msgID = message->msgID;
}

// Converts the whole envelope into the model of its type and copies the fields into the matching
// cell data. An unknown type returns null, which sends getCustomCellData on to the text reading.
std::shared_ptr<MessageCellData> platformCardData(const nlohmann::json& body, const std::string& type,
    const std::shared_ptr<V2TIMMessage>& message)
{
    const int32_t direction = providerDirectionOf(*message);
    std::shared_ptr<MessageCellData> result;
    if (type == kCustomMsgTypePacket) {
        const auto model = body.get<HVIMPacketMessage>();
        auto data = std::make_shared<HVIMPacketCellData>(direction);
        data->customMsg_type = kCustomMsgTypePacket;
        data->packet_id = model.packet_id;
        data->bless_text = model.bless_text;
        data->method = model.method;
        data->tid = model.tid;
        data->tUser = model.tUser;
        result = data;
    } else if (type == kCustomMsgTypeTradeShare) {
        const auto model = body.get<HVIMTradeShareMessage>();
        auto data = std::make_shared<HVIMTradeShareCellData>(direction);
        data->customMsg_type = model.customMsg_type;
        data->trade_id = model.trade_id;
        data->trade_price = model.trade_price;
        data->trade_title = model.trade_title;
        data->game_icon = model.game_icon;
        data->game_id = model.game_id;
        data->game_name = model.game_name;
        data->share_desc = model.share_desc;
        result = data;
    } else if (type == kCustomMsgTypeMonmentVideoShare) {
        const auto model = body.get<HVMonmentVideoShareMessage>();
        auto data = std::make_shared<HVMonmentVideoShareCellData>(direction);
        data->customMsg_type = model.customMsg_type;
        data->monment_id = model.monment_id;
        data->video_url = model.video_url;
        data->video_cover = model.video_cover;
        data->content = model.content;
        data->publisher_uid = model.publisher_uid;
        data->publisher_name = model.publisher_name;
        data->publisher_avatar = model.publisher_avatar;
        data->game_icon = model.game_icon;
        data->game_id = model.game_id;
        data->game_name = model.game_name;
        result = data;
    } else if (type == kCustomMsgTypeGroupShare) {
        const auto model = body.get<HVGroupShareMessage>();
        auto data = std::make_shared<HVGroupShareCellData>(direction);
        data->customMsg_type = model.customMsg_type;
        data->groupId = model.groupId;
        data->groupName = model.groupName;
        data->groupOwner = model.groupOwner;
        data->groupFaceURL = model.groupFaceURL;
        data->groupMemberCount = model.groupMemberCount;
        result = data;
    } else if (type == kCustomMsgTypeGroupCreate) {
        // The marker shows no sender: only its direction and the group id.
        auto data = std::make_shared<HVGroupCreateCellData>(direction);
        data->groupId = body.get<HVGroupCreateMessage>().groupId;
        // Returns ahead of setCardBaseFields, so innerMessage and msgID stay unset; getCellData
        // still adds the avatar.
        return data;
    } else {
        return nullptr;
    }
    setCardBaseFields(*result, message);
    return result;
}

// The kit's call text of a signalling record. The invitation's data may be a
// JSON object that tells a call's end ("call_end" seconds, or "cmd"
// "hangup"), a busy line ("line_busy") or a live-room request ("cmd").
std::string callSignallingText(const vendors::im::V2TIMSignalingInfo& info)
{
    // Parsing without exceptions turns broken text into a value that is no object. Each reading of
    // the data below is then skipped, and such an invitation reads as a new call.
    const nlohmann::json data = nlohmann::json::parse(info.data, nullptr, false);
    const bool isObject = data.is_object();
    switch (info.actionType) {
    case vendors::im::SignalingActionType_Invite: {
        int64_t seconds = 0;
        if (isObject)
            hvMapInteger(data, "call_end", seconds);
        // A positive length wins over "cmd". 125 seconds give "02:05", and 3725 give "62:05",
        // since minutes do not roll over into hours.
        if (seconds > 0) {
            char length[48];
            std::snprintf(length, sizeof length, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
            return fillProviderFormat(providerKitText("callEnded"), { length });
        }
        const std::optional<std::string> cmd = isObject ? providerTextValue(data, "cmd") : std::nullopt;
        // An empty optional equals no text, so a missing "cmd" passes all three comparisons and
        // ends at the new-call text.
        if (cmd == "hangup")
            return providerKitText("callHungUp");
        if (cmd == "linkMic")
            return providerKitText("callLinkMicRequest");
        if (cmd == "pk")
            return providerKitText("callContestRequest");
        return providerKitText("callNew");
    }
    case vendors::im::SignalingActionType_Cancel_Invite:
        return providerKitText("callCancelled");
    case vendors::im::SignalingActionType_Accept_Invite:
        return providerKitText("callAccepted");
    case vendors::im::SignalingActionType_Reject_Invite:
        // The key's presence is enough; its value is not looked at.
        return providerKitText(isObject && data.contains("line_busy") ? "callBusy" : "callDeclined");
    case vendors::im::SignalingActionType_Invite_Timeout:
        return providerKitText("callNoAnswer");
    }
    // An action type outside the cases gives an empty text, for which getCustomCellData makes no
    // row in a one-to-one chat.
    return std::string();
}

// The platform's one-line text of an envelope; nullopt where the kit's
// unsupported text stands.
std::optional<std::string> platformAbstract(const nlohmann::json& body, const std::string& type)
{
    // This text needs nothing from the body, so it is returned before the check for a "data"
    // object.
    if (type == kCustomMsgTypeGroupCreate)
        return std::string("[群聊创建成功!]");
    struct Abstract {
        const char* type;
        const char* format;
        const char* field;
    };
    // Each row pairs a type with its format and the field of "data" that fills it: a group share
    // whose groupName is "Chess" reads "[群聊分享] Chess". A further type needs only another row here,
    // but its card is built in platformCardData.
    static constexpr Abstract kAbstracts[] = {
        { kCustomMsgTypePacket, "[福包] %@", "bless_text" },
        { kCustomMsgTypeTradeShare, "[交易分享] %@", "trade_title" },
        { kCustomMsgTypeGroupShare, "[群聊分享] %@", "groupName" },
        { kCustomMsgTypeMonmentVideoShare, "[视频分享] %@", "content" },
    };
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object())
        return std::nullopt;
    for (const Abstract& abstract : kAbstracts) {
        if (type != abstract.type)
            continue;
        // A missing or null field gives up the whole line instead of showing the bracketed label
        // with nothing after it.
        if (!data->contains(abstract.field) || (*data)[abstract.field].is_null())
            return std::nullopt;
        // The field is described rather than read as a text, so it need not be a JSON string.
        return fillProviderFormat(abstract.format, { hv_descriptionOf((*data)[abstract.field]) });
    }
    return std::nullopt;
}

// A message being sent becomes MsgStatus_Sending_2, the value for which MessageCell runs its
// spinner. SDK states without a case here become MsgStatus_Init.
vendors::im::MsgStatus cellStatusOf(const V2TIMMessage& message)
{
    switch (message.status) {
    case vendors::im::V2TIM_MSG_STATUS_SENDING:
        return vendors::im::MsgStatus_Sending_2;
    case vendors::im::V2TIM_MSG_STATUS_SEND_SUCC:
        return vendors::im::MsgStatus_Succ;
    case vendors::im::V2TIM_MSG_STATUS_SEND_FAIL:
        return vendors::im::MsgStatus_Fail;
    default:
        return vendors::im::MsgStatus_Init;
    }
}

// Without an image element the row still exists, with no path and no items. Each SDK image becomes
// one item in the same order, and a type that is neither thumb nor large counts as the original.
std::shared_ptr<MessageCellData> imageCellData(const V2TIMMessage& message)
{
    auto data = std::make_shared<ImageMessageCellData>(providerDirectionOf(message));
    if (!message.imageElem)
        return data;
    data->path = message.imageElem->path;
    for (const vendors::im::V2TIMImage& image : message.imageElem->imageList) {
        ImKitImageItem item;
        item.uuid = image.uuid;
        item.url = image.url;
        item.size = { static_cast<double>(image.width), static_cast<double>(image.height) };
        if (image.type == vendors::im::V2TIM_IMAGE_TYPE_THUMB)
            item.type = ImKitImageType_Thumb;
        else if (image.type == vendors::im::V2TIM_IMAGE_TYPE_LARGE)
            item.type = ImKitImageType_Large;
        else
            item.type = ImKitImageType_Origin;
        data->items.push_back(std::move(item));
    }
    return data;
}

// The picture's path is the folder of the face group with the same index plus the face's name:
// "faces/a" and "smile" give "faces/a/smile". If no configured group matches, the path is not set;
// if several do, the last one wins because the loop runs on.
std::shared_ptr<MessageCellData> faceCellData(const V2TIMMessage& message)
{
    auto data = std::make_shared<FaceMessageCellData>(providerDirectionOf(message));
    if (!message.faceElem)
        return data;
    data->groupIndex = message.faceElem->index;
    data->faceName = message.faceElem->data;
    for (const auto& group : ImKitEntry::sharedInstance().config().faceGroups) {
        if (group.groupIndex == data->groupIndex)
            data->path = group.groupPath + "/" + data->faceName;
    }
    return data;
}

// Takes the message by reference and so cannot store it; callers set innerMessage and msgID
// themselves.
std::shared_ptr<SystemMessageCellData> providerSystemTip(const V2TIMMessage& message, const std::string& text)
{
    auto tip = std::make_shared<SystemMessageCellData>(providerDirectionOf(message));
    tip->content = text;
    return tip;
}

} // namespace

MessageDataProvider& MessageDataProvider::shareInstance()
{
    // Created on the first call and shared by all later ones; the language makes that first
    // creation happen once even with several threads.
    static MessageDataProvider provider;
    return provider;
}

// Null when the configuration has no default picture. The cache lives in unguarded statics, so
// calls must not overlap on different threads.
std::shared_ptr<const ui::Image> MessageDataProvider::defaultAvatarImage()
{
    const std::optional<ui::Image>& image = ImKitEntry::sharedInstance().config().defaultAvatarImage;
    if (!image)
        return nullptr;
    // OPTIMIZATION: one shared copy serves every row until the configuration
    // holds another picture.
    static const uint8_t* copiedPixels = nullptr;
    static std::shared_ptr<const ui::Image> copy;
    // The address of the pixel buffer stands for the picture's identity, which avoids comparing
    // pixels. Rows that already hold the earlier copy keep it alive through their own pointer.
    if (!copy || copiedPixels != image->rgba().data()) {
        // Asking for the rendering mode the image already has leaves its look unchanged and yields
        // a shared object that row data can hold.
        copy = image->imageWithRenderingMode(image->renderingMode());
        copiedPixels = image->rgba().data();
    }
    return copy;
}

namespace {

// A group tip's row: tips about members and the profile name the people in
// them, whom the row lets the user tap; any other tip is plain text, and no
// row at all when it has no text.
std::shared_ptr<MessageCellData> groupTipsCellData(const V2TIMMessage& message)
{
    if (!message.groupTipsElem)
        return nullptr;
    const vendors::im::V2TIMGroupTipsElem& tips = *message.groupTipsElem;
    const std::string text = groupTipsText(tips);
    const int32_t direction = providerDirectionOf(message);
    // The listed types return a row even when their text is empty; the empty-text check applies to
    // the default case alone.
    switch (tips.type) {
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_JOIN:
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_INVITE:
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_QUIT:
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_KICKED:
    case vendors::im::V2TIM_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE: {
        auto tip = std::make_shared<JoinGroupMessageCellData>(direction);
        tip->content = text;
        tip->opUserName = groupTipsMemberName(tips.opMember);
        tip->opUserID = tips.opMember.userID;
        // Both lists are filled in the same step, so the name and the id at one index belong to
        // the same person. A change to one must be made to the other.
        for (const vendors::im::V2TIMGroupMemberInfo& member : tips.memberList) {
            tip->userNameList.push_back(groupTipsMemberName(member));
            tip->userIDList.push_back(member.userID);
        }
        return tip;
    }
    default: {
        if (text.empty())
            return nullptr;
        auto tip = std::make_shared<SystemMessageCellData>(direction);
        tip->content = text;
        return tip;
    }
    }
}

} // namespace

// The group's name card comes first, then the nick name, then the sender id, so the result is
// empty only if all three are. Platform cards use cardSenderName instead, which passes over the
// name card.
std::string MessageDataProvider::getShowName(const V2TIMMessage& message) const
{
    if (!message.nameCard.empty())
        return message.nameCard;
    if (!message.nickName.empty())
        return message.nickName;
    return message.sender;
}

// Null for a null message, an element type without a case, a group tip without a row, or a custom
// message that yields nothing. Callers must expect that.
std::shared_ptr<MessageCellData> MessageDataProvider::getCellData(const std::shared_ptr<V2TIMMessage>& message) const
{
    if (!message)
        return nullptr;
    // Custom rows skip the shared fields at the end: getCustomCellData sets what each kind needs,
    // and only the avatar is added here. A missing element is passed on as null, which gives no
    // row.
    if (message->elemType == vendors::im::V2TIM_ELEM_TYPE_CUSTOM) {
        auto data = getCustomCellData(message, message->customElem ? &*message->customElem : nullptr);
        if (data) {
            data->avatarImage = defaultAvatarImage();
            data->setAvatarUrl(message->faceURL);
        }
        return data;
    }
    const int32_t direction = providerDirectionOf(*message);
    std::shared_ptr<MessageCellData> data;
    // A message whose element is missing still gets a row with its fields at their defaults,
    // except a group tip, which gets none.
    switch (message->elemType) {
    case vendors::im::V2TIM_ELEM_TYPE_TEXT: {
        auto text = std::make_shared<TextMessageCellData>(direction);
        text->content = message->textElem ? message->textElem->text : std::string();
        data = text;
        break;
    }
    case vendors::im::V2TIM_ELEM_TYPE_IMAGE:
        data = imageCellData(*message);
        break;
    case vendors::im::V2TIM_ELEM_TYPE_SOUND: {
        auto voice = std::make_shared<VoiceMessageCellData>(direction);
        if (message->soundElem) {
            voice->duration = message->soundElem->duration;
            voice->uuid = message->soundElem->uuid;
            voice->path = message->soundElem->path;
        }
        data = voice;
        break;
    }
    case vendors::im::V2TIM_ELEM_TYPE_VIDEO: {
        auto video = std::make_shared<VideoMessageCellData>(direction);
        if (message->videoElem) {
            video->videoPath = message->videoElem->videoPath;
            video->snapshotPath = message->videoElem->snapshotPath;
            video->videoUUID = message->videoElem->videoUUID;
            video->videoType = message->videoElem->videoType;
            video->snapshotUUID = message->videoElem->snapshotUUID;
            video->duration = message->videoElem->duration;
        }
        data = video;
        break;
    }
    case vendors::im::V2TIM_ELEM_TYPE_FILE: {
        auto file = std::make_shared<FileMessageCellData>(direction);
        if (message->fileElem) {
            file->path = message->fileElem->path;
            file->fileName = message->fileElem->filename;
            file->uuid = message->fileElem->uuid;
            // The size shows once the file is on the device.
            std::error_code error;
            if (!file->path.empty()) {
                // This form reports a missing or unreadable file through error instead of
                // throwing, and the length then keeps its initial value.
                const auto bytes = std::filesystem::file_size(file->path, error);
                if (!error)
                    file->length = static_cast<int64_t>(bytes);
            }
        }
        data = file;
        break;
    }
    case vendors::im::V2TIM_ELEM_TYPE_FACE:
        data = faceCellData(*message);
        break;
    case vendors::im::V2TIM_ELEM_TYPE_MERGER: {
        // A forwarded chat history: its card shows the title and the first
        // lines the sender's client wrote into the element.
        auto merged = std::make_shared<MergeMessageCellData>(direction);
        if (message->mergerElem) {
            merged->title = message->mergerElem->title;
            merged->abstractList = message->mergerElem->abstractList;
        }
        data = merged;
        break;
    }
    case vendors::im::V2TIM_ELEM_TYPE_GROUP_TIPS:
        data = groupTipsCellData(*message);
        // Group tips are the one case that can produce null, and the shared fields below
        // dereference data.
        if (!data)
            return nullptr;
        break;
    default:
        return nullptr;
    }
    // Reached with a non-null row by each case that does not return. The message itself is kept
    // too, because MessageCell reads the badges and the read state from it.
    data->innerMessage = message;
    data->msgID = message->msgID;
    data->identifier = message->sender;
    data->name = getShowName(*message);
    // The group id decides both flags in opposite ways: a group message shows its sender's name
    // and no receipt, a one-to-one message asks for a receipt and shows no name.
    data->showName = !message->groupID.empty();
    data->showReadReceipt = message->groupID.empty();
    data->status = cellStatusOf(*message);
    data->avatarImage = defaultAvatarImage();
    data->setAvatarUrl(message->faceURL);
    return data;
}

// Tries three readings in order: a platform card, a centred tip in a group, a text row in a
// one-to-one chat. An envelope that is no JSON object, or whose type has no card, falls through to
// the latter two.
std::shared_ptr<MessageCellData> MessageDataProvider::getCustomCellData(const std::shared_ptr<V2TIMMessage>& message,
    const vendors::im::V2TIMCustomElem* elem) const
{
    if (!message || !elem || elem->data.empty())
        return nullptr;
    const std::optional<nlohmann::json> body = hvCustomMessageObject(elem->data);
    if (body) {
        if (const std::optional<std::string> type = providerTextValue(*body, "customMsg_type")) {
            if (auto card = platformCardData(*body, *type, message))
                return card;
        }
    }
    const std::optional<std::string> text = getCustomElemContent(*message);
    // In a group the tip is made even when there is no text, so its content can be empty.
    if (!message->groupID.empty()) {
        auto tip = providerSystemTip(*message, text.value_or(std::string()));
        tip->innerMessage = message;
        tip->msgID = message->msgID;
        return tip;
    }
    // A one-to-one chat drops the message instead: an "av_call" body, for example, reads as an
    // empty text and gets no row.
    if (!text || text->empty())
        return nullptr;
    // Only these fields are set, so the row has no status from the message and does not ask for
    // its name or a receipt to be shown.
    auto row = std::make_shared<TextMessageCellData>(providerDirectionOf(*message));
    row->content = *text;
    row->innerMessage = message;
    row->msgID = message->msgID;
    row->identifier = message->sender;
    row->name = getShowName(*message);
    return row;
}

// The first reading that matches wins: call signalling, then "businessID", then a "group_create"
// key, then the platform's type. No value means that there is no data at all; data nobody
// recognises gives the unsupported text, and an empty text means there is deliberately nothing to
// show.
std::optional<std::string> MessageDataProvider::getCustomElemContent(const V2TIMMessage& message) const
{
    if (!message.customElem || message.customElem->data.empty())
        return std::nullopt;
    // Call signalling that the IM SDK keeps as messages reads as the kit's
    // call text, before any other reading of the data.
    if (const auto signalling = vendors::im::V2TIMManager::sharedInstance().getSignallingInfo(message))
        return callSignallingText(*signalling);
    const std::optional<nlohmann::json> body = hvCustomMessageObject(message.customElem->data);
    const std::string unsupported = providerKitText("unsupportedCustomMessage");
    if (!body)
        return unsupported;
    const std::optional<std::string> business = providerTextValue(*body, "businessID");
    if (business == "av_call")
        return std::string();
    // Both keys must be present, even though one is enough for the text: the anchor's id stands in
    // when the name's description is empty.
    if (business == "group_live") {
        if (!body->contains("anchorName") || !body->contains("anchorId"))
            return unsupported;
        std::string anchor = hv_descriptionOf((*body)["anchorName"]);
        if (anchor.empty())
            anchor = hv_descriptionOf((*body)["anchorId"]);
        return "[" + fillProviderFormat(providerKitText("groupLive"), { anchor }) + "]";
    }
    if (business == "group_create") {
        // A body without a version keeps 0 and is accepted. Version 4 still reads normally, while
        // 5 gives the unsupported text.
        int64_t version = 0;
        hvMapInteger(*body, "version", version);
        if (version > 4)
            return unsupported;
        // A missing key is replaced by a JSON null instead of throwing. With opUser "Ann" and
        // content " created it" the text is "Ann" in quotation marks followed by the content.
        return fillProviderFormat("\"%@\"%@",
            { hv_descriptionOf(body->value("opUser", nlohmann::json())),
                hv_descriptionOf(body->value("content", nlohmann::json())) });
    }
    // Here "group_create" is a key of its own, not the value of "businessID", and the message's
    // sender is named as the creator.
    if (body->contains("group_create"))
        return fillProviderFormat(providerKitText("groupCreatedBy"), { getShowName(message) });
    // A known type whose field is missing and an unknown type both come back without a value and
    // read as unsupported.
    if (const std::optional<std::string> type = providerTextValue(*body, "customMsg_type"))
        return platformAbstract(*body, *type).value_or(unsupported);
    return unsupported;
}

// The recall is checked before the element type, so a recalled message reads as recalled and its
// content does not appear. No value is returned for element types without a case and for custom
// messages without data.
std::optional<std::string> MessageDataProvider::getDisplayString(const V2TIMMessage& message) const
{
    if (message.status == vendors::im::V2TIM_MSG_STATUS_LOCAL_REVOKED) {
        if (message.isSelf)
            return providerKitText("revokeBySelf");
        if (!message.groupID.empty())
            return fillProviderFormat(providerKitText("revokeByMember"), { getShowName(message) });
        return providerKitText("revokeByPeer");
    }
    switch (message.elemType) {
    case vendors::im::V2TIM_ELEM_TYPE_TEXT:
        // Emoji tokens read as the faces' names in a one-line text.
        return message.textElem ? vendors::im::replaceFaceTokensWithNames(
                                      message.textElem->text, ImKitEntry::sharedInstance().config().faceGroups)
                                : std::string();
    case vendors::im::V2TIM_ELEM_TYPE_CUSTOM:
        return getCustomElemContent(message);
    case vendors::im::V2TIM_ELEM_TYPE_IMAGE:
        return providerKitText("image");
    case vendors::im::V2TIM_ELEM_TYPE_SOUND:
        return providerKitText("voice");
    case vendors::im::V2TIM_ELEM_TYPE_VIDEO:
        return providerKitText("video");
    case vendors::im::V2TIM_ELEM_TYPE_FILE:
        return providerKitText("file");
    case vendors::im::V2TIM_ELEM_TYPE_FACE:
        return providerKitText("face");
    case vendors::im::V2TIM_ELEM_TYPE_GROUP_TIPS:
        return message.groupTipsElem ? groupTipsText(*message.groupTipsElem) : std::string();
    case vendors::im::V2TIM_ELEM_TYPE_MERGER:
        return providerKitText("chatHistory");
    default:
        return std::nullopt;
    }
}

// Builds the tip that replaces a recalled message's row. The caller's message object is changed:
// its cloud data is cleared for everyone who holds it, even when no tip results. MessageCell then
// finds no badge data and hides the badges.
std::shared_ptr<MessageCellData> MessageDataProvider::getRevokeCellData(
    const std::shared_ptr<V2TIMMessage>& message) const
{
    if (!message)
        return nullptr;
    // The recalled message's badges must not show on its tip.
    message->cloudCustomData.clear();
    // The sender's own recall is tested first, then the group, then the one-to-one chat, so an own
    // message in a group reads as recalled by oneself.
    std::shared_ptr<SystemMessageCellData> tip;
    if (message->isSelf)
        tip = providerSystemTip(*message, providerKitText("revokeBySelf"));
    else if (!message->groupID.empty())
        tip = providerSystemTip(*message, fillProviderFormat(providerKitText("revokeByMember"), { getShowName(*message) }));
    else if (!message->userID.empty())
        tip = providerSystemTip(*message, providerKitText("revokeByPeer"));
    // A message from someone else with neither a group id nor a user id matches no case and gets
    // no tip.
    if (!tip)
        return nullptr;
    // These are set here because the tip helper fills only direction and text; name and avatar
    // stay unset.
    tip->innerMessage = message;
    tip->msgID = message->msgID;
    tip->identifier = message->sender;
    return tip;
}
