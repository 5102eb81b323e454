#pragma once

#include "platform/pay/HVCouponTicketCell.h"
#include "platform/pay/HVDiscountCoupon.h"

#include <memory>

// A discount coupon of the pay page's picker: "数量：1张" and the selection
// tag over the top-right corner while the coupon is the current choice.
class HVDiscountCouponCell : public HVCouponTicketCell {
public:
    HVDiscountCouponCell();

    const std::shared_ptr<HVDiscountCoupon>& model() const { return m_model; }
    void setModel(std::shared_ptr<HVDiscountCoupon> model);
    const std::shared_ptr<ui::ImageView>& tagImageView() const { return m_tagImageView; }
    bool enableSelect() const { return m_enableSelect; }
    void setEnableSelect(bool enable) { m_enableSelect = enable; }

private:
    std::shared_ptr<HVDiscountCoupon> m_model;
    bool m_enableSelect = false;
};
