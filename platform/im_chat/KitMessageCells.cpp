/*
 * Fills and lays out the chat rows for texts, tips, voice, videos, files, faces and forwarded
 * histories. The constructors build the subviews once, since a row is reused for other messages;
 * fillWithData then casts the general data to the row's own kind and copies it into the views, and
 * layoutSubviews places them. In both, the base class's version runs first, because the code after
 * it builds on the state and frames it leaves. Data of another kind casts to null, and a layout
 * that needs the typed data stops there. The video row also fetches a missing snapshot, whose
 * callbacks may outlive both row and data and so hold them weakly.
 */
#include "platform/im_chat/KitMessageCells.h"

#include "platform/core/HVColor.h"
#include "platform/im_chat/HVSafeBaseName.h"
#include "platform/im_chat/ImKitImages.h"
#include "platform/im_chat/KitMessageCellData.h"

#include "vendors/im/V2TIMTypes.h"

#include "os/foundation/Sandbox.h"

#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

TextMessageCell::TextMessageCell(std::string reuseIdentifier)
    : BubbleMessageCell(std::move(reuseIdentifier))
{
    m_content = std::make_shared<ui::Label>();
    m_content->setNumberOfLines(0);
    // Index 1 rather than the top of the stack, so that subviews the base class has placed higher
    // stay above the text.
    container().insertSubview(m_content, 1);
}

void TextMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    BubbleMessageCell::fillWithData(data);
    m_textData = std::dynamic_pointer_cast<TextMessageCellData>(data);
    if (!m_textData)
        return;
    m_content->setFont(m_textData->textFont);
    m_content->setAttributedText(m_textData->attributedContent());
    // Set in both cases, since a reused row may still have the white of a VIP bubble. The style is
    // read only after the base class has taken in the new data.
    m_content->setTextColor(bubbleStyle() == 1 ? hv_colorWithColor(ui::Color::whiteColor(), 0.8)
                                               : ui::Color::blackColor());
}

void TextMessageCell::layoutSubviews()
{
    BubbleMessageCell::layoutSubviews();
    if (!m_textData)
        return;
    const ui::Rect bubble = bubbleView().frame();
    // Takes off the same insets that contentSize() added, which leaves the label the measured text
    // size when the bubble has the full content size.
    m_content->setFrame(bubble.insetBy(m_textData->cellLayout.bubbleInsets));
    const double centreX = m_textData->direction == vendors::im::MsgDirectionOutgoing ? bubble.minX() + 6
                                                                                      : bubble.maxX() - 6;
    // The picture is 20 wide and centred 6 points inside the bubble's edge, so it hangs 4 points
    // over it: with an outgoing bubble starting at 50 it spans 46 to 66. It sits on the left edge
    // of an outgoing bubble and on the right edge of an incoming one.
    bubbleGifView().setFrame(ui::Rect(centreX - 10, 0, 20, 18));
}

SystemMessageCell::SystemMessageCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    m_messageLabel = std::make_shared<ui::Label>();
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setTextAlignment(ui::TextAlignment::Center);
    m_messageLabel->setTextColor(hv_mediumWhiteColor());
    m_messageLabel->setBackgroundColor(hv_mediumDarkBgColor());
    m_messageLabel->setCornerRadius(4);
    m_messageLabel->setClipsToBounds(true);
    // The label is the container's backdrop as well as its text: its own background and rounded
    // corners draw the tip's box.
    container().addSubview(m_messageLabel);
}

void SystemMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    m_systemData = std::dynamic_pointer_cast<SystemMessageCellData>(data);
    // Hidden before the cast is checked, so the row shows neither of them even for data of another
    // kind.
    avatarView().setHidden(true);
    nameLabel().setHidden(true);
    if (!m_systemData)
        return;
    m_messageLabel->setFont(m_systemData->contentFont);
    m_messageLabel->setText(m_systemData->content);
}

void SystemMessageCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    // Repeated after the base class's layout, so that the two stay hidden whatever that layout did
    // to them.
    avatarView().setHidden(true);
    nameLabel().setHidden(true);
    if (!m_systemData)
        return;
    const ui::Size size = m_systemData->contentSize();
    const double width = contentView()->bounds().width();
    // Replaces the frame the base class gave the container and centres the tip in the row: 276
    // points in a row of 320 start at 22. The 8 points on top are half of the 16 that
    // heightOfWidth() adds.
    container().setFrame(ui::Rect((width - size.width) / 2, 8, size.width, size.height));
    m_messageLabel->setFrame(container().bounds());
}

