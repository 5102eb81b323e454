/*
 * Runs the notice list page: it fetches the notices, shows them as cards and opens the one tapped.
 * The page is its collection view's data source and delegate, and the first load goes through the
 * same pull to refresh as later ones. A reply with a list replaces m_dataSource and reloads the
 * view, whose callbacks then read from it. Going back and opening a notice both go through the
 * panel's user controller.
 */
#include "platform/usercenter/HVUserNoticeView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVListReply.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVRefresh.h"
#include "platform/core/HVSDKResource.h"
#include "platform/usercenter/HVNoticeDetailView.h"
#include "platform/usercenter/HVUserController.h"
#include "platform/usercenter/HVUserNoticeCell.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <nlohmann/json.hpp>

HVUserNoticeView::HVUserNoticeView()
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("活动公告");

    ui::CollectionViewFlowLayout layout;
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    layout.sectionInset = ui::EdgeInsets { 0, dp(20), dp(20), dp(20) };
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVUserNoticeCell>(HVUserNoticeCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::noticeEmptyView());
    hv_addPullToRefreshWithHandler(*m_collectionView, [this] { sendNoticeListReuest(); });
    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_collectionView);
    // Comes last because it relies on the handler registered above, and by then the data source
    // and delegate are set too.
    hv_triggerPullToRefresh(*m_collectionView);
}

void HVUserNoticeView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect(
        (size.width - title.width) / 2, m_backButton->frame().midY() - title.height / 2, title.width, title.height));
    // The button spans 20 to 50 dp, so its middle is at 35. A title 22 high then runs from 24 to
    // 46, and the list starts at 66 and fills the rest of the page.
    const double top = m_titleLabel->frame().maxY() + dp(20);
    m_collectionView->setFrame(ui::Rect(0, top, size.width, size.height - top));
}

void HVUserNoticeView::sendNoticeListReuest()
{
    HVParameters parameters = { { "gameId", HVConfigure::gameId().value_or("") },
        { "cpsName", HVConfigure::chanelName() } };
    // The reply can arrive after the page is gone. The blocks hold the page as a bare pointer and
    // must find this token unexpired before they use it.
    std::weak_ptr<int> alive = m_alive;
    HVUserNoticeView* page = this;
    HVNetworkHelper::requestNoticeWithParameters(parameters,
        [alive, page](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            if (alive.expired())
                return;
            // A reply that fails this test leaves the notices already shown in place; the refresh
            // is ended either way. The list is replaced before reloadData, which makes the view
            // ask for the count and the cells again.
            if (hv_replyHasList(success, data)) {
                page->m_dataSource = hv_recordsOfList<HVNoticeModel>(data["list"]);
                page->m_collectionView->reloadData();
            }
            hv_endPullToRefresh(*page->m_collectionView);
        },
        [alive, page](const HVError&) {
            // A page that is gone has no refresh left to end.
            if (!alive.expired())
                hv_endPullToRefresh(*page->m_collectionView);
        });
}

void HVUserNoticeView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

size_t HVUserNoticeView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVUserNoticeView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    // The static cast holds because the constructor registered HVUserNoticeCell under this
    // identifier.
    auto cell = std::static_pointer_cast<HVUserNoticeCell>(
        collectionView.dequeueReusableCell(HVUserNoticeCell::kReuseIdentifier, indexPath));
    if (cell && indexPath.item < m_dataSource.size())
        cell->setModel(m_dataSource[indexPath.item]);
    return cell;
}

void HVUserNoticeView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    // Guards the index against a list that has become shorter since the tapped card was laid out.
    if (indexPath.item >= m_dataSource.size())
        return;
    auto detail = std::make_shared<HVNoticeDetailView>();
    detail->setModel(m_dataSource[indexPath.item]);
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(detail, true);
}

std::optional<ui::Size> HVUserNoticeView::sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    // The 40 dp match the section's left and right insets of 20 each, giving one card per row: 335
    // in a view 375 wide. The height is fixed, so the cell's rows must fit in it: 16 above, a
    // title of 18, a gap of 8 and a date of 16 make 58 of the 76.
    return ui::Size(collectionView.bounds().width() - dp(40), dp(76));
}
