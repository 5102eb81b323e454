/*
 * Takes a purchase from the choice of a channel to the result told to the game. The confirm button
 * sends the order, for vouchers and coins after an alert. processPayOrderBackParams then opens a
 * wait page for channels 0, 1 and 3, which reports to payWaitReport, or goes straight to
 * checkOrderPayStatus for 4 and 5. The status check calls the game back, shows the result and
 * closes the page. m_checkingOrders and m_paidOrders let payWaitReport drop repeated reports. A
 * shared pointer must own the page before a purchase is set, because the requests use
 * shared_from_this.
 */
#include "platform/pay/HVPayPageView.h"

#include "platform/core/HVAdEventHelper.h"
#include "platform/core/HVAlertButton.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVDate.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVMobClickHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPersonalAsset.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVRequestHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserInfo.h"
#include "platform/pay/HVDiscountCouponBase.h"
#include "platform/pay/HVPayMethodCell.h"
#include "platform/pay/HVPayMethodCellData.h"
#include "platform/pay/HVPayMoney.h"
#include "platform/pay/HVPayPageProductHeaderView.h"
#include "platform/pay/HVPayPuller.h"
#include "platform/pay/HVPayWaitPageView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kPayMethodCellReuseIdentify = "HVPayMethodCellReuseIdentify";
// This text is also the mark by which hideCheckingSpinner knows its own spinner, so both uses must
// share the constant.
constexpr const char* kCheckingOrderText = "支付状态查询中...";

// Takes the status check's spinner down when it still stands on the top
// window, and nothing else that may show there.
void hideCheckingSpinner()
{
    const auto window = HVInterfaceHelper::hv_topVisibleWindow();
    const auto hud = window ? ui::ProgressHUD::HUDForView(*window) : nullptr;
    // The order's loading sign has another text, so it is left standing, as is a HUD in another
    // mode.
    if (hud && hud->mode() == ui::ProgressHUDMode::Indeterminate && hud->labelText() == kCheckingOrderText)
        hud->hideAnimated(true);
}

std::string payPageCurrentUserId()
{
    const auto& user = HVGlobal::global().userInfo();
    return user ? user->userId : std::string();
}

} // namespace

// The page while it lives: requests made during its construction must find
// it too.
struct HVPayPageView::PageRef {
    HVPayPageView* page;
    std::weak_ptr<int> alive;
    // A successful lock does not keep the page alive. The pointer is good for the running call
    // only, on the thread that also destroys the page.
    HVPayPageView* lock() const { return alive.expired() ? nullptr : page; }
};

// The login generation taken here ties the page to the login it was built under. No shared pointer
// owns the page yet, so shared_from_this can't be used in the constructor; the asset request and
// the coupon observer therefore capture a PageRef.
HVPayPageView::HVPayPageView()
    : m_rows(hv_payMethodRows())
    , m_loginGeneration(HVGlobal::global().loginGeneration())
{
    setBackgroundColor(hv_themeBgColor());

    m_backButton = hvform::backButton([this] { back(); });

    m_titleLabel = hvform::titleLabel("支付");

    m_confirmButton = std::make_shared<ui::Button>();
    m_confirmButton->setTitle("确定支付");
    m_confirmButton->setTitleFont(hv_mediumFontOfSize(16));
    m_confirmButton->setBackgroundColor(hv_themeColor());
    m_confirmButton->setCornerRadius(dp(8));
    m_confirmButton->setClipsToBounds(true);
    m_confirmButton->addTouchUpInsideAction([this](ui::Button&) { confirmButtonEvent(); });

    m_tableView = std::make_shared<ui::TableView>(ui::Rect(), ui::TableViewStyle::Grouped);
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setRowHeight(dp(60));
    m_tableView->setSectionHeaderHeight(dp(44));
    m_tableView->registerClass<HVPayMethodCell>(kPayMethodCellReuseIdentify);
    // The width is provisional; layoutSubviews gives the header the table's width later.
    m_headerView = std::make_shared<HVPayPageProductHeaderView>(ui::Rect(0, 0, bounds().size.width, dp(172)));
    m_tableView->setTableHeaderView(m_headerView);

    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_confirmButton);
    addSubview(m_tableView);

    // Asked for once the table exists, since the reply reloads it.
    sendCheckPersonalAssetRequest();
    PageRef weakPage { this, m_alive };
    HVNotification::registerNotification(HVNotification_DiscountCoupon_Selected, this,
        [weakPage](const foundation::Notification& notification) {
            HVPayPageView* page = weakPage.lock();
            // The subscript on a const json object requires the key to be present, so the payload
            // is tested before it is read.
            if (!page || !notification.userInfo.is_object() || !notification.userInfo.contains("coupon"))
                return;
            // The choice of no coupon gives a record with empty fields here, not a null pointer,
            // so later tests look at the fields. Page and header must get the same record: the
            // header prices with it, the page sends its id with the order.
            auto coupon = std::make_shared<HVDiscountCouponBase>();
            from_json(notification.userInfo["coupon"], *coupon);
            page->m_selectedCoupon = coupon;
            page->m_headerView->setSelectedCoupon(coupon);
        });
}

