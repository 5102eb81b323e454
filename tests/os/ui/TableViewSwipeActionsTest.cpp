/*
 * Strokes across table rows open their action buttons, which are then looked up by title and
 * pressed as a user would. The data source doubles as delegate: it offers the actions, logs each
 * press and holds on to the completion, so a test decides when and with what answer an action
 * ends. The open row is read from swipedRow after every step, and the list of selected rows shows
 * that swipes and presses do not count as selections.
 */
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TableView.h"

#include "ListTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
namespace {

// Five rows of 60 points; the first row offers no actions, the others a pin
// on the leading edge and a delete and a read mark on the trailing edge. Each
// press is recorded, and its completion kept for the test to call.
class SwipeRows : public TableViewDataSource, public TableViewDelegate {
public:
    size_t numberOfRowsInSection(TableView&, size_t) override { return count; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        auto cell = table.dequeueReusableCell("row", path);
        cell->textLabel().setText("row " + std::to_string(path.row()));
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 60; }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& path) override { selected.push_back(path.row()); }
    std::optional<SwipeActionsConfiguration> leadingSwipeActionsConfigurationForRowAtIndexPath(TableView&,
        const IndexPath& path) override
    {
        // Row 0 offers nothing in two ways: no configuration at all on this edge, and an empty one
        // on the trailing edge. Neither may open the row.
        if (path.row() == 0)
            return std::nullopt;
        auto pin = std::make_shared<ContextualAction>(ContextualActionStyle::Normal, "置顶", record("pin", path));
        pin->setBackgroundColor(Color::orangeColor());
        return SwipeActionsConfiguration { { pin } };
    }
    std::optional<SwipeActionsConfiguration> trailingSwipeActionsConfigurationForRowAtIndexPath(TableView&,
        const IndexPath& path) override
    {
        if (path.row() == 0)
            return SwipeActionsConfiguration {};
        auto remove = std::make_shared<ContextualAction>(ContextualActionStyle::Destructive, "删除", record("delete", path));
        auto read = std::make_shared<ContextualAction>(ContextualActionStyle::Normal, "标记已读", record("read", path));
        read->setBackgroundColor(Color::systemBlueColor());
        // Order matters: the first action is placed at the table's edge and the next one inwards
        // from it.
        return SwipeActionsConfiguration { { remove, read } };
    }

    // The handler runs long after this call returns, so it captures the name and path by value. It
    // also keeps a plain pointer to this object, which must therefore outlive the actions.
    ContextualAction::Handler record(const std::string& name, const IndexPath& path)
    {
        return [this, name, path](ContextualAction&, View&, ContextualAction::CompletionHandler completion) {
            pressed.push_back(name + " " + std::to_string(path.row()));
            // Only the latest completion is kept; a test that needs an older one has to copy it
            // before the next press.
            this->completion = std::move(completion);
        };
    }

    // Tests change this and then reload the table to get a different number of rows.
    size_t count = 5;
    std::vector<size_t> selected;
    std::vector<std::string> pressed;
    ContextualAction::CompletionHandler completion;
};

class TableViewSwipeActionsTest : public test::ListTest {
protected:
    void SetUp() override
    {
        // The base class has to be set up first, since the window used below comes from it.
        ListTest::SetUp();
        table->registerClass<TableViewCell>("row");
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        window->addSubview(table);
        window->layoutIfNeeded();
    }

    // A quick stroke across the middle of a row, leftwards or rightwards.
    void swipeRow(size_t row, bool leftwards)
    {
        // Row 2 gives y = 150, the middle of 120…180. This holds only while the table is not
        // scrolled. Either direction travels 140 points.
        const double y = 60.0 * row + 30;
        drag({ leftwards ? 280.0 : 40.0, y }, { leftwards ? 140.0 : 180.0, y });
    }
    // The result is null when no view shows the title or the one found is not a button, so tests
    // also use it to check that an action is gone.
    std::shared_ptr<Button> button(const std::string& title)
    {
        return std::dynamic_pointer_cast<Button>(Automation::find({ ViewQuery::By::Text, title }));
    }

    SwipeRows rows;
    std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
};

