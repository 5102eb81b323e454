/*
 * Lets the player pick one discount coupon for a payment, or none, and announces the choice by
 * notification. Setting the pay info starts the load, whose request carries the amount; each reply
 * then has the earlier choice marked on its new records. Picking and declining both end in
 * postSelection, which raises m_closing, posts the choice and closes the picker half a second
 * later. While m_closing is set, further picks, the cancel button and the back button are ignored,
 * so one visit posts one choice at most.
 */
#include "platform/pay/HVDiscountCouponView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVListReply.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserInfo.h"
#include "platform/pay/HVDiscountCouponCell.h"
#include "platform/pay/HVDiscountCouponExplainView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace {

// Lets a late reply find out whether the picker still exists before it touches it; the weak token
// expires with the view's own m_alive.
struct PickerRef {
    HVDiscountCouponView* page;
    std::weak_ptr<int> alive;
    HVDiscountCouponView* lock() const { return alive.expired() ? nullptr : page; }
};

} // namespace

HVDiscountCouponView::HVDiscountCouponView()
{
    setBackgroundColor(hv_themeBgColor());
    // No refresh is triggered here: the load waits for setPayInfo, so that the amount can go into
    // the first request.
    setupUI();
}

void HVDiscountCouponView::setupUI()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_backButton->setAccessibilityIdentifier("hv_coupon_back");
    m_titleLabel = hvform::titleLabel("优惠券");
    m_explainButton = std::make_shared<ui::Button>();
    // The button is still added and works without a picture when the resource is not found.
    if (auto image = hv_imagePathForResource("coupon_explain"))
        m_explainButton->setImage(*image);
    m_explainButton->setAccessibilityIdentifier("hv_coupon_explain");
    m_explainButton->addTouchUpInsideAction([this](ui::Button&) { explainButtonEvent(); });
    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_explainButton);

    m_cancelButton = std::make_shared<ui::Button>();
    m_cancelButton->setTitle("不使用优惠券");
    m_cancelButton->setTitleFont(hv_mediumFontOfSize(16));
    m_cancelButton->setTitleColor(hv_LightWhiteColor());
    m_cancelButton->setBackgroundColor(hv_themeColor());
    m_cancelButton->setCornerRadius(dp(10));
    m_cancelButton->setClipsToBounds(true);
    m_cancelButton->addTouchUpInsideAction([this](ui::Button&) { cancelButtonEvent(); });
    addSubview(m_cancelButton);

    m_collectionView = std::make_shared<ui::CollectionView>();
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVDiscountCouponCell>(kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::discountCouponEmptyView());
    m_loader.attach(m_collectionView, [this](bool more) { loadCouponListDataWithMore(more); });
    // The list lies directly below the cancel button.
    insertSubview(m_collectionView, subviews().size() - 1);
}

void HVDiscountCouponView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    layoutUI();
}

void HVDiscountCouponView::layoutUI()
{
    const ui::Size size = bounds().size;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    // The back button's middle line, dp(35), aligns the whole top row: the title and the explain
    // button are both centred on it.
    const double centerY = m_backButton->frame().midY();
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect((size.width - title.width) / 2, centerY - title.height / 2, title.width, title.height));
    m_explainButton->setFrame(ui::Rect(size.width - dp(40), centerY - dp(15), dp(30), dp(30)));
    const double top = m_backButton->frame().maxY();
    m_collectionView->setFrame(ui::Rect(0, top, size.width, size.height - top));
    ui::CollectionViewFlowLayout layout;
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    // The bottom inset equals the cancel button's dp(46) plus its dp(20) margin. The list runs
    // underneath that button, and the inset lets the last coupon scroll clear of it.
    layout.sectionInset = ui::EdgeInsets { dp(10), dp(10), dp(66), dp(10) };
    m_collectionView->setCollectionViewLayout(layout);
    m_cancelButton->setFrame(ui::Rect(dp(20), size.height - dp(66), size.width - dp(40), dp(46)));
}

void HVDiscountCouponView::setPayInfo(std::shared_ptr<HVProductPayInfo> payInfo)
{
    // The info is stored before the refresh because the load reads the amount from it. A null info
    // is accepted, and the request then has no amount.
    m_payInfo = std::move(payInfo);
    m_loader.triggerRefresh();
}

void HVDiscountCouponView::loadCouponListDataWithMore(bool more)
{
    HVParameters parameters;
    parameters["page"] = m_loader.page();
    parameters["type"] = "normal";
    if (const auto& user = HVGlobal::global().userInfo())
        parameters["userId"] = user->userId;
    if (auto gameId = HVConfigure::gameId())
        parameters["gameId"] = *gameId;
    if (m_payInfo)
        parameters["amount"] = m_payInfo->money;

    PickerRef weakPage { this, m_alive };
    auto notLoaded = [weakPage, more] {
        if (HVDiscountCouponView* page = weakPage.lock())
            page->m_loader.missed(more);
    };
    HVNetworkHelper::requestDiscountCouponListWithParameters(parameters,
        [weakPage, more, notLoaded](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            HVDiscountCouponView* page = weakPage.lock();
            if (!page)
                return;
            if (!hv_replyHasList(success, data)) {
                notLoaded();
                return;
            }
            // The load is finished in two steps so that the selection can be marked on the new
            // records after take() has stored them and before arrived() completes the load.
            const bool empty = page->m_loader.take(
                more, hv_recordsOfList<HVDiscountCoupon>(data["list"]), page->m_dataSource);
            page->updateSelectedCoupons();
            page->m_loader.arrived(more, empty);
        },
        [notLoaded](const HVError&) { notLoaded(); });
}

