#include "os/ui/CollectionView.h"

#include "ListTestSupport.h"
#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <vector>

namespace ui {
namespace {

// A section of n items that answers nothing of the layout itself.
class Items : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    explicit Items(size_t count) : count(count) {}
    size_t numberOfItemsInSection(CollectionView&, size_t) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& list, const IndexPath& path) override
    {
        return list.dequeueReusableCell("item", path);
    }
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override { selected.push_back(path.item); }

    size_t count;
    std::vector<size_t> selected;
};

TEST(CollectionViewFlowLayout, PlacesItemsInLines)
{
    struct Row {
        const char* name;
        CollectionViewFlowLayout layout;
        Size view;
        size_t count;
        std::vector<Rect> expected;
        Size contentSize;
    };
    CollectionViewFlowLayout list;
    list.itemSize = {300, 90};
    list.minimumLineSpacing = 10;
    list.minimumInteritemSpacing = 0;
    list.sectionInset = {10, 10, 10, 10};
    // A three-column grid whose cells leave 4 points to share out: full
    // lines spread, and the last keeps their columns.
    CollectionViewFlowLayout grid;
    grid.itemSize = {92, 92};
    grid.minimumLineSpacing = 4;
    grid.minimumInteritemSpacing = 4;
    grid.sectionInset = {0, 16, 16, 20};
    CollectionViewFlowLayout carousel;
    carousel.scrollDirection = ScrollDirection::Horizontal;
    carousel.itemSize = {320, 200};
    carousel.minimumLineSpacing = 0;
    carousel.minimumInteritemSpacing = 0;
    const Row rows[] = {
        {"one column list", list, {320, 480}, 2, {{10, 10, 300, 90}, {10, 110, 300, 90}}, {320, 210}},
        {"grid", grid, {324, 480}, 5,
            {{16, 0, 92, 92}, {114, 0, 92, 92}, {212, 0, 92, 92}, {16, 96, 92, 92}, {114, 96, 92, 92}}, {324, 204}},
        {"horizontal carousel", carousel, {320, 200}, 3, {{0, 0, 320, 200}, {320, 0, 320, 200}, {640, 0, 320, 200}},
            {960, 200}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Items items(row.count);
        CollectionView view(Rect({0, 0}, row.view), row.layout);
        view.registerClass<CollectionViewCell>("item");
        view.setDataSource(&items);
        view.reloadData();
        for (size_t i = 0; i < row.count; ++i)
            EXPECT_EQ(view.rectForItem({0, i}), row.expected[i]) << "item " << i;
        EXPECT_EQ(view.contentSize(), row.contentSize);
    }
}

TEST(CollectionViewFlowLayout, SectionsStackWithTheirHeadersAndFooters)
{
    FlowSection first;
    first.itemSizes = {{100, 40}, {100, 60}};
    first.inset = {5, 0, 5, 0};
    first.interitemSpacing = 10;
    first.headerSize = {0, 30};
    FlowSection second;
    second.itemSizes = {{300, 20}};
    second.footerSize = {0, 12};
    const FlowPlacement placed = placeFlowSections(ScrollDirection::Vertical, {300, 400}, {first, second});
    EXPECT_EQ(placed.headers[0], (Rect {0, 0, 300, 30}));
    // Two items share the section's last line at the minimum spacing; the
    // shorter sits in the middle of the line.
    EXPECT_EQ(placed.items[0][0], (Rect {0, 45, 100, 40}));
    EXPECT_EQ(placed.items[0][1], (Rect {110, 35, 100, 60}));
    EXPECT_EQ(placed.items[1][0], (Rect {0, 100, 300, 20}));
    EXPECT_EQ(placed.footers[1], (Rect {0, 120, 300, 12}));
    EXPECT_TRUE(placed.headers[1].isEmpty());
    EXPECT_EQ(placed.contentSize, (Size {300, 132}));
}

// A grid of equal squares (the user page's: three per row, insets 16 and 20,
// spacing 4, the side floored) spreads its full rows a little wider than the
// minimum; every later row, the last one included, keeps the same columns,
// whether it is full or not. A last row that does not fit the wider gap
// falls back to the minimum.
TEST(CollectionViewFlowLayout, GridRowsKeepTheirColumns)
{
    struct Row {
        double width;
        size_t items;
    };
    for (const Row row : { Row { 283, 6 }, Row { 283, 5 }, Row { 310, 7 }, Row { 310, 9 }, Row { 375, 4 } }) {
        SCOPED_TRACE(testing::Message() << row.width << " wide, " << row.items << " items");
        FlowSection grid;
        const double side = std::floor(row.width - 2 * 20 - 2 * 4) / 3;
        grid.itemSizes.assign(row.items, Size { side, side });
        grid.inset = { 0, 16, 16, 20 };
        grid.interitemSpacing = 4;
        grid.lineSpacing = 4;
        const FlowPlacement placed = placeFlowSections(ScrollDirection::Vertical, { row.width, 600 }, { grid });
        for (size_t i = 3; i < row.items; ++i) {
            EXPECT_DOUBLE_EQ(placed.items[0][i].minX(), placed.items[0][i % 3].minX()) << "item " << i;
            EXPECT_DOUBLE_EQ(placed.items[0][i].minY(), placed.items[0][i - 3].maxY() + 4) << "item " << i;
        }
        EXPECT_LE(placed.items[0][2].maxX(), row.width - 20 + 1e-6);
    }

    // Wider items on the last line than on the line above: the minimum gap.
    FlowSection mixed;
    mixed.itemSizes = { { 100, 20 }, { 100, 20 }, { 140, 20 }, { 140, 20 } };
    mixed.interitemSpacing = 10;
    const FlowPlacement placed = placeFlowSections(ScrollDirection::Vertical, { 300, 400 }, { mixed });
    EXPECT_EQ(placed.items[0][1], (Rect { 200, 0, 100, 20 }));
    EXPECT_EQ(placed.items[0][3], (Rect { 150, 20, 140, 20 }));
}

class CollectionViewTest : public test::ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        CollectionViewFlowLayout layout;
        layout.itemSize = {140, 100};
        list->setCollectionViewLayout(layout);
        list->registerClass<CollectionViewCell>("item");
        list->setDataSource(&items);
        list->setDelegate(&items);
        window->addSubview(list);
        window->layoutIfNeeded();
    }

    Items items {30};
    std::shared_ptr<CollectionView> list = std::make_shared<CollectionView>(Rect(0, 0, 300, 300));
};

