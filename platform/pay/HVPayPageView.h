#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVCallBacks.h"
#include "platform/pay/HVProductPayInfo.h"

#include <memory>

// The pay page of the panel. The entry sets the purchase and the game's block
// before it pushes the page; the page owns the order from then on and answers
// the block with the result. Its content is still to come. Main thread.
class HVPayPageView : public HVBaseView {
public:
    HVPayPageView();

    // A tap beside the pay page must not close the panel mid-payment.
    bool isOnShowPage() const override { return true; }

    const std::shared_ptr<HVProductPayInfo>& payInfo() const { return m_payInfo; }
    void setPayInfo(std::shared_ptr<HVProductPayInfo> info) { m_payInfo = std::move(info); }
    const HVPayCallBack& callBack() const { return m_callBack; }
    void setCallBack(HVPayCallBack callBack) { m_callBack = std::move(callBack); }

private:
    std::shared_ptr<HVProductPayInfo> m_payInfo;
    HVPayCallBack m_callBack;
};
