/*
 * Fills and lays out one preset cell. The constructor builds the picture and the label once,
 * setModel copies the preset's current state into them, and layoutSubviews sizes them; later
 * changes to the preset show only after another setModel call.
 */
#include "platform/voice_rooms/HVAudioEffectCollectionCell.h"

#include "platform/core/HVFont.h"
#include "platform/voice_rooms/HVAudioEffectModel.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

HVAudioEffectCollectionCell::HVAudioEffectCollectionCell()
{
    m_imageView = std::make_shared<ui::ImageView>();
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_regularFontOfSize(12));
    m_textLabel->setTextAlignment(ui::TextAlignment::Center);
    m_textLabel->setTextColor(ui::Color::whiteColor());
    constructViewHierarchy();
}

void HVAudioEffectCollectionCell::constructViewHierarchy()
{
    contentView()->addSubview(m_imageView);
    contentView()->addSubview(m_textLabel);
}

void HVAudioEffectCollectionCell::setModel(std::shared_ptr<HVAudioEffectModel> model)
{
    m_model = std::move(model);
    // A null model is stored, yet the cell goes on showing the previous picture and title.
    if (!m_model)
        return;
    const bool selected = m_model->isSelected();
    m_imageView->setImage(selected ? m_model->selectIcon : m_model->icon);
    m_textLabel->setText(m_model->title);
    m_textLabel->setTextColor(selected ? ui::Color::systemBlueColor() : ui::Color::whiteColor());
    setNeedsLayout();
}

void HVAudioEffectCollectionCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    m_imageView->setFrame({ 0, 0, content.width, dp(40) });
    // The title may be wider than the picture: it stands centred under it.
    const ui::Size title = m_textLabel->sizeThatFits({ 0, 0 });
    // With a content width of 60 and a title 80 wide, x is -10, so the title sticks out by 10 on
    // both sides.
    m_textLabel->setFrame({ (content.width - title.width) / 2, dp(40) + dp(8), title.width, title.height });
}
