#pragma once

#include "platform/im_chat/BubbleMessageCell.h"
#include "platform/im_chat/MessageCell.h"

#include <cstdint>
#include <memory>
#include <string>

class FaceMessageCellData;
class FileMessageCellData;
class MergeMessageCellData;
class SystemMessageCellData;
class TextMessageCellData;
class VideoMessageCellData;
class VoiceMessageCellData;

namespace ui {
class ImageView;
class Label;
}

// The kit's text row: the text inside the bubble; in the VIP style the text
// is white at alpha 0.8 and the bubble's animation, 20 × 18, sits on the
// bubble's upper corner away from the avatar. Main thread.
class TextMessageCell : public BubbleMessageCell {
public:
    explicit TextMessageCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    ui::Label& content() const { return *m_content; }

private:
    std::shared_ptr<ui::Label> m_content;
    std::shared_ptr<TextMessageCellData> m_textData;
};

// The kit's tip row: one centred text on a dark pill, no avatar, no name.
class SystemMessageCell : public MessageCell {
public:
    explicit SystemMessageCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    ui::Label& messageLabel() const { return *m_messageLabel; }

private:
    std::shared_ptr<ui::Label> m_messageLabel;
    std::shared_ptr<SystemMessageCellData> m_systemData;
};

// The kit's voice row: the length in seconds and a play mark in the bubble,
// the mark on the side away from the avatar.
class VoiceMessageCell : public BubbleMessageCell {
public:
    explicit VoiceMessageCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    ui::Label& durationLabel() const { return *m_duration; }

private:
    std::shared_ptr<ui::Label> m_duration;
    std::shared_ptr<ui::Label> m_mark;
    std::shared_ptr<VoiceMessageCellData> m_voiceData;
};

// The kit's video row: the video's snapshot (dark until it is on the
// device; a received one is fetched), a play mark over it and the length at
// its lower right; while the player's own video uploads, the share sent.
class VideoMessageCell : public MessageCell {
public:
    explicit VideoMessageCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    ui::ImageView& thumbView() const { return *m_thumb; }
    ui::Label& durationLabel() const { return *m_duration; }
    ui::Label& progressLabel() const { return *m_progress; }

private:
    // Fetches a received video's snapshot that is not on the device yet.
    void fetchSnapshot();

    std::shared_ptr<ui::ImageView> m_thumb;
    std::shared_ptr<ui::Label> m_play;
    std::shared_ptr<ui::Label> m_duration;
    std::shared_ptr<ui::Label> m_progress;
    std::shared_ptr<VideoMessageCellData> m_videoData;
};

// The kit's file row: a white card with the file's name and size and a file
// mark; while the player's own file uploads, the share sent.
class FileMessageCell : public MessageCell {
public:
    explicit FileMessageCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    ui::Label& fileNameLabel() const { return *m_name; }
    ui::Label& lengthLabel() const { return *m_length; }
    ui::Label& progressLabel() const { return *m_progress; }

private:
    std::shared_ptr<ui::Label> m_name;
    std::shared_ptr<ui::Label> m_length;
    std::shared_ptr<ui::Label> m_mark;
    std::shared_ptr<ui::Label> m_progress;
    std::shared_ptr<FileMessageCellData> m_fileData;
};

// The kit's sticker row: the face's picture.
class FaceMessageCell : public MessageCell {
public:
    explicit FaceMessageCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    ui::ImageView& faceView() const { return *m_face; }

private:
    std::shared_ptr<ui::ImageView> m_face;
};

// The kit's forwarded-history row: a white card with the title and the
// first lines of the messages.
class MergeMessageCell : public MessageCell {
public:
    explicit MergeMessageCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    ui::Label& titleLabel() const { return *m_title; }
    ui::Label& abstractLabel() const { return *m_abstract; }

private:
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_abstract;
};

// The text of a size in bytes as a file card shows it ("1.2 MB").
std::string fileLengthText(int64_t bytes);
// The text of a length in seconds as a video shows it ("0:05", "12:30").
std::string videoDurationText(int32_t seconds);
