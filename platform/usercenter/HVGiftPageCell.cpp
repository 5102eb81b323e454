/*
 * Shows one gift pack as a list cell whose look and button both follow the claimed state of its
 * model. Setting the model fills the views and asks for a layout, which measures the new texts. A
 * tap reads the state again and either copies the code or runs the block the list supplied.
 */
#include "platform/usercenter/HVGiftPageCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVGiftCopy.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

HVGiftPageCell::HVGiftPageCell()
{
    m_vipImageView = std::make_shared<ui::ImageView>(hv_imagePathForResource("monthcard_vip"));
    m_vipImageView->setHidden(true);
    m_button = std::make_shared<ui::Button>();
    m_button->setCornerRadius(dp(8));
    m_button->setClipsToBounds(true);
    // A plain custom button's title is white.
    m_button->setTitleColor(ui::Color::whiteColor());
    m_button->addTouchUpInsideAction([this](ui::Button&) { buttonEvent(); });
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_mediumFontOfSize(15));
    m_textLabel->setTextColor(hv_LightWhiteColor());
    m_contentLabel = std::make_shared<ui::Label>();
    // The badge lies lowest, then the button, then the labels.
    contentView()->addSubview(m_vipImageView);
    contentView()->addSubview(m_button);
    contentView()->addSubview(m_textLabel);
    contentView()->addSubview(m_contentLabel);
}

void HVGiftPageCell::setModel(std::shared_ptr<HVGiftModel> model)
{
    m_model = std::move(model);
    // Without a model the views stay as they are, and buttonEvent ignores taps.
    if (!m_model)
        return;
    const HVGiftModel& gift = *m_model;
    ui::View& content = *contentView();
    m_textLabel->setText(gift.name);
    m_vipImageView->setHidden(!gift.is_vip);
    hv_giftApplyBackground(content, gift.is_vip);
    m_button->setTitleFont(hv_regularFontOfSize(14));
    // Cells are reused, so both branches set the status line, the button's title and its colour;
    // none may be left over from the previous pack.
    if (gift.isReceived()) {
        // Only the leading "已领取 " stays green; the date is paler.
        const std::string lead = "已领取 ";
        ui::AttributedString line(lead + gift.expiryText(), hv_themeGreenColor(), hv_mediumFontOfSize(11));
        // The range is a start and a length counted in bytes, as size() gives them. In UTF-8 the
        // lead takes 3 * 3 + 1 = 10 bytes, so the paler colour starts at byte 10 and runs to the
        // end.
        line.setColor(hv_mediumWhiteColor(), ui::TextRange { lead.size(), gift.expiryText().size() });
        m_contentLabel->setAttributedText(line);
        m_button->setBackgroundColor(hv_themeGreenColor());
        m_button->setTitle("复制");
    } else {
        // A month-card pack keeps its gradient over the dark ground.
        content.setBackgroundColor(hv_mediumDarkBgColor());
        m_contentLabel->setAttributedText(
            ui::AttributedString(gift.remainingText(), hv_mediumWhiteColor(), hv_mediumFontOfSize(11)));
        // Title and colour split at the same point: 0 codes left gives "已领完" on grey, 1 gives "领取"
        // on the theme colour.
        m_button->setTitle(gift.remain_num < 1 ? "已领完" : "领取");
        m_button->setBackgroundColor(gift.remain_num > 0 ? hv_themeColor() : ui::Color::grayColor());
    }
    setNeedsLayout();
}

void HVGiftPageCell::buttonEvent()
{
    if (!m_model)
        return;
    if (m_model->isReceived()) {
        hv_giftCopyCardInfo(m_model->card_info);
        return;
    }
    // Calling an empty std::function would throw, so a cell without a block ignores the tap.
    if (m_receivedBlock)
        m_receivedBlock();
}

void HVGiftPageCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    ui::View& content = *contentView();
    const double width = bounds().width();
    const double height = bounds().height();
    hv_addRoundedCorners(content, ui::kRectCornerAll, ui::Size(dp(10), dp(10)));

    // The height check guards the division below. In a cell 80 high, an image of 100 by 50 becomes
    // 144 by 72 and starts at y 8, so it touches the right and bottom edges.
    if (const auto& image = m_vipImageView->image(); image && image->size().height > 0) {
        const double badgeHeight = height * 0.9;
        const double badgeWidth = badgeHeight * image->size().width / image->size().height;
        m_vipImageView->setFrame(ui::Rect(width - badgeWidth, height * 0.1, badgeWidth, badgeHeight));
    }
    m_button->setFrame(ui::Rect(width - dp(80), content.bounds().height() / 2 - dp(15), dp(60), dp(30)));
    // dp(120) is the left margin of dp(20), the dp(80) from the button's left edge to the cell's
    // right edge, and a gap of dp(20) between text and button.
    const double textWidth = width - dp(120);
    const double titleHeight = m_textLabel->sizeThatFits(ui::Size(textWidth, 0)).height;
    m_textLabel->setFrame(ui::Rect(dp(20), dp(16), textWidth, titleHeight));
    const double lineHeight = m_contentLabel->sizeThatFits(ui::Size(textWidth, 0)).height;
    m_contentLabel->setFrame(ui::Rect(dp(20), m_textLabel->frame().maxY() + dp(5), textWidth, lineHeight));
}