TEST_F(CollectionViewTest, ShowsTheItemsInSightAndSelectsTheTappedOne)
{
    // Two columns of 100-point rows 10 apart: rows 0 to 2 show.
    EXPECT_EQ(list->indexPathsForVisibleItems().size(), 6u);
    list->setContentOffset({0, 330});
    const std::vector<IndexPath> visible = list->indexPathsForVisibleItems();
    ASSERT_EQ(visible.size(), 6u);
    EXPECT_EQ(visible.front().item, 6u);

    test::tapAt({200, 50});
    EXPECT_EQ(items.selected, (std::vector<size_t> {7}));
    // Between items nothing is selected.
    test::tapAt({150, 50}, 2);
    EXPECT_EQ(items.selected.size(), 1u);
}

// A section of numbered items whose cells carry their number as tag; it
// counts the cells it is asked for and lets every item move.
class NumberedItems : public CollectionViewDataSource {
public:
    size_t numberOfItemsInSection(CollectionView&, size_t) override { return numbers.size(); }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& list, const IndexPath& path) override
    {
        ++asked;
        auto cell = list.dequeueReusableCell("item", path);
        cell->setTag(numbers[path.item]);
        return cell;
    }
    bool canMoveItemAtIndexPath(CollectionView&, const IndexPath&) override { return true; }
    void moveItemAtIndexPath(CollectionView&, const IndexPath& source, const IndexPath& destination) override
    {
        const int moved = numbers[source.item];
        numbers.erase(numbers.begin() + static_cast<long>(source.item));
        numbers.insert(numbers.begin() + static_cast<long>(destination.item), moved);
    }

    std::vector<int> numbers { 0, 1, 2, 3, 4, 5 };
    size_t asked = 0;
};

