/*
 * Draws one row of the coupon list and derives its count text and button state from the claim
 * fields.
 */
#include "platform/pay/HVDiscountCouponListCell.h"

#include "platform/core/HVConfigure.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <nlohmann/json.hpp>

HVDiscountCouponListCell::HVDiscountCouponListCell()
    : HVCouponTicketCell(Kind::DiscountList)
{
}

void HVDiscountCouponListCell::setModel(std::shared_ptr<HVDiscountCoupon> model)
{
    m_model = std::move(model);
    if (!m_model)
        return;
    const HVDiscountCoupon& coupon = *m_model;
    renderTicket(hv_discountCouponScheme(coupon.game_type), coupon.money);
    renderDiscountTexts(coupon);
    numbersLabel()->setText(coupon.num_type != 0 ? remainingCountText(coupon.num - coupon.take_num) : "无限张");
    // The order matters: a coupon this player already holds stays disabled even if it is unlimited
    // or others remain. With num 100 and take_num 37, unclaimed, the row shows 63 left and an
    // enabled button.
    if (coupon.is_receive)
        setButtonState(false, "已领取");
    else if (coupon.num_type == 0)
        setButtonState(true, "领取");
    else if (coupon.take_num == coupon.num)
        setButtonState(false, "已领完");
    else
        setButtonState(true, "领取");
}

void HVDiscountCouponListCell::receiveButtonEvent()
{
    // Calling an empty std::function would throw, so a cell without a block ignores the tap.
    if (m_receiveBlock)
        m_receiveBlock();
}

void HVDiscountCouponListCell::jumpToGameBox()
{
    confirmGameBoxJump("discountCouponList", { { "gid", HVConfigure::gameId().value_or("") }, { "type", "0" } });
}
