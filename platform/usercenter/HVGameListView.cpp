/*
 * Builds a one-column list of games and feeds it page by page. A page loader decides when to ask:
 * it calls the request method, which hands the outcome back to the loader as either records or a
 * miss. The records go into one vector, which the collection view reads through the data source
 * methods for its count and cells. The first request goes out during construction, so the loader
 * is attached before its refresh is triggered.
 */
#include "platform/usercenter/HVGameListView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVListReply.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/usercenter/HVGameListCell.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

HVGameListView::HVGameListView()
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("更多游戏");

    ui::CollectionViewFlowLayout layout;
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    layout.sectionInset = ui::EdgeInsets { 0, dp(20), dp(20), dp(20) };
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    // Must name the same class that cellForItemAtIndexPath casts to, since that cast is unchecked.
    m_collectionView->registerClass<HVGameListCell>(HVGameListCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::normalEmptyView());
    m_loader.attach(m_collectionView, [this](bool loadMore) { sendGameListRequestWithLoadMore(loadMore); });
    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_collectionView);
    // Comes last because it starts the first request, which needs the callback and the collection
    // view attached above.
    m_loader.triggerRefresh();
}

void HVGameListView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    // Centred on the landscape panel's width, also in a portrait game.
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    // With a panel 600 wide and a title 80 by 20, x is (600 - 80) / 2 = 260. The title shares the
    // back button's vertical middle, so with dp(1) as 1 its y is 35 - 10 = 25.
    m_titleLabel->setFrame(ui::Rect((HVInterfaceHelper::hv_interfaceHorizontalWidth() - title.width) / 2,
        m_backButton->frame().midY() - title.height / 2, title.width, title.height));
    const double top = m_titleLabel->frame().maxY() + dp(20);
    m_collectionView->setFrame(ui::Rect(0, top, size.width, size.height - top));
}

void HVGameListView::sendGameListRequestWithLoadMore(bool loadMore)
{
    HVParameters parameters = { { "gameId", HVConfigure::gameId().value_or("") },
        { "cpsName", HVConfigure::chanelName() }, { "deviceType", HVConfigure::deviceType() },
        { "page", m_loader.page() } };
    // The reply may come after the page is gone. The raw pointer beside this token may be used
    // only while the token has not expired.
    std::weak_ptr<int> alive = m_alive;
    HVGameListView* page = this;
    auto notLoaded = [alive, page, loadMore] {
        if (!alive.expired())
            page->m_loader.missed(loadMore);
    };
    HVNetworkHelper::requestGameListWithParameters(parameters,
        [alive, page, loadMore, notLoaded](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            if (alive.expired())
                return;
            // A refused reply, or one without a list, takes the same path as a network failure, so
            // the loader counts the page as missed and the records already shown stay.
            if (!hv_replyHasList(success, data)) {
                notLoaded();
                return;
            }
            page->m_loader.took(loadMore, hv_recordsOfList<HVGameCellData>(data["list"]), page->m_dataSource);
        },
        [notLoaded](const HVError&) { notLoaded(); });
}

void HVGameListView::backEvent()
{
    // The controller is fetched at the moment of the tap, and without one the tap does nothing.
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

size_t HVGameListView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVGameListView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVGameListCell>(
        collectionView.dequeueReusableCell(HVGameListCell::kReuseIdentifier, indexPath));
    // An index past the end of the records returns the cell without filling it, rather than
    // reading outside the vector.
    if (cell && indexPath.item < m_dataSource.size())
        cell->setCellData(m_dataSource[indexPath.item]);
    return cell;
}

std::optional<ui::Size> HVGameListView::sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    // dp(40) is the left and right section insets together, dp(20) each, so one cell fills a row.
    return ui::Size(collectionView.bounds().width() - dp(40), dp(80));
}
