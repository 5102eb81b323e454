#pragma once

#include "platform/usercenter/HVCategoryPagerView.h"

#include <memory>
#include <string>
#include <vector>

class HVGiftSubPageView;

// The main panel's gift tab: the title bar "待领取" / "已领取" over a pager
// holding the two gift lists. Both lists are made together the first time
// one is needed and each loads at once; showing the tab reloads the list
// selected at that moment once its first load has ended. Main thread.
class HVGiftPageView : public HVCategoryPagerView {
public:
    explicit HVGiftPageView(const ui::Rect& frame = {});

    void pageDidShow() override;

    std::shared_ptr<ui::PagerList> pagerListAtIndex(ui::PagerView& pager, size_t index) override;

    // Both lists (style 0, then style 1), made on first use.
    const std::vector<std::shared_ptr<HVGiftSubPageView>>& pages();

private:
    std::vector<std::shared_ptr<HVGiftSubPageView>> m_pages;
};