HVPayPageView::~HVPayPageView()
{
    // The observer was registered under this pointer and is removed by it, so no registration is
    // left behind for a destroyed page.
    HVNotification::unRegisterAllNotificationObserver(this);
}

void HVPayPageView::setPayInfo(std::shared_ptr<HVProductPayInfo> info)
{
    // The header shows the full price at once; the default coupon follows when its reply comes. A
    // null purchase clears the header's product and price and sends no request.
    m_payInfo = std::move(info);
    m_headerView->setPayInfo(m_payInfo);
    sendDefaultCouponRequest();
}

void HVPayPageView::sendCheckPersonalAssetRequest()
{
    PageRef weakPage { this, m_alive };
    HVNetworkHelper::requestPersonalAssetWithParameters(
        { { "userId", payPageCurrentUserId() }, { "gameId", HVConfigure::gameId().value_or("") } },
        [weakPage](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            HVPayPageView* page = weakPage.lock();
            if (!page || !success)
                return;
            HVPersonalAsset asset;
            from_json(data, asset);
            // The balances are copied into the current user record, where the cells look them up.
            // A cell reads them only while it is being filled, hence the reload below.
            if (const auto& user = HVGlobal::global().userInfo())
                hv_copyPersonalAsset(asset, *user);
            page->m_tableView->reloadData();
        });
}

void HVPayPageView::sendDefaultCouponRequest()
{
    if (!m_payInfo)
        return;
    // The reply block holds the page itself, so the page lives until that block is released. A
    // refused request leaves the coupon as it was.
    auto page = std::static_pointer_cast<HVPayPageView>(shared_from_this());
    HVNetworkHelper::requestDefaultDiscountCouponWithParameters(
        { { "gameId", HVConfigure::gameId().value_or("") }, { "userId", payPageCurrentUserId() },
            { "amount", m_payInfo->money } },
        [page](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            if (!success)
                return;
            auto coupon = std::make_shared<HVDiscountCouponBase>();
            from_json(data, *coupon);
            page->m_selectedCoupon = coupon;
            page->m_headerView->setSelectedCoupon(coupon);
        });
}

size_t HVPayPageView::numberOfRowsInSection(ui::TableView&, size_t)
{
    return m_rows.size();
}

std::shared_ptr<ui::TableViewCell> HVPayPageView::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HVPayMethodCell>(
        tableView.dequeueReusableCell(kPayMethodCellReuseIdentify, indexPath));
    // The cell shares the record with m_rows. A flag changed there becomes visible only when the
    // cell is filled again.
    if (cell && indexPath.row() < m_rows.size())
        cell->setCellData(m_rows[indexPath.row()]);
    return cell;
}

std::optional<double> HVPayPageView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // Repeats the row height set in the constructor, as the method below repeats the heading's;
    // each pair has to change together.
    return dp(60);
}

std::optional<double> HVPayPageView::heightForHeaderInSection(ui::TableView&, size_t)
{
    return dp(44);
}

