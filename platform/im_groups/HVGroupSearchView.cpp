/*
 * Runs a keyword search for groups and shows the replies as rows of a grid that is built late,
 * when the first answer or failure comes in. Both the search button and the keyboard go through
 * startSearch, which resets the page number before the request is sent; the grid's footer raises
 * that number and asks for more. Each request carries the search count it was sent under, and both
 * reply paths compare it with the current count before they touch the rows or the page number. The
 * grid reads its rows straight from m_results, so that vector changes first and the reload
 * follows.
 */
#include "platform/im_groups/HVGroupSearchView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVListReply.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVRefresh.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_groups/HVGroupPageParts.h"
#include "platform/im_groups/HVGroupSearchCell.h"

#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/TextField.h"
#include "os/ui/VisualEffectView.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kGroupSearchBarMargin = 30;
constexpr double kGroupSearchButtonWidthInBar = 31;
constexpr double kGroupSearchFieldGap = 10;
constexpr double kGroupSearchGridTop = 60;
constexpr double kGroupSearchRowHeight = 72;

} // namespace

HVGroupSearchView::HVGroupSearchView(const ui::Rect& frame)
    : ui::View(frame)
{
    // Just the bar is built here. The grid's paging handler needs weak_from_this, which yields an
    // empty pointer until the constructor has finished and a shared_ptr owns the page.
    setuNavigationBar();
}

void HVGroupSearchView::setuNavigationBar()
{
    m_bar = HVLevelPageBar::build(*this, "", "searchBackButton", [this] { backEvent(); });

    m_searchButton = std::make_shared<ui::Button>();
    m_searchButton->setTitle("搜索");
    m_searchButton->setTitleColor(hv_themeColor());
    m_searchButton->setTitleFont(hv_regularFontOfSize(14));
    // The handler holds a bare this because the page owns the button; a shared_ptr here would make
    // a cycle that keeps the page alive.
    m_searchButton->addTouchUpInsideAction([this](ui::Button&) { searchButtonEventWithSender(); });
    m_bar.barView->addSubview(m_searchButton);

    m_searchTextField = hv_groupSearchField("搜索群聊");
    m_searchTextField->setShouldReturnHandler([this](ui::TextField&) { return textFieldShouldReturn(); });
    m_bar.barView->addSubview(m_searchTextField);
}

const std::shared_ptr<ui::CollectionView>& HVGroupSearchView::collectionView()
{
    if (m_collectionView)
        return m_collectionView;
    ui::CollectionViewFlowLayout layout;
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = dp(10);
    layout.sectionInset = ui::EdgeInsets { 0, dp(30), dp(10), dp(30) };
    // The item is as wide as the grid less its two side insets, so a line has room for one item
    // and the grid reads as a list.
    layout.itemSize = { bounds().width() - 2 * dp(30), dp(kGroupSearchRowHeight) };
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->setAllowsSelection(false);
    m_collectionView->registerClass<HVGroupSearchCell>(HVGroupSearchCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    // The page owns the grid and the grid keeps this handler, so a strong pointer would hold both
    // alive for good.
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    hv_addPagingRefreshWithHandler(*m_collectionView, [weakPage] {
        auto page = std::static_pointer_cast<HVGroupSearchView>(weakPage.lock());
        if (!page)
            return;
        // The number goes up before the request because the request reads m_page. With page 2
        // loaded, a pull asks for 3; if that fails, loadFailed puts 2 back and the next pull asks
        // for 3 again.
        ++page->m_page;
        page->loadGroupListWithLoadMore(true);
    });
    addSubview(m_collectionView);
    // The grid was made with an empty frame and gets its real one in layoutSubviews.
    setNeedsLayout();
    return m_collectionView;
}

void HVGroupSearchView::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_bar.layout(*this);
    const double width = bounds().width();
    const double barHeight = m_bar.barView->bounds().height();
    const ui::Size title = m_searchButton->sizeThatFits({ 0, 0 });
    // The button has a fixed width and is centred vertically by its title's height. It is placed
    // before the field, whose right end is measured from it.
    m_searchButton->setFrame({ width - dp(kGroupSearchBarMargin) - dp(kGroupSearchButtonWidthInBar), (barHeight - title.height) / 2,
        dp(kGroupSearchButtonWidthInBar), title.height });
    // The back button is the bar's first subview.
    const double fieldLeft = m_bar.barView->subviews().front()->frame().maxX() + dp(kGroupSearchFieldGap);
    // The field takes what is left between the back button and the search button; on a very narrow
    // page the width stops at 0 instead of going negative.
    m_searchTextField->setFrame(
        { fieldLeft, 0, std::max(0.0, m_searchButton->frame().minX() - dp(kGroupSearchFieldGap) - fieldLeft), barHeight });
    // Tests the member rather than calling collectionView(), which would build the grid during
    // layout, before any reply.
    if (m_collectionView)
        m_collectionView->setFrame({ 0, dp(kGroupSearchGridTop), width, bounds().height() - dp(kGroupSearchGridTop) });
}

