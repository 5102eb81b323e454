#include "os/ui/ScrollView.h"

#include "os/ui/Window.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace ui {
namespace {

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->setFrame(Rect(0, 0, 200, 300));
        window->setBackgroundColor(Color::whiteColor());
        scroll->setContentSize({100, 400});
        // Content: a red band at the top and a green one in the middle.
        auto top = std::make_shared<View>(Rect(0, 0, 100, 100));
        top->setBackgroundColor(Color::redColor());
        auto bottom = std::make_shared<View>(Rect(0, 200, 100, 100));
        bottom->setBackgroundColor(Color::greenColor());
        scroll->addSubview(top);
        scroll->addSubview(bottom);
        window->addSubview(scroll);
        window->makeKeyAndVisible();
    }

    void drag(Point from, Point to)
    {
        Application& app = Application::shared();
        app.sendTouch(9, TouchPhase::Began, from, 1);
        app.sendTouch(9, TouchPhase::Moved, {from.x + (to.x - from.x) / 2, from.y + (to.y - from.y) / 2}, 1);
        app.sendTouch(9, TouchPhase::Moved, to, 1);
        app.sendTouch(9, TouchPhase::Ended, to, 1);
    }

    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect(50, 50, 100, 200));
};

TEST_F(ScrollViewTest, PanScrollsWithinTheContent)
{
    struct Row {
        const char* name;
        bool bounces;
        Point from;
        Point to;
        double offsetY;
    };
    const Row rows[] = {
        {"up by 120", true, {100, 240}, {100, 120}, 120},
        {"far past the bottom, springing back", true, {100, 240}, {100, 0}, 200},
        {"far past the bottom, no bounce", false, {100, 240}, {100, 0}, 200},
        {"down past the top", true, {100, 60}, {100, 240}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scroll->setContentOffset({0, 0});
        scroll->setBounces(row.bounces);
        drag(row.from, row.to);
        EXPECT_EQ(scroll->contentOffset(), (Point {0, row.offsetY}));
    }

    // While the finger is past the edge a bouncing view follows at half
    // pace; one that does not bounce stops at the edge.
    scroll->setContentOffset({0, 200});
    scroll->setBounces(true);
    Application& app = Application::shared();
    app.sendTouch(4, TouchPhase::Began, {100, 240}, 1);
    app.sendTouch(4, TouchPhase::Moved, {100, 200}, 1);
    EXPECT_EQ(scroll->contentOffset().y, 220);
    app.sendTouch(4, TouchPhase::Ended, {100, 200}, 1);
    EXPECT_EQ(scroll->contentOffset().y, 200);
}

TEST_F(ScrollViewTest, ContentIsClippedToTheScrollView)
{
    scroll->setContentOffset({0, 50});
    const Surface picture = window->snapshot(1);
    // Scrolled by 50, the red band shows its lower half at the top of the
    // scroll view and the green one its upper half at the bottom; the halves
    // outside the scroll view are cut.
    EXPECT_TRUE(test::colorNear(picture.pixelAt(100, 60), Color::redColor()));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(100, 40), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(100, 150), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(100, 240), Color::greenColor()));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(100, 260), Color::whiteColor()));
}

} // namespace
} // namespace ui
