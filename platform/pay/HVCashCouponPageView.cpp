/*
 * Loads vouchers page by page into a one-column list and sends claims for them. The loader decides
 * when a page is wanted and calls sendCouponListRequestWithLoadMore; the reply goes back to it
 * through took or missed, and took is given m_dataSource, from which the cells are filled. A tap
 * on a cell comes back through its receive block as an index, which is turned into a record and
 * claimed. Callbacks reach the page through a VoucherListRef, so late replies find out whether it
 * still exists.
 */
#include "platform/pay/HVCashCouponPageView.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVListReply.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVUserInfo.h"
#include "platform/pay/HVCashCouponListCell.h"

#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

// A bare page pointer guarded by the page's m_alive token, which expires when the page is
// destroyed. Unlike weak_from_this(), it already works while the constructor runs. lock() does not
// extend the page's life, so its result is good for immediate use on the main thread and must not
// be stored.
struct VoucherListRef {
    HVCashCouponPageView* page;
    std::weak_ptr<int> alive;
    HVCashCouponPageView* lock() const { return alive.expired() ? nullptr : page; }
};

} // namespace

HVCashCouponPageView::HVCashCouponPageView()
{
    ui::CollectionViewFlowLayout layout;
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    layout.sectionInset = ui::EdgeInsets { dp(10), dp(10), dp(10), dp(10) };
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVCashCouponListCell>(kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::couponEmptyView());
    // The loader needs this closure before triggerRefresh below can lead to a request.
    m_loader.attach(m_collectionView, [this](bool more) { sendCouponListRequestWithLoadMore(more); });
    addSubview(m_collectionView);
    m_loader.triggerRefresh();
}

void HVCashCouponPageView::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_collectionView->setFrame(ui::Rect(0, 0, bounds().width(), bounds().height()));
}

void HVCashCouponPageView::listDidAppear()
{
    // Until the load started by the constructor has ended, an appearance does not start a second
    // one.
    if (m_loader.hasAnswered())
        m_loader.triggerRefresh();
}

void HVCashCouponPageView::sendCouponListRequestWithLoadMore(bool more)
{
    HVParameters parameters;
    // The loader owns the page number; this method just reads it. User and game ids are left out
    // when unknown.
    parameters["page"] = m_loader.page();
    if (const auto& user = HVGlobal::global().userInfo())
        parameters["userId"] = user->userId;
    if (auto gameId = HVConfigure::gameId())
        parameters["gameId"] = *gameId;

    VoucherListRef weakPage { this, m_alive };
    // Shared by the refused reply and the network error, so both report a miss to the loader with
    // the same direction.
    auto notLoaded = [weakPage, more] {
        if (HVCashCouponPageView* page = weakPage.lock())
            page->m_loader.missed(more);
    };
    HVNetworkHelper::requestCouponListWithParameters(parameters,
        [weakPage, more, notLoaded](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            HVCashCouponPageView* page = weakPage.lock();
            if (!page)
                return;
            // A reply marked as success but without a list also counts as a miss, and the records
            // on show stay as they are.
            if (!hv_replyHasList(success, data)) {
                notLoaded();
                return;
            }
            page->m_loader.took(more, hv_recordsOfList<HVCashCounponCellData>(data["list"]), page->m_dataSource);
        },
        [notLoaded](const HVError&) { notLoaded(); });
}

void HVCashCouponPageView::sendCouponReceivedRequestWithIndexPath(const ui::IndexPath& indexPath)
{
    // The index was captured when the cell was filled, and a reload may have shortened the list
    // since.
    if (indexPath.item >= m_dataSource.size())
        return;
    // The callback shares ownership of this record, so the claim is marked on the right voucher
    // even if the list is replaced or reordered meanwhile.
    auto record = m_dataSource[indexPath.item];
    HVParameters parameters;
    if (const auto& user = HVGlobal::global().userInfo())
        parameters["userId"] = user->userId;
    if (auto gameId = HVConfigure::gameId())
        parameters["gameId"] = *gameId;
    parameters["couponId"] = record->couponId;
    parameters["imei"] = HVConfigure::imei().value_or("");
    HVProgressHUD::hv_showLoading("领取中...", HVInterfaceHelper::hv_topVisibleWindow().get());
    VoucherListRef weakPage { this, m_alive };
    HVNetworkHelper::requestCoupoReceivedWithParameters(parameters,
        [weakPage, record](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            if (!success)
                return;
            HVProgressHUD::hv_hide();
            // The count left is not lowered here. The cell still changes to "已领取" on reload,
            // because it tests is_receive before the count.
            record->is_receive = true;
            if (HVCashCouponPageView* page = weakPage.lock())
                page->m_collectionView->reloadData();
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
        });
}

size_t HVCashCouponPageView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVCashCouponPageView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVCashCouponListCell>(
        collectionView.dequeueReusableCell(kReuseIdentifier, indexPath));
    if (!cell || indexPath.item >= m_dataSource.size())
        return cell;
    cell->setCellData(m_dataSource[indexPath.item]);
    VoucherListRef weakPage { this, m_alive };
    // Set again at each fill: a recycled cell would otherwise claim the voucher at its earlier
    // index.
    cell->setReceiveBlock([weakPage, indexPath] {
        if (HVCashCouponPageView* page = weakPage.lock())
            page->sendCouponReceivedRequestWithIndexPath(indexPath);
    });
    return cell;
}

std::optional<ui::Size> HVCashCouponPageView::sizeForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath&)
{
    // The 20 dp taken off are the section's left and right insets of 10 dp, so one cell fills a
    // row: a 375 dp list gives 355 dp cells.
    return ui::Size(collectionView.frame().width() - dp(20), dp(90));
}