namespace {

// Makes a label that is not yet in any view; the caller adds it and sets what else it needs.
std::shared_ptr<ui::Label> cellLabel(const ui::Font& font, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

// A white card with rounded corners, as the file and history rows draw.
void styleCard(ui::View& container)
{
    container.setBackgroundColor(ui::Color::whiteColor());
    container.setCornerRadius(5);
    container.setClipsToBounds(true);
}

// The share sent while the player's own message uploads; empty otherwise.
std::string uploadText(const vendors::im::MessageCellData& data, uint32_t progress)
{
    // Progress alone does not tell: a received video's uploadProgress is 0 by default, so
    // direction and status must agree as well. An outgoing message being sent at 40 gives "40%";
    // at 100 the text is empty even while the status still says sending. Callers use the empty
    // text as the sign to hide their progress label.
    const bool sending = data.direction == vendors::im::MsgDirectionOutgoing && progress < 100
        && (data.status == vendors::im::MsgStatus_Init || data.status == vendors::im::MsgStatus_Sending
            || data.status == vendors::im::MsgStatus_Sending_2);
    return sending ? std::to_string(progress) + "%" : std::string();
}

} // namespace

// Bytes below 1024 are shown whole, and a negative size counts as 0. Larger sizes are divided by
// 1024 until they fit a unit, with one decimal: 1536 gives "1.5 KB" and 1048576 gives "1.0 MB".
std::string fileLengthText(int64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(std::max<int64_t>(bytes, 0)) + " B";
    static const char* const kUnits[] = { "KB", "MB", "GB" };
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    // The second condition stops at the last unit, so 5120 GB stays "5120.0 GB" instead of reading
    // past the table.
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

// Minutes are not split into hours, and seconds take two digits: 75 gives "1:15", 3600 gives
// "60:00". A negative duration shows as "0:00".
std::string videoDurationText(int32_t seconds)
{
    const int32_t whole = std::max(seconds, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

VoiceMessageCell::VoiceMessageCell(std::string reuseIdentifier)
    : BubbleMessageCell(std::move(reuseIdentifier))
{
    m_duration = cellLabel(ui::Font::systemFont(14), ui::Color::blackColor());
    m_mark = cellLabel(ui::Font::systemFont(14), ui::Color::blackColor());
    m_mark->setText("▶");
    container().insertSubview(m_duration, 1);
    container().insertSubview(m_mark, 1);
}

void VoiceMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    BubbleMessageCell::fillWithData(data);
    m_voiceData = std::dynamic_pointer_cast<VoiceMessageCellData>(data);
    if (!m_voiceData)
        return;
    // At least one second is shown, in step with the bubble's size, but there is no upper limit:
    // 90 seconds read 90 in a bubble as long as that of 60.
    m_duration->setText(std::to_string(std::max(m_voiceData->duration, 1)) + "\"");
    const ui::Color ink = bubbleStyle() == 1 ? hv_colorWithColor(ui::Color::whiteColor(), 0.8) : ui::Color::blackColor();
    m_duration->setTextColor(ink);
    m_mark->setTextColor(ink);
}

void VoiceMessageCell::layoutSubviews()
{
    BubbleMessageCell::layoutSubviews();
    if (!m_voiceData)
        return;
    const ui::Rect inner = bubbleView().frame().insetBy(m_voiceData->cellLayout.bubbleInsets);
    // An empty size asks each label for its natural size, which changes with the digits of the
    // duration, so it is measured at each layout.
    const ui::Size mark = m_mark->sizeThatFits({});
    const ui::Size length = m_duration->sizeThatFits({});
    const double y = inner.midY();
    const bool outgoing = m_voiceData->direction == vendors::im::MsgDirectionOutgoing;
    // The mark away from the avatar, the length beside it.
    m_mark->setFrame(ui::Rect(outgoing ? inner.maxX() - mark.width : inner.minX(), y - mark.height / 2, mark.width,
        mark.height));
    // Keeps 6 points between the two. With an outgoing inner edge at 180, a mark 14 wide and a
    // length 20 wide, the mark starts at 166 and the length at 140; incoming rows mirror this from
    // the left edge.
    m_duration->setFrame(ui::Rect(outgoing ? inner.maxX() - mark.width - 6 - length.width : inner.minX() + mark.width + 6,
        y - length.height / 2, length.width, length.height));
}

VideoMessageCell::VideoMessageCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    m_thumb = std::make_shared<ui::ImageView>();
    m_thumb->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_thumb->setClipsToBounds(true);
    m_thumb->setBackgroundColor(ui::Color::colorWithWhite(0.15));
    m_thumb->setCornerRadius(5);
    // The order of adding is the order of drawing: the play mark and the duration lie over the
    // snapshot, and the half-transparent progress label, as large as the row, dims all of them.
    container().addSubview(m_thumb);
    m_play = cellLabel(ui::Font::systemFont(30), hv_colorWithColor(ui::Color::whiteColor(), 0.9));
    m_play->setText("▶");
    container().addSubview(m_play);
    m_duration = cellLabel(ui::Font::systemFont(11), ui::Color::whiteColor());
    container().addSubview(m_duration);
    m_progress = cellLabel(ui::Font::systemFont(15), ui::Color::whiteColor());
    m_progress->setTextAlignment(ui::TextAlignment::Center);
    m_progress->setBackgroundColor(hv_colorWithColor(ui::Color::blackColor(), 0.5));
    container().addSubview(m_progress);
}

void VideoMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    m_videoData = std::dynamic_pointer_cast<VideoMessageCellData>(data);
    if (!m_videoData)
        return;
    // Null is set on purpose when there is no path: it removes the picture a reused row still has
    // from another video.
    m_thumb->setImage(m_videoData->snapshotPath.empty() ? nullptr
                                                        : ui::Image::imageWithContentsOfFile(m_videoData->snapshotPath));
    // Reached for an empty path and also for a file that gave no picture. The fetch may find the
    // snapshot on disk and set it before this call returns.
    if (!m_thumb->image())
        fetchSnapshot();
    m_duration->setText(videoDurationText(m_videoData->duration));
    const std::string sent = uploadText(*m_videoData, m_videoData->uploadProgress);
    m_progress->setText(sent);
    m_progress->setHidden(sent.empty());
    // The play mark and the percentage share the middle of the row, so just one of them is
    // visible.
    m_play->setHidden(!sent.empty());
}

void VideoMessageCell::fetchSnapshot()
{
    // A received video's snapshot is fetched once into the IM folder, under
    // its id when that is a safe file name, and shows when it arrives while
    // the row still shows that video.
    const std::shared_ptr<VideoMessageCellData> data = m_videoData;
    const vendors::im::V2TIMMessage* message = data->innerMessage.get();
    // The id becomes part of a file path, so it must pass the name check before any folder or file
    // is touched. The flag lives in the data, not the row, so a second row filled with the same
    // data does not start another download.
    if (!message || !message->videoElem || message->videoElem->snapshotUrl.empty()
        || !hvIsSafeBaseName(data->snapshotUUID) || data->snapshotFetching)
        return;
    const std::string folder = foundation::homeDirectory() + "/Documents/com_tencent_imsdk_data/videoSnapshot/";
    std::error_code error;
    // The overload with an error code does not throw. Its result is not looked at; the download
    // that follows reports its own failure.
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + data->snapshotUUID;
    std::weak_ptr<ui::View> weakCell = weak_from_this();
    std::weak_ptr<VideoMessageCellData> weakData = data;
    const auto show = [weakCell, weakData, path] {
        // The data may be gone when the download ends, for instance after the chat has closed.
        // Nothing is updated then.
        auto shown = weakData.lock();
        if (!shown)
            return;
        shown->snapshotFetching = false;
        shown->snapshotPath = path;
        auto cell = std::static_pointer_cast<VideoMessageCell>(weakCell.lock());
        // The path is stored in any case, so the next fill reads the file directly. The picture is
        // set only if the row still holds this very data object; otherwise a reused row would show
        // another video's snapshot.
        if (cell && cell->m_videoData == shown)
            cell->m_thumb->setImage(ui::Image::imageWithContentsOfFile(path));
    };
    // A snapshot from an earlier download is used without asking the network, through the same
    // steps as a fresh one.
    if (std::filesystem::is_regular_file(path, error)) {
        show();
        return;
    }
    // Set before the download starts, so that a callback that runs at once can clear it; set
    // afterwards, it would stay true and block later attempts.
    data->snapshotFetching = true;
    // A failure clears just the flag and leaves the path as it was, so the next fill of a row with
    // this data tries again.
    message->videoElem->downloadSnapshot(path, nullptr, show, [weakData](int, const std::string&) {
        if (auto shown = weakData.lock())
            shown->snapshotFetching = false;
    });
}

void VideoMessageCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    const ui::Rect bounds = container().bounds();
    m_thumb->setFrame(bounds);
    m_progress->setFrame(bounds);
    const ui::Size play = m_play->sizeThatFits({});
    m_play->setFrame(ui::Rect(bounds.midX() - play.width / 2, bounds.midY() - play.height / 2, play.width, play.height));
    const ui::Size length = m_duration->sizeThatFits({});
    // The duration sits in the lower right corner, 6 points from the side and 4 from the bottom: a
    // label of 30 by 14 in bounds of 120 by 160 starts at 84, 142.
    m_duration->setFrame(ui::Rect(bounds.maxX() - length.width - 6, bounds.maxY() - length.height - 4, length.width,
        length.height));
}

