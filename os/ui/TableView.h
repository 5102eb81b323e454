#pragma once

#include "os/ui/CellScrollView.h"
#include "os/ui/ContextualAction.h"
#include "os/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class SwipeGestureRecognizer;
class TableView;

// Where a table view's rows come from. The data source outlives the table's
// use of it (the page that owns the table is usually its data source).
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual size_t numberOfSectionsInTableView(TableView&) { return 1; }
    virtual size_t numberOfRowsInSection(TableView& tableView, size_t section) = 0;
    // The cell of a row coming into sight, usually dequeued from the table.
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
};

// What a table view asks about sizes and section views and tells about taps;
// every answer is optional (nullopt or null leaves the table's own value).
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<double> heightForHeaderInSection(TableView&, size_t) { return std::nullopt; }
    virtual std::optional<double> heightForFooterInSection(TableView&, size_t) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, size_t) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, size_t) { return nullptr; }
    virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    // A row's selection was taken back by a tap while editing with multiple
    // selection.
    virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    // The actions a row offers when swiped from its leading (left) edge
    // towards the trailing one, and from its trailing (right) edge; nullopt
    // or no actions offer none.
    virtual std::optional<SwipeActionsConfiguration> leadingSwipeActionsConfigurationForRowAtIndexPath(TableView&,
        const IndexPath&)
    {
        return std::nullopt;
    }
    virtual std::optional<SwipeActionsConfiguration> trailingSwipeActionsConfigurationForRowAtIndexPath(TableView&,
        const IndexPath&)
    {
        return std::nullopt;
    }
};

// How rows come and go in an update: Fade fades inserted and reloaded rows
// in; the others come at once (deleted rows always go at once).
enum class TableViewRowAnimation { None, Fade, Automatic };

// Where scrollToRowAtIndexPath puts the row: at the top, the middle or the
// bottom of the visible area, or (None) where the least scrolling shows it.
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

// Grouped tables keep their section views in the content; plain ones would
// float them, which no screen here needs, so both scroll them alike.
// InsetGrouped tables are grouped ones whose sections stand as separate
// blocks kInsetGroupedMargin in from each side, the first row's top corners
// and the last row's bottom corners rounded by kInsetGroupedCornerRadius.
enum class TableViewStyle { Plain, Grouped, InsetGrouped };

// A vertical list of rows in sections, each section with an optional header
// and footer view, the whole between an optional table header and footer
// view (each as high as its frame, as wide as the table). Rows are as high
// as rowHeight unless the delegate says otherwise. No separators are drawn.
// Main thread.
class TableView : public CellScrollView {
public:
    static constexpr double kDefaultRowHeight = 44;
    static constexpr double kInsetGroupedMargin = 20;
    static constexpr double kInsetGroupedCornerRadius = 10;

    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);

    TableViewStyle style() const { return m_style; }
    // Raw back-pointers: the table neither owns them nor calls them after
    // they are replaced; null clears.
    void setDataSource(TableViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(TableViewDelegate* delegate) { m_delegate = delegate; }

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height);
    const std::shared_ptr<View>& tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<View> view);

    // A cell of the identifier, reused or new; null when the identifier is
    // not registered or was registered for another kind of view.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);

    // The counts of the last load.
    size_t numberOfSections() const { return m_rowCounts.size(); }
    size_t numberOfRowsInSection(size_t section) const;
    // The row's cell while it is in sight, else null.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;

    // Row updates, after the data source changed. Between beginUpdates and
    // endUpdates (which nest) the changes gather into one batch: deletions
    // and reloads name rows by their index before the batch, insertions by
    // their index after it; endUpdates applies them together. Outside a
    // batch each call is a batch of its own. Shown cells of rows that stay
    // keep their views and move; the data source is asked only for inserted
    // and reloaded rows in sight. When the data source's counts do not match
    // the batch (or a row is out of range) the table logs it and reloads
    // everything instead.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    // Scrolls so the row lies at the position, within the content and its
    // insets; an unknown row does nothing.
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // Swipe actions: a swipe across a row shows the buttons of the actions
    // the delegate offers for that edge over the row's edge. One row at a
    // time is open; a tap elsewhere in the table, a scroll, a reload, an
    // update or an action's completion with true closes it.
    // The open row; nullopt when none.
    const std::optional<IndexPath>& swipedRow() const { return m_swipedRow; }
    void closeSwipeActions();

    // Editing with multiple selection (TableViewEditing.cpp). While the table
    // edits and allows multiple selection during editing, every row shows
    // its check mark, a tap toggles the row's selection (the delegate hears
    // didSelect or didDeselect) and no row swipes. Selection is kept by
    // index path: it clears when editing ends and whenever the rows are
    // reloaded or updated, since the index paths then name other rows.
    bool isEditing() const { return m_editing; }
    // The animation flag is taken for the call's sake: rows change at once.
    void setEditing(bool editing, bool animated);
    bool allowsMultipleSelectionDuringEditing() const { return m_multipleSelectionDuringEditing; }
    void setAllowsMultipleSelectionDuringEditing(bool allows);
    // The selected rows, in the order they were selected.
    const std::vector<IndexPath>& indexPathsForSelectedRows() const { return m_selectedRows; }
    // Selects the row (an unknown row, or one already selected, changes
    // nothing) without telling the delegate; the position scrolls to it
    // unless None.
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

