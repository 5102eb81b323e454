#include "platform/usercenter/HVGiftSubPageContentCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include "os/ui/Label.h"

HVGiftSubPageContentCell::HVGiftSubPageContentCell()
{
    setBackgroundColor(ui::Color::clearColor());
    m_contentLabel = std::make_shared<ui::Label>();
    m_contentLabel->setFont(hv_regularFontOfSize(13));
    m_contentLabel->setTextColor(hv_LightWhiteColor());
    m_contentLabel->setNumberOfLines(0);
    contentView()->addSubview(m_contentLabel);
}

void HVGiftSubPageContentCell::setCellData(std::shared_ptr<HVGiftSubDetailCellData> cellData)
{
    m_cellData = std::move(cellData);
    m_contentLabel->setText(m_cellData ? m_cellData->content : std::string());
    setNeedsLayout();
    layoutIfNeeded();
}

void HVGiftSubPageContentCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    m_contentLabel->setFrame(ui::Rect(dp(60), 0, bounds().width() - dp(120), bounds().height() - dp(10)));
}