std::shared_ptr<ui::View> HVPayPageView::viewForHeaderInSection(ui::TableView& tableView, size_t)
{
    auto header = std::make_shared<HVPaySectionHeaderView>(ui::Rect(0, 0, tableView.bounds().size.width, dp(44)));
    header->setBackgroundColor(ui::Color::clearColor());
    header->textLabel()->setText("选择以下支付方式");
    header->textLabel()->setTextColor(hv_LightWhiteColor());
    header->textLabel()->setFont(hv_mediumFontOfSize(16));
    return header;
}

void HVPayPageView::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    // A tap on the row already chosen changes nothing, so the table isn't reloaded for it.
    if (indexPath == m_selIndexPath || indexPath.row() >= m_rows.size())
        return;
    // The old row must be cleared while m_selIndexPath still points to it. The flag and the index
    // move together, so that the row drawn as selected is the one confirmButtonEvent reads.
    m_rows[m_selIndexPath.row()]->selected = false;
    m_rows[indexPath.row()]->selected = true;
    m_selIndexPath = indexPath;
    // The header wants the channel's code, not the row number: row 2 is UnionPay with code 3. It
    // reprices at once, so going from row 0 to row 4 turns 30.00 yuan into 300 coins.
    m_headerView->setPayType(m_rows[indexPath.row()]->payType);
    tableView.reloadData();
}

void HVPayPageView::confirmButtonEvent()
{
    const auto& row = m_rows[m_selIndexPath.row()];
    // These two channels are paid from the player's balance and open no wait page afterwards, so
    // the player is asked first.
    if (row->payType == 4 || row->payType == 5)
        showConfirmAlertViewWithCellData(row);
    else
        sendPayOrderRequest();
}

void HVPayPageView::showConfirmAlertViewWithCellData(const std::shared_ptr<HVPayMethodCellData>& row)
{
    const std::string money = m_payInfo ? m_payInfo->money : std::string();
    std::string amount;
    std::string message;
    if (row->payType == 4) {
        amount = money;
        message = "是否确定使用" + amount + "代金券进行支付？";
    } else {
        // Works out the coins as the header does: a price of 30 with a coupon of 5 gives (30 - 5)
        // * 10 and the text "250.00". The voucher branch above leaves the coupon out, as the order
        // does.
        double coins = hv_moneyValue(money);
        if (m_selectedCoupon && !hv_isEmptyString(m_selectedCoupon->id) && !hv_isEmptyString(m_selectedCoupon->money))
            coins -= hv_moneyValue(m_selectedCoupon->money);
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", std::max(0.0, coins * 10));
        amount = text;
        message = "是否确定使用" + amount + "平台币进行支付？";
    }
    ui::AttributedString attributed;
    // Without a purchase the voucher amount is empty, and find would match an empty text at 0. The
    // test sends that case to the branch that draws the whole message in grey.
    const size_t at = amount.empty() ? std::string::npos : message.find(amount);
    const ui::Color grey = ui::Color::colorWithWhite(0.333);
    if (at == std::string::npos)
        attributed.append(message, grey, hv_regularFontOfSize(14));
    else {
        attributed.append(message.substr(0, at), grey, hv_regularFontOfSize(14));
        attributed.append(amount, hv_themeColor(), hv_boldFontOfSize(16));
        attributed.append(message.substr(at + amount.size()), grey, hv_regularFontOfSize(14));
    }

    auto alert = std::make_shared<HVAlertView>("支付提示", attributed, std::string(), dp(280));
    if (alert->titleLabel())
        alert->titleLabel()->setTextColor(ui::Color::whiteColor());
    // Both buttons start without a block, because their blocks need the popup, which is built from
    // the finished alert.
    auto cancel = HVAlertButton::buttonWithTitle("取消", nullptr);
    cancel->setTitleColor(ui::Color::rgba(0, 0.478, 1));
    auto confirm = HVAlertButton::buttonWithTitle("确定", nullptr);
    confirm->setTitleColor(hv_themeColor());
    alert->adjoinWithLeftAction(cancel, confirm);
    auto popup = std::make_shared<ui::PopupPresenter>(alert, alert->frame().size);
    popup->setPresentationStyle(ui::PopupPresentationStyle::FadeGrow);
    popup->setDismissOnMaskTouched(false);
    popup->setFollowsKeyboard(false);
    // The popup holds the alert, the alert its buttons and the buttons their blocks. A strong
    // pointer in a block would close that ring and keep them all alive.
    std::weak_ptr<ui::PopupPresenter> weakPopup = popup;
    cancel->setButtonClickedBlock([weakPopup](HVAlertButton&) {
        if (auto shown = weakPopup.lock())
            shown->dismiss();
    });
    auto page = std::static_pointer_cast<HVPayPageView>(shared_from_this());
    // The block holds the page strongly, so the order can still be sent from it as long as the
    // alert exists.
    confirm->setButtonClickedBlock([weakPopup, page](HVAlertButton&) {
        if (auto shown = weakPopup.lock())
            shown->dismiss();
        page->sendPayOrderRequest();
    });
    // Without a window the popup is not shown and no order is sent.
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        popup->showInView(*window);
}

