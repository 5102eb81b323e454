#include "os/ui/Button.h"
#include "os/ui/EmptyStateView.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Label.h"
#include "os/ui/TableView.h"

#include "ListTestSupport.h"
#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// A cell that counts how many were made and carries a button.
class CountedCell : public TableViewCell {
public:
    CountedCell()
    {
        ++made;
        button->setFrame({250, 0, 50, 40});
        contentView()->addSubview(button);
    }
    void prepareForReuse() override { ++reused; }

    static inline int made = 0;
    static inline int reused = 0;
    std::shared_ptr<Button> button = std::make_shared<Button>();
};

// Rows named "row N", 100 points high, in one section.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    size_t numberOfRowsInSection(TableView&, size_t) override { return names.size(); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        auto cell = table.dequeueReusableCell("row", path);
        cell->textLabel().setText(names[path.row()]);
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 100; }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& path) override { selected.push_back(path.row()); }

    std::vector<std::string> names;
    std::vector<size_t> selected;
};

class TableViewTest : public test::ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        CountedCell::made = CountedCell::reused = 0;
        for (int i = 0; i < 10; ++i)
            rows.names.push_back("row " + std::to_string(i));
        table->registerClass<CountedCell>("row");
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        window->addSubview(table);
        window->layoutIfNeeded();
    }

    // The texts of the cells in sight, in row order.
    std::vector<std::string> visibleTexts()
    {
        std::vector<std::string> texts;
        for (const IndexPath& path : table->indexPathsForVisibleItems())
            texts.push_back(table->cellForRowAtIndexPath(path)->textLabel().text());
        return texts;
    }

    Rows rows;
    std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 0, 320, 300));
};

TEST_F(TableViewTest, TenRowsThreeVisibleReuseCells)
{
    EXPECT_EQ(table->contentSize(), (Size {320, 1000}));
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> {"row 0", "row 1", "row 2"}));
    EXPECT_EQ(CountedCell::made, 3);

    // Half way into the next row four show; scrolling on to the end brings
    // the rows in on cells that went out of sight.
    table->setContentOffset({0, 150});
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> {"row 1", "row 2", "row 3", "row 4"}));
    for (double y = 200; y <= 700; y += 50)
        table->setContentOffset({0, y});
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> {"row 7", "row 8", "row 9"}));
    EXPECT_EQ(CountedCell::made, 4);
    EXPECT_GT(CountedCell::reused, 0);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 8})->frame(), (Rect {0, 800, 320, 100}));
    // Each cell is in the table once.
    size_t cellsInTable = 0;
    for (const auto& view : table->subviews())
        cellsInTable += dynamic_cast<CountedCell*>(view.get()) ? 1 : 0;
    EXPECT_EQ(cellsInTable, 3u);

    // A reload with fewer rows asks again and drops the rest.
    rows.names.resize(2);
    table->setContentOffset({0, 0});
    table->reloadData();
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> {"row 0", "row 1"}));
    EXPECT_EQ(table->contentSize().height, 200);
    EXPECT_EQ(CountedCell::made, 4);
}

TEST_F(TableViewTest, ATapSelectsItsRowButNotThroughAButton)
{
    table->setContentOffset({0, 100});
    test::tapAt({100, 150});
    // The cell's button takes its own tap.
    int buttonTaps = 0;
    auto cell = std::static_pointer_cast<CountedCell>(table->cellForRowAtIndexPath({0, 2}));
    cell->button->addTouchUpInsideAction([&](Button&) { ++buttonTaps; });
    test::tapAt({270, 120}, 2);
    EXPECT_EQ(rows.selected, (std::vector<size_t> {2}));
    EXPECT_EQ(buttonTaps, 1);

    // A drag scrolls and selects nothing.
    drag({100, 250}, {100, 150});
    EXPECT_EQ(rows.selected.size(), 1u);
}

// A list inside a view with a tap of its own (a chat's list, whose tap puts
// the keyboard away): a tap on a row selects it and reaches the view's tap;
// a tap below the last row reaches the view's tap only; a tap on a control
// of the row with a tap of its own, or a drag, reaches neither.
TEST_F(TableViewTest, ATapOnTheTableAlsoReachesTheTapOfTheViewAroundIt)
{
    auto holder = std::make_shared<View>(Rect(0, 0, 320, 480));
    window->addSubview(holder);
    holder->addSubview(table);
    int holderTaps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++holderTaps; });
    tap->setCancelsTouchesInView(false);
    holder->addGestureRecognizer(tap);
    rows.names.resize(2);
    table->reloadData();
    window->layoutIfNeeded();
    int badgeTaps = 0;
    auto badge = std::make_shared<View>(Rect(10, 10, 40, 20));
    badge->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++badgeTaps; }));
    table->cellForRowAtIndexPath({0, 1})->contentView()->addSubview(badge);

    struct Step {
        const char* name;
        Point at;
        std::vector<size_t> selected;
        int holderTaps;
        int badgeTaps;
    };
    const Step steps[] = {
        {"on a row", {100, 50}, {0}, 1, 0},
        {"below the rows", {100, 250}, {0}, 2, 0},
        {"on the row's badge", {30, 120}, {0}, 2, 1},
    };
    int64_t id = 10;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        test::tapAt(step.at, ++id);
        EXPECT_EQ(rows.selected, step.selected);
        EXPECT_EQ(holderTaps, step.holderTaps);
        EXPECT_EQ(badgeTaps, step.badgeTaps);
    }
    drag({100, 150}, {100, 60});
    EXPECT_EQ(rows.selected.size(), 1u);
    EXPECT_EQ(holderTaps, 2);

    // With selection off the row selects nothing, and the tap still counts.
    table->setAllowsSelection(false);
    test::tapAt({100, 150}, ++id);
    EXPECT_EQ(rows.selected.size(), 1u);
    EXPECT_EQ(holderTaps, 3);
}

