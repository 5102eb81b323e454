/*
 * Shows one voucher on a ticket cell and decides what its receive button says and does.
 * setCellData fills the inherited labels and picks the button state; a tap then reaches
 * receiveButtonEvent, which checks the record again and hands the claim to the block set by the
 * owner.
 */
#include "platform/pay/HVCashCouponListCell.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

HVCashCouponListCell::HVCashCouponListCell()
    : HVCouponTicketCell(Kind::Voucher)
{
}

void HVCashCouponListCell::setCellData(std::shared_ptr<HVCashCounponCellData> cellData)
{
    m_cellData = std::move(cellData);
    // With a null record the labels keep their former content, but taps do nothing.
    if (!m_cellData)
        return;
    const HVCashCounponCellData& voucher = *m_cellData;
    renderTicket(hv_voucherScheme(), voucher.money);
    titleLabel()->setText(hv_isEmptyString(voucher.djq_name) ? "未知代金券" : voucher.djq_name);
    scopeLabel()->setText("适用于《" + voucher.gamename + "》");
    numbersLabel()->setText(remainingCountText(voucher.djq_num));
    // A claimed voucher is tested first, so one that is claimed and also has 0 left reads "已领取",
    // not "已领完".
    if (voucher.is_receive)
        setButtonState(false, "已领取");
    else if (voucher.djq_num == 0)
        setButtonState(false, "已领完");
    else
        setButtonState(true, "领取");
}

void HVCashCouponListCell::receiveButtonEvent()
{
    if (!m_cellData)
        return;
    auto window = HVInterfaceHelper::hv_topVisibleWindow();
    if (m_cellData->is_receive)
        HVProgressHUD::hv_showWarn("您已领取该代金券！", window.get());
    else if (m_cellData->djq_num > 0) {
        // The cell does not change the record itself; marking it as claimed is left to the block's
        // owner.
        if (m_receiveBlock)
            m_receiveBlock();
    } else
        HVProgressHUD::hv_showWarn("代金券已领完！", window.get());
}

void HVCashCouponListCell::jumpToGameBox()
{
    confirmGameBoxJump("voucherList", { { "gid", HVConfigure::gameId().value_or("") }, { "style", 0 } });
}