void HVPayPageView::sendPayOrderRequest()
{
    // The shared record travels with the request, so the reply is handled for the channel that was
    // ordered, even if another row has been tapped since.
    auto row = m_rows[m_selIndexPath.row()];
    // Checked before the order is made, so that no order arises for an app that can't be opened.
    if (row->payType == 1 && !ui::Application::shared().canOpenURL("weixin://")) {
        HVProgressHUD::hv_showWarn("请先安装微信客户端！", HVInterfaceHelper::hv_topVisibleWindow().get());
        return;
    }
    const auto& user = HVGlobal::global().userInfo();
    const HVProductPayInfo info = m_payInfo ? *m_payInfo : HVProductPayInfo();
    // A value missing from the purchase or the user record goes out as "";
    // the server refuses what it needs.
    HVParameters parameters {
        { "gameId", HVConfigure::gameId().value_or("") },
        { "appId", HVConfigure::appId().value_or("") },
        { "deviceType", HVConfigure::deviceType() },
        { "imei", HVConfigure::imei().value_or("") },
        { "cpsName", HVConfigure::chanelName() },
        { "userId", user ? user->userId : std::string() },
        { "altAccount", user ? user->accountUserName : std::string() },
        { "payType", row->payTypeString },
        { "roleId", info.roleId },
        { "serverId", info.serviceId },
        { "productName", info.productName },
        { "productDesc", info.productDesc },
        // The full price: the server applies the coupon.
        { "amount", info.money },
        { "originalPrice", info.money },
        { "discount", "1.0" },
        { "attach", info.attach },
    };
    // A price of 30 with a coupon of 5 goes out as an amount of 30 plus the coupon's id. The
    // voucher channel leaves the id out, in line with the header, which shows the coupon as
    // unusable there.
    if (m_selectedCoupon && !hv_isEmptyString(m_selectedCoupon->id) && row->payType != 4)
        parameters["remissionId"] = m_selectedCoupon->id;

    HVProgressHUD::hv_showLoading("下单中,请稍候...", HVInterfaceHelper::hv_topVisibleWindow().get());
    PageRef weakPage { this, m_alive };
    HVNetworkHelper::requestPayOrderWithParameters(parameters,
        [weakPage, row](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // A reply that comes after the page is gone is dropped: no wait page opens and no
            // status check starts.
            HVPayPageView* page = weakPage.lock();
            if (!page || !success)
                return;
            HVProgressHUD::hv_hide();
            page->processPayOrderBackParams(data, row);
        });
}

