#pragma once

#include "platform/usercenter/HVGiftModel.h"

#include "os/ui/CollectionView.h"
#include "os/ui/PagerView.h"
#include "os/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One list of the gift tab: the packs the user can still claim (style 0,
// "待领取") or has claimed (style 1, "已领取"), as one plain-form request
// by "type" returns them. Creation loads the list at once; once that first
// load has ended, every appearance in the tab's pager loads it again.
//
// A claim names its pack by giftId, never by list position: the detail page
// of a pack stays open while the list behind it changes, so a position it
// kept could point at another pack or past the end. A success removes the
// pack of that id; a claim for a pack no longer listed sends nothing.
// Main thread.
class HVGiftSubPageView : public ui::View,
                          public ui::PagerList,
                          public ui::CollectionViewDataSource,
                          public ui::CollectionViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "HVGiftPageCellReuseIdentify";

    explicit HVGiftSubPageView(int64_t style = 0);

    int64_t style() const { return m_style; }
    void setStyle(int64_t style) { m_style = style; }

    std::shared_ptr<ui::View> listView() override { return shared_from_this(); }
    // Reloads the list once its first load has ended.
    void listDidAppear() override;

    void sendGiftListRequest();
    // Claims the pack at the position of the shown list.
    void sendGiftReceivedRequestWithIndexPath(const ui::IndexPath& indexPath);
    // Claims the listed pack of that id; nothing when none is listed. A
    // month-card pack for a user without a month card opens the month-card
    // offer instead; a pack without codes left warns "礼包已领完！".
    void sendGiftReceivedRequestWithGiftId(const std::string& giftId);
    // "礼包码" with "礼包码：<code>", "关闭" and "复制" (copies a non-blank
    // code and closes; a blank one keeps the alert open).
    void showGiftCodeAlertWithGiftCode(const std::string& giftCode);

    // The packs in reply order; empty until a reply with a list came.
    const std::vector<std::shared_ptr<HVGiftModel>>& dataSource() const { return m_dataSource; }
    bool isAutoRefresh() const { return m_isAutoRefresh; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;
    // Opens the pack's detail page on the panel navigator.
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    std::function<void()> claimBlockFor(const std::string& giftId);
    std::shared_ptr<HVGiftModel> listedGift(const std::string& giftId) const;
    void removeGift(const std::string& giftId);

    int64_t m_style = 0;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::shared_ptr<HVGiftModel>> m_dataSource;
    bool m_isAutoRefresh = false;
    // Blocks handed out hold this weakly: they do nothing once it is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
