/*
 * Builds a title bar and a pager that work as a pair, with as many lists as there are titles.
 * Construction has two steps: the constructor stores the titles, then setupCategoryPager creates
 * the views.
 */
#include "platform/usercenter/HVCategoryPagerView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include "os/ui/TitleBar.h"

HVCategoryPagerView::HVCategoryPagerView(const ui::Rect& frame, std::vector<std::string> titles)
    : HVMainSubPageBaseView(frame)
    , m_titles(std::move(titles))
{
}

// Not called from this class's constructor, because the pager asks for its lists through virtual
// methods and a derived class's overrides are not reachable there. Whatever those overrides use
// must be ready before the call.
void HVCategoryPagerView::setupCategoryPager()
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

size_t HVCategoryPagerView::numberOfListsInPager(ui::PagerView&)
{
    return m_titles.size();
}

void HVCategoryPagerView::layoutSubviews()
{
    HVMainSubPageBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    // Both views are used without a null test, so setupCategoryPager has to run before the first
    // layout.
    m_categoryView->setFrame(ui::Rect(0, dp(10), size.width, dp(30)));
    const double top = m_categoryView->frame().maxY();
    m_pagerView->setFrame(ui::Rect(0, top, size.width, size.height - top));
}