void HVPayPageView::processPayOrderBackParams(const nlohmann::json& data, const std::shared_ptr<HVPayMethodCellData>& row)
{
    const int64_t payType = row->payType;
    std::shared_ptr<HVPayPuller> puller;
    // The channel code picks the puller's class. Each puller is filled while still held by its own
    // type, because the from_json overload is chosen by the static type; through the base pointer
    // the base one would be taken.
    if (payType == 0) {
        auto alipay = std::make_shared<HVAliPayPuller>();
        from_json(data, *alipay);
        puller = alipay;
    } else if (payType == 1) {
        auto wechat = std::make_shared<HVWeChatPayPuller>();
        from_json(data, *wechat);
        puller = wechat;
    } else if (payType == 3) {
        auto unionPay = std::make_shared<HVUnionPayPuller>();
        from_json(data, *unionPay);
        puller = unionPay;
    } else if (payType == 4 || payType == 5) {
        auto plain = std::make_shared<HVPayPuller>();
        from_json(data, *plain);
        // Vouchers and coins need no outside pay page, so the status is asked for at once. The
        // balances are fetched again because the payment may have lowered them.
        checkOrderPayStatus(plain);
        sendCheckPersonalAssetRequest();
        return;
    } else
        return;
    // Set after the parsing, so the channel is the one ordered whatever the reply held.
    puller->payType = payType;
    auto wait = std::make_shared<HVPayWaitPageView>();
    wait->setPuller(puller);
    auto page = std::static_pointer_cast<HVPayPageView>(shared_from_this());
    // The wait page's block keeps this page alive, so a report can be handled even after the page
    // has left the stack.
    wait->setBackBlock([page](bool check, const std::shared_ptr<HVPayPuller>& from, int64_t code,
                           const std::string& msg) { page->payWaitReport(check, from, code, msg); });
    if (auto navigator = HVInterfaceHelper::userController())
        navigator->pushView(wait, true);
}