class CollectionViewUpdatesTest : public test::ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        CollectionViewFlowLayout layout;
        layout.itemSize = { 140, 40 };
        list->setCollectionViewLayout(layout);
        list->registerClass<CollectionViewCell>("item");
        list->setDataSource(&items);
        window->addSubview(list);
        window->layoutIfNeeded();
    }

    // The numbers the shown cells carry, by index, and whether each cell
    // stands where its index puts it.
    std::vector<int> shownNumbers() const
    {
        std::vector<int> numbers;
        for (size_t item = 0; item < list->numberOfItemsInSection(0); ++item) {
            auto cell = list->cellForItemAtIndexPath({ 0, item });
            numbers.push_back(cell && cell->frame() == list->rectForItem({ 0, item }) ? static_cast<int>(cell->tag()) : -1);
        }
        return numbers;
    }

    NumberedItems items;
    std::shared_ptr<CollectionView> list = std::make_shared<CollectionView>(Rect(0, 0, 300, 300));
};

TEST_F(CollectionViewUpdatesTest, ABatchMovesTheShownCellsInOnePassAndCompletesAfterTheFade)
{
    ASSERT_EQ(shownNumbers(), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    const auto kept = list->cellForItemAtIndexPath({ 0, 4 });
    items.asked = 0;
    std::vector<bool> completions;
    // Delete 1, move 4 to the front, insert 9 at the end, in one batch.
    list->performBatchUpdates(
        [&] {
            items.numbers = { 4, 0, 2, 3, 5, 9 };
            list->deleteItemsAtIndexPaths({ { 0, 1 } });
            list->moveItemAtIndexPath({ 0, 4 }, { 0, 0 });
            list->insertItemsAtIndexPaths({ { 0, 5 } });
        },
        [&](bool finished) { completions.push_back(finished); });
    EXPECT_EQ(shownNumbers(), (std::vector<int> { 4, 0, 2, 3, 5, 9 }));
    EXPECT_EQ(list->cellForItemAtIndexPath({ 0, 0 }), kept);
    EXPECT_EQ(items.asked, 1u) << "only the inserted item is asked for";
    EXPECT_TRUE(completions.empty());
    advance(std::chrono::milliseconds(400));
    EXPECT_EQ(completions, (std::vector<bool> { true }));

    // A reload asks for its item again; a batch that does not match the
    // data source reloads everything.
    items.asked = 0;
    items.numbers[2] = 7;
    list->reloadItemsAtIndexPaths({ { 0, 2 } });
    EXPECT_EQ(items.asked, 1u);
    EXPECT_EQ(shownNumbers(), (std::vector<int> { 4, 0, 7, 3, 5, 9 }));
    items.numbers.pop_back();
    items.asked = 0;
    list->insertItemsAtIndexPaths({ { 0, 0 } });
    EXPECT_EQ(items.asked, 5u);
    EXPECT_EQ(shownNumbers(), (std::vector<int> { 4, 0, 7, 3, 5 }));
}

TEST_F(CollectionViewUpdatesTest, AnInteractiveMoveDropsTheItemUnderTheFingerOrPutsItBack)
{
    const Rect first = list->rectForItem({ 0, 0 });
    const Rect fifth = list->rectForItem({ 0, 4 });
    ASSERT_TRUE(list->beginInteractiveMovementForItemAtIndexPath({ 0, 4 }));
    EXPECT_FALSE(list->beginInteractiveMovementForItemAtIndexPath({ 0, 1 })) << "one move at a time";
    list->updateInteractiveMovementTargetPosition(first.center());
    EXPECT_EQ(list->interactiveMovementTarget(), (std::optional<IndexPath>(IndexPath { 0, 0 })));
    const auto lifted = list->cellForItemAtIndexPath({ 0, 4 });
    EXPECT_EQ(lifted->frame().center(), first.center()) << "the lifted item follows the finger";
    list->cancelInteractiveMovement();
    EXPECT_EQ(lifted->frame(), fifth);
    EXPECT_EQ(items.numbers, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));

    ASSERT_TRUE(list->beginInteractiveMovementForItemAtIndexPath({ 0, 4 }));
    list->updateInteractiveMovementTargetPosition({ first.midX() + 3, first.midY() + 2 });
    list->endInteractiveMovement();
    EXPECT_FALSE(list->interactiveMovementSource());
    EXPECT_EQ(items.numbers, (std::vector<int> { 4, 0, 1, 2, 3, 5 }));
    EXPECT_EQ(shownNumbers(), (std::vector<int> { 4, 0, 1, 2, 3, 5 }));
    EXPECT_EQ(list->cellForItemAtIndexPath({ 0, 0 }), lifted);
}

} // namespace
} // namespace ui
