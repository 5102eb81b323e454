#pragma once

#include "platform/usercenter/HVCategoryPagerView.h"

#include <memory>
#include <string>
#include <vector>

class HVDiscountCouponListView;
class HVCashCouponPageView;

// The main panel's coupon tab: the title bar "优惠券" / "代金券" over a pager
// holding the discount-coupon list and the voucher list. Showing the tab
// reloads the list selected at that moment; a request for a sub-page other
// than the first selects it 0.5 s later. Main thread.
class HVCouponPageView : public HVCategoryPagerView {
public:
    explicit HVCouponPageView(const ui::Rect& frame = {});

    void pageDidShow() override;
    void selectedAtSubPageIndex(int64_t index) override;

    std::shared_ptr<ui::PagerList> pagerListAtIndex(ui::PagerView& pager, size_t index) override;

    // Both lists, made together on the pager's first request; empty before.
    const std::vector<std::shared_ptr<ui::PagerList>>& controllers() const { return m_controllers; }

private:
    void makeControllers();

    std::vector<std::shared_ptr<ui::PagerList>> m_controllers;
};