void HVPayPageView::payWaitReport(
    bool check, const std::shared_ptr<HVPayPuller>& puller, int64_t code, const std::string& msg)
{
    // Without a puller the order is filed under the empty number. An order being checked or
    // already paid is dropped below; one whose check ended unpaid is in neither set, so a further
    // report can start a new check.
    const std::string tradeNo = puller ? puller->tradeNo : std::string();
    // A WeChat return after a sign-out still reaches this block (the wait
    // page holds it strongly); the order belongs to the finished login.
    if (!isOfCurrentLogin() || m_paidOrders.count(tradeNo) || m_checkingOrders.count(tradeNo))
        return;
    if (check) {
        checkOrderPayStatus(puller);
        return;
    }
    // No check was asked for, so the code and message go to the game as they came. The window for
    // the warning is looked up after back(), which may have hidden the panel.
    if (m_callBack)
        m_callBack(static_cast<long>(code), msg, tradeNo);
    back();
    HVProgressHUD::hv_showWarn(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
}

void HVPayPageView::checkOrderPayStatus(const std::shared_ptr<HVPayPuller>& puller)
{
    const std::string tradeNo = puller ? puller->tradeNo : std::string();
    // Entered before the request goes out, so a second report that arrives during the check is
    // dropped by payWaitReport.
    m_checkingOrders.insert(tradeNo);
    HVProgressHUD::hv_showLoading(kCheckingOrderText, HVInterfaceHelper::hv_topVisibleWindow().get());
    PageRef weakPage { this, m_alive };
    // A missing puller is passed on as no number at all, which differs from an empty one.
    HVRequestHelper::checkOrderPayStatusWithOrderNumber(puller ? std::optional<std::string>(tradeNo) : std::nullopt,
        [weakPage, tradeNo](int64_t status, const std::string& msg) {
            HVPayPageView* page = weakPage.lock();
            if (!page)
                return;
            // Removed ahead of the login test, so the number is not left in the set whichever way
            // the reply ends.
            page->m_checkingOrders.erase(tradeNo);
            // The login that placed the order has ended: the game and the
            // screen now belong to another road. Only the spinner, which
            // would stand over that road for good, goes.
            if (!page->isOfCurrentLogin()) {
                hideCheckingSpinner();
                return;
            }
            HVProgressHUD::hv_hide();
            // Status 1 means paid. The number is entered before the game's callback runs, so a
            // report that arises from the callback is already refused.
            if (status == 1)
                page->m_paidOrders.insert(tradeNo);
            if (page->m_callBack)
                page->m_callBack(static_cast<long>(status), msg, tradeNo);
            // Looked up after the callback, which may change what is on top.
            auto window = HVInterfaceHelper::hv_topVisibleWindow();
            if (status == 1) {
                HVProgressHUD::hv_showSuccess(msg, window.get());
                page->sendPaidAnalytics(tradeNo);
            } else
                HVProgressHUD::hv_showWarn(msg, window.get());
            // The result stays readable for 1.5 s before the page closes, paid or not. The block
            // holds the page for that time, and back() does nothing if the player has left the
            // page by then.
            auto held = std::static_pointer_cast<HVPayPageView>(page->shared_from_this());
            foundation::RunLoop::main().postAfter(std::chrono::milliseconds(1500), [held] { held->back(); });
        });
}

// An account created today reports its first pay with the ad event; any
// other account reports "pay".
void HVPayPageView::sendPaidAnalytics(const std::string& tradeNo)
{
    const std::string method = m_rows[m_selIndexPath.row()]->name;
    const HVProductPayInfo info = m_payInfo ? *m_payInfo : HVProductPayInfo();
    const auto& user = HVGlobal::global().userInfo();
    const std::string created = user ? user->create_time : std::string();
    // An empty creation time is tested first, since strtod would turn it into the valid number 0.
    // Such an account takes the ordinary branch.
    if (!hv_isEmptyString(created) && hv_isToday(hv_dateWithTimeInterval(std::strtod(created.c_str(), nullptr)))) {
        HVMobClickHelper::sendClickEventFirstPay(tradeNo, method, info.money, info.productName, info.roleId, info.serviceId);
        HVAdEventHelper::sendEventWithType("pay", info.money);
    } else
        HVMobClickHelper::sendClickEventPay(tradeNo, method, info.money, info.productName, info.roleId, info.serviceId);
}

bool HVPayPageView::isOfCurrentLogin() const
{
    // Compares the number taken at construction with the present one. payWaitReport and the status
    // reply ask this before they call the game or show a result.
    return HVGlobal::global().loginGeneration() == m_loginGeneration;
}

void HVPayPageView::back()
{
    const auto navigator = HVInterfaceHelper::userController();
    // The whole stack is searched, not just its top, because a wait page may lie above this one.
    // Without a navigator the page counts as gone.
    const bool onStack = navigator
        && std::any_of(navigator->views().begin(), navigator->views().end(),
            [this](const std::shared_ptr<HVBaseView>& page) { return page.get() == this; });
    // The panel now shows another road (the login page after a sign-out):
    // hiding it would leave the player on the bare game.
    if (!onStack)
        return;
    if (auto ball = HVInterfaceHelper::hv_suspensionWindow())
        ball->setHidden(false);
    if (auto panel = HVInterfaceHelper::hv_interfaceWindow())
        panel->setHidden(true);
    // Popping to the root takes a wait page above this one along. It comes last because it may
    // release the page, and nothing after it touches a member.
    navigator->popToRootViewAnimated(true);
}

void HVPayPageView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(
        ui::Rect((size.width - title.width) / 2, m_backButton->frame().midY() - title.height / 2, title.width, title.height));
    const double tableTop = m_titleLabel->frame().maxY() + dp(20);
    // Leaves 70 free at the foot for the button. With a height of 400 the table ends at 330 and
    // the button runs from 340 to 390. The lower bound of 0 keeps the height from turning negative
    // while the page is still small or has no size.
    m_tableView->setFrame(ui::Rect(0, tableTop, size.width, std::max(0.0, size.height - tableTop - dp(70))));
    // Follows the table's frame, whose width it reads. The height repeats the 172 given in the
    // constructor.
    m_headerView->setFrame(ui::Rect(0, 0, m_tableView->bounds().size.width, dp(172)));
    m_confirmButton->setFrame(ui::Rect(dp(50), size.height - dp(60), size.width - dp(100), dp(50)));
}
