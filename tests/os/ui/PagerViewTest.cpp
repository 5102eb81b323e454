#include "os/ui/Automation.h"
#include "os/ui/Label.h"
#include "os/ui/PagerView.h"
#include "os/ui/TableView.h"
#include "os/ui/TitleBar.h"

#include "ListTestSupport.h"
#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace ui {
namespace {

using namespace std::chrono_literals;

// A list that is its own view and counts its appearances; a vertical table
// of rows fills it, as in the pages that use pagers.
class CountingList : public View, public PagerList, public TableViewDataSource {
public:
    CountingList()
    {
        rows->registerClass<TableViewCell>("row");
        rows->setDataSource(this);
        addSubview(rows);
    }
    std::shared_ptr<View> listView() override { return shared_from_this(); }
    void listDidAppear() override { ++appearances; }
    size_t numberOfRowsInSection(TableView&, size_t) override { return 20; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        return table.dequeueReusableCell("row", path);
    }
    void layoutSubviews() override { rows->setFrame(bounds()); }

    int appearances = 0;
    std::shared_ptr<TableView> rows = std::make_shared<TableView>();
};

class TwoLists : public PagerDataSource {
public:
    size_t numberOfListsInPager(PagerView&) override { return lists.size(); }
    std::shared_ptr<PagerList> pagerListAtIndex(PagerView&, size_t index) override
    {
        asked.push_back(index);
        return lists[index];
    }

    std::vector<std::shared_ptr<CountingList>> lists {std::make_shared<CountingList>(), std::make_shared<CountingList>()};
    std::vector<size_t> asked;
};

class PagerViewTest : public test::ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        window->setBackgroundColor(Color::blackColor());
        bar->setTitles({"待领取", "已领取"});
        bar->setSelectedTitleColor(theme);
        bar->setIndicatorColor(theme);
        bar->setDidSelectHandler([this](size_t index) { selections.push_back(index); });
        window->addSubview(bar);
        window->addSubview(pager);
        bar->setPager(pager);
        pager->setDataSource(&lists);
        pager->reloadData();
        window->layoutIfNeeded();
    }

    int appearances(size_t index) const { return lists.lists[index]->appearances; }

    const Color theme = Color(250 / 255.0, 175 / 255.0, 59 / 255.0, 1);
    TwoLists lists;
    std::shared_ptr<TitleBar> bar = std::make_shared<TitleBar>(Rect(0, 10, 320, 30));
    std::shared_ptr<PagerView> pager = std::make_shared<PagerView>(Rect(0, 40, 320, 400));
    std::vector<size_t> selections;
};

TEST_F(PagerViewTest, TitleTapShowsTheSecondListAndASwipeSelectsTheFirstAgain)
{
    // Shown, the pager asks for the first list only and it appears once.
    EXPECT_EQ(lists.asked, (std::vector<size_t> {0}));
    EXPECT_EQ(appearances(0), 1);
    EXPECT_EQ(bar->indicatorFrame(), (Rect {70, 26, 20, 4}));

    // The title is tapped where it shows, found by its text as a drive file
    // would find it.
    ASSERT_TRUE(Automation::tap(ViewQuery {ViewQuery::By::Text, "已领取"}));
    // On its way the underline stretches towards the second title; the
    // second list has not appeared yet.
    advance(30ms);
    EXPECT_EQ(bar->indicatorFrame().origin.x, 70);
    EXPECT_GT(bar->indicatorFrame().width(), 20);
    EXPECT_EQ(appearances(1), 0);
    advance(300ms);
    EXPECT_EQ(pager->scrollView().contentOffset().x, 320);
    EXPECT_EQ(lists.lists[1]->frame(), (Rect {320, 0, 320, 400}));
    EXPECT_EQ(bar->selectedIndex(), 1u);
    EXPECT_EQ(bar->indicatorFrame(), (Rect {230, 26, 20, 4}));
    EXPECT_EQ(appearances(0), 1);
    EXPECT_EQ(appearances(1), 1);
    EXPECT_TRUE(test::colorNear(window->snapshot(1).pixelAt(240, 38), theme));

    // Tapping the shown title again changes nothing.
    test::tapAt({240, 25}, 2);
    advance(300ms);
    EXPECT_EQ(appearances(1), 1);

    // A swipe to the right brings the first list back and selects its title.
    drag({60, 200}, {260, 200});
    advance(400ms);
    EXPECT_EQ(pager->scrollView().contentOffset().x, 0);
    EXPECT_EQ(bar->selectedIndex(), 0u);
    EXPECT_EQ(bar->indicatorFrame(), (Rect {70, 26, 20, 4}));
    EXPECT_EQ(appearances(0), 2);
    EXPECT_EQ(appearances(1), 1);
    EXPECT_EQ(selections, (std::vector<size_t> {0, 1, 0}));
    EXPECT_EQ(lists.asked, (std::vector<size_t> {0, 1}));

    // A swipe that falls back to the same list is no new appearance; an
    // upward drag scrolls the list, not the pager.
    drag({100, 200}, {80, 200});
    advance(400ms);
    EXPECT_EQ(appearances(0), 2);
    drag({100, 300}, {100, 200});
    advance(400ms);
    EXPECT_EQ(lists.lists[0]->rows->contentOffset().y, 100);
    EXPECT_EQ(pager->scrollView().contentOffset().x, 0);
}

TEST_F(PagerViewTest, UnderlineStretchesThenCatchesUpAsThePagerMoves)
{
    struct Row {
        double offset;
        Rect expected;
    };
    // Title centres at 80 and 240: the far end leads for the first half of
    // the way, the near end catches up in the second.
    const Row rows[] = {
        {80, {70, 26, 20 + 80, 4}},
        {160, {70, 26, 20 + 160, 4}},
        {240, {70 + 80, 26, 20 + 80, 4}},
        {320, {230, 26, 20, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        pager->scrollView().setContentOffset({row.offset, 0});
        EXPECT_EQ(bar->indicatorFrame(), row.expected);
    }
}

} // namespace
} // namespace ui
