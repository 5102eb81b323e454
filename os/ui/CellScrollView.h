#pragma once

#include "os/ui/IndexPath.h"
#include "os/ui/ReusableView.h"
#include "os/ui/ScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class TapGestureRecognizer;

// The part table and collection views share: a scroll view that asks its
// subclass where each cell and section view goes, shows only those in sight
// (asking its data source for each as it comes into sight) and keeps those
// that go out of sight for reuse by identifier. A tap on a cell outside the
// cell's buttons selects it; the same tap still reaches the tap recognizers
// of the views around the list. An attached empty-state view shows while the
// list has no items. Main thread.
class CellScrollView : public ScrollView {
public:
    using Factory = std::function<std::shared_ptr<ReusableView>()>;

    // How views of an identifier are made; registering again replaces the
    // maker. A null maker or an empty identifier is refused.
    void registerReusableView(const std::string& identifier, Factory factory);
    template <class T>
    void registerClass(const std::string& identifier)
    {
        registerReusableView(identifier, [] { return std::make_shared<T>(); });
    }
    // A view put aside under the identifier, or a new one from its maker;
    // null when the identifier was never registered.
    std::shared_ptr<ReusableView> dequeueReusableView(const std::string& identifier);

    // Asks the data source again for everything: every shown view is put
    // aside, the layout is worked out anew and the views in sight are asked
    // for. The first layout pass does this by itself. Here and after an
    // update, an offset left past the content's new end is brought back to
    // it (unless a finger is dragging).
    void reloadData();

    // The items (cells) in sight, in order, and their views.
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::shared_ptr<View> visibleCell(const IndexPath& indexPath) const;
    // The item whose rectangle holds the point (content coordinates).
    std::optional<IndexPath> indexPathForItemAtPoint(Point point) const;
    // Where the item lies in content coordinates; empty for an unknown one.
    Rect rectForItem(const IndexPath& indexPath) const;
    // The number of items of the last load, over all sections.
    size_t numberOfItems() const { return m_itemCount; }

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    // Shown, filling the list, while it has no items; null removes it. An
    // EmptyStateView that ignores the content inset fills the bounds, any
    // other view the bounds less the inset.
    const std::shared_ptr<View>& emptyStateView() const { return m_emptyStateView; }
    void setEmptyStateView(std::shared_ptr<View> view);

    void layoutSubviews() override;

protected:
    enum class ElementKind { Cell, Header, Footer };
    struct Element {
        ElementKind kind = ElementKind::Cell;
        IndexPath indexPath;
        Rect frame;
    };
    struct Layout {
        std::vector<Element> elements;
        Size contentSize;
    };

    CellScrollView();
    explicit CellScrollView(const Rect& frame);
    ~CellScrollView() override;

    // Works out where every element goes for the current bounds, asking the
    // data source for the counts.
    virtual Layout prepareLayout() = 0;
    // The view of an element coming into sight; null shows nothing there.
    virtual std::shared_ptr<View> makeView(const Element& element) = 0;
    virtual void didSelectItem(const IndexPath& indexPath) = 0;
    // Works the layout out again on the next pass, keeping the shown views.
    void invalidateLayout() { m_layoutValid = false; setNeedsLayout(); }
    // After items were inserted, deleted or reloaded: moves each shown item
    // view to the index path `moveTo` gives for its old one, or puts it aside
    // when that gives none (a deleted or reloaded item); then works out the
    // layout and the views in sight at once. The items of `fadeIn` that come
    // into sight now fade in from alpha 0 over kItemFadeDuration.
    using ItemMove = std::function<std::optional<IndexPath>(const IndexPath&)>;
    void moveItems(const ItemMove& moveTo, const std::vector<IndexPath>& fadeIn);
    // The items one update changes: deleted, reloaded and moved-from items
    // by their index before it, inserted and moved-to ones by their index
    // after it.
    struct ItemChanges {
        std::vector<IndexPath> inserted;
        std::vector<IndexPath> deleted;
        std::vector<IndexPath> reloaded;
        std::vector<std::pair<IndexPath, IndexPath>> moved;
    };
    // For every section, the new index of each old item (none for a deleted
    // or reloaded one) under the changes, given the counts before and after
    // them: moved items go where they were moved to, the others keep their
    // order and fill the places no inserted or moved item takes. Null when
    // the changes do not match the counts or name an item out of range.
    using SurvivorMap = std::map<size_t, std::vector<std::optional<size_t>>>;
    static std::optional<SurvivorMap> mapSurvivors(const ItemChanges& changes, const std::vector<size_t>& oldCounts,
        const std::vector<size_t>& newCounts);
    // Applies mapped changes to the shown views: moveItems with the map's
    // answers, fading in the inserted and reloaded items when `fade` says.
    void moveMappedItems(const ItemChanges& changes, const SurvivorMap& map, bool fade);
    static constexpr double kItemFadeDuration = 0.3;
    // Whether the data source was asked yet (reloadData or the first layout).
    bool hasLoaded() const { return m_loaded; }

    void contentOffsetDidChange() override;
    // Before reloadData or an update changes the shown items.
    virtual void itemsWillChange() {}
    // After a shown view got its element's frame, on every tiling pass.
    virtual void didPlaceView(View& view, const Element& element)
    {
        (void)view;
        (void)element;
    }
    // A tap at the point (own coordinates) that the subclass takes for
    // itself, before any item is selected; true stops the selection.
    virtual bool interceptTap(Point point)
    {
        (void)point;
        return false;
    }

private:
    using Key = std::pair<ElementKind, IndexPath>;

    void computeLayout();
    // After the items changed: brings an offset past the content's end back
    // to it.
    void keepOffsetInContent();
    void tile();
    void putAside(const std::shared_ptr<View>& view);
    void placeEmptyStateView();
    void handleTap();

    std::map<std::string, Factory> m_factories;
    std::map<std::string, std::vector<std::shared_ptr<ReusableView>>> m_reusable;
    std::map<Key, std::shared_ptr<View>> m_shown;
    // Items of the last update to fade in when their views are made.
    std::set<IndexPath> m_fadeIn;
    // Shown views that an update faded in (only compared, never followed).
    std::set<const View*> m_faded;
    std::vector<Element> m_elements;
    size_t m_itemCount = 0;
    bool m_loaded = false;
    bool m_layoutValid = false;
    Size m_layoutSize;
    bool m_allowsSelection = true;
    std::shared_ptr<View> m_emptyStateView;
    std::shared_ptr<TapGestureRecognizer> m_tap;
};

} // namespace ui
