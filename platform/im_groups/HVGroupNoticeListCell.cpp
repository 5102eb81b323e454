/*
 * Draws one announcement as a card and works out beforehand how tall that card must be. setModel
 * keeps the model and hands its strings to the two views; layoutSubviews later measures the same
 * strings again to place them. cellHeight is static, so a list can size an item before any cell
 * exists. It repeats the arithmetic of layoutUI with the same fonts and paddings, so a change to
 * one has to be made in the other or the text is cut off or leaves a gap.
 */
#include "platform/im_groups/HVGroupNoticeListCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVString.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Label.h"
#include "os/ui/TextView.h"

#include <algorithm>

namespace {

constexpr double kNoticeCardCornerRadius = 16;
constexpr double kNoticeCardPadding = 20;
constexpr double kNoticeCardTextLeft = 10;
constexpr double kNoticeCardMeasureInset = 52;
constexpr double kNoticeCardTextInset = 10;
// The 40 is kNoticeCardPadding on both sides of the title, as layoutUI subtracts it.
constexpr double kNoticeCardTitleLayoutInset = 32 + 40;

ui::Font noticeCardTitleFont()
{
    return ui::Font::systemFont(14, ui::FontWeight::Medium);
}

ui::Font noticeCardContentFont()
{
    return ui::Font::systemFont(13);
}

// UTF-16 units of the UTF-8 bytes.
size_t noticeCardUtf16Length(std::string_view bytes)
{
    size_t units = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A continuation byte (10xxxxxx) adds nothing, because its lead byte has already counted
        // the character.
        if ((byte & 0xC0) == 0x80)
            continue;
        // A four-byte sequence lies beyond U+FFFF and takes a surrogate pair in UTF-16; shorter
        // ones take one unit. "公a" is four bytes and two units, a four-byte emoji two units.
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

HVGroupNoticeListCell::HVGroupNoticeListCell()
{
    setBackgroundColor(ui::Color::clearColor());
    contentView()->setBackgroundColor(ui::Color { 0, 0, 0, 0.6 });
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setFont(noticeCardTitleFont());
    m_titleLabel->setTextColor(hv_themeColor());
    // Zero lifts the line limit, so the title wraps over as many lines as cellHeight measured.
    m_titleLabel->setNumberOfLines(0);
    m_contentTextView = std::make_shared<ui::TextView>();
    m_contentTextView->setEditable(false);
    m_contentTextView->setBackgroundColor(ui::Color::clearColor());
    // The height is measured for the bare text, so insets here would push the last line out of the
    // frame.
    m_contentTextView->setTextContainerInset({});
    m_contentTextView->setTintColor(hv_themeColor());
    contentView()->addSubview(m_titleLabel);
    contentView()->addSubview(m_contentTextView);
}

ui::AttributedString HVGroupNoticeListCell::contentText(const std::string& content)
{
    ui::AttributedString text(content, hv_LightWhiteColor(), noticeCardContentFont());
    // Web addresses run from "http://" or "https://" to the next space or
    // character beyond ASCII.
    size_t from = 0;
    while (true) {
        const size_t http = content.find("http", from);
        if (http == std::string::npos)
            break;
        const std::string_view rest = std::string_view(content).substr(http);
        if (!rest.starts_with("http://") && !rest.starts_with("https://")) {
            from = http + 4;
            continue;
        }
        size_t end = http;
        // ASCII punctuation stays in the link, while a full-width comma ends it with its first
        // byte. The cut therefore never falls inside a multi-byte character.
        while (end < content.size() && static_cast<unsigned char>(content[end]) > 0x20
            && static_cast<unsigned char>(content[end]) < 0x80)
            ++end;
        text.addLink(content.substr(http, end - http), noticeCardUtf16Length(std::string_view(content).substr(0, http)),
            noticeCardUtf16Length(std::string_view(content).substr(http, end - http)));
        from = end;
    }
    return text;
}

double HVGroupNoticeListCell::cellHeight(const HVGroupNoticeModel& model, double listWidth)
{
    // Where dp leaves numbers unchanged, a list 375 wide measures the text at 313 while the card
    // shows it at 323, so the reserved height is not too small.
    const double content = hv_getHeightWithText(model.content, listWidth - dp(kNoticeCardMeasureInset) - kNoticeCardTextInset, noticeCardContentFont());
    if (model.title.empty())
        return kNoticeCardPadding + content + kNoticeCardPadding;
    // The title is laid out at the card's width − 40; measured at the wider
    // list width − 52 it could wrap onto fewer lines than it shows.
    const double titleWidth = std::min(listWidth - dp(kNoticeCardMeasureInset), listWidth - kNoticeCardTitleLayoutInset);
    // For the same 375 this is min(323, 303) = 303, the card's 343 less 40.
    const double title = hv_getHeightWithText(model.title, titleWidth, noticeCardTitleFont());
    return kNoticeCardPadding + title + kNoticeCardPadding + content + kNoticeCardPadding;
}

void HVGroupNoticeListCell::setModel(const HVGroupNoticeModel& model)
{
    m_model = model;
    m_titleLabel->setText(model.title);
    m_contentTextView->setAttributedText(contentText(model.content));
    // A reused cell may keep its size, so the new strings need a layout pass of their own.
    setNeedsLayout();
}

void HVGroupNoticeListCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    contentView()->setCornerMask(ui::kRectCornerAll, kNoticeCardCornerRadius);
    layoutUI();
}

void HVGroupNoticeListCell::layoutUI()
{
    const double width = contentView()->bounds().width();
    double textTop = kNoticeCardPadding;
    if (m_model.title.empty()) {
        m_titleLabel->setFrame({ kNoticeCardPadding, kNoticeCardPadding, 0, 0 });
    } else {
        // A card that has no size yet would otherwise give a negative width.
        const double titleWidth = std::max(0.0, width - 2 * kNoticeCardPadding);
        const double titleHeight = hv_getHeightWithText(m_model.title, titleWidth, noticeCardTitleFont());
        m_titleLabel->setFrame({ kNoticeCardPadding, kNoticeCardPadding, titleWidth, titleHeight });
        textTop = m_titleLabel->frame().maxY() + kNoticeCardPadding;
    }
    const double textWidth = std::max(0.0, width - 2 * kNoticeCardTextLeft);
    m_contentTextView->setFrame(
        { kNoticeCardTextLeft, textTop, textWidth, hv_getHeightWithText(m_model.content, textWidth, noticeCardContentFont()) });
}
