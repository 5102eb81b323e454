/*
 * Shows a group's announcements as a paged list of cards. Being added to a superview builds the
 * views and triggers a pull, and the pull handlers set m_page before the request reads it.
 * replyArrived then replaces or extends m_dataSource and ends the matching refresh control. The
 * group id has to be set before the page is added, since the first load starts there. Callbacks
 * hold the page weakly, so a reply that comes after it is gone is dropped.
 */
#include "platform/im_groups/HVGroupNoticesView.h"

#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVListReply.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVRefresh.h"
#include "platform/im_groups/HVGroupNoticeListCell.h"

#include "os/ui/EmptyStateView.h"
#include "os/ui/Label.h"
#include "os/ui/VisualEffectView.h"

#include <nlohmann/json.hpp>

HVGroupNoticesView::HVGroupNoticesView(const ui::Rect& frame)
    : ui::View(frame)
{
}

void HVGroupNoticesView::didMoveToSuperview()
{
    ui::View::didMoveToSuperview();
    // The superview is null when the page is taken out of one, and an existing list means it was
    // built before. Adding the page again therefore neither rebuilds nor reloads it.
    if (!superview() || m_collectionView)
        return;
    setupUI();
    hv_triggerPullToRefresh(*m_collectionView);
}

void HVGroupNoticesView::setupUI()
{
    m_bar = HVLevelPageBar::build(*this, "群公告", "groupNotices.back", [this] { backEvent(); });
    ui::CollectionViewFlowLayout layout;
    layout.sectionInset = { dp(kInset), dp(kInset), dp(kInset), dp(kInset) };
    layout.minimumLineSpacing = dp(kInset);
    layout.minimumInteritemSpacing = 0;
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVGroupNoticeListCell>(HVGroupNoticeListCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setAllowsSelection(false);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::noticeEmptyView());
    m_collectionView->setAccessibilityIdentifier("groupNotices.list");
    // The page owns the list, which keeps these handlers, so a strong pointer in them would keep
    // the page alive for good. The weak pointer is the base view's, hence the downcasts.
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    hv_addPullToRefreshWithHandler(*m_collectionView, [weakPage] {
        if (auto page = std::static_pointer_cast<HVGroupNoticesView>(weakPage.lock())) {
            page->m_page = 1;
            page->loadGroupNoticeListDataWithMore(false);
        }
    });
    hv_addPagingRefreshWithHandler(*m_collectionView, [weakPage] {
        if (auto page = std::static_pointer_cast<HVGroupNoticesView>(weakPage.lock())) {
            // Counted up before the request, which sends m_page; replyArrived takes the step back
            // if the page does not come.
            ++page->m_page;
            page->loadGroupNoticeListDataWithMore(true);
        }
    });
    m_bar.effectView->contentView()->addSubview(m_collectionView);
    // The list was made with an empty rect and gets its frame only in layoutSubviews.
    setNeedsLayout();
}

void HVGroupNoticesView::layoutSubviews()
{
    ui::View::layoutSubviews();
    // A layout can come before the page is added, when neither the bar nor the list is built.
    if (!m_collectionView)
        return;
    const double barBottom = m_bar.layout(*this);
    const ui::Rect area = bounds();
    m_collectionView->setFrame({ 0, barBottom, area.width(), std::max(0.0, area.height() - barBottom) });
}

void HVGroupNoticesView::loadGroupNoticeListDataWithMore(bool more)
{
    const HVParameters parameters = { { "groupId", m_groupId }, { "page", m_page } };
    // Both callbacks carry more, which tells replyArrived whether to replace or append and which
    // control to end.
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    (void)HVNetworkHelper::requestGroupNoticeListWithParameters(parameters,
        [weakPage, more](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            if (auto page = std::static_pointer_cast<HVGroupNoticesView>(weakPage.lock()))
                page->replyArrived(more, success, data);
        },
        [weakPage, more](const HVError&) {
            if (auto page = std::static_pointer_cast<HVGroupNoticesView>(weakPage.lock()))
                page->replyArrived(more, false, nullptr);
        });
}

void HVGroupNoticesView::endRefreshing(bool more)
{
    if (!m_collectionView)
        return;
    if (more)
        hv_endPagingRefresh(*m_collectionView);
    else
        hv_endPullToRefresh(*m_collectionView);
}

void HVGroupNoticesView::replyArrived(bool more, bool accepted, const nlohmann::json& data)
{
    if (!m_collectionView)
        return;
    // An accepted reply without a "list" counts as a failure too, and the cards already shown
    // stay. The object check comes before the key lookup.
    if (!accepted || !data.is_object() || !data.contains("list")) {
        // The page that did not come is asked for again by the next pull.
        if (more)
            m_page = std::max<int64_t>(1, m_page - 1);
        endRefreshing(more);
        return;
    }
    std::vector<HVGroupNoticeModel> records;
    for (const auto& record : hv_recordsOfList<HVGroupNoticeModel>(data["list"]))
        records.push_back(*record);
    if (!more) {
        // An empty first page also replaces the old cards, so the list can fall back to its empty
        // view.
        m_dataSource = std::move(records);
        m_collectionView->reloadData();
        hv_endPullToRefresh(*m_collectionView);
    } else if (!records.empty()) {
        // Cards already in the list keep their measured heights; only the added ones are measured.
        m_dataSource.insert(m_dataSource.end(), records.begin(), records.end());
        m_collectionView->reloadData();
        hv_endPagingRefresh(*m_collectionView);
    } else {
        // An empty further page marks the end of the list; nothing was added, so there is no
        // reload.
        hv_endRefreshingWithNoMoreData(*m_collectionView);
    }
}

std::shared_ptr<ui::CollectionViewCell> HVGroupNoticesView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVGroupNoticeListCell>(
        collectionView.dequeueReusableCell(HVGroupNoticeListCell::kReuseIdentifier, indexPath));
    if (cell && indexPath.item < m_dataSource.size())
        cell->setModel(m_dataSource[indexPath.item]);
    return cell;
}

std::optional<ui::Size> HVGroupNoticesView::sizeForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    if (indexPath.item >= m_dataSource.size())
        return std::nullopt;
    // Taken by reference so that the measured height stays in m_dataSource and later queries skip
    // the text measurement.
    HVGroupNoticeModel& model = m_dataSource[indexPath.item];
    if (model.cellHeight <= 0)
        model.cellHeight = HVGroupNoticeListCell::cellHeight(model, collectionView.bounds().width());
    // cellHeight takes the list's full width, while the item is narrower by the section inset on
    // both sides: 375 gives 343 where dp(16) is 16.
    return ui::Size { bounds().width() - 2 * dp(kInset), model.cellHeight };
}

void HVGroupNoticesView::backEvent()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}
