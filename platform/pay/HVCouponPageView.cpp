/*
 * Puts two coupon lists behind a two-title pager and passes page events on to the list in view.
 * The lists are created together when the pager first asks for one, and stay in m_controllers in
 * the order of the titles.
 */
#include "platform/pay/HVCouponPageView.h"

#include "platform/pay/HVCashCouponPageView.h"
#include "platform/pay/HVDiscountCouponListView.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/TitleBar.h"

#include <chrono>

HVCouponPageView::HVCouponPageView(const ui::Rect& frame)
    : HVCategoryPagerView(frame, { "优惠券", "代金券" })
{
    // Called in this body, where the class's own overrides are in effect, not the base's.
    setupCategoryPager();
}

void HVCouponPageView::makeControllers()
{
    // Repeated pager requests must return the same lists, with their loaded records, so they are
    // built once.
    if (!m_controllers.empty())
        return;
    m_controllers.push_back(std::make_shared<HVDiscountCouponListView>());
    m_controllers.push_back(std::make_shared<HVCashCouponPageView>());
}

std::shared_ptr<ui::PagerList> HVCouponPageView::pagerListAtIndex(ui::PagerView&, size_t index)
{
    makeControllers();
    return index < m_controllers.size() ? m_controllers[index] : nullptr;
}

void HVCouponPageView::pageDidShow()
{
    HVMainSubPageBaseView::pageDidShow();
    if (!isAutoRefresh())
        return;
    if (auto list = pagerView()->listAtIndex(categoryView()->selectedIndex()))
        list->listDidAppear();
}

void HVCouponPageView::selectedAtSubPageIndex(int64_t index)
{
    HVMainSubPageBaseView::selectedAtSubPageIndex(index);
    if (index == 0)
        return;
    // The delayed task owns the page, so the page outlives the half second.
    auto self = std::static_pointer_cast<HVCouponPageView>(shared_from_this());
    foundation::dispatchMainAfter(std::chrono::milliseconds(500),
        [self, index] { self->categoryView()->selectItemAtIndex(static_cast<size_t>(index)); });
}
