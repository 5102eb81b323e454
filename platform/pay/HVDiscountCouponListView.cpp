/*
 * Shows the claimable discount coupons as a paged, single-column list and claims one when its
 * button is tapped. The loader asks for a page, the reply's records go into the data source, and
 * the cells draw from those shared records. A claim sets the flag on the same record and reloads,
 * which is how the button changes without another list request. Replies and cell blocks reach the
 * view through a liveness token, since they can outlast it.
 */
#include "platform/pay/HVDiscountCouponListView.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVListReply.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVUserInfo.h"
#include "platform/pay/HVDiscountCouponListCell.h"

#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

// A raw pointer paired with a token that expires with the view. lock() does not keep the view
// alive, so its result is for immediate use on the thread that destroys the view, not for storing.
struct DiscountListRef {
    HVDiscountCouponListView* page;
    std::weak_ptr<int> alive;
    HVDiscountCouponListView* lock() const { return alive.expired() ? nullptr : page; }
};

} // namespace

HVDiscountCouponListView::HVDiscountCouponListView()
{
    ui::CollectionViewFlowLayout layout;
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    layout.sectionInset = ui::EdgeInsets { dp(10), dp(10), dp(10), dp(10) };
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVDiscountCouponListCell>(kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::discountCouponEmptyView());
    m_loader.attach(m_collectionView, [this](bool more) { loadCouponListDataWithMore(more); });
    addSubview(m_collectionView);
    // This comes last because the refresh needs the attached loader and the collection view to be
    // in place.
    m_loader.triggerRefresh();
}

void HVDiscountCouponListView::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_collectionView->setFrame(ui::Rect(0, 0, bounds().width(), bounds().height()));
}

void HVDiscountCouponListView::listDidAppear()
{
    // The constructor has already triggered the first load, so an appearance before its answer
    // does not trigger another.
    if (m_loader.hasAnswered())
        m_loader.triggerRefresh();
}

void HVDiscountCouponListView::loadCouponListDataWithMore(bool more)
{
    HVParameters parameters;
    parameters["page"] = m_loader.page();
    parameters["type"] = "list";
    if (const auto& user = HVGlobal::global().userInfo())
        parameters["userId"] = user->userId;
    if (auto gameId = HVConfigure::gameId())
        parameters["gameId"] = *gameId;

    DiscountListRef weakPage { this, m_alive };
    // Shared by the failure callback and by replies without a usable list, so both end the load
    // through missed() with the same `more` flag.
    auto notLoaded = [weakPage, more] {
        if (HVDiscountCouponListView* page = weakPage.lock())
            page->m_loader.missed(more);
    };
    HVNetworkHelper::requestDiscountCouponListWithParameters(parameters,
        [weakPage, more, notLoaded](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            HVDiscountCouponListView* page = weakPage.lock();
            if (!page)
                return;
            if (!hv_replyHasList(success, data)) {
                notLoaded();
                return;
            }
            page->m_loader.took(more, hv_recordsOfList<HVDiscountCoupon>(data["list"]), page->m_dataSource);
        },
        [notLoaded](const HVError&) { notLoaded(); });
}

void HVDiscountCouponListView::couponReceiveWithIndexPath(const ui::IndexPath& indexPath)
{
    // The path was captured when the cell was drawn, and the list may have become shorter since.
    if (indexPath.item >= m_dataSource.size())
        return;
    // Holding the record itself, not its index, lets the reply mark the tapped coupon even if a
    // refresh has replaced or reordered the list meanwhile.
    auto record = m_dataSource[indexPath.item];
    HVParameters parameters;
    if (const auto& user = HVGlobal::global().userInfo())
        parameters["userId"] = user->userId;
    parameters["tid"] = record->id;
    HVProgressHUD::hv_showLoading("领取中...", HVInterfaceHelper::hv_topVisibleWindow().get());
    DiscountListRef weakPage { this, m_alive };
    HVNetworkHelper::requestDiscountCouponReceiveWithParameters(parameters,
        [weakPage, record](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            if (!success)
                return;
            HVProgressHUD::hv_hide();
            // The record is updated whether or not the view still exists; only the reload needs
            // the view.
            record->is_receive = true;
            if (HVDiscountCouponListView* page = weakPage.lock())
                page->m_collectionView->reloadData();
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
        });
}

size_t HVDiscountCouponListView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVDiscountCouponListView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVDiscountCouponListCell>(
        collectionView.dequeueReusableCell(kReuseIdentifier, indexPath));
    if (!cell || indexPath.item >= m_dataSource.size())
        return cell;
    cell->setModel(m_dataSource[indexPath.item]);
    DiscountListRef weakPage { this, m_alive };
    // The block is set again on every draw, so a reused cell claims the coupon of its present row
    // and not that of its former one.
    cell->setReceiveBlock([weakPage, indexPath] {
        if (HVDiscountCouponListView* page = weakPage.lock())
            page->couponReceiveWithIndexPath(indexPath);
    });
    return cell;
}

std::optional<ui::Size> HVDiscountCouponListView::sizeForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath&)
{
    // The dp(20) is the left and right section insets together, so one cell fills a row.
    return ui::Size(collectionView.frame().width() - dp(20), dp(90));
}
