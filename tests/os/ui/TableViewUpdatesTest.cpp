#include "os/foundation/SystemLog.h"
#include "os/ui/Label.h"
#include "os/ui/TableView.h"

#include "ListTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

using namespace std::chrono_literals;

// Rows named by the strings of `names`, 100 points high, in one section;
// counts the cells it was asked for.
class UpdatedRows : public TableViewDataSource, public TableViewDelegate {
public:
    size_t numberOfRowsInSection(TableView&, size_t) override { return names.size(); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        asked.push_back(names[path.row()]);
        auto cell = table.dequeueReusableCell("row", path);
        cell->textLabel().setText(names[path.row()]);
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 100; }

    std::vector<std::string> names;
    std::vector<std::string> asked;
};

class TableViewUpdatesTest : public test::ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        for (int i = 0; i < 10; ++i)
            rows.names.push_back("r" + std::to_string(i));
        table->registerClass<TableViewCell>("row");
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        window->addSubview(table);
        window->layoutIfNeeded();
        rows.asked.clear();
    }

    std::vector<std::string> shownTexts()
    {
        std::vector<std::string> texts;
        for (const IndexPath& path : table->indexPathsForVisibleItems())
            texts.push_back(table->cellForRowAtIndexPath(path)->textLabel().text());
        return texts;
    }

    UpdatedRows rows;
    std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 0, 320, 300));
};

TEST_F(TableViewUpdatesTest, OneBatchDeletesInsertsAndReloadsKeepingTheCellsThatStay)
{
    std::shared_ptr<TableViewCell> kept = table->cellForRowAtIndexPath({ 0, 1 });
    // Old r0 goes, A and B come at new 0 and 2, old r2 is reloaded.
    rows.names = { "A", "r1", "B", "r2*", "r3", "r4", "r5", "r6", "r7", "r8", "r9" };
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({ { 0, 0 } }, TableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({ { 0, 0 }, { 0, 2 } }, TableViewRowAnimation::Fade);
    table->reloadRowsAtIndexPaths({ { 0, 2 } }, TableViewRowAnimation::Fade);
    // Nothing moves before the batch ends.
    EXPECT_EQ(shownTexts(), (std::vector<std::string> { "r0", "r1", "r2" }));
    table->endUpdates();

    EXPECT_EQ(table->numberOfRowsInSection(0), 11u);
    EXPECT_EQ(shownTexts(), (std::vector<std::string> { "A", "r1", "B" }));
    // The row that stayed kept its cell and moved with it; only the new rows
    // were asked for.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 }), kept);
    EXPECT_EQ(kept->frame(), (Rect { 0, 100, 320, 100 }));
    EXPECT_EQ(rows.asked, (std::vector<std::string> { "A", "B" }));

    // The inserted rows fade in; the kept one never faded.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->alpha(), 0);
    EXPECT_EQ(kept->alpha(), 1);
    advance(400ms);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->alpha(), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 2 })->alpha(), 1);

    // The reloaded row shows its new content when it comes into sight.
    table->setContentOffset({ 0, 300 });
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 3 })->textLabel().text(), "r2*");
}

TEST_F(TableViewUpdatesTest, UpdatesOutsideABatchApplyAtOnceAndAMismatchReloads)
{
    rows.names.push_back("r10");
    table->insertRowsAtIndexPaths({ { 0, 10 } }, TableViewRowAnimation::None);
    EXPECT_EQ(table->numberOfRowsInSection(0), 11u);
    EXPECT_EQ(table->contentSize().height, 1100);
    // Out of sight: nobody was asked.
    EXPECT_TRUE(rows.asked.empty());

    // A deletion the data source does not show is logged and answered with
    // a full reload.
    foundation::SystemLogCapture logs;
    table->deleteRowsAtIndexPaths({ { 0, 0 } }, TableViewRowAnimation::Fade);
    EXPECT_TRUE(logs.contains("does not match"));
    EXPECT_EQ(table->numberOfRowsInSection(0), 11u);
    EXPECT_EQ(shownTexts(), (std::vector<std::string> { "r0", "r1", "r2" }));
    // Rows out of range are refused the same way.
    logs.clear();
    table->reloadRowsAtIndexPaths({ { 0, 40 } }, TableViewRowAnimation::None);
    EXPECT_TRUE(logs.contains("does not match"));
}

TEST_F(TableViewUpdatesTest, RowsLeftAfterAChangeStayInSightOfAScrolledTable)
{
    // Scrolled to the end, the last six rows go: the offset past the new end
    // comes back to it and the rows left are shown.
    table->setContentOffset({ 0, 700 });
    rows.names.resize(4);
    table->deleteRowsAtIndexPaths({ { 0, 4 }, { 0, 5 }, { 0, 6 }, { 0, 7 }, { 0, 8 }, { 0, 9 } },
        TableViewRowAnimation::Automatic);
    EXPECT_EQ(table->contentOffset().y, 100);
    EXPECT_EQ(shownTexts(), (std::vector<std::string> { "r1", "r2", "r3" }));

    // A reload with fewer rows than fill the table goes back to the top.
    table->setContentOffset({ 0, 100 });
    rows.names.resize(2);
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(shownTexts(), (std::vector<std::string> { "r0", "r1" }));
}

TEST_F(TableViewUpdatesTest, ScrollingToARowPlacesItWithinTheContent)
{
    struct Case {
        double startY;
        size_t row;
        TableViewScrollPosition position;
        double expectedY;
    };
    const Case cases[] = {
        { 0, 9, TableViewScrollPosition::Bottom, 700 },
        { 0, 3, TableViewScrollPosition::Top, 300 },
        { 0, 5, TableViewScrollPosition::Middle, 400 },
        { 0, 9, TableViewScrollPosition::Top, 700 }, // held at the end
        { 0, 0, TableViewScrollPosition::Bottom, 0 }, // held at the start
        { 400, 1, TableViewScrollPosition::None, 100 },
        { 0, 4, TableViewScrollPosition::None, 200 },
        { 150, 2, TableViewScrollPosition::None, 150 }, // already in sight
    };
    for (const Case& c : cases) {
        table->setContentOffset({ 0, c.startY });
        table->scrollToRowAtIndexPath({ 0, c.row }, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.expectedY) << "row " << c.row << " from " << c.startY;
    }
    // Animated, it glides there; an unknown row does nothing.
    table->setContentOffset({ 0, 0 });
    table->scrollToRowAtIndexPath({ 0, 9 }, TableViewScrollPosition::Bottom, true);
    EXPECT_LT(table->contentOffset().y, 700);
    advance(1s);
    EXPECT_EQ(table->contentOffset().y, 700);
    table->scrollToRowAtIndexPath({ 0, 10 }, TableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 700);
}

} // namespace
} // namespace ui
