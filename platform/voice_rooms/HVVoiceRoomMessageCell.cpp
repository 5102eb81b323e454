/*
 * Fills and lays out a one-line label for a chat entry. The table hands in an entry with its index
 * path; the text is set in the base colour and the name's range is then recoloured by row. The row
 * height is computed apart from any instance, so it has to agree with the margins the layout uses.
 */
#include "platform/voice_rooms/HVVoiceRoomMessageCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/voice_rooms/HVVoiceRoomMsgEntity.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Label.h"

#include <cmath>

HVVoiceRoomMessageCell::HVVoiceRoomMessageCell()
{
    m_contentLabel = std::make_shared<ui::Label>();
    m_contentLabel->setNumberOfLines(1);
    m_contentLabel->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    m_contentLabel->setFont(hv_regularFontOfSize(14));
    m_contentLabel->setTextColor(hv_LightWhiteColor());
    contentView()->addSubview(m_contentLabel);
    // Rows show on the dark screen as they are: no background, no highlight.
    setBackgroundColor(ui::Color::clearColor());
    contentView()->setBackgroundColor(ui::Color::clearColor());
}

const std::vector<ui::Color>& HVVoiceRoomMessageCell::nameColors()
{
    // The palette belongs to this cell, so each new cell parses the seven strings once and a
    // reused one finds them ready.
    if (m_nameColors.empty()) {
        for (const char* hex : { "#3074FD", "#3CCFA5", "#FF8607", "#F7AF97", "#FF8BB7", "#FC6091", "#FCAF41" })
            m_nameColors.push_back(hv_colorWithHexString(hex));
    }
    return m_nameColors;
}

ui::Color HVVoiceRoomMessageCell::getColorWithIndex(size_t index)
{
    const std::vector<ui::Color>& colors = nameColors();
    // Row 9 gives 9 % 7 = 2, "#FF8607"; the palette is never empty here, so the modulo is defined.
    return colors[index % colors.size()];
}

void HVVoiceRoomMessageCell::msgEntity(std::shared_ptr<HVVoiceRoomMsgEntity> entity, const ui::IndexPath& indexPath)
{
    m_msgEntity = std::move(entity);
    // A null entry yields empty text, which clears what a reused cell showed before.
    const std::string content = m_msgEntity ? m_msgEntity->content : std::string();
    ui::AttributedString text(content, hv_LightWhiteColor(), hv_regularFontOfSize(14));
    const std::string name = m_msgEntity ? m_msgEntity->userName : std::string();
    // An empty name would be found at position 0, so it is skipped.
    if (!name.empty()) {
        // Position and length count bytes, not characters: in UTF-8, "房主Amy上麦成功" has the name at
        // 6, length 3.
        if (const size_t at = content.find(name); at != std::string::npos)
            text.setColor(getColorWithIndex(indexPath.row()), { at, name.size() });
    }
    m_contentLabel->setAttributedText(text);
    setNeedsLayout();
}

double HVVoiceRoomMessageCell::rowHeight()
{
    // One full-width character stands for the line. A measured 19.2 is rounded up to 20, and the 8
    // points added are the top and bottom margins of layoutSubviews; change both together.
    const double line = ui::AttributedString("国", std::nullopt, hv_regularFontOfSize(14)).boundingSize({}).height;
    return std::ceil(line) + 2 * dp(4);
}

void HVVoiceRoomMessageCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect content = contentView()->bounds();
    m_contentLabel->setFrame(ui::Rect(content.minX() + dp(16), content.minY() + dp(4),
        std::max(0.0, content.width() - 2 * dp(16)), std::max(0.0, content.height() - 2 * dp(4))));
}
