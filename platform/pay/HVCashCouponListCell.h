#pragma once

#include "platform/pay/HVCashCounponCellData.h"
#include "platform/pay/HVCouponTicketCell.h"

#include <functional>
#include <memory>

// A voucher of the coupon tab with its receive button, which warns instead
// for a claimed voucher or one with none left.
class HVCashCouponListCell : public HVCouponTicketCell {
public:
    HVCashCouponListCell();

    const std::shared_ptr<HVCashCounponCellData>& cellData() const { return m_cellData; }
    void setCellData(std::shared_ptr<HVCashCounponCellData> cellData);
    void setReceiveBlock(std::function<void()> block) { m_receiveBlock = std::move(block); }
    // As the discount cell's, for the app's voucher list.
    void jumpToGameBox();

    void receiveButtonEvent() override;

private:
    std::shared_ptr<HVCashCounponCellData> m_cellData;
    std::function<void()> m_receiveBlock;
};
