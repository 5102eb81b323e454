/*
 * Supplies a two-tab pager with its gift lists, and passes the tab's appearance on to the selected
 * list when automatic refresh is on.
 */
#include "platform/usercenter/HVGiftPageView.h"

#include "platform/usercenter/HVGiftSubPageView.h"

#include "os/ui/TitleBar.h"

HVGiftPageView::HVGiftPageView(const ui::Rect& frame)
    : HVCategoryPagerView(frame, { "待领取", "已领取" })
{
    setupCategoryPager();
}

const std::vector<std::shared_ptr<HVGiftSubPageView>>& HVGiftPageView::pages()
{
    if (m_pages.empty()) {
        // The order must match the titles given to the constructor: 0 is "待领取", 1 is "已领取".
        m_pages.push_back(std::make_shared<HVGiftSubPageView>(0));
        m_pages.push_back(std::make_shared<HVGiftSubPageView>(1));
    }
    return m_pages;
}

std::shared_ptr<ui::PagerList> HVGiftPageView::pagerListAtIndex(ui::PagerView&, size_t index)
{
    const auto& lists = pages();
    // An index beyond the two lists yields null.
    return index < lists.size() ? lists[index] : nullptr;
}

void HVGiftPageView::pageDidShow()
{
    HVMainSubPageBaseView::pageDidShow();
    if (!isAutoRefresh())
        return;
    const size_t selected = categoryView()->selectedIndex();
    const auto& lists = pages();
    if (selected < lists.size())
        lists[selected]->listDidAppear();
}
