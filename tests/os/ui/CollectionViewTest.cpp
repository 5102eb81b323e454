#include "os/ui/CollectionView.h"

#include "ListTestSupport.h"
#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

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
    // lines spread, the last keeps the minimum spacing.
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
            {{16, 0, 92, 92}, {114, 0, 92, 92}, {212, 0, 92, 92}, {16, 96, 92, 92}, {112, 96, 92, 92}}, {324, 204}},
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

} // namespace
} // namespace ui
