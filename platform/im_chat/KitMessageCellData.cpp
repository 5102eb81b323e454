#include "platform/im_chat/KitMessageCellData.h"

#include "platform/core/HVString.h"

#include <algorithm>
#include <cmath>

TextMessageCellData::TextMessageCellData(int32_t direction)
    : BubbleMessageCellData(direction)
{
}

ui::Size TextMessageCellData::contentSize() const
{
    const ui::EdgeInsets& insets = cellLayout.bubbleInsets;
    const double height = std::max(hv_getHeightWithText(content, kMaxTextWidth, textFont), textFont.lineHeight());
    const double oneLine = hv_getWidthWithText(content, height, textFont);
    const double width = std::min(kMaxTextWidth, oneLine);
    return { std::ceil(width) + insets.left + insets.right, std::ceil(height) + insets.top + insets.bottom };
}

ui::Size VoiceMessageCellData::contentSize() const
{
    // A second adds a little length, up to a minute.
    const double seconds = std::clamp(duration, 1, 60);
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
    const double width = std::min(kMaxWidth, hv_getWidthWithText(content, std::max(height, 1.0), contentFont));
    return { width + 16, height + 8 };
}

double SystemMessageCellData::heightOfWidth(double) const
{
    return contentSize().height + 16;
}

ui::Size MergeMessageCellData::contentSize() const
{
    // The title and at most three lines of the messages, each one line high.
    constexpr double kLineHeight = 20;
    const double lines = static_cast<double>(std::min<size_t>(abstractList.size(), 3));
    return { 200, 16 + kLineHeight * (1 + lines) };
}