TEST_F(TableViewSwipeActionsTest, EachEdgeShowsItsActionsOverThatEdgeOfTheSwipedRow)
{
    swipeRow(2, true);
    // The index path is section first, then row.
    ASSERT_EQ(table->swipedRow(), IndexPath(0, 2));
    const std::shared_ptr<Button> remove = button("删除");
    const std::shared_ptr<Button> read = button("标记已读");
    ASSERT_TRUE(remove && read);
    EXPECT_EQ(remove->backgroundColor(), Color::systemRedColor());
    EXPECT_EQ(read->backgroundColor(), Color::systemBlueColor());
    // The first action lies at the edge; both sit on the row.
    const Rect removeFrame = remove->convertRect(remove->bounds(), nullptr);
    // Both frames are converted to the window's coordinates, so they can be compared with each
    // other and with the row, whose top is 2 × 60 = 120.
    const Rect readFrame = read->convertRect(read->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(removeFrame.maxX(), 320);
    EXPECT_DOUBLE_EQ(readFrame.maxX(), removeFrame.minX());
    EXPECT_DOUBLE_EQ(removeFrame.minY(), 120);
    EXPECT_DOUBLE_EQ(removeFrame.height(), 60);
    EXPECT_FALSE(button("置顶"));

    // A swipe while a row is open only closes it.
    swipeRow(3, false);
    // Row 2 has closed and row 3 has not opened; the same stroke once more is what opens it.
    EXPECT_FALSE(table->swipedRow());
    EXPECT_FALSE(button("删除"));
    swipeRow(3, false);
    const std::shared_ptr<Button> pin = button("置顶");
    ASSERT_TRUE(pin);
    EXPECT_DOUBLE_EQ(pin->convertRect(pin->bounds(), nullptr).minX(), 0);
    EXPECT_EQ(pin->backgroundColor(), Color::orangeColor());

    // A row offering nothing opens nothing on either edge.
    table->closeSwipeActions();
    // Row 3 had to be closed first, or this stroke would merely close it and prove nothing about
    // row 0. Leftwards asks for the trailing actions, rightwards for the leading ones.
    swipeRow(0, true);
    swipeRow(0, false);
    EXPECT_FALSE(table->swipedRow());
    EXPECT_TRUE(rows.selected.empty());
}

TEST_F(TableViewSwipeActionsTest, ACompletionWithNoKeepsTheRowOpenAndYesClosesIt)
{
    swipeRow(1, true);
    ASSERT_TRUE(Automation::tap(*button("标记已读")));
    ASSERT_EQ(rows.pressed, std::vector<std::string> { "read 1" });
    // Answering false means the action was not carried out, so the row and its buttons stay.
    rows.completion(false);
    EXPECT_EQ(table->swipedRow(), IndexPath(0, 1));
    ASSERT_TRUE(button("标记已读"));

    ASSERT_TRUE(Automation::tap(*button("删除")));
    // The copy is called twice: now to close row 1, and again later when another row is open.
    const ContextualAction::CompletionHandler deleted = rows.completion;
    deleted(true);
    EXPECT_FALSE(table->swipedRow());
    EXPECT_FALSE(button("删除"));
    EXPECT_TRUE(rows.selected.empty()) << "a press on an action selects no row";

    // A late completion of a closed row leaves a newer open row alone.
    swipeRow(2, true);
    // This completion belongs to row 1, so it must not close row 2.
    deleted(true);
    EXPECT_EQ(table->swipedRow(), IndexPath(0, 2));
}

TEST_F(TableViewSwipeActionsTest, ATapElsewhereAReloadOrAScrollClosesTheOpenRow)
{
    swipeRow(1, true);
    // The first tap is used up by closing the row; only the second one, on the same cell, selects
    // it.
    Automation::tap(*table->cellForRowAtIndexPath({ 0, 3 }));
    EXPECT_FALSE(table->swipedRow());
    EXPECT_TRUE(rows.selected.empty()) << "the tap that closes selects nothing";
    Automation::tap(*table->cellForRowAtIndexPath({ 0, 3 }));
    EXPECT_EQ(rows.selected, std::vector<size_t> { 3 });

    swipeRow(1, true);
    // The count changes before the reload so that the table is asked again and finds one row
    // fewer.
    rows.count = 4;
    table->reloadData();
    EXPECT_FALSE(table->swipedRow());
    EXPECT_FALSE(button("删除"));

    // Twenty rows of 60 make 1200 points, more than the table's 480, so there is room to scroll;
    // five rows would fill only 300.
    rows.count = 20;
    table->reloadData();
    window->layoutIfNeeded();
    swipeRow(1, true);
    // Without an open row here, the last check would pass even if scrolling closed nothing.
    ASSERT_TRUE(table->swipedRow());
    table->setContentOffset({ 0, 30 });
    EXPECT_FALSE(table->swipedRow());
}

} // namespace
} // namespace ui
