#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVPageLoader.h"
#include "platform/pay/HVDiscountCoupon.h"
#include "platform/pay/HVDiscountCouponBase.h"
#include "platform/pay/HVProductPayInfo.h"

#include "os/ui/CollectionView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Button;
class Label;
}

// The pay page's coupon picker: the coupons the platform offers for the
// order's amount, page by page (pull down for page 1, pull up for the next;
// a failed or refused next page is asked for again), the current one marked.
// A tap on another coupon, or "不使用优惠券" (an empty record), posts
// HVNotification_DiscountCoupon_Selected with the record as the object and
// {"coupon": {"id", "money"}} and closes the picker 0.5 s later; back closes
// it without a word. Once the close is due the picker takes no further
// choice or back, and the close pops only while the picker is on top.
// The explain button lays the coupon rules over the page. Main thread.
class HVDiscountCouponView : public HVBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "HVDiscountCouponCellIdentify";

    HVDiscountCouponView();

    // The picker stays while the panel is touched beside it.
    bool isOnShowPage() const override { return true; }

    // The coupon in use; set before the pay info, so that the first reply
    // can mark it.
    const std::shared_ptr<HVDiscountCouponBase>& selectedCoupon() const { return m_selectedCoupon; }
    void setSelectedCoupon(std::shared_ptr<HVDiscountCouponBase> coupon) { m_selectedCoupon = std::move(coupon); }
    // Keeps the order and loads page 1.
    const std::shared_ptr<HVProductPayInfo>& payInfo() const { return m_payInfo; }
    void setPayInfo(std::shared_ptr<HVProductPayInfo> payInfo);

    const std::vector<std::shared_ptr<HVDiscountCoupon>>& dataSource() const { return m_dataSource; }
    int64_t page() const { return m_loader.page(); }
    const std::optional<ui::IndexPath>& selectedIndexPath() const { return m_selectedIndexPath; }

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Button>& explainButton() const { return m_explainButton; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return m_cancelButton; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    void loadCouponListDataWithMore(bool more);
    // Marks the first listed coupon with the current choice's id.
    void updateSelectedCoupons();
    void backEvent();
    void explainButtonEvent();
    void cancelButtonEvent();

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;

protected:
    void layoutSubviews() override;

private:
    void setupUI();
    void layoutUI();
    void postSelection(const std::shared_ptr<HVDiscountCouponBase>& coupon);
    void back();

    std::shared_ptr<HVProductPayInfo> m_payInfo;
    std::shared_ptr<HVDiscountCouponBase> m_selectedCoupon;
    std::vector<std::shared_ptr<HVDiscountCoupon>> m_dataSource;
    HVPageLoader m_loader;
    std::optional<ui::IndexPath> m_selectedIndexPath;
    bool m_closing = false;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_explainButton;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
