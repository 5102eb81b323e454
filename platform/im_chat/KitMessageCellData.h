#pragma once

#include "platform/im_chat/BubbleMessageCellData.h"

#include "vendors/im/kit/MessageCellData.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Font.h"

#include <cstdint>
#include <string>
#include <vector>

// The IM UI kit's other message kinds, as the message data provider fills
// them. Sizes are plain points. Main thread.

// A text message, drawn in a bubble; in the VIP style its text turns white
// at alpha 0.8.
class TextMessageCellData : public BubbleMessageCellData {
public:
    static constexpr double kMaxTextWidth = 200;

    explicit TextMessageCellData(int32_t direction);
    // The text fitted to kMaxTextWidth plus the bubble insets.
    ui::Size contentSize() const override;
    // The text as the bubble shows it: every token of a known face
    // ("[微笑]") becomes that face's picture, a line high; an unknown token,
    // or one whose picture is missing, stays text.
    ui::AttributedString attributedContent() const;

    std::string content;
    // The group members the text mentions (the IM SDK's mention-all id for
    // everyone); a text with mentions is sent as a mention message.
    std::vector<std::string> atUserList;
    ui::Font textFont = ui::Font::systemFont(15);
};

// An emoji of the kit's face groups: the group's index, the face's name and
// the path of its picture.
class FaceMessageCellData : public vendors::im::MessageCellData {
public:
    using MessageCellData::MessageCellData;
    ui::Size contentSize() const override { return { 90, 90 }; }

    int32_t groupIndex = 0;
    std::string faceName;
    std::string path;
};

// A voice message, drawn in a bubble that grows with the duration.
class VoiceMessageCellData : public BubbleMessageCellData {
public:
    using BubbleMessageCellData::BubbleMessageCellData;
    ui::Size contentSize() const override;

    int32_t duration = 0; // seconds
    int64_t length = 0;   // bytes
    std::string uuid;
    std::string path;
};

// A video message: its snapshot shows at a fixed size.
class VideoMessageCellData : public vendors::im::MessageCellData {
public:
    using MessageCellData::MessageCellData;
    ui::Size contentSize() const override { return { 120, 160 }; }

    std::string videoPath;
    std::string snapshotPath;
    std::string videoUUID;
    std::string videoType;
    std::string snapshotUUID;
    int32_t duration = 0;
    // Of a video the player sends: the snapshot's size in points and bytes,
    // the video's bytes and the share uploaded (0 to 100).
    ui::Size snapshotItemSize;
    int64_t snapshotLength = 0;
    int64_t videoLength = 0;
    uint32_t uploadProgress = 0;
    // A row is fetching the snapshot of a received video.
    bool snapshotFetching = false;
};

// A file message: name and size on a card.
class FileMessageCellData : public vendors::im::MessageCellData {
public:
    using MessageCellData::MessageCellData;
    ui::Size contentSize() const override { return { 200, 70 }; }

    std::string path;
    std::string fileName;
    std::string uuid;
    int64_t length = 0;
    uint32_t uploadProgress = 0; // 0 to 100
};

// A one-line tip in the middle of the list (group events, recalls, messages
// the kit cannot show); it has no avatar and no name.
class SystemMessageCellData : public vendors::im::MessageCellData {
public:
    explicit SystemMessageCellData(int32_t direction);
    ui::Size contentSize() const override;
    double heightOfWidth(double width) const override;

    std::string content;
    ui::Font contentFont = ui::Font::systemFont(13);
};

// A group tip about members (joined, invited, left, kicked): the operator's
// and the members' names and ids, which the tip lets the user tap.
class JoinGroupMessageCellData : public SystemMessageCellData {
public:
    using SystemMessageCellData::SystemMessageCellData;

    std::string opUserName;
    std::string opUserID;
    std::vector<std::string> userNameList;
    std::vector<std::string> userIDList;
};

// A forwarded chat history: its title and the first lines of its messages
// on a card.
class MergeMessageCellData : public vendors::im::MessageCellData {
public:
    using MessageCellData::MessageCellData;
    ui::Size contentSize() const override;

    std::string title;
    std::vector<std::string> abstractList;
};
