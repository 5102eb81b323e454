/*
 * Builds, fills and lays out the four kinds of rows of a group profile. Each constructor creates
 * the subviews once. Filling first lets the base class keep the data and set up the row's tap,
 * then casts the data to the row's own type and copies it into the views; data of another type
 * leaves the views unchanged. Layout works from the content view's current bounds. Switch and
 * button rows fetch the data again from the base class when they are used, so they act on the row
 * last filled in.
 */
#include "vendors/im/kit/GroupInfoCells.h"

#include "os/ui/Button.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Switch.h"

#include <algorithm>

namespace vendors::im {

namespace {

constexpr double kInfoMargin = 16;
constexpr double kInfoAvatarSide = 56;
constexpr double kInfoOfficialSide = 16;
constexpr double kInfoArrowWidth = 12;
constexpr double kInfoSwitchWidth = 51;
constexpr double kInfoSwitchHeight = 31;

std::shared_ptr<ui::Label> infoRowLabel(double size, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

ui::Color infoButtonTitleColor(ButtonCellStyle style)
{
    switch (style) {
    case ButtonCellStyle::Green:
        return ui::Color::greenColor();
    case ButtonCellStyle::Red:
        return ui::Color::systemRedColor();
    case ButtonCellStyle::Blue:
        return ui::Color::systemBlueColor();
    // White leaves the switch and shares the return below, which also serves a value outside the
    // enum.
    case ButtonCellStyle::White:
        break;
    }
    return ui::Color::whiteColor();
}

} // namespace

ProfileCardCell::ProfileCardCell()
{
    m_avatar = std::make_shared<ui::ImageView>();
    // Half the side, 28 for a side of 56, rounds the square into a circle; the clipping below cuts
    // the picture to it.
    m_avatar->setCornerRadius(kInfoAvatarSide / 2);
    m_avatar->setClipsToBounds(true);
    m_name = infoRowLabel(17, ui::Color::whiteColor());
    m_official = std::make_shared<ui::ImageView>();
    m_official->setHidden(true);
    for (const auto& view : { std::static_pointer_cast<ui::View>(m_avatar), std::static_pointer_cast<ui::View>(m_name),
             std::static_pointer_cast<ui::View>(m_official) })
        contentView()->addSubview(view);
}

void ProfileCardCell::fillWithData(std::shared_ptr<CommonCellData> data)
{
    // Passes a copy of the pointer, so data is still set for the cast below.
    CommonTableViewCell::fillWithData(data);
    auto card = std::dynamic_pointer_cast<ProfileCardCellData>(data);
    if (!card)
        return;
    const std::shared_ptr<const ui::Image>& placeholder = card->avatarImage;
    if (card->avatarUrl.empty())
        m_avatar->setImage(placeholder);
    else
        ui::ImageLoader::shared().setImage(*m_avatar, card->avatarUrl, placeholder);
    m_name->setText(card->name);
    m_official->setHidden(!card->isOfficial);
    // The image is dropped for a card that is not official, so a reused cell does not hold on to
    // the previous card's mark.
    m_official->setImage(card->isOfficial ? card->officialImage : nullptr);
    // The name's frame depends on its text, so new data needs a new layout even when the cell
    // keeps its size.
    setNeedsLayout();
}

void ProfileCardCell::layoutSubviews()
{
    CommonTableViewCell::layoutSubviews();
    const ui::Size size = contentView()->bounds().size;
    // In a content view 86 high the avatar starts at (86 - 56) / 2 = 15, and the name at x = 16 +
    // 56 + 12 = 84.
    m_avatar->setFrame({ kInfoMargin, (size.height - kInfoAvatarSide) / 2, kInfoAvatarSide, kInfoAvatarSide });
    const double nameX = m_avatar->frame().maxX() + 12;
    // The name takes its own width up to a limit that leaves room for the mark, hidden or not. At
    // a width of 320 the limit is 320 - 84 - 16 - 16 - 4 = 200; a longer name then ends at 284 and
    // the mark spans 288 to 304, one margin from the edge.
    const double nameWidth = std::min(m_name->sizeThatFits({ 0, 0 }).width,
        std::max(0.0, size.width - nameX - kInfoMargin - kInfoOfficialSide - 4));
    m_name->setFrame({ nameX, (size.height - 24) / 2, nameWidth, 24 });
    m_official->setFrame({ m_name->frame().maxX() + 4, (size.height - kInfoOfficialSide) / 2, kInfoOfficialSide, kInfoOfficialSide });
}

TextCell::TextCell()
{
    m_key = infoRowLabel(16, ui::Color::whiteColor());
    m_value = infoRowLabel(14, ui::Color::lightGrayColor());
    m_value->setTextAlignment(ui::TextAlignment::Right);
    m_arrow = infoRowLabel(16, ui::Color::lightGrayColor());
    m_arrow->setText("›");
    for (const auto& label : { m_key, m_value, m_arrow })
        contentView()->addSubview(label);
}

void TextCell::fillWithData(std::shared_ptr<CommonCellData> data)
{
    CommonTableViewCell::fillWithData(data);
    auto text = std::dynamic_pointer_cast<TextCellData>(data);
    if (!text)
        return;
    m_key->setText(text->key);
    m_value->setText(text->value);
    m_arrow->setHidden(!text->showAccessory);
    setNeedsLayout();
}

void TextCell::layoutSubviews()
{
    CommonTableViewCell::layoutSubviews();
    const ui::Size size = contentView()->bounds().size;
    // The right edge of the value. At a width of 320 it is 304 without the arrow; with it, 320 -
    // 16 - 18 = 286, which is 6 short of the arrow's start at 292.
    const double right = size.width - kInfoMargin - (m_arrow->isHidden() ? 0 : kInfoArrowWidth + 6);
    m_arrow->setFrame({ size.width - kInfoMargin - kInfoArrowWidth, 0, kInfoArrowWidth, size.height });
    // The key gets at most half the row, so a long key cannot push the value out. At a width of
    // 320 it ends by 16 + 160 = 176, and the value keeps at least 286 - 184 = 102 beside an arrow.
    const double keyWidth = std::min(m_key->sizeThatFits({ 0, 0 }).width, size.width / 2);
    m_key->setFrame({ kInfoMargin, 0, keyWidth, size.height });
    m_value->setFrame({ m_key->frame().maxX() + 8, 0, std::max(0.0, right - m_key->frame().maxX() - 8), size.height });
}

SwitchCell::SwitchCell()
{
    m_title = infoRowLabel(16, ui::Color::whiteColor());
    m_switch = std::make_shared<ui::Switch>(ui::Rect(0, 0, kInfoSwitchWidth, kInfoSwitchHeight));
    m_switch->addValueChangedAction([this](ui::Switch&) {
        // The cell owns its switch, so it is alive while the switch acts.
        switchClick();
    });
    contentView()->addSubview(m_title);
    contentView()->addSubview(m_switch);
}

void SwitchCell::fillWithData(std::shared_ptr<CommonCellData> data)
{
    CommonTableViewCell::fillWithData(data);
    auto row = std::dynamic_pointer_cast<SwitchCellData>(data);
    if (!row)
        return;
    // Neither frame in this row depends on the text, so no new layout is requested here, unlike in
    // the text and profile rows.
    m_title->setText(row->title);
    m_switch->setOn(row->on);
}

void SwitchCell::switchClick()
{
    auto row = std::dynamic_pointer_cast<SwitchCellData>(this->data());
    if (!row)
        return;
    // The data follows the switch, so a reused cell shows the last state.
    row->on = m_switch->isOn();
    // Sent after the data is updated, so an action that reads the row sees the new state. The
    // result is ignored: with no action or no controller, the switch and its data still change.
    sendToViewController(row->cswitchSelector);
}

void SwitchCell::layoutSubviews()
{
    CommonTableViewCell::layoutSubviews();
    const ui::Size size = contentView()->bounds().size;
    m_switch->setFrame({ size.width - kInfoMargin - kInfoSwitchWidth, (size.height - kInfoSwitchHeight) / 2, kInfoSwitchWidth,
        kInfoSwitchHeight });
    // At a width of 320 the switch starts at 253, so the title is 253 - 32 = 221 wide and ends at
    // 237, one margin before the switch.
    m_title->setFrame({ kInfoMargin, 0, std::max(0.0, m_switch->frame().minX() - 2 * kInfoMargin), size.height });
}

ButtonCell::ButtonCell()
{
    m_button = std::make_shared<ui::Button>();
    m_button->setTitleFont(ui::Font::systemFont(16));
    m_button->addTouchUpInsideAction([this](ui::Button&) { onClick(); });
    contentView()->addSubview(m_button);
}

void ButtonCell::fillWithData(std::shared_ptr<CommonCellData> data)
{
    CommonTableViewCell::fillWithData(data);
    auto row = std::dynamic_pointer_cast<ButtonCellData>(data);
    if (!row)
        return;
    m_button->setTitle(row->title);
    m_button->setTitleColor(infoButtonTitleColor(row->style));
}

void ButtonCell::onClick()
{
    if (auto row = std::dynamic_pointer_cast<ButtonCellData>(this->data()))
        sendToViewController(row->cbuttonSelector);
}

void ButtonCell::layoutSubviews()
{
    CommonTableViewCell::layoutSubviews();
    // The button fills the content view, so a tap there hits the button: the base class leaves it
    // alone, and onClick sends cbuttonSelector instead of the row's cselector.
    m_button->setFrame(contentView()->bounds());
}

} // namespace vendors::im
