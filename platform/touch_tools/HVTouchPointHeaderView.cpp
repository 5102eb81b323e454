/*
 * Shows the column titles above the point list. Five centred labels are made once and placed by
 * the same column arithmetic that HVTouchPointSettingCell uses for its rows, so a width changed
 * here must be changed there too.
 */
#include "platform/touch_tools/HVTouchPointHeaderView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"

#include "os/ui/Label.h"

HVTouchPointHeaderView::HVTouchPointHeaderView(const ui::Rect& frame)
    : ui::View(frame)
{
    setupUI();
}

void HVTouchPointHeaderView::setupUI()
{
    // The order matters: layoutSubviews() places the labels by index, and there must be one title
    // for each entry of m_labels.
    const char* titles[] = { "序号", "点击次数", "点击时长", "点击间隔", "调序" };
    for (size_t i = 0; i < m_labels.size(); ++i) {
        auto label = std::make_shared<ui::Label>();
        label->setText(titles[i]);
        // The reorder column's title is a size larger than the others.
        label->setFont(hv_regularFontOfSize(i == 4 ? 13 : 12));
        label->setTextColor(hv_LightWhiteColor());
        label->setTextAlignment(ui::TextAlignment::Center);
        addSubview(label);
        m_labels[i] = label;
    }
}

void HVTouchPointHeaderView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    // The three middle columns share what the panel leaves beside the two
    // outer ones, fraction kept.
    const double side = dp(50);
    // With dp() at 1:1 and a width of 420, each middle column is 100 wide: 50 to 150, 160 to 260
    // and 270 to 370, leaving gaps of 10.
    const double middle = (HVInterfaceHelper::hv_interfaceWidth() - dp(120)) / 3;
    m_labels[0]->setFrame({ 0, 0, side, size.height });
    m_labels[4]->setFrame({ size.width - side, 0, side, size.height });
    m_labels[1]->setFrame({ side, 0, middle, size.height });
    m_labels[2]->setFrame({ (size.width - middle) / 2, 0, middle, size.height });
    m_labels[3]->setFrame({ size.width - side - middle, 0, middle, size.height });
}
