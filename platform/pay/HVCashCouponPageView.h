#pragma once

#include "platform/core/HVPageLoader.h"
#include "platform/pay/HVCashCounponCellData.h"

#include "os/ui/CollectionView.h"
#include "os/ui/PagerView.h"
#include "os/ui/View.h"

#include <cstdint>
#include <memory>
#include <vector>

// The coupon tab's vouchers: the vouchers the platform offers in this game
// (a plain form request), page by page (pull down for page 1, pull up for
// the next; a failed or refused next page is asked for again), each with its
// receive button, which claims the voucher with the device id ("领取中..."
// meanwhile, the server's text after).
// Creation loads page 1; each appearance in the tab's pager loads it again
// once the first load has ended. Main thread.
class HVCashCouponPageView : public ui::View,
                             public ui::PagerList,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "HVCouponListCellReuseIdentify";

    HVCashCouponPageView();

    std::shared_ptr<ui::View> listView() override { return shared_from_this(); }
    void listDidAppear() override;

    void sendCouponListRequestWithLoadMore(bool more);
    void sendCouponReceivedRequestWithIndexPath(const ui::IndexPath& indexPath);

    const std::vector<std::shared_ptr<HVCashCounponCellData>>& dataSource() const { return m_dataSource; }
    int64_t currentPage() const { return m_loader.page(); }
    bool isAutoRefresh() const { return m_loader.hasAnswered(); }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::shared_ptr<HVCashCounponCellData>> m_dataSource;
    HVPageLoader m_loader;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
