#pragma once

#include "platform/usercenter/HVMainSubPageBaseView.h"

#include "os/ui/PagerView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class TitleBar;
}

// A tab page whose sub-pages sit in a pager under a title bar of their
// categories (the gift and coupon tabs): the bar in the theme colours over
// the pager, one list per title. A derived page answers the pager's lists
// and calls setupCategoryPager() from its constructor. Main thread.
class HVCategoryPagerView : public HVMainSubPageBaseView, public ui::PagerDataSource {
public:
    size_t numberOfListsInPager(ui::PagerView& pager) override;

    const std::vector<std::string>& titles() const { return m_titles; }
    const std::shared_ptr<ui::TitleBar>& categoryView() const { return m_categoryView; }
    const std::shared_ptr<ui::PagerView>& pagerView() const { return m_pagerView; }
    // True once the bar and pager are built: showing the tab then reloads
    // the selected list.
    bool isAutoRefresh() const { return m_isAutoRefresh; }

    void layoutSubviews() override;

protected:
    HVCategoryPagerView(const ui::Rect& frame, std::vector<std::string> titles);

    // Builds the bar and the pager and loads the pager's lists.
    void setupCategoryPager();

private:
    std::vector<std::string> m_titles;
    std::shared_ptr<ui::TitleBar> m_categoryView;
    std::shared_ptr<ui::PagerView> m_pagerView;
    bool m_isAutoRefresh = false;
};
