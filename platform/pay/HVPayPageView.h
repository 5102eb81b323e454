#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVCallBacks.h"
#include "platform/pay/HVProductPayInfo.h"

#include "os/ui/IndexPath.h"
#include "os/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
}

struct HVDiscountCouponBase;
struct HVPayMethodCellData;
struct HVPayPuller;
class HVPayPageProductHeaderView;

// The pay page of the panel: the product header, the pay channel rows and
// "确定支付". The entry sets the purchase and the game's block before it
// pushes the page. Confirming places the order; Alipay, WeChat and UnionPay
// go on in the pay-wait page, vouchers and coins straight to the order's
// status check, whose answer reaches the block, a toast and, when paid, the
// analytics. An order is reported paid at most once: reports about an order
// whose check is running are ignored, and every report after a paid result
// is dropped. The page belongs to the login that opened it: once that login
// has ended (a sign-out), no late result reaches the game or the screen.
// Main thread.
class HVPayPageView : public HVBaseView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    HVPayPageView();
    ~HVPayPageView() override;

    // A tap beside the pay page must not close the panel mid-payment.
    bool isOnShowPage() const override { return true; }

    const std::shared_ptr<HVProductPayInfo>& payInfo() const { return m_payInfo; }
    // Shows the purchase and asks for its default coupon.
    void setPayInfo(std::shared_ptr<HVProductPayInfo> info);
    const HVPayCallBack& callBack() const { return m_callBack; }
    void setCallBack(HVPayCallBack callBack) { m_callBack = std::move(callBack); }

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ui::Button>& confirmButton() const { return m_confirmButton; }
    const std::shared_ptr<HVPayPageProductHeaderView>& headerView() const { return m_headerView; }
    const std::vector<std::shared_ptr<HVPayMethodCellData>>& payMethodCellDatas() const { return m_rows; }
    const ui::IndexPath& selIndexPath() const { return m_selIndexPath; }
    const std::shared_ptr<HVDiscountCouponBase>& selectedCoupon() const { return m_selectedCoupon; }

    void confirmButtonEvent();
    // Back to the game: the ball shown, the panel hidden, the stack at its
    // root. Reports nothing. Does nothing once the page has left the panel's
    // stack (a sign-out put the login page there).
    void back();

    size_t numberOfRowsInSection(ui::TableView& tableView, size_t section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, size_t) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView, size_t section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    struct PageRef;

    void sendCheckPersonalAssetRequest();
    void sendDefaultCouponRequest();
    void showConfirmAlertViewWithCellData(const std::shared_ptr<HVPayMethodCellData>& row);
    void sendPayOrderRequest();
    void processPayOrderBackParams(const nlohmann::json& data, const std::shared_ptr<HVPayMethodCellData>& row);
    // A report about the order from the wait page.
    void payWaitReport(bool check, const std::shared_ptr<HVPayPuller>& puller, int64_t code, const std::string& msg);
    void checkOrderPayStatus(const std::shared_ptr<HVPayPuller>& puller);
    void sendPaidAnalytics(const std::string& tradeNo);
    // False once the login that opened the page has ended.
    bool isOfCurrentLogin() const;

    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<HVPayPageProductHeaderView> m_headerView;
    std::shared_ptr<ui::Button> m_confirmButton;
    std::vector<std::shared_ptr<HVPayMethodCellData>> m_rows;
    ui::IndexPath m_selIndexPath { 0, 0 };
    std::shared_ptr<HVDiscountCouponBase> m_selectedCoupon;
    std::shared_ptr<HVProductPayInfo> m_payInfo;
    HVPayCallBack m_callBack;
    // Orders whose status check runs, and orders reported paid.
    std::set<std::string> m_checkingOrders;
    std::set<std::string> m_paidOrders;
    uint64_t m_loginGeneration = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