bool HVGroupSearchView::startSearch()
{
    // An empty field leaves the page number, the rows and the search count as they were, so a
    // running search still delivers its reply.
    if (m_searchTextField->text().empty()) {
        HVProgressHUD::hv_showWarn("请填写群聊名称！", nullptr);
        return false;
    }
    m_page = 1;
    loadGroupListWithLoadMore(false);
    return true;
}

void HVGroupSearchView::searchButtonEventWithSender()
{
    startSearch();
}

bool HVGroupSearchView::textFieldShouldReturn()
{
    return startSearch();
}

void HVGroupSearchView::loadGroupListWithLoadMore(bool loadMore)
{
    // A new search replaces the one before it: its late pages must not mix
    // into the new rows.
    if (!loadMore)
        ++m_search;
    // Without a user the id is sent as empty text, and the request still goes out.
    const auto& user = HVGlobal::global().userInfo();
    const HVParameters parameters = { { "userId", user ? user->userId : std::string() },
        { "gameId", HVConfigure::gameId().value_or("") }, { "page", m_page },
        { "keyword", m_searchTextField->text() } };
    // The callbacks own the page until the answer comes, so a reply that arrives after the page
    // was closed still finds a live object. This needs the page to be held by a shared_ptr.
    auto page = std::static_pointer_cast<HVGroupSearchView>(shared_from_this());
    // Copied now, as m_search may have moved on by the time of the reply. If search 1 is still
    // running when search 2 starts, its reply carries 1, meets 2 and is dropped.
    const uint64_t search = m_search;
    (void)HVNetworkHelper::requestGroupSearchWithParameters(parameters,
        [page, search, loadMore](bool, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // The success flag is not passed on: replyArrived judges a reply by whether its data
            // holds a "list".
            page->replyArrived(search, loadMore, data);
        },
        [page, search, loadMore](const HVError&) { page->loadFailed(search, loadMore); });
}

void HVGroupSearchView::replyArrived(uint64_t search, bool loadMore, const nlohmann::json& data)
{
    if (search != m_search)
        return;
    // Creates the grid if this is the first answer, ahead of the check below, so a refused reply
    // leaves a grid too.
    ui::CollectionView& grid = *collectionView();
    if (!data.is_object() || !data.contains("list")) {
        loadFailed(search, loadMore);
        return;
    }
    std::vector<HVGroupSearchModel> rows;
    for (const auto& record : hv_recordsOfList<HVGroupSearchModel>(data["list"]))
        rows.push_back(*record);
    if (!loadMore) {
        m_results = std::move(rows);
        // A new search may page again, also after an earlier one ran out.
        hv_endPullToRefresh(grid);
        grid.reloadData();
        // When nothing was found the keyboard stays up, ready for another keyword.
        if (!m_results.empty())
            m_searchTextField->resignFirstResponder();
    } else if (!rows.empty()) {
        m_results.insert(m_results.end(), rows.begin(), rows.end());
        grid.reloadData();
        hv_endPagingRefresh(grid);
    } else {
        // m_page keeps the number of the empty page; startSearch sets it back to 1.
        hv_endRefreshingWithNoMoreData(grid);
    }
}

void HVGroupSearchView::loadFailed(uint64_t search, bool loadMore)
{
    if (search != m_search)
        return;
    ui::CollectionView& grid = *collectionView();
    // A failed first page has no footer to end and no page number to step back, and the rows
    // already shown stay.
    if (!loadMore)
        return;
    // The page that did not come is asked for again by the next pull.
    m_page = std::max<int64_t>(1, m_page - 1);
    hv_endPagingRefresh(grid);
}

size_t HVGroupSearchView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_results.size();
}

std::shared_ptr<ui::CollectionViewCell> HVGroupSearchView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVGroupSearchCell>(
        collectionView.dequeueReusableCell(HVGroupSearchCell::kReuseIdentifier, indexPath));
    // The index is checked against the current rows, so one beyond them does not read past the
    // vector.
    if (cell && indexPath.item < m_results.size())
        cell->setupCellData(m_results[indexPath.item]);
    return cell;
}

void HVGroupSearchView::backEvent()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}
