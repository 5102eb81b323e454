/*
 * Draws the red-packet card. The constructor creates the views once, fillWithData sets their texts
 * and colours from a message, and layoutSubviews places them from the container's size. The method
 * text selects a row of a constant table holding the label and the two band colours. Since a cell
 * can be filled again with another message, fillWithData has to set the receiver label's
 * visibility both ways.
 */
#include "platform/im_chat/HVIMPacketCell.h"

#include "platform/core/HVColor.h"
#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/ImKitImages.h"

#include "os/ui/AttributedString.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

namespace {

// One row per packet method: its wire value, its label, and the band colours before and after the
// packet was handled.
struct PacketKind {
    const char* method;
    const char* text;
    const char* band;
    const char* handledBand;
};

constexpr PacketKind kPacketKinds[] = {
    { "0", "拼手气福包", "#F19D47", "#f2cba5" },
    { "1", "普通福包", "#F19D47", "#f2cba5" },
    { "2", "专属福包", "#E8264D", "#EF667E" },
};
// Stands in for a method that matches no row, so a new or empty method still gets a label and a
// colour.
constexpr PacketKind kUnknownPacketKind { "", "未知福包", "#F19D47", "#f2cba5" };

// Compares the text exactly, so "01" is unknown. The reference returned points at a constant with
// static lifetime and can be kept.
const PacketKind& packetKindOf(const std::string& method)
{
    for (const PacketKind& kind : kPacketKinds) {
        if (method == kind.method)
            return kind;
    }
    return kUnknownPacketKind;
}

} // namespace

HVIMPacketCell::HVIMPacketCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    setupSubViews();
}

void HVIMPacketCell::setupSubViews()
{
    // This white background is what shows as the strip below the coloured band.
    container().setBackgroundColor(ui::Color::whiteColor());
    m_topOrangeView = std::make_shared<ui::View>();
    // The band is added before the picture and the blessing so that they are drawn over it.
    container().addSubview(m_topOrangeView);
    m_packetImageView = std::make_shared<ui::ImageView>(imKitImage("hb"));
    container().addSubview(m_packetImageView);
    m_blessLabel = std::make_shared<ui::Label>();
    m_blessLabel->setTextColor(hv_colorWithHexString("#ededed"));
    m_blessLabel->setFont(ui::Font::systemFont(11));
    container().addSubview(m_blessLabel);
    m_typeLabel = std::make_shared<ui::Label>();
    m_typeLabel->setTextColor(hv_mediumDarkBgColor());
    m_typeLabel->setFont(ui::Font::systemFont(9));
    container().addSubview(m_typeLabel);
    m_receiverLabel = std::make_shared<ui::Label>();
    container().addSubview(m_receiverLabel);
}

void HVIMPacketCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    m_cellData = std::dynamic_pointer_cast<HVIMPacketCellData>(data);
    // Data of another type leaves m_cellData null and the views as they were, so cellData() must
    // be tested before use.
    if (!m_cellData)
        return;
    m_blessLabel->setText(m_cellData->bless_text);
    const PacketKind& kind = packetKindOf(m_cellData->method);
    // Without an innerMessage the packet counts as not handled.
    const bool handled = m_cellData->innerMessage && m_cellData->innerMessage->localCustomInt != 0;
    m_typeLabel->setText(kind.text);
    m_topOrangeView->setBackgroundColor(hv_colorWithHexString(handled ? kind.handledBand : kind.band));
    if (m_cellData->method != "2") {
        m_receiverLabel->setHidden(true);
        return;
    }
    // Undoes the hiding that an earlier fill with a non-exclusive packet may have left.
    m_receiverLabel->setHidden(false);
    if (m_cellData->tUser.empty()) {
        m_receiverLabel->setText("");
        return;
    }
    ui::AttributedString text(m_cellData->tUser + " 可领取", hv_mediumDarkTextColor(), ui::Font::systemFont(11));
    text.setColor(ui::Color::redColor(), { 0, m_cellData->tUser.size() });
    m_receiverLabel->setAttributedText(text);
}

void HVIMPacketCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    const ui::Rect bounds = container().bounds();
    container().setCornerRadius(5);
    container().setClipsToBounds(true);
    // In a 196 × 72 container the band is 47 high with its middle at 23.5, so the picture starts
    // at y 12 and the blessing at y 11. The blessing begins at x 43 (10 + 23 + 10) and is 143
    // wide. The two labels below start at y 49.
    const ui::Rect band(0, 0, bounds.width(), bounds.height() - 25);
    m_topOrangeView->setFrame(band);
    m_packetImageView->setFrame(ui::Rect(10, band.midY() - 11.5, 23, 23));
    m_blessLabel->setFrame(ui::Rect(43, band.midY() - 12.5, bounds.width() - 10 - 43, 25));
    // The huge width keeps the measurement from being limited, so the label gets the full width of
    // its text.
    const double typeWidth = m_typeLabel->sizeThatFits({ 1e6, 23 }).width;
    m_typeLabel->setFrame(ui::Rect(15, bounds.height() - 23, typeWidth, 23));
    const double receiverWidth = m_receiverLabel->sizeThatFits({ 1e6, 23 }).width;
    m_receiverLabel->setFrame(ui::Rect(bounds.width() - 10 - receiverWidth, bounds.height() - 23, receiverWidth, 23));
}