// Matches by id because a reload brings new record objects, while m_selectedCoupon may still point
// to one from an earlier load. An empty id stands for no coupon and must not match anything. The
// search stops at the first match, so a duplicate id does not put the tag on two rows.
void HVDiscountCouponView::updateSelectedCoupons()
{
    if (!m_selectedCoupon || m_selectedCoupon->id.empty())
        return;
    for (size_t i = 0; i < m_dataSource.size(); ++i) {
        if (m_dataSource[i]->id == m_selectedCoupon->id) {
            m_dataSource[i]->selected = true;
            m_selectedIndexPath = ui::IndexPath { 0, i };
            return;
        }
    }
}

size_t HVDiscountCouponView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVDiscountCouponView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVDiscountCouponCell>(collectionView.dequeueReusableCell(kReuseIdentifier, indexPath));
    if (cell && indexPath.item < m_dataSource.size())
        cell->setModel(m_dataSource[indexPath.item]);
    return cell;
}

std::optional<ui::Size> HVDiscountCouponView::sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    return ui::Size(collectionView.frame().width() - dp(20), dp(90));
}

void HVDiscountCouponView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (m_closing || indexPath.item >= m_dataSource.size())
        return;
    // Tapping the current choice again does nothing: no second notification, and the picker stays
    // open.
    if (m_selectedIndexPath && m_selectedIndexPath->item == indexPath.item)
        return;
    // The remembered index may lie beyond a list that has since become shorter. Clearing the old
    // flag before setting the new one keeps the tag from staying on the previous row.
    if (m_selectedIndexPath && m_selectedIndexPath->item < m_dataSource.size())
        m_dataSource[m_selectedIndexPath->item]->selected = false;
    auto coupon = m_dataSource[indexPath.item];
    coupon->selected = true;
    m_selectedCoupon = coupon;
    m_selectedIndexPath = ui::IndexPath { 0, indexPath.item };
    // Both the old and the new row change, and the cells read the flag only in setModel, so the
    // list is drawn again.
    m_collectionView->reloadData();
    postSelection(coupon);
}

void HVDiscountCouponView::cancelButtonEvent()
{
    if (m_closing)
        return;
    m_selectedIndexPath.reset();
    // A blank base record, not a null pointer, says that no coupon is wanted; postSelection reads
    // its fields without a null check.
    m_selectedCoupon = std::make_shared<HVDiscountCouponBase>();
    postSelection(m_selectedCoupon);
}

void HVDiscountCouponView::postSelection(const std::shared_ptr<HVDiscountCouponBase>& coupon)
{
    // Raised before the notification goes out, so that the guards already hold while observers run
    // and throughout the delay.
    m_closing = true;
    // Empty fields are left out. A coupon with id "12" and money "6" gives
    // {"coupon":{"id":"12","money":"6"}}, and declining gives {"coupon":{}}.
    nlohmann::json record = nlohmann::json::object();
    if (!coupon->id.empty())
        record["id"] = coupon->id;
    if (!coupon->money.empty())
        record["money"] = coupon->money;
    HVNotification::postNotificationName(
        HVNotification_DiscountCoupon_Selected, coupon, nlohmann::json { { "coupon", record } });
    // The strong reference keeps the picker alive until the delayed close has run. It requires the
    // view to be owned by a shared_ptr; shared_from_this throws otherwise.
    auto self = std::static_pointer_cast<HVDiscountCouponView>(shared_from_this());
    foundation::dispatchMainAfter(std::chrono::milliseconds(500), [self] { self->back(); });
}

void HVDiscountCouponView::backEvent()
{
    // The delayed close is already scheduled by then and calls back() directly, so this guard does
    // not stop it.
    if (m_closing)
        return;
    back();
}

void HVDiscountCouponView::back()
{
    // The controller is looked up at the moment of closing, since it may be gone once the delay is
    // over.
    auto controller = HVInterfaceHelper::userController();
    if (!controller)
        return;
    // A delayed close takes only the picker itself off, never the page
    // beneath it.
    if (m_closing && controller->topView().get() != this)
        return;
    controller->popViewAnimated(true);
}

void HVDiscountCouponView::explainButtonEvent()
{
    // Each tap builds a new overlay at the picker's present size. Added last, it covers the list
    // and the buttons until it removes itself.
    auto explain = std::make_shared<HVDiscountCouponExplainView>(ui::Rect(0, 0, bounds().width(), bounds().height()));
    addSubview(explain);
}