TEST_F(TableViewTest, SectionViewsAndTableHeaderTakeTheirRoom)
{
    class Sections : public Rows {
    public:
        size_t numberOfSectionsInTableView(TableView&) override { return 2; }
        size_t numberOfRowsInSection(TableView&, size_t section) override { return section == 0 ? 1 : 2; }
        std::optional<double> heightForHeaderInSection(TableView&, size_t) override { return 44; }
        std::shared_ptr<View> viewForHeaderInSection(TableView&, size_t) override { return std::make_shared<Label>(); }
    };
    Sections sections;
    sections.names = {"a", "b"};
    auto header = std::make_shared<View>(Rect(0, 0, 10, 172));
    table->setDataSource(&sections);
    table->setDelegate(&sections);
    table->setTableHeaderView(header);
    table->reloadData();
    EXPECT_EQ(header->frame(), (Rect {0, 0, 320, 172}));
    EXPECT_EQ(table->rectForItem({0, 0}), (Rect {0, 216, 320, 100}));
    EXPECT_EQ(table->rectForItem({1, 1}), (Rect {0, 460, 320, 100}));
    EXPECT_EQ(table->contentSize().height, 560);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2u);
}

// An inset table's sections stand in from both sides as rounded blocks; a
// row that becomes a section's last after a deletion rounds its bottom.
TEST_F(TableViewTest, InsetGroupedSectionsAreRoundedBlocksInFromTheSides)
{
    auto inset = std::make_shared<TableView>(Rect(0, 0, 320, 400), TableViewStyle::InsetGrouped);
    inset->registerClass<CountedCell>("row");
    rows.names = { "a", "b", "c" };
    inset->setDataSource(&rows);
    inset->setDelegate(&rows);
    auto header = std::make_shared<View>(Rect(0, 0, 10, 10));
    inset->setTableHeaderView(header);
    window->addSubview(inset);
    window->layoutIfNeeded();

    EXPECT_EQ(header->frame(), (Rect { 0, 0, 320, 10 })) << "the table header keeps the whole width";
    EXPECT_EQ(inset->rectForItem({ 0, 1 }), (Rect { 20, 110, 280, 100 }));
    constexpr unsigned kTop = kRectCornerTopLeft | kRectCornerTopRight;
    constexpr unsigned kBottom = kRectCornerBottomLeft | kRectCornerBottomRight;
    const auto corners = [&](size_t row) { return inset->cellForRowAtIndexPath({ 0, row })->maskedCorners(); };
    EXPECT_EQ(corners(0), kTop);
    EXPECT_EQ(corners(1), 0u);
    EXPECT_EQ(corners(2), kBottom);
    EXPECT_EQ(inset->cellForRowAtIndexPath({ 0, 0 })->cornerMaskRadius(), TableView::kInsetGroupedCornerRadius);

    rows.names.pop_back();
    inset->deleteRowsAtIndexPaths({ { 0, 2 } }, TableViewRowAnimation::None);
    window->layoutIfNeeded();
    EXPECT_EQ(corners(1), kBottom);
    rows.names.pop_back();
    inset->reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(corners(0), kTop | kBottom) << "a lone row is rounded all round";
}

TEST_F(TableViewTest, EmptyStateShowsWhileThereAreNoRows)
{
    auto empty = std::make_shared<EmptyStateView>(nullptr, "暂无数据", "");
    empty->setIgnoresContentInset(true);
    table->setContentInset({54, 0, 0, 0});
    table->setEmptyStateView(empty);
    EXPECT_TRUE(empty->isHidden());

    rows.names.clear();
    table->reloadData();
    EXPECT_FALSE(empty->isHidden());
    EXPECT_EQ(empty->frame(), (Rect {0, 0, 320, 300}));

    rows.names = {"back"};
    table->reloadData();
    EXPECT_TRUE(empty->isHidden());
}

} // namespace
} // namespace ui

namespace ui {
namespace {

TEST_F(TableViewTest, EditingWithMultipleSelectionTogglesCheckMarksAndKeepsTheOrderChosen)
{
    table->setAllowsMultipleSelectionDuringEditing(true);
    table->setEditing(true, true);
    auto first = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(first->editingCheckmark());
    first->layoutIfNeeded();
    EXPECT_EQ(first->contentView()->frame().minX(), TableViewCell::kCheckmarkWidth);

    // Taps toggle rows; the delegate hears each selection.
    test::tapAt({100, 250});
    test::tapAt({100, 50}, 2);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath> {{0, 2}, {0, 0}}));
    EXPECT_TRUE(first->isSelected());
    test::tapAt({100, 250}, 3);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath> {{0, 0}}));
    EXPECT_EQ(rows.selected, (std::vector<size_t> {2, 0}));

    // Selecting by hand skips unknown rows; a reload and the end of editing
    // clear the selection and the check marks.
    table->selectRowAtIndexPath({0, 1}, false, TableViewScrollPosition::None);
    table->selectRowAtIndexPath({0, 42}, false, TableViewScrollPosition::None);
    EXPECT_EQ(table->indexPathsForSelectedRows().size(), 2u);
    table->reloadData();
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
    table->selectRowAtIndexPath({0, 1}, false, TableViewScrollPosition::None);
    table->setEditing(false, true);
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->editingCheckmark());
    test::tapAt({100, 150}, 4);
    EXPECT_EQ(rows.selected, (std::vector<size_t> {2, 0, 1}));
}

} // namespace
} // namespace ui
