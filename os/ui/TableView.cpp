/*
 * Lays out sections of rows from top to bottom and turns row changes into moves of the existing
 * items. prepareLayout asks the data source for counts and the delegate for heights, and makeView
 * asks them for the views of the resulting elements. The row counts stored by that layout answer
 * later queries and serve as the old state when an update is applied. Inserts, deletions and
 * reloads are gathered in one batch and applied when the outermost endUpdates is reached, so the
 * data source must already hold the new rows by then.
 */
#include "os/ui/TableView.h"

#include "os/foundation/SystemLog.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/TableRowSwipeRecognizer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace ui {

namespace {

// A height as given when it is a finite number above 0, else 0.
double validHeight(std::optional<double> height, double fallback)
{
    // The fallback stands in only for a missing height: a delegate that answers -5 gets 0, not the
    // fallback.
    const double value = height.value_or(fallback);
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

TableView::TableView(const Rect& frame, TableViewStyle style)
    : CellScrollView(frame)
    , m_style(style)
{
    // A stroke counts only over a row that offers actions for its edge, or
    // to close the open row; otherwise it stays with the views around.
    auto offers = [this](Point start, SwipeEdge edge) {
        // While a row is open, strokes in both directions are accepted wherever they start,
        // without asking the delegate.
        if (m_swipedRow)
            return true;
        const std::optional<IndexPath> indexPath = indexPathForItemAtPoint(start);
        // No swipe is offered while rows are being picked by multiple selection, or where the
        // stroke starts on no row.
        if (!m_delegate || !indexPath || editsWithMultipleSelection())
            return false;
        const std::optional<SwipeActionsConfiguration> configuration = edge == SwipeEdge::Leading
            ? m_delegate->leadingSwipeActionsConfigurationForRowAtIndexPath(*this, *indexPath)
            : m_delegate->trailingSwipeActionsConfigurationForRowAtIndexPath(*this, *indexPath);
        return configuration && !configuration->actions.empty();
    };
    // A finger moving right uncovers the leading edge, one moving left the
    // trailing edge. The recognizers live as long as this view, which owns
    // them.
    m_leadingSwipe = std::make_shared<TableRowSwipeRecognizer>(
        [offers](Point start) { return offers(start, SwipeEdge::Leading); });
    m_leadingSwipe->setDirection(kSwipeDirectionRight);
    m_leadingSwipe->setAction([this](GestureRecognizer& swipe) { handleSwipe(swipe, SwipeEdge::Leading); });
    addGestureRecognizer(m_leadingSwipe);
    m_trailingSwipe = std::make_shared<TableRowSwipeRecognizer>(
        [offers](Point start) { return offers(start, SwipeEdge::Trailing); });
    m_trailingSwipe->setDirection(kSwipeDirectionLeft);
    m_trailingSwipe->setAction([this](GestureRecognizer& swipe) { handleSwipe(swipe, SwipeEdge::Trailing); });
    addGestureRecognizer(m_trailingSwipe);
}

// Shared by the three height setters. A negative, infinite or NaN height is ignored and the old
// one stays, without a new layout; 0 is accepted.
void TableView::setHeight(double& member, double height)
{
    if (!std::isfinite(height) || height < 0)
        return;
    member = height;
    invalidateLayout();
}

void TableView::setRowHeight(double height)
{
    setHeight(m_rowHeight, height);
}

void TableView::setSectionHeaderHeight(double height)
{
    setHeight(m_sectionHeaderHeight, height);
}

void TableView::setSectionFooterHeight(double height)
{
    setHeight(m_sectionFooterHeight, height);
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    // The old view leaves before the new one enters. Setting the same view again works too, since
    // the argument keeps it alive while it is detached. Null just takes the header away.
    if (m_tableHeaderView)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = std::move(view);
    if (m_tableHeaderView)
        addSubview(m_tableHeaderView);
    invalidateLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (m_tableFooterView)
        m_tableFooterView->removeFromSuperview();
    m_tableFooterView = std::move(view);
    if (m_tableFooterView)
        addSubview(m_tableFooterView);
    invalidateLayout();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier, const IndexPath&)
{
    // The result is null when the reused view is not a TableViewCell, so callers must be ready to
    // make a new cell.
    return std::dynamic_pointer_cast<TableViewCell>(dequeueReusableView(identifier));
}

// Answers from the counts of the last prepareLayout, not from the data source, so it can lag
// behind the data until the next layout. A section out of range has 0 rows.
size_t TableView::numberOfRowsInSection(size_t section) const
{
    return section < m_rowCounts.size() ? m_rowCounts[section] : 0;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    return std::dynamic_pointer_cast<TableViewCell>(visibleCell(indexPath));
}

double TableView::sectionViewHeight(ElementKind kind, size_t section)
{
    if (kind == ElementKind::Header)
        return validHeight(m_delegate ? m_delegate->heightForHeaderInSection(*this, section) : std::nullopt,
            m_sectionHeaderHeight);
    return validHeight(m_delegate ? m_delegate->heightForFooterInSection(*this, section) : std::nullopt,
        m_sectionFooterHeight);
}

// Stacks everything by moving y down past each piece. A section with a header of 20 and two rows
// of 44 puts them at 0, 20 and 64 and ends at 108, where its footer or the next section starts.
CellScrollView::Layout TableView::prepareLayout()
{
    Layout layout;
    // The inset is limited to half the width so the section width cannot go below 0: a table 20
    // wide is inset by at most 10 on each side.
    const double width = bounds().width();
    // Sections of an inset table stand in from both sides; its table header
    // and footer keep the whole width.
    const double inset = m_style == TableViewStyle::InsetGrouped ? std::min(kInsetGroupedMargin, width / 2) : 0;
    const double sectionWidth = width - 2 * inset;
    double y = 0;
    if (m_tableHeaderView) {
        // The table header keeps the height of its own frame; only its position and width are set
        // here. The table footer is treated the same way.
        const double height = m_tableHeaderView->frame().height();
        m_tableHeaderView->setFrame({ 0, 0, width, height });
        y += height;
    }
    m_rowCounts.clear();
    const size_t sections = m_dataSource ? m_dataSource->numberOfSectionsInTableView(*this) : 0;
    for (size_t section = 0; section < sections; ++section) {
        const size_t rows = m_dataSource->numberOfRowsInSection(*this, section);
        m_rowCounts.push_back(rows);
        // A header or footer of height 0 gets no element, so its view is never asked for. Rows
        // differ: one of height 0 still gets its element, which keeps the elements in step with
        // the row counts.
        if (const double height = sectionViewHeight(ElementKind::Header, section); height > 0) {
            layout.elements.push_back({ ElementKind::Header, { section, 0 }, { inset, y, sectionWidth, height } });
            y += height;
        }
        for (size_t row = 0; row < rows; ++row) {
            const IndexPath path { section, row };
            const double height = validHeight(
                m_delegate ? m_delegate->heightForRowAtIndexPath(*this, path) : std::nullopt, m_rowHeight);
            layout.elements.push_back({ ElementKind::Cell, path, { inset, y, sectionWidth, height } });
            y += height;
        }
        if (const double height = sectionViewHeight(ElementKind::Footer, section); height > 0) {
            layout.elements.push_back({ ElementKind::Footer, { section, 0 }, { inset, y, sectionWidth, height } });
            y += height;
        }
    }
    if (m_tableFooterView) {
        const double height = m_tableFooterView->frame().height();
        m_tableFooterView->setFrame({ 0, y, width, height });
        y += height;
    }
    layout.contentSize = { width, y };
    return layout;
}

// A null result means there is no view for the element, be it for want of a data source or
// delegate or because they returned none.
std::shared_ptr<View> TableView::makeView(const Element& element)
{
    switch (element.kind) {
    case ElementKind::Cell: {
        std::shared_ptr<View> cell
            = m_dataSource ? m_dataSource->cellForRowAtIndexPath(*this, element.indexPath) : nullptr;
        // The cell is brought in line with the editing state before it is handed on, as a reused
        // one may carry the state of another row.
        if (cell)
            prepareRowForEditing(*cell, element.indexPath);
        return cell;
    }
    case ElementKind::Header:
        return m_delegate ? m_delegate->viewForHeaderInSection(*this, element.indexPath.section) : nullptr;
    case ElementKind::Footer:
        return m_delegate ? m_delegate->viewForFooterInSection(*this, element.indexPath.section) : nullptr;
    }
    return nullptr;
}

void TableView::didPlaceView(View& view, const Element& element)
{
    if (m_style != TableViewStyle::InsetGrouped || element.kind != ElementKind::Cell)
        return;
    // A section's rows make one rounded block: the first row rounds its top
    // corners, the last its bottom ones; a reused cell loses corners it had
    // in another place.
    const size_t rows = numberOfRowsInSection(element.indexPath.section);
    // A lone row gets all four corners and a middle row none. The mask is set even when it is 0,
    // because that is what clears a reused cell. Comparing row + 1 with the count avoids
    // subtracting from an unsigned 0.
    unsigned corners = 0;
    if (element.indexPath.row() == 0)
        corners |= kRectCornerTopLeft | kRectCornerTopRight;
    if (element.indexPath.row() + 1 == rows)
        corners |= kRectCornerBottomLeft | kRectCornerBottomRight;
    view.setCornerMask(corners, kInsetGroupedCornerRadius);
}

void TableView::didSelectItem(const IndexPath& indexPath)
{
    // During multiple selection a tap only toggles the row, and the delegate's
    // didSelectRowAtIndexPath is not called from here.
    if (editsWithMultipleSelection()) {
        toggleSelection(indexPath);
        return;
    }
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(*this, indexPath);
}

// Calls nest: each beginUpdates needs its own endUpdates, and the batch waits for the last one.
void TableView::beginUpdates()
{
    ++m_updateDepth;
}

void TableView::endUpdates()
{
    // A surplus endUpdates is ignored, so the depth cannot drop below 0.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    // The batch is taken out and the member reset before applying, so changes requested by
    // callbacks meanwhile start from an empty batch. The reset is needed as well as the move,
    // since moving leaves the fade flag as it was.
    Batch batch = std::move(m_batch);
    m_batch = {};
    applyBatch(batch);
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    // On its own this call takes the depth from 0 to 1 and back, which applies the insertion at
    // once. Inside an open update it goes from 1 to 2 and back to 1, so the paths are only
    // collected.
    beginUpdates();
    m_batch.inserted.insert(m_batch.inserted.end(), indexPaths.begin(), indexPaths.end());
    // One animated insertion or reload makes the whole batch fade.
    m_batch.fade = m_batch.fade || animation != TableViewRowAnimation::None;
    endUpdates();
}

// The animation is not used: deletions leave the batch's fade flag alone.
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation)
{
    beginUpdates();
    m_batch.deleted.insert(m_batch.deleted.end(), indexPaths.begin(), indexPaths.end());
    endUpdates();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    beginUpdates();
    m_batch.reloaded.insert(m_batch.reloaded.end(), indexPaths.begin(), indexPaths.end());
    m_batch.fade = m_batch.fade || animation != TableViewRowAnimation::None;
    endUpdates();
}

void TableView::applyBatch(const Batch& batch)
{
    // A table not yet loaded has nothing to move; its first load asks for
    // everything anyway.
    if (!hasLoaded()) {
        reloadData();
        return;
    }
    // The new counts are asked for directly, because a layout would overwrite m_rowCounts, which
    // must still hold the old counts for the comparison below.
    std::vector<size_t> newCounts;
    const size_t sections = m_dataSource ? m_dataSource->numberOfSectionsInTableView(*this) : 0;
    for (size_t section = 0; section < sections; ++section)
        newCounts.push_back(m_dataSource->numberOfRowsInSection(*this, section));
    ItemChanges changes;
    changes.inserted = batch.inserted;
    changes.deleted = batch.deleted;
    changes.reloaded = batch.reloaded;
    // The old counts and the changes have to lead to the new counts. With 5 rows, 1 deleted and 2
    // inserted, the data source should now report 6; without a map the table falls back to a full
    // reload.
    const std::optional<SurvivorMap> map = mapSurvivors(changes, m_rowCounts, newCounts);
    if (!map) {
        foundation::systemLog("TableView: the row update does not match the data source; reloading");
        reloadData();
        return;
    }
    moveMappedItems(changes, *map, batch.fade);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated)
{
    // The section is tested first, and a path outside the current rows is ignored before its
    // rectangle is looked up.
    if (indexPath.section >= numberOfSections() || indexPath.row() >= numberOfRowsInSection(indexPath.section))
        return;
    const Rect row = rectForItem(indexPath);
    const double height = bounds().height();
    const double current = contentOffset().y;
    double y = current;
    // For a row from 400 to 444 in a table 200 high, Top gives 400, Middle 422 - 100 = 322 and
    // Bottom 444 - 200 = 244.
    switch (position) {
    case TableViewScrollPosition::Top:
        y = row.minY();
        break;
    case TableViewScrollPosition::Middle:
        y = row.midY() - height / 2;
        break;
    case TableViewScrollPosition::Bottom:
        y = row.maxY() - height;
        break;
    case TableViewScrollPosition::None:
        // Scrolls no further than needed. With the same row, an offset of 300 already shows it and
        // stays, while an offset of 100 ends at 300 and moves to 244.
        if (row.minY() < current)
            y = row.minY();
        else if (row.maxY() > current + height)
            y = row.maxY() - height;
        break;
    }
    // Rows near the end may not reach the asked position, as the offset stays within the
    // scrollable range.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({ contentOffset().x, y }, animated ? ScrollAnimation::Animated : ScrollAnimation::None);
}

} // namespace ui
