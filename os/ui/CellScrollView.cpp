#include "os/ui/CellScrollView.h"

#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/EmptyStateView.h"
#include "os/ui/GestureRecognizer.h"

#include <algorithm>

namespace ui {

namespace {

// Whether a tap on hit belongs to a control inside the cell (a button, or a
// view with a recognizer of its own) rather than to the cell.
bool tapBelongsToControl(const View* hit, const View* cell)
{
    for (const View* view = hit; view && view != cell; view = view->superview()) {
        if (dynamic_cast<const Button*>(view) || !view->gestureRecognizers().empty())
            return true;
    }
    return false;
}

} // namespace

CellScrollView::CellScrollView()
    : CellScrollView(Rect {})
{
}

CellScrollView::CellScrollView(const Rect& frame)
    : ScrollView(frame)
    , m_tap(std::make_shared<TapGestureRecognizer>())
{
    // Buttons in a cell still get their touches; the tap only selects. A
    // tap recognizer on a view around the list (one that puts a keyboard
    // away) acts on the same touch: selecting a row is the list's own
    // touch handling, not a gesture that competes with others.
    m_tap->setCancelsTouchesInView(false);
    m_tap->setCanPreventOtherRecognizers(false);
    // The recognizer lives as long as this view, which owns it.
    m_tap->setAction([this](GestureRecognizer& tap) {
        if (tap.state() == GestureRecognizerState::Ended)
            handleTap();
    });
    addGestureRecognizer(m_tap);
}

CellScrollView::~CellScrollView() = default;

void CellScrollView::registerReusableView(const std::string& identifier, Factory factory)
{
    if (identifier.empty() || !factory)
        return;
    m_factories[identifier] = std::move(factory);
}

std::shared_ptr<ReusableView> CellScrollView::dequeueReusableView(const std::string& identifier)
{
    auto pool = m_reusable.find(identifier);
    if (pool != m_reusable.end() && !pool->second.empty()) {
        std::shared_ptr<ReusableView> view = std::move(pool->second.back());
        pool->second.pop_back();
        return view;
    }
    auto factory = m_factories.find(identifier);
    if (factory == m_factories.end())
        return nullptr;
    std::shared_ptr<ReusableView> view = factory->second();
    if (view)
        view->m_reuseIdentifier = identifier;
    return view;
}

void CellScrollView::reloadData()
{
    itemsWillChange();
    m_loaded = true;
    // Every shown view goes aside first, so the data source gets them back
    // as it is asked again.
    for (auto& [key, view] : m_shown)
        putAside(view);
    m_shown.clear();
    computeLayout();
    keepOffsetInContent();
    tile();
}

std::vector<IndexPath> CellScrollView::indexPathsForVisibleItems() const
{
    std::vector<IndexPath> paths;
    for (const auto& [key, view] : m_shown) {
        if (key.first == ElementKind::Cell)
            paths.push_back(key.second);
    }
    return paths;
}

std::shared_ptr<View> CellScrollView::visibleCell(const IndexPath& indexPath) const
{
    auto found = m_shown.find({ ElementKind::Cell, indexPath });
    return found == m_shown.end() ? nullptr : found->second;
}

std::optional<IndexPath> CellScrollView::indexPathForItemAtPoint(Point point) const
{
    for (const Element& element : m_elements) {
        if (element.kind == ElementKind::Cell && element.frame.containsPoint(point))
            return element.indexPath;
    }
    return std::nullopt;
}

Rect CellScrollView::rectForItem(const IndexPath& indexPath) const
{
    for (const Element& element : m_elements) {
        if (element.kind == ElementKind::Cell && element.indexPath == indexPath)
            return element.frame;
    }
    return {};
}

void CellScrollView::setEmptyStateView(std::shared_ptr<View> view)
{
    if (m_emptyStateView)
        m_emptyStateView->removeFromSuperview();
    m_emptyStateView = std::move(view);
    if (!m_emptyStateView)
        return;
    addSubview(m_emptyStateView);
    placeEmptyStateView();
}

void CellScrollView::moveItems(const ItemMove& moveTo, const std::vector<IndexPath>& fadeIn)
{
    if (!m_loaded) {
        reloadData();
        return;
    }
    itemsWillChange();
    std::map<Key, std::shared_ptr<View>> moved;
    for (auto& [key, view] : m_shown) {
        if (key.first != ElementKind::Cell) {
            // Section views are asked for again; their sections may have
            // moved with the rows.
            putAside(view);
            continue;
        }
        if (const std::optional<IndexPath> to = moveTo(key.second))
            moved.emplace(Key { ElementKind::Cell, *to }, std::move(view));
        else
            putAside(view);
    }
    m_shown = std::move(moved);
    m_fadeIn = std::set<IndexPath>(fadeIn.begin(), fadeIn.end());
    computeLayout();
    keepOffsetInContent();
    tile();
    // Items out of sight now come in later without a fade.
    m_fadeIn.clear();
}

std::optional<CellScrollView::SurvivorMap> CellScrollView::mapSurvivors(const ItemChanges& changes,
    const std::vector<size_t>& oldCounts, const std::vector<size_t>& newCounts)
{
    if (oldCounts.size() != newCounts.size())
        return std::nullopt;
    // Per section: old items that leave their place, new places that are
    // taken by an item that comes.
    std::map<size_t, std::set<size_t>> leaving, arriving;
    for (const IndexPath& path : changes.deleted)
        leaving[path.section].insert(path.item);
    for (const auto& [from, to] : changes.moved) {
        leaving[from.section].insert(from.item);
        arriving[to.section].insert(to.item);
    }
    for (const IndexPath& path : changes.inserted)
        arriving[path.section].insert(path.item);
    size_t namedLeaving = changes.deleted.size() + changes.moved.size();
    size_t namedArriving = changes.inserted.size() + changes.moved.size();
    for (const auto& [section, items] : leaving)
        namedLeaving -= std::min(namedLeaving, items.size());
    for (const auto& [section, items] : arriving)
        namedArriving -= std::min(namedArriving, items.size());
    // An item named twice on one side cannot be applied.
    if (namedLeaving != 0 || namedArriving != 0)
        return std::nullopt;
    for (const auto* side : { &leaving, &arriving }) {
        if (!side->empty() && side->rbegin()->first >= oldCounts.size())
            return std::nullopt;
    }
    for (const IndexPath& path : changes.reloaded) {
        if (path.section >= oldCounts.size() || path.item >= oldCounts[path.section])
            return std::nullopt;
    }
    SurvivorMap map;
    for (size_t section = 0; section < oldCounts.size(); ++section) {
        const std::set<size_t>& out = leaving[section];
        const std::set<size_t>& in = arriving[section];
        const size_t oldCount = oldCounts[section];
        const size_t newCount = newCounts[section];
        if ((!out.empty() && *out.rbegin() >= oldCount) || (!in.empty() && *in.rbegin() >= newCount)
            || oldCount - out.size() + in.size() != newCount)
            return std::nullopt;
        std::vector<std::optional<size_t>>& indexes = map[section];
        indexes.assign(oldCount, std::nullopt);
        size_t next = 0;
        for (size_t item = 0; item < oldCount; ++item) {
            if (out.count(item))
                continue;
            while (in.count(next))
                ++next;
            indexes[item] = next++;
        }
    }
    // Moved items keep no place among the survivors: moveMappedItems
    // follows them to where they were moved.
    return map;
}

void CellScrollView::moveMappedItems(const ItemChanges& changes, const SurvivorMap& map, bool fade)
{
    std::map<IndexPath, IndexPath> movedTo;
    for (const auto& [from, to] : changes.moved)
        movedTo[from] = to;
    std::set<IndexPath> reloaded(changes.reloaded.begin(), changes.reloaded.end());
    std::vector<IndexPath> fadeIn;
    if (fade) {
        fadeIn = changes.inserted;
        for (const IndexPath& path : changes.reloaded) {
            const auto section = map.find(path.section);
            if (section == map.end() || path.item >= section->second.size())
                continue;
            if (const std::optional<size_t> to = section->second[path.item])
                fadeIn.push_back({ path.section, *to });
        }
    }
    moveItems(
        [&](const IndexPath& path) -> std::optional<IndexPath> {
            if (auto moved = movedTo.find(path); moved != movedTo.end())
                return moved->second;
            auto section = map.find(path.section);
            if (section == map.end() || path.item >= section->second.size() || reloaded.count(path))
                return std::nullopt;
            const std::optional<size_t> to = section->second[path.item];
            return to ? std::optional<IndexPath>(IndexPath { path.section, *to }) : std::nullopt;
        },
        fadeIn);
}

void CellScrollView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!m_loaded) {
        reloadData();
        return;
    }
    if (bounds().size != m_layoutSize)
        m_layoutValid = false;
    if (!m_layoutValid)
        computeLayout();
    tile();
}

