/*
 * Answers its base class's questions about a scrolling list of sectioned items: counts and views
 * come from the data source, sizes and spacings from the delegate or else the flow layout, and
 * placeFlowSections turns these into rectangles. Item updates gather in m_changes until the
 * outermost batch closes and are then checked against the counts of the last layout, so the data
 * source must hold its new items by then. An interactive move shifts only the lifted cell's frame
 * until it ends on another item, when it becomes an ordinary move update. Right-to-left lists are
 * placed left to right first and mirrored afterwards.
 */
#include "os/ui/CollectionView.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ui {

namespace {

// One non-finite dimension discards the whole size rather than falling back to the layout's
// setting, while a negative one is raised to 0 alone: { -5, 40 } becomes { 0, 40 }. The fallback
// goes through the same checks.
Size validSize(std::optional<Size> size, Size fallback)
{
    const Size value = size.value_or(fallback);
    if (!std::isfinite(value.width) || !std::isfinite(value.height))
        return {};
    return { std::max(0.0, value.width), std::max(0.0, value.height) };
}

double validSpacing(std::optional<double> spacing, double fallback)
{
    const double value = spacing.value_or(fallback);
    return std::isfinite(value) ? std::max(0.0, value) : 0;
}

} // namespace

CollectionView::CollectionView(const Rect& frame, CollectionViewFlowLayout layout)
    : CellScrollView(frame)
    , m_layout(layout)
{
}

void CollectionView::setCollectionViewLayout(const CollectionViewFlowLayout& layout)
{
    m_layout = layout;
    invalidateLayout();
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier, const IndexPath&)
{
    return std::dynamic_pointer_cast<CollectionViewCell>(dequeueReusableView(identifier));
}

std::shared_ptr<ReusableView> CollectionView::dequeueReusableSupplementaryView(
    SupplementaryKind, const std::string& identifier, const IndexPath&)
{
    return dequeueReusableView(identifier);
}

