#include "platform/usercenter/HVGiftPageView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/usercenter/HVGiftSubPageView.h"

#include "os/ui/TitleBar.h"

HVGiftPageView::HVGiftPageView(const ui::Rect& frame)
    : HVMainSubPageBaseView(frame)
{
    setupUI();
}

void HVGiftPageView::setupUI()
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

void HVGiftPageView::layoutSubviews()
{
    HVMainSubPageBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_categoryView->setFrame(ui::Rect(0, dp(10), size.width, dp(30)));
    const double top = m_categoryView->frame().maxY();
    m_pagerView->setFrame(ui::Rect(0, top, size.width, size.height - top));
}

const std::vector<std::shared_ptr<HVGiftSubPageView>>& HVGiftPageView::pages()
{
    if (m_pages.empty()) {
        m_pages.push_back(std::make_shared<HVGiftSubPageView>(0));
        m_pages.push_back(std::make_shared<HVGiftSubPageView>(1));
    }
    return m_pages;
}

size_t HVGiftPageView::numberOfListsInPager(ui::PagerView&)
{
    return m_titles.size();
}

std::shared_ptr<ui::PagerList> HVGiftPageView::pagerListAtIndex(ui::PagerView&, size_t index)
{
    const auto& lists = pages();
    return index < lists.size() ? lists[index] : nullptr;
}

void HVGiftPageView::pageDidShow()
{
    HVMainSubPageBaseView::pageDidShow();
    if (!m_isAutoRefresh)
        return;
    const size_t selected = m_categoryView->selectedIndex();
    const auto& lists = pages();
    if (selected < lists.size())
        lists[selected]->listDidAppear();
}