void CellScrollView::contentOffsetDidChange()
{
    if (m_loaded)
        tile();
}

void CellScrollView::computeLayout()
{
    Layout layout = prepareLayout();
    m_elements = std::move(layout.elements);
    m_itemCount = static_cast<size_t>(std::count_if(
        m_elements.begin(), m_elements.end(), [](const Element& e) { return e.kind == ElementKind::Cell; }));
    m_layoutSize = bounds().size;
    m_layoutValid = true;
    setContentSize(layout.contentSize);
}

void CellScrollView::keepOffsetInContent()
{
    // Fewer items can leave the offset past the content's end, where the
    // remaining items would sit above the viewport out of sight. A finger
    // still dragging keeps its rubber band.
    if (isDragging())
        return;
    const Point offset = contentOffset();
    const Point maximum = maximumContentOffset();
    const Point kept { std::min(offset.x, maximum.x), std::min(offset.y, maximum.y) };
    if (kept != offset)
        setContentOffset(kept);
}

void CellScrollView::tile()
{
    const Rect visible = bounds();
    std::vector<const Element*> inSight;
    std::map<Key, std::shared_ptr<View>> shown;
    for (const Element& element : m_elements) {
        if (!element.frame.intersects(visible))
            continue;
        inSight.push_back(&element);
        const Key key { element.kind, element.indexPath };
        if (auto old = m_shown.find(key); old != m_shown.end()) {
            shown.emplace(key, std::move(old->second));
            m_shown.erase(old);
        }
    }
    // The views gone out of sight go aside before any new one is asked for,
    // so that the new ones can be them.
    for (auto& [key, view] : m_shown)
        putAside(view);
    m_shown.clear();
    for (const Element* element : inSight) {
        const Key key { element->kind, element->indexPath };
        std::shared_ptr<View>& view = shown[key];
        if (!view) {
            view = makeView(*element);
            if (!view) {
                shown.erase(key);
                continue;
            }
            // Cells go below the section views, the empty-state view and
            // the refresh controls.
            if (element->kind == ElementKind::Cell)
                insertSubview(view, 0);
            else
                addSubview(view);
            if (element->kind == ElementKind::Cell && m_fadeIn.erase(element->indexPath)) {
                view->setAlpha(0);
                View* faded = view.get();
                m_faded.insert(faded);
                animate(kItemFadeDuration, [faded] { faded->setAlpha(1); });
            }
        }
        view->setFrame(element->frame);
        didPlaceView(*view, *element);
    }
    m_shown = std::move(shown);
    placeEmptyStateView();
}

