/*
 * Measures the chat rows of text, voice, tips and forwarded histories, and turns face tokens in a
 * text into pictures. A text is measured from the same attributed content its row draws whenever
 * that holds a picture, and by plain string measuring otherwise. The margins added here are the
 * ones the cells take off again when they place their labels, so the two must change together.
 */
#include "platform/im_chat/KitMessageCellData.h"

#include "platform/core/HVString.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_chat/ImKitImages.h"

#include <algorithm>
#include <cmath>

TextMessageCellData::TextMessageCellData(int32_t direction)
    : BubbleMessageCellData(direction)
{
}

ui::Size TextMessageCellData::contentSize() const
{
    const ui::EdgeInsets& insets = cellLayout.bubbleInsets;
    const ui::AttributedString shown = attributedContent();
    const bool hasFaces = std::any_of(shown.runs().begin(), shown.runs().end(),
        [](const ui::TextRun& run) { return run.attachment.has_value(); });
    if (hasFaces) {
        // A picture's width is unknown to plain string measuring, so the attributed text is
        // measured itself. Height 0 stands for no limit, and rounding up keeps a fraction of a
        // point from forcing another wrap.
        const ui::Size fitted = shown.boundingSize({ kMaxTextWidth, 0 }, textFont);
        const double height = std::max(fitted.height, textFont.lineHeight());
        return { std::ceil(std::min(kMaxTextWidth, fitted.width)) + insets.left + insets.right,
            std::ceil(height) + insets.top + insets.bottom };
    }
    const double height = std::max(hv_getHeightWithText(content, kMaxTextWidth, textFont), textFont.lineHeight());
    // The width is asked for at the height just found, so a short text gets a narrow bubble and a
    // long one stops at kMaxTextWidth.
    const double oneLine = hv_getWidthWithText(content, height, textFont);
    const double width = std::min(kMaxTextWidth, oneLine);
    return { std::ceil(width) + insets.left + insets.right, std::ceil(height) + insets.top + insets.bottom };
}

namespace {

// The picture of the face whose token is `token`; null for none.
std::shared_ptr<const ui::Image> textFacePicture(const std::string& token)
{
    for (const vendors::im::ImKitFaceGroup& group : ImKitEntry::sharedInstance().config().faceGroups) {
        for (const vendors::im::ImKitFace& face : group.faces) {
            // Names are compared with their brackets, and the first match decides, even when its
            // picture is null.
            if (face.name == token)
                return imKitImage(face.path);
        }
    }
    return nullptr;
}

} // namespace

ui::AttributedString TextMessageCellData::attributedContent() const
{
    ui::AttributedString shown;
    // A face sits on the line like a glyph: a line high, its bottom at the
    // font's descent.
    const double side = std::round(textFont.lineHeight());
    const ui::Rect faceBounds { 0, -std::abs(textFont.descender()), side, side };
    size_t at = 0;
    while (at < content.size()) {
        const size_t open = content.find('[', at);
        const size_t close = open == std::string::npos ? std::string::npos : content.find(']', open + 1);
        if (close == std::string::npos) {
            shown.append(content.substr(at));
            break;
        }
        // A "[" inside the candidate starts the token anew.
        const size_t inner = content.rfind('[', close);
        // In "a[b[x]" the first "[" is at 1 and "]" at 5, but inner is 3, so the token is "[x]"
        // and "a[b" stays text.
        const std::string token = content.substr(inner, close + 1 - inner);
        if (auto picture = textFacePicture(token)) {
            if (inner > at)
                shown.append(content.substr(at, inner - at));
            shown.appendAttachment({ std::move(picture), faceBounds });
        } else {
            // The closing bracket goes out with the text, so the next search starts after it and
            // the loop moves forward.
            shown.append(content.substr(at, close + 1 - at));
        }
        at = close + 1;
    }
    return shown;
}

ui::Size VoiceMessageCellData::contentSize() const
{
    // A second adds a little length, up to a minute.
    const double seconds = std::clamp(duration, 1, 60);
    // Gives 72 points for 0 or 1 second, 90 for 10 and 190 from 60 on.
    return { 70 + seconds * 2, 40 };
}

SystemMessageCellData::SystemMessageCellData(int32_t direction)
    : MessageCellData(direction)
{
    showName = false;
}

ui::Size SystemMessageCellData::contentSize() const
{
    constexpr double kMaxWidth = 260;
    const double height = hv_getHeightWithText(content, kMaxWidth, contentFont);
    // An empty tip may measure 0 high, so the width is asked for with a height of at least 1.
    const double width = std::min(kMaxWidth, hv_getWidthWithText(content, std::max(height, 1.0), contentFont));
    return { width + 16, height + 8 };
}

double SystemMessageCellData::heightOfWidth(double) const
{
    // The row's width plays no part, as the text wraps at a fixed one; the 16 are the 8 points
    // above and below the tip.
    return contentSize().height + 16;
}

ui::Size MergeMessageCellData::contentSize() const
{
    // The title and at most three lines of the messages, each one line high.
    constexpr double kLineHeight = 20;
    const double lines = static_cast<double>(std::min<size_t>(abstractList.size(), 3));
    // No lines give 36 points, three or more give 96.
    return { 200, 16 + kLineHeight * (1 + lines) };
}
