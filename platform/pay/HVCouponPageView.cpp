#include "platform/pay/HVCouponPageView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/pay/HVCashCouponPageView.h"
#include "platform/pay/HVDiscountCouponListView.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/TitleBar.h"

#include <chrono>

HVCouponPageView::HVCouponPageView(const ui::Rect& frame)
    : HVMainSubPageBaseView(frame)
{
    setupUI();
}

void HVCouponPageView::setupUI()
{
    m_categoryView = std::make_shared<ui::TitleBar>();
    m_categoryView->setTitles(m_titles);
    m_categoryView->setTitleColor(hv_mediumWhiteColor());
    m_categoryView->setSelectedTitleColor(hv_themeColor());
    m_categoryView->setTitleFont(hv_regularFontOfSize(14));
    m_categoryView->setIndicatorColor(hv_themeColor());
    m_categoryView->setIndicatorSize(ui::Size(dp(20), dp(4)));
    addSubview(m_categoryView);

    m_pagerView = std::make_shared<ui::PagerView>();
    m_pagerView->setDataSource(this);
    addSubview(m_pagerView);
    m_categoryView->setPager(m_pagerView);
    m_pagerView->reloadData();
    m_isAutoRefresh = true;
}

void HVCouponPageView::layoutSubviews()
{
    HVMainSubPageBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_categoryView->setFrame(ui::Rect(0, dp(10), size.width, dp(30)));
    const double top = m_categoryView->frame().maxY();
    m_pagerView->setFrame(ui::Rect(0, top, size.width, size.height - top));
}

void HVCouponPageView::makeControllers()
{
    if (!m_controllers.empty())
        return;
    m_controllers.push_back(std::make_shared<HVDiscountCouponListView>());
    m_controllers.push_back(std::make_shared<HVCashCouponPageView>());
}

size_t HVCouponPageView::numberOfListsInPager(ui::PagerView&)
{
    return m_titles.size();
}

std::shared_ptr<ui::PagerList> HVCouponPageView::pagerListAtIndex(ui::PagerView&, size_t index)
{
    makeControllers();
    return index < m_controllers.size() ? m_controllers[index] : nullptr;
}

void HVCouponPageView::pageDidShow()
{
    HVMainSubPageBaseView::pageDidShow();
    if (!m_isAutoRefresh)
        return;
    if (auto list = m_pagerView->listAtIndex(m_categoryView->selectedIndex()))
        list->listDidAppear();
}

void HVCouponPageView::selectedAtSubPageIndex(int64_t index)
{
    HVMainSubPageBaseView::selectedAtSubPageIndex(index);
    if (index == 0)
        return;
    auto self = std::static_pointer_cast<HVCouponPageView>(shared_from_this());
    foundation::dispatchMainAfter(std::chrono::milliseconds(500),
        [self, index] { self->m_categoryView->selectItemAtIndex(static_cast<size_t>(index)); });
}
