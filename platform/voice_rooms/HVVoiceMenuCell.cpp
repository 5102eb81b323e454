/*
 * Shows one room-menu entry as a round icon and turns the entry's text into a count badge. The
 * constructor, the item setter and the layout pass all end in the same badge routine, which builds
 * the whole badge anew from the current entry and cell size. That routine also runs before an
 * entry is set, and then yields a hidden badge with no text.
 */
#include "platform/voice_rooms/HVVoiceMenuCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/voice_rooms/HVVoiceMenuItem.h"

#include "os/ui/ImageView.h"

#include <cctype>
#include <string>

namespace {

// The integer a count text starts with, after white space and a sign; 0 for
// none, as a text's integer value reads.
long long menuBadgeCount(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    long long value = 0;
    // Stops taking digits once the value reaches 10^12, so the result stays below 10^13 and cannot
    // overflow however long the text is. " 12 new" gives 12, "-3" gives -3 and "new" gives 0.
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && value < 1'000'000'000'000LL; ++at)
        value = value * 10 + (text[at] - '0');
    return negative ? -value : value;
}

} // namespace

HVVoiceMenuCell::HVVoiceMenuCell()
{
    setBackgroundColor(hv_themeDarkBgColor());
    setClipsToBounds(true);
    m_imageView = std::make_shared<ui::ImageView>();
    m_imageView->setContentMode(ui::ContentMode::Center);
    contentView()->addSubview(m_imageView);
    updateBadge();
}

void HVVoiceMenuCell::setItem(std::shared_ptr<HVVoiceMenuItem> item)
{
    m_item = std::move(item);
    if (m_item)
        m_imageView->setImage(m_item->isSelected() ? m_item->selectImage : m_item->normalImage);
    updateBadge();
}

void HVVoiceMenuCell::updateBadge()
{
    ui::Badge badge;
    badge.text = m_item && m_item->bage ? *m_item->bage : std::string();
    badge.hidden = menuBadgeCount(badge.text) < 1;
    badge.font = hv_mediumFontOfSize(8);
    badge.textColor = hv_LightWhiteColor();
    badge.height = dp(14);
    // As wide as the text, taken up to a whole point, plus 12.
    badge.padding = dp(12) / 2;
    const ui::Size size = bounds().size;
    // Depends on the cell's size, which is why each layout pass sets the badge again. With dp
    // taken as 1, a 36 by 36 cell gives (-13, 14).
    badge.offset = { dp(5) - size.width / 2, size.height / 2 - dp(4) };
    setBadge(badge);
}

void HVVoiceMenuCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    setCornerRadius(dp(18));
    m_imageView->setFrame(contentView()->bounds());
    // Runs after the base layout, so the offset uses the size this pass was made for.
    updateBadge();
}