size_t CollectionView::numberOfItemsInSection(size_t section) const
{
    // Answers from the counts stored by the last prepareLayout, which may lag behind the data
    // source; an unknown section counts 0.
    return section < m_itemCounts.size() ? m_itemCounts[section] : 0;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const
{
    return std::dynamic_pointer_cast<CollectionViewCell>(visibleCell(indexPath));
}

FlowSection CollectionView::gatherSection(size_t section, size_t items)
{
    FlowSection flow;
    CollectionViewDelegate* d = m_delegate;
    // The delegate is asked about each item on every layout, in sight or not, so its answer should
    // be cheap. Without a delegate the layout's own settings apply throughout.
    for (size_t item = 0; item < items; ++item) {
        const IndexPath path { section, item };
        flow.itemSizes.push_back(validSize(d ? d->sizeForItemAtIndexPath(*this, path) : std::nullopt, m_layout.itemSize));
    }
    const EdgeInsets inset = d ? d->insetForSectionAtIndex(*this, section).value_or(m_layout.sectionInset)
                               : m_layout.sectionInset;
    // Unlike sizes and spacings, negative insets pass through; only non-finite ones are replaced.
    flow.inset = inset.isFinite() ? inset : EdgeInsets {};
    flow.lineSpacing = validSpacing(
        d ? d->minimumLineSpacingForSectionAtIndex(*this, section) : std::nullopt, m_layout.minimumLineSpacing);
    flow.interitemSpacing = validSpacing(d ? d->minimumInteritemSpacingForSectionAtIndex(*this, section) : std::nullopt,
        m_layout.minimumInteritemSpacing);
    flow.headerSize = validSize(
        d ? d->referenceSizeForHeaderInSection(*this, section) : std::nullopt, m_layout.headerReferenceSize);
    flow.footerSize = validSize(
        d ? d->referenceSizeForFooterInSection(*this, section) : std::nullopt, m_layout.footerReferenceSize);
    return flow;
}

CellScrollView::Layout CollectionView::prepareLayout()
{
    m_itemCounts.clear();
    std::vector<FlowSection> sections;
    const size_t count = m_dataSource ? m_dataSource->numberOfSectionsInCollectionView(*this) : 0;
    for (size_t section = 0; section < count; ++section) {
        // The count is stored before gatherSection runs, so a delegate that asks the list for this
        // section's count while answering gets the new one.
        m_itemCounts.push_back(m_dataSource->numberOfItemsInSection(*this, section));
        sections.push_back(gatherSection(section, m_itemCounts.back()));
    }
    const FlowPlacement placement = placeFlowSections(m_layout.scrollDirection, bounds().size, sections);
    Layout layout;
    for (size_t section = 0; section < sections.size(); ++section) {
        // A section view without a size gets no element, so the data source is not asked for it.
        // Its index path borrows item 0; the element kind tells it from the first cell.
        if (!placement.headers[section].isEmpty())
            layout.elements.push_back({ ElementKind::Header, { section, 0 }, placement.headers[section] });
        for (size_t item = 0; item < placement.items[section].size(); ++item)
            layout.elements.push_back({ ElementKind::Cell, { section, item }, placement.items[section][item] });
        if (!placement.footers[section].isEmpty())
            layout.elements.push_back({ ElementKind::Footer, { section, 0 }, placement.footers[section] });
    }
    layout.contentSize = placement.contentSize;
    // The hook runs before mirroring, so it sees and returns left-to-right frames. The content
    // size is already fixed here: frames moved by the hook do not enlarge it.
    rewriteItems(layout);
    if (isRightToLeft())
        mirror(layout);
    return layout;
}

void CollectionView::rewriteItems(Layout& layout) const
{
    if (!m_layout.itemAttributesHook)
        return;
    std::vector<FlowItemAttributes> items;
    // These pointers lead into layout.elements, which must not grow or shrink until the loop below
    // is done.
    std::map<IndexPath, Element*> cells;
    for (Element& element : layout.elements) {
        if (element.kind != ElementKind::Cell)
            continue;
        items.push_back({ element.indexPath, element.frame });
        cells[element.indexPath] = &element;
    }
    // Results are matched by index path, not by position. An item the hook leaves out keeps its
    // flow frame, an unknown or non-finite one is ignored, and of duplicates the last valid one
    // wins.
    for (const FlowItemAttributes& item : m_layout.itemAttributesHook(std::move(items))) {
        auto cell = cells.find(item.indexPath);
        if (cell != cells.end() && item.frame.isFinite())
            cell->second->frame = item.frame;
    }
}

void CollectionView::mirror(Layout& layout) const
{
    // Taking the wider of the two puts content narrower than the list against the right edge. With
    // content 200 and bounds 320, an element at x 10 and 50 wide ends at 60 and moves to x 260.
    const double width = std::max(layout.contentSize.width, bounds().width());
    for (Element& element : layout.elements)
        element.frame.origin.x = width - element.frame.maxX();
}

void CollectionView::setSemanticContentAttribute(SemanticContentAttribute attribute)
{
    if (attribute == m_semanticContentAttribute)
        return;
    m_semanticContentAttribute = attribute;
    // A distance of 0 means the right end, so the position held under the old direction is not
    // carried over.
    m_offsetFromEnd = 0;
    invalidateLayout();
}

void CollectionView::contentOffsetDidChange()
{
    // With content 1000 wide, bounds 320 and offset 600, the distance is 80. Scrolling beyond the
    // right end counts as 0.
    if (isRightToLeft())
        m_offsetFromEnd = std::max(0.0, contentSize().width - bounds().width() - contentOffset().x);
    CellScrollView::contentOffsetDidChange();
}

void CollectionView::contentSizeDidChange()
{
    CellScrollView::contentSizeDidChange();
    if (!isRightToLeft())
        return;
    // Restores the stored distance: if it is 80 and the content grows to 1200 in bounds of 320,
    // the end is 880 and the offset becomes 800. When the content shrinks below that distance, the
    // clamp stops at the left end.
    const double end = std::max(0.0, contentSize().width - bounds().width());
    const double x = std::clamp(end - m_offsetFromEnd, 0.0, end);
    if (x != contentOffset().x)
        setContentOffset({ x, contentOffset().y });
}

std::shared_ptr<View> CollectionView::makeView(const Element& element)
{
    if (!m_dataSource)
        return nullptr;
    switch (element.kind) {
    case ElementKind::Cell:
        return m_dataSource->cellForItemAtIndexPath(*this, element.indexPath);
    case ElementKind::Header:
        return m_dataSource->viewForSupplementaryElement(*this, SupplementaryKind::Header, element.indexPath);
    case ElementKind::Footer:
        return m_dataSource->viewForSupplementaryElement(*this, SupplementaryKind::Footer, element.indexPath);
    }
    return nullptr;
}

void CollectionView::didSelectItem(const IndexPath& indexPath)
{
    if (m_delegate)
        m_delegate->didSelectItemAtIndexPath(*this, indexPath);
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, BatchCompletion completion)
{
    // The single-item calls below also come through here, so inside a batch they raise the depth
    // from 1 to 2 and back and only add to m_changes. Reaching 0 applies everything together.
    ++m_updateDepth;
    if (updates)
        updates();
    if (--m_updateDepth == 0) {
        // The changes are taken out and the member emptied before applying, because applyChanges
        // calls the data source; an update started from there gathers into a fresh set.
        ItemChanges changes = std::move(m_changes);
        m_changes = {};
        applyChanges(changes);
    }
    if (!completion)
        return;
    // The weak pointer keeps the pending completion from prolonging the list's life. The delay,
    // 300 ms, counts from the end of this call, even for a nested batch.
    std::weak_ptr<View> weakList = weak_from_this();
    foundation::dispatchMainAfter(std::chrono::milliseconds(static_cast<int>(kItemFadeDuration * 1000)),
        [weakList, completion = std::move(completion)] { completion(!weakList.expired()); });
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    // Capturing by reference is enough, as the function runs before performBatchUpdates returns.
    performBatchUpdates([&] { m_changes.inserted.insert(m_changes.inserted.end(), indexPaths.begin(), indexPaths.end()); });
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    performBatchUpdates([&] { m_changes.deleted.insert(m_changes.deleted.end(), indexPaths.begin(), indexPaths.end()); });
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    performBatchUpdates([&] { m_changes.reloaded.insert(m_changes.reloaded.end(), indexPaths.begin(), indexPaths.end()); });
}

void CollectionView::moveItemAtIndexPath(const IndexPath& from, const IndexPath& to)
{
    performBatchUpdates([&] { m_changes.moved.emplace_back(from, to); });
}

void CollectionView::applyChanges(const ItemChanges& changes)
{
    // A list not yet loaded has nothing to move; its first load asks for
    // everything anyway.
    if (!hasLoaded()) {
        reloadData();
        return;
    }
    // m_itemCounts still holds the counts before the update, since only prepareLayout rewrites it.
    // From 5 items, one deletion and two insertions must give 6. A layout pass between the data
    // source's change and this point would already have stored the new counts and made the
    // comparison fail.
    std::vector<size_t> newCounts;
    const size_t sections = m_dataSource ? m_dataSource->numberOfSectionsInCollectionView(*this) : 0;
    for (size_t section = 0; section < sections; ++section)
        newCounts.push_back(m_dataSource->numberOfItemsInSection(*this, section));
    const std::optional<SurvivorMap> map = mapSurvivors(changes, m_itemCounts, newCounts);
    if (!map) {
        foundation::systemLog("CollectionView: the item update does not match the data source; reloading");
        reloadData();
        return;
    }
    moveMappedItems(changes, *map, true);
}

bool CollectionView::beginInteractiveMovementForItemAtIndexPath(const IndexPath& indexPath)
{
    // A second move is refused while one is under way, so the first keeps its state.
    if (m_movement || !m_dataSource || !m_dataSource->canMoveItemAtIndexPath(*this, indexPath))
        return false;
    const std::shared_ptr<View> cell = visibleCell(indexPath);
    if (!cell)
        return false;
    // The lifted item stands over the others while it moves.
    bringSubviewToFront(cell.get());
    const Rect frame = cell->frame();
    // Starting from the cell's own centre avoids a jump, and a target equal to the source means
    // that ending at once moves nothing.
    m_movement = Movement { indexPath, indexPath, { frame.midX(), frame.midY() }, cell };
    return true;
}

void CollectionView::updateInteractiveMovementTargetPosition(Point point)
{
    if (!m_movement)
        return;
    m_movement->center = point;
    // Over a gap or another section the last target stays, so a drop there still lands on the item
    // last aimed at within the source's section.
    if (const std::optional<IndexPath> under = indexPathForItemAtPoint(point);
        under && under->section == m_movement->source.section)
        m_movement->target = *under;
    placeMovingItem();
}

void CollectionView::endInteractiveMovement()
{
    if (!m_movement)
        return;
    // The state is copied and cleared first, because the layout pass that follows calls
    // placeMovingItem, which would otherwise pull the cell back to the drag point.
    const Movement movement = *m_movement;
    m_movement.reset();
    if (movement.target != movement.source && m_dataSource) {
        // The data source reorders before the list reports the move, as the update reads its
        // counts and may ask it for cells.
        m_dataSource->moveItemAtIndexPath(*this, movement.source, movement.target);
        moveItemAtIndexPath(movement.source, movement.target);
        return;
    }
    // Dropped where it began: no data changes, and the layout pass only restores the frame.
    setNeedsLayout();
    layoutIfNeeded();
}

void CollectionView::cancelInteractiveMovement()
{
    if (!m_movement)
        return;
    m_movement.reset();
    // The layout pass puts the item back in its place.
    setNeedsLayout();
    layoutIfNeeded();
}

std::optional<IndexPath> CollectionView::interactiveMovementSource() const
{
    return m_movement ? std::optional<IndexPath>(m_movement->source) : std::nullopt;
}

std::optional<IndexPath> CollectionView::interactiveMovementTarget() const
{
    return m_movement ? std::optional<IndexPath>(m_movement->target) : std::nullopt;
}

void CollectionView::layoutSubviews()
{
    // The base pass gives shown views their layout frames, the lifted cell included, so the drag
    // position has to be applied after it.
    CellScrollView::layoutSubviews();
    placeMovingItem();
}

void CollectionView::placeMovingItem()
{
    if (!m_movement)
        return;
    // The cell is held weakly; once it is gone the move carries on without a view and can still be
    // ended or cancelled.
    const std::shared_ptr<View> view = m_movement->view.lock();
    if (!view)
        return;
    const Rect frame = view->frame();
    // Turns the centre into an origin and keeps the size: an 80 by 60 cell centred at (100, 100)
    // goes to (60, 70).
    view->setFrame({ m_movement->center.x - frame.width() / 2, m_movement->center.y - frame.height() / 2,
        frame.width(), frame.height() });
}

} // namespace ui
