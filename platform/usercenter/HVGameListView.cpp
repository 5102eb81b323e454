#include "platform/usercenter/HVGameListView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVRefresh.h"
#include "platform/core/HVSDKResource.h"
#include "platform/usercenter/HVGameListCell.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

HVGameListView::HVGameListView()
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = std::make_shared<ui::Button>();
    if (auto image = hv_imagePathForResource("arrow_back"))
        m_backButton->setImage(*image);
    m_backButton->setBackgroundColor(hv_mediumDarkBgColor());
    m_backButton->setCornerRadius(dp(15));
    m_backButton->setClipsToBounds(true);
    m_backButton->addTouchUpInsideAction([this](ui::Button&) { backEvent(); });
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setText("更多游戏");
    m_titleLabel->setFont(hv_mediumFontOfSize(15));
    m_titleLabel->setTextColor(hv_themeColor());
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);

    ui::CollectionViewFlowLayout layout;
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    layout.sectionInset = ui::EdgeInsets { 0, dp(20), dp(20), dp(20) };
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVGameListCell>(HVGameListCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::normalEmptyView());
    hv_addPullToRefreshWithHandler(*m_collectionView, [this] {
        m_currentPage = 1;
        sendGameListRequestWithLoadMore(false);
    });
    hv_addPagingRefreshWithHandler(*m_collectionView, [this] {
        m_currentPage += 1;
        sendGameListRequestWithLoadMore(true);
    });
    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_collectionView);
    hv_triggerPullToRefresh(*m_collectionView);
}

void HVGameListView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    // Centred on the landscape panel's width, also in a portrait game.
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    m_titleLabel->setFrame(ui::Rect((HVInterfaceHelper::hv_interfaceHorizontalWidth() - title.width) / 2,
        m_backButton->frame().midY() - title.height / 2, title.width, title.height));
    const double top = m_titleLabel->frame().maxY() + dp(20);
    m_collectionView->setFrame(ui::Rect(0, top, size.width, size.height - top));
}

void HVGameListView::endGameListRefresh(bool loadMore)
{
    if (loadMore)
        hv_endPagingRefresh(*m_collectionView);
    else
        hv_endPullToRefresh(*m_collectionView);
}

void HVGameListView::sendGameListRequestWithLoadMore(bool loadMore)
{
    HVParameters parameters = { { "gameId", HVConfigure::gameId().value_or("") },
        { "cpsName", HVConfigure::chanelName() }, { "deviceType", HVConfigure::deviceType() },
        { "page", m_currentPage } };
    std::weak_ptr<int> alive = m_alive;
    HVGameListView* page = this;
    // A page that did not arrive is asked for again by the next pull-up.
    auto takeBack = [alive, page, loadMore] {
        if (alive.expired())
            return;
        if (loadMore)
            page->m_currentPage -= 1;
        page->endGameListRefresh(loadMore);
    };
    HVNetworkHelper::requestGameListWithParameters(parameters,
        [alive, page, loadMore, takeBack](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            if (alive.expired())
                return;
            if (!success || !data.is_object() || !data.contains("list")) {
                takeBack();
                return;
            }
            std::vector<std::shared_ptr<HVGameCellData>> games;
            if (data["list"].is_array()) {
                for (const auto& item : data["list"]) {
                    if (item.is_object())
                        games.push_back(std::make_shared<HVGameCellData>(item.get<HVGameCellData>()));
                }
            }
            if (!loadMore) {
                page->m_dataSource = std::move(games);
                page->m_collectionView->reloadData();
                hv_endPullToRefresh(*page->m_collectionView);
            } else if (!games.empty()) {
                page->m_dataSource.insert(page->m_dataSource.end(), games.begin(), games.end());
                page->m_collectionView->reloadData();
                hv_endPagingRefresh(*page->m_collectionView);
            } else {
                hv_endRefreshingWithNoMoreData(*page->m_collectionView);
            }
        },
        [takeBack](const HVError&) { takeBack(); });
}

void HVGameListView::backEvent()
{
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
    if (cell && indexPath.item < m_dataSource.size())
        cell->setCellData(m_dataSource[indexPath.item]);
    return cell;
}

std::optional<ui::Size> HVGameListView::sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    return ui::Size(collectionView.bounds().width() - dp(40), dp(80));
}
