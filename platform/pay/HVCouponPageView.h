#pragma once

#include "platform/usercenter/HVMainSubPageBaseView.h"

#include "os/ui/PagerView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class TitleBar;
}

class HVDiscountCouponListView;
class HVCashCouponPageView;

// The main panel's coupon tab: the title bar "优惠券" / "代金券" over a pager
// holding the discount-coupon list and the voucher list. Showing the tab
// reloads the list selected at that moment; a request for a sub-page other
// than the first selects it 0.5 s later. Main thread.
class HVCouponPageView : public HVMainSubPageBaseView, public ui::PagerDataSource {
public:
    explicit HVCouponPageView(const ui::Rect& frame = {});

    void pageDidShow() override;
    void selectedAtSubPageIndex(int64_t index) override;

    size_t numberOfListsInPager(ui::PagerView& pager) override;
    std::shared_ptr<ui::PagerList> pagerListAtIndex(ui::PagerView& pager, size_t index) override;

    const std::vector<std::string>& titles() const { return m_titles; }
    // Both lists, made together on the pager's first request; empty before.
    const std::vector<std::shared_ptr<ui::PagerList>>& controllers() const { return m_controllers; }
    const std::shared_ptr<ui::TitleBar>& categoryView() const { return m_categoryView; }
    const std::shared_ptr<ui::PagerView>& pagerView() const { return m_pagerView; }
    bool isAutoRefresh() const { return m_isAutoRefresh; }

    void layoutSubviews() override;

private:
    void setupUI();
    void makeControllers();

    std::vector<std::string> m_titles { "优惠券", "代金券" };
    std::vector<std::shared_ptr<ui::PagerList>> m_controllers;
    std::shared_ptr<ui::TitleBar> m_categoryView;
    std::shared_ptr<ui::PagerView> m_pagerView;
    bool m_isAutoRefresh = false;
};
