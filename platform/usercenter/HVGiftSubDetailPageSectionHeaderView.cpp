#include "platform/usercenter/HVGiftSubDetailPageSectionHeaderView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include "os/ui/Label.h"

HVGiftSubDetailPageSectionHeaderView::HVGiftSubDetailPageSectionHeaderView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_mediumFontOfSize(16));
    m_textLabel->setTextColor(hv_LightWhiteColor());
    addSubview(m_textLabel);
}

void HVGiftSubDetailPageSectionHeaderView::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_textLabel->setFrame(ui::Rect(dp(60), 0, bounds().width() - dp(120), bounds().height()));
}
