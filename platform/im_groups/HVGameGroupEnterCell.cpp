/*
 * Draws one group as a tile and passes a tap on its button to the join block. The constructor
 * builds the subviews once; setItem then fills them for each group the tile shows and asks for a
 * layout pass, in which layoutUI sizes the labels to their new texts. The tile knows nothing of
 * joining itself.
 */
#include "platform/im_groups/HVGameGroupEnterCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVViewLayers.h"
#include "platform/im_groups/HVGameGroupEnter.h"

#include "os/ui/Button.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <limits>

HVGameGroupEnterCell::HVGameGroupEnterCell()
{
    contentView()->setBackgroundColor(hv_mediumDarkBgColor());
    m_avatarImageView = std::make_shared<ui::ImageView>();
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_mediumFontOfSize(15));
    m_textLabel->setTextColor(hv_LightWhiteColor());
    m_detailTextLabel = std::make_shared<ui::Label>();
    m_detailTextLabel->setFont(hv_mediumFontOfSize(13));
    m_detailTextLabel->setTextColor(hv_mediumWhiteColor());
    m_joinButton = std::make_shared<ui::Button>();
    m_joinButton->setTitle("加入");
    m_joinButton->setTitleFont(hv_mediumFontOfSize(14));
    m_joinButton->setBackgroundColor(hv_themeColor());
    // The button lives as long as this cell, which owns it.
    m_joinButton->addTouchUpInsideAction([this](ui::Button&) { joinButtonEvent(); });
    contentView()->addSubview(m_avatarImageView);
    contentView()->addSubview(m_textLabel);
    contentView()->addSubview(m_detailTextLabel);
    contentView()->addSubview(m_joinButton);
}

void HVGameGroupEnterCell::setItem(std::shared_ptr<HVGameGroupEnterItem> item)
{
    m_item = std::move(item);
    // Null returns before the views are touched, so the picture and texts of the previous group
    // stay while item() is already null.
    if (!m_item)
        return;
    ui::ImageLoader::shared().setImage(*m_avatarImageView, m_item->FaceUrl);
    m_textLabel->setText(m_item->Name);
    m_detailTextLabel->setText(
        "群成员 " + std::to_string(m_item->MemberCount) + "/" + std::to_string(m_item->MaxMemberCount));
    // Both label frames depend on their texts, so new texts need a new layout pass.
    setNeedsLayout();
}

void HVGameGroupEnterCell::joinButtonEvent()
{
    if (m_joinBlock)
        m_joinBlock();
}

void HVGameGroupEnterCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    layoutUI();
}

// Places avatar and button from fixed distances and fits the texts between them. The heights add
// up to a 60-point tile: 10 + 40 + 10 for the avatar, 15 + 30 + 15 for the button.
void HVGameGroupEnterCell::layoutUI()
{
    const double width = contentView()->bounds().width();
    const ui::Rect avatar(dp(16), dp(10), dp(40), dp(40));
    m_avatarImageView->setFrame(avatar);
    m_joinButton->setFrame({ width - dp(76), dp(15), dp(60), dp(30) });
    // The 72 is where the texts start (16 + 40 + 16), the 76 is the button's 60 plus its 16
    // margin. With dp(1) = 1 and a width of 328, 180 remain, so a text runs from 72 to at most
    // 252, where the button begins.
    const ui::Size fit(width - dp(72) - dp(76), std::numeric_limits<double>::max());
    const ui::Size name = m_textLabel->sizeThatFits(fit);
    m_textLabel->setFrame({ avatar.maxX() + dp(16), avatar.minY(), name.width, name.height });
    const ui::Size count = m_detailTextLabel->sizeThatFits(fit);
    m_detailTextLabel->setFrame({ avatar.maxX() + dp(16), avatar.maxY() - count.height, count.width, count.height });
    hv_addRoundedCorners(*contentView(), ui::kRectCornerAll, { dp(16), dp(10) });
    hv_addRoundedCorners(*m_joinButton, ui::kRectCornerAll, { dp(6), dp(6) });
    hv_addRoundedCorners(*m_avatarImageView, ui::kRectCornerAll, { dp(8), dp(8) });
}
