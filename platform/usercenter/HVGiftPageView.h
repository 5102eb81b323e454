#pragma once

#include "platform/usercenter/HVMainSubPageBaseView.h"

#include "os/ui/PagerView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class TitleBar;
}

class HVGiftSubPageView;

// The main panel's gift tab: the title bar "待领取" / "已领取" over a pager
// holding the two gift lists. Both lists are made together the first time
// one is needed and each loads at once; showing the tab reloads the list
// selected at that moment once its first load has ended. Main thread.
class HVGiftPageView : public HVMainSubPageBaseView, public ui::PagerDataSource {
public:
    explicit HVGiftPageView(const ui::Rect& frame = {});

    void pageDidShow() override;

    size_t numberOfListsInPager(ui::PagerView& pager) override;
    std::shared_ptr<ui::PagerList> pagerListAtIndex(ui::PagerView& pager, size_t index) override;

    const std::vector<std::string>& titles() const { return m_titles; }
    // Both lists (style 0, then style 1), made on first use.
    const std::vector<std::shared_ptr<HVGiftSubPageView>>& pages();
    const std::shared_ptr<ui::TitleBar>& categoryView() const { return m_categoryView; }
    const std::shared_ptr<ui::PagerView>& pagerView() const { return m_pagerView; }
    bool isAutoRefresh() const { return m_isAutoRefresh; }

    void layoutSubviews() override;

private:
    void setupUI();

    std::vector<std::string> m_titles { "待领取", "已领取" };
    std::vector<std::shared_ptr<HVGiftSubPageView>> m_pages;
    std::shared_ptr<ui::TitleBar> m_categoryView;
    std::shared_ptr<ui::PagerView> m_pagerView;
    bool m_isAutoRefresh = false;
};
