/*
 * Drags a paged scroll view and checks where it settles and how it gets there. The fixture lays
 * out four pages and counts finished decelerations in rests. One test looks at final offsets, the
 * other stops the clock midway through the glide.
 */
#include "os/ui/ScrollView.h"

#include "ListTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace ui {
namespace {

using namespace std::chrono_literals;

class ScrollPagingTest : public test::ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        // Four pages of 200 points side by side.
        scroll->setContentSize({800, 300});
        scroll->setPagingEnabled(true);
        scroll->setDidEndDeceleratingHandler([this](ScrollView&) { ++rests; });
        window->addSubview(scroll);
    }

    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect(0, 0, 200, 300));
    int rests = 0;
};

TEST_F(ScrollPagingTest, DragsComeToRestOnPageBoundaries)
{
    struct Row {
        const char* name;
        double startOffset;
        double fromX;
        double toX;
        double page;
    };
    // The offset moves against the finger: 180 to 60 adds 120, over half of 200, so page 200 wins.
    // From 200, a 60 point drag still turns the page, while 30 points do not. Offsets end at 800 -
    // 200 = 600.
    const Row rows[] = {
        {"past half a page to the next", 0, 180, 60, 200},
        {"a quarter page flick turns it", 200, 150, 90, 400},
        {"a short drag falls back", 200, 150, 120, 200},
        {"nearly a page and a half back", 600, 5, 315, 200},
        {"past the last page stays on it", 600, 190, 10, 600},
        {"before the first stays on it", 0, 10, 190, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scroll->setContentOffset({row.startOffset, 0});
        // Cleared after the offset is set, so the count covers this row's drag alone.
        rests = 0;
        drag({row.fromX, 150}, {row.toX, 150});
        advance(400ms);
        EXPECT_EQ(scroll->contentOffset(), (Point {row.page, 0}));
        EXPECT_EQ(rests, 1);
        EXPECT_FALSE(scroll->isDecelerating());
    }
}

TEST_F(ScrollPagingTest, TheSnapGlidesOnTheClock)
{
    drag({180, 150}, {60, 150});
    // Released at 120, the content is between pages until the glide's time
    // has passed.
    EXPECT_TRUE(scroll->isDecelerating());
    advance(100ms);
    EXPECT_GT(scroll->contentOffset().x, 120);
    EXPECT_LT(scroll->contentOffset().x, 200);
    // The handler must wait for the glide's end, not fire on release.
    EXPECT_EQ(rests, 0);
    advance(200ms);
    EXPECT_EQ(scroll->contentOffset().x, 200);
    EXPECT_EQ(rests, 1);
}

} // namespace
} // namespace ui