void CellScrollView::putAside(const std::shared_ptr<View>& view)
{
    view->removeFromSuperview();
    // A view faded in by an update comes back opaque, its fade ended.
    if (m_faded.erase(view.get()))
        view->setAlpha(1);
    auto reusable = std::dynamic_pointer_cast<ReusableView>(view);
    if (!reusable || reusable->reuseIdentifier().empty())
        return;
    reusable->prepareForReuse();
    m_reusable[reusable->reuseIdentifier()].push_back(std::move(reusable));
}

void CellScrollView::placeEmptyStateView()
{
    if (!m_emptyStateView)
        return;
    m_emptyStateView->setHidden(!m_loaded || m_itemCount > 0);
    Rect frame { {}, bounds().size };
    auto emptyState = std::dynamic_pointer_cast<EmptyStateView>(m_emptyStateView);
    if (!emptyState || !emptyState->ignoresContentInset())
        frame = frame.insetBy(contentInset());
    m_emptyStateView->setFrame(frame);
}

void CellScrollView::handleTap()
{
    const Point point = m_tap->locationInView(this);
    if (interceptTap(point))
        return;
    if (!m_allowsSelection || isDragging() || isDecelerating())
        return;
    const std::optional<IndexPath> indexPath = indexPathForItemAtPoint(point);
    if (!indexPath)
        return;
    const std::shared_ptr<View> cell = visibleCell(*indexPath);
    if (cell && tapBelongsToControl(hitTest(point, nullptr), cell.get()))
        return;
    didSelectItem(*indexPath);
}

} // namespace ui
