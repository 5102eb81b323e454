#pragma once

#include "platform/pay/HVCouponTicketCell.h"
#include "platform/pay/HVDiscountCoupon.h"

#include <functional>
#include <memory>

// A discount coupon of the coupon tab with its receive button.
class HVDiscountCouponListCell : public HVCouponTicketCell {
public:
    HVDiscountCouponListCell();

    const std::shared_ptr<HVDiscountCoupon>& model() const { return m_model; }
    void setModel(std::shared_ptr<HVDiscountCoupon> model);
    void setReceiveBlock(std::function<void()> block) { m_receiveBlock = std::move(block); }
    // Asks whether to continue in the companion game-box app, then opens its
    // discount-coupon list there (or offers its download).
    void jumpToGameBox();

    void receiveButtonEvent() override;

private:
    std::shared_ptr<HVDiscountCoupon> m_model;
    std::function<void()> m_receiveBlock;
};
