#include "os/ui/CollectionView.h"

#include "ListTestSupport.h"
#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace ui {
namespace {

class HookedItems : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    size_t numberOfItemsInSection(CollectionView&, size_t) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& list, const IndexPath& path) override
    {
        return list.dequeueReusableCell("item", path);
    }
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override { selected.push_back(path.item); }

    size_t count = 0;
    std::vector<size_t> selected;
};

class CollectionViewLayoutHooksTest : public test::ListTest {
protected:
    std::shared_ptr<CollectionView> makeList(const Rect& frame, const CollectionViewFlowLayout& layout, size_t count)
    {
        items.count = count;
        auto list = std::make_shared<CollectionView>(frame, layout);
        list->registerClass<CollectionViewCell>("item");
        list->setDataSource(&items);
        list->setDelegate(&items);
        window->addSubview(list);
        return list;
    }

    HookedItems items;
};

TEST_F(CollectionViewLayoutHooksTest, TheItemHookMovesItemsAndTapsFollowThem)
{
    // A column of 30-point items that the hook stacks from the bottom of the
    // 120-point list up, the last item lowest; it also names an item the
    // list does not have, which is ignored.
    CollectionViewFlowLayout layout;
    layout.itemSize = { 30, 30 };
    layout.minimumLineSpacing = 10;
    layout.itemAttributesHook = [](std::vector<FlowItemAttributes> placed) {
        std::reverse(placed.begin(), placed.end());
        for (size_t i = 0; i < placed.size(); ++i)
            placed[i].frame.origin.y = 120 - ((i + 1) * 30 + i * 10.0);
        placed.push_back({ { 0, 9 }, { 0, 0, 30, 30 } });
        return placed;
    };
    auto list = makeList({ 0, 0, 30, 120 }, layout, 2);
    window->layoutIfNeeded();
    EXPECT_EQ(list->rectForItem({ 0, 0 }), Rect(0, 50, 30, 30));
    EXPECT_EQ(list->rectForItem({ 0, 1 }), Rect(0, 90, 30, 30));
    EXPECT_EQ(list->cellForItemAtIndexPath({ 0, 1 })->frame(), Rect(0, 90, 30, 30));
    // The content stays as the flow made it.
    EXPECT_EQ(list->contentSize(), (Size { 30, 70 }));

    test::tapAt({ 15, 95 });
    test::tapAt({ 15, 10 });
    EXPECT_EQ(items.selected, (std::vector<size_t> { 1 }));
}

TEST_F(CollectionViewLayoutHooksTest, RightToLeftStartsAtTheRightEndAndStaysThere)
{
    CollectionViewFlowLayout layout;
    layout.scrollDirection = ScrollDirection::Horizontal;
    layout.itemSize = { 20, 20 };
    layout.minimumLineSpacing = 5;
    layout.minimumInteritemSpacing = 0;
    auto list = makeList({ 0, 0, 100, 20 }, layout, 3);
    list->setSemanticContentAttribute(SemanticContentAttribute::ForceRightToLeft);
    window->layoutIfNeeded();
    // Fewer than fit: packed against the right end, the first rightmost.
    EXPECT_EQ(list->rectForItem({ 0, 0 }), Rect(80, 0, 20, 20));
    EXPECT_EQ(list->rectForItem({ 0, 1 }), Rect(55, 0, 20, 20));
    EXPECT_EQ(list->rectForItem({ 0, 2 }), Rect(30, 0, 20, 20));
    EXPECT_EQ(list->contentOffset().x, 0);

    // More than fit (170 wide): the list shows its right end, the first item
    // in the right corner; it scrolls sideways towards the later ones.
    items.count = 7;
    list->reloadData();
    EXPECT_EQ(list->contentSize().width, 170);
    EXPECT_EQ(list->contentOffset().x, 70);
    EXPECT_EQ(list->convertRect(list->rectForItem({ 0, 0 }), nullptr), Rect(80, 0, 20, 20));
    EXPECT_TRUE(list->cellForItemAtIndexPath({ 0, 0 }));
    EXPECT_FALSE(list->cellForItemAtIndexPath({ 0, 6 }));
    list->setContentOffset({ 0, 0 });
    EXPECT_TRUE(list->cellForItemAtIndexPath({ 0, 6 }));

    // Scrolled 70 from the right end, a later arrival keeps that distance:
    // what is shown stays where it was on the screen.
    items.count = 8;
    list->reloadData();
    EXPECT_EQ(list->contentOffset().x, 25);
    EXPECT_EQ(list->convertRect(list->rectForItem({ 0, 6 }), nullptr).origin.x, 0);

    // Back to left to right: the first item leads on the left.
    list->setSemanticContentAttribute(SemanticContentAttribute::Unspecified);
    list->setContentOffset({ 0, 0 });
    window->layoutIfNeeded();
    EXPECT_EQ(list->rectForItem({ 0, 0 }), Rect(0, 0, 20, 20));
}

} // namespace
} // namespace ui