protected:
    Layout prepareLayout() override;
    std::shared_ptr<View> makeView(const Element& element) override;
    void didSelectItem(const IndexPath& indexPath) override;
    void itemsWillChange() override;
    bool interceptTap(Point point) override;
    void contentOffsetDidChange() override;
    void didPlaceView(View& view, const Element& element) override;

private:
    struct Batch {
        std::vector<IndexPath> inserted;
        std::vector<IndexPath> deleted;
        std::vector<IndexPath> reloaded;
        bool fade = false;
    };
    void setHeight(double& member, double height);
    void applyBatch(const Batch& batch);
    double sectionViewHeight(ElementKind kind, size_t section);
    enum class SwipeEdge { Leading, Trailing };
    void handleSwipe(GestureRecognizer& swipe, SwipeEdge edge);
    void openSwipeActions(const IndexPath& indexPath, SwipeEdge edge, const SwipeActionsConfiguration& configuration);
    void performSwipeAction(const std::shared_ptr<ContextualAction>& action, View& button);
    bool editsWithMultipleSelection() const { return m_editing && m_multipleSelectionDuringEditing; }
    // Shows each row in sight as the editing state and selection say.
    void updateVisibleRowsForEditing();
    void prepareRowForEditing(View& cell, const IndexPath& indexPath) const;
    void toggleSelection(const IndexPath& indexPath);

    TableViewStyle m_style;
    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_delegate = nullptr;
    double m_rowHeight = kDefaultRowHeight;
    double m_sectionHeaderHeight = 0;
    double m_sectionFooterHeight = 0;
    std::shared_ptr<View> m_tableHeaderView;
    std::shared_ptr<View> m_tableFooterView;
    std::vector<size_t> m_rowCounts;
    int m_updateDepth = 0;
    Batch m_batch;
    std::shared_ptr<SwipeGestureRecognizer> m_leadingSwipe;
    std::shared_ptr<SwipeGestureRecognizer> m_trailingSwipe;
    std::optional<IndexPath> m_swipedRow;
    // The buttons of the open row, over the row's edge in the content.
    std::shared_ptr<View> m_swipeActionsView;
    // Counts the rows opened, so a late completion closes only its own.
    uint64_t m_swipeGeneration = 0;
    bool m_editing = false;
    bool m_multipleSelectionDuringEditing = false;
    std::vector<IndexPath> m_selectedRows;
};

} // namespace ui