FileMessageCell::FileMessageCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    styleCard(container());
    m_name = cellLabel(ui::Font::systemFont(14), ui::Color::blackColor());
    m_name->setNumberOfLines(2);
    container().addSubview(m_name);
    m_length = cellLabel(ui::Font::systemFont(12), ui::Color::systemGrayColor());
    container().addSubview(m_length);
    m_mark = cellLabel(ui::Font::boldSystemFont(13), ui::Color::whiteColor());
    m_mark->setText("FILE");
    m_mark->setTextAlignment(ui::TextAlignment::Center);
    m_mark->setBackgroundColor(ui::Color::rgba(0.25, 0.5, 0.95));
    m_mark->setCornerRadius(4);
    m_mark->setClipsToBounds(true);
    container().addSubview(m_mark);
    m_progress = cellLabel(ui::Font::systemFont(12), ui::Color::systemGrayColor());
    container().addSubview(m_progress);
}

void FileMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    m_fileData = std::dynamic_pointer_cast<FileMessageCellData>(data);
    if (!m_fileData)
        return;
    m_name->setText(m_fileData->fileName);
    // A size of 0 or less is taken as unknown and leaves the label empty instead of showing "0 B".
    m_length->setText(m_fileData->length > 0 ? fileLengthText(m_fileData->length) : std::string());
    const std::string sent = uploadText(*m_fileData, m_fileData->uploadProgress);
    m_progress->setText(sent);
    m_progress->setHidden(sent.empty());
}

void FileMessageCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    const ui::Rect bounds = container().bounds();
    constexpr double kMark = 44;
    m_mark->setFrame(ui::Rect(bounds.maxX() - 10 - kMark, bounds.midY() - kMark / 2, kMark, kMark));
    // The 30 are three gaps of 10: left of the text, between text and mark, and right of the mark.
    // A card 200 wide leaves 126 for the text, which ends at 136, and the mark starts at 146. A
    // container not yet sized would give a negative width, hence the floor of 0.
    const double textWidth = std::max(0.0, bounds.width() - 30 - kMark);
    m_name->setFrame(ui::Rect(10, 8, textWidth, 36));
    m_length->setFrame(ui::Rect(10, bounds.maxY() - 22, textWidth / 2, 16));
    // Size and progress share the bottom line, half the text width each.
    m_progress->setFrame(ui::Rect(10 + textWidth / 2, bounds.maxY() - 22, textWidth / 2, 16));
}

FaceMessageCell::FaceMessageCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    m_face = std::make_shared<ui::ImageView>();
    m_face->setContentMode(ui::ContentMode::ScaleAspectFit);
    container().addSubview(m_face);
}

void FaceMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    // Kept in a local only, since the layout needs nothing but the container's bounds.
    const auto face = std::dynamic_pointer_cast<FaceMessageCellData>(data);
    // The kit's faces are pictures of its image folder ("emoji/emoji_03");
    // any other path names a file.
    std::shared_ptr<const ui::Image> picture;
    if (face && !face->path.empty()) {
        picture = imKitImage(face->path);
        if (!picture)
            picture = ui::Image::imageWithContentsOfFile(face->path);
    }
    // Also runs with a null picture, which clears the face of the message shown before.
    m_face->setImage(picture);
}

void FaceMessageCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    m_face->setFrame(container().bounds());
}

MergeMessageCell::MergeMessageCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    styleCard(container());
    m_title = cellLabel(ui::Font::systemFont(15), ui::Color::blackColor());
    container().addSubview(m_title);
    m_abstract = cellLabel(ui::Font::systemFont(12), ui::Color::systemGrayColor());
    m_abstract->setNumberOfLines(3);
    container().addSubview(m_abstract);
}

void MergeMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    const auto merged = std::dynamic_pointer_cast<MergeMessageCellData>(data);
    m_title->setText(merged ? merged->title : std::string());
    std::string lines;
    // Testing merged in the condition lets data of another kind fall through to empty texts. The
    // limit of 3 matches the label's line count and the height contentSize() reserves. The break
    // goes before each entry but the first, so none trails.
    for (size_t i = 0; merged && i < merged->abstractList.size() && i < 3; ++i)
        lines += (i ? "\n" : "") + merged->abstractList[i];
    m_abstract->setText(lines);
}

void MergeMessageCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    const ui::Rect bounds = container().bounds();
    m_title->setFrame(ui::Rect(10, 8, bounds.width() - 20, 20));
    // Starts where the title ends and leaves 8 points at the bottom: a card of 96 gives 60, three
    // lines of 20, and one of 36 without entries gives 0.
    m_abstract->setFrame(ui::Rect(10, 28, bounds.width() - 20, std::max(0.0, bounds.height() - 36)));
}
