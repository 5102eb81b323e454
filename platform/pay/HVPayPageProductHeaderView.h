#pragma once

#include "os/ui/View.h"

#include <cstdint>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}

struct HVDiscountCouponBase;
struct HVProductPayInfo;

// The block at the top of the pay page: the product, its full price, the
// coupon applied and the amount due for the chosen pay channel. It only
// shows; the pay page sends the order. A tap on the coupon line pushes the
// coupon picker, whose choice comes back through the pay page. Main thread.
class HVPayPageProductHeaderView : public ui::View {
public:
    explicit HVPayPageProductHeaderView(const ui::Rect& frame);

    const std::shared_ptr<HVProductPayInfo>& payInfo() const { return m_payInfo; }
    void setPayInfo(std::shared_ptr<HVProductPayInfo> payInfo);
    int64_t payType() const { return m_payType; }
    // 4 is the voucher, 5 the platform coin; every other code pays in yuan.
    void setPayType(int64_t payType);
    const std::shared_ptr<HVDiscountCouponBase>& selectedCoupon() const { return m_selectedCoupon; }
    // A coupon without id or money counts as none.
    void setSelectedCoupon(std::shared_ptr<HVDiscountCouponBase> coupon);

    // Redraws the coupon line and the amount due.
    void showPrices();
    void couponButtonEvent();

    const std::shared_ptr<ui::View>& bgView() const { return m_bgView; }
    const std::shared_ptr<ui::Label>& productTitleLabel() const { return m_productTitleLabel; }
    const std::shared_ptr<ui::Label>& productNameLabel() const { return m_productNameLabel; }
    const std::shared_ptr<ui::Label>& priceTitleLabel() const { return m_priceTitleLabel; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return m_priceLabel; }
    const std::shared_ptr<ui::Label>& couponTitleLabel() const { return m_couponTitleLabel; }
    const std::shared_ptr<ui::Label>& couponLabel() const { return m_couponLabel; }
    const std::shared_ptr<ui::Button>& couponButton() const { return m_couponButton; }
    const std::shared_ptr<ui::ImageView>& couponArrowImageView() const { return m_couponArrowImageView; }
    const std::shared_ptr<ui::View>& lineView() const { return m_lineView; }
    const std::shared_ptr<ui::Label>& realPayLabel() const { return m_realPayLabel; }

    void layoutSubviews() override;

private:
    bool hasCoupon() const;

    std::shared_ptr<HVProductPayInfo> m_payInfo;
    int64_t m_payType = 0;
    std::shared_ptr<HVDiscountCouponBase> m_selectedCoupon;

    std::shared_ptr<ui::View> m_bgView;
    std::shared_ptr<ui::Label> m_productTitleLabel;
    std::shared_ptr<ui::Label> m_productNameLabel;
    std::shared_ptr<ui::Label> m_priceTitleLabel;
    std::shared_ptr<ui::Label> m_priceLabel;
    std::shared_ptr<ui::Label> m_couponTitleLabel;
    std::shared_ptr<ui::Label> m_couponLabel;
    std::shared_ptr<ui::Button> m_couponButton;
    std::shared_ptr<ui::ImageView> m_couponArrowImageView;
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::Label> m_realPayLabel;
};
