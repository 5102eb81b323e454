/*
 * Checks the geometry of views: how frame, bounds, centre and transform depend on each other, how
 * points and rectangles convert between views, which view a point hits, and what safe-area insets
 * a view gets. Conversion and hit testing work through the tree built with addSubview, taking in
 * each view's position, bounds origin and transform. The safe-area tests fix the screen's size
 * before they make a window, because the window takes its measures from the screen. Most expected
 * values are exact; results of a rotation are compared with a tolerance.
 */
#include "os/ui/View.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

namespace ui {
namespace {

// A rotation goes through sine and cosine, and the cosine of pi / 2 is not exactly 0 in floating
// point, so an exact comparison could fail by a tiny amount.
void expectPointNear(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << actual << " vs " << expected;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << actual << " vs " << expected;
}

TEST(ViewGeometry, FrameBoundsAndCenterStayConsistent)
{
    View view(Rect{10, 20, 100, 50});
    EXPECT_EQ(view.bounds(), Rect(0, 0, 100, 50));
    // The centre is in the superview's space: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45.
    EXPECT_EQ(view.center(), (Point{60, 45}));

    view.setCenter({100, 100});
    EXPECT_EQ(view.frame(), Rect(50, 75, 100, 50));

    // New bounds keep the centre.
    view.setBounds({5, 5, 40, 20});
    // Half of the new size is taken from the centre (100, 100): 100 - 20 = 80 and 100 - 10 = 90.
    // The bounds origin (5, 5) plays no part in the frame.
    EXPECT_EQ(view.frame(), Rect(80, 90, 40, 20));
    EXPECT_EQ(view.bounds(), Rect(5, 5, 40, 20));

    // A negative size is standardized; numbers that are not finite are refused.
    view.setFrame({10, 10, -10, -10});
    // The corner at (10, 10) with size -10 reaches back to (0, 0), which becomes the origin of a
    // 10 x 10 frame.
    EXPECT_EQ(view.frame(), Rect(0, 0, 10, 10));
    view.setFrame({NAN, 0, 10, 10});
    // One NAN refuses the whole rectangle, so the earlier frame stays.
    EXPECT_EQ(view.frame(), Rect(0, 0, 10, 10));
}

TEST(ViewGeometry, TransformTurnsTheViewAboutItsCenter)
{
    View view(Rect{0, 0, 100, 50});
    view.setTransform(AffineTransform::scale(2, 2));
    // With a transform set, the frame is the box around the transformed view. Twice the size about
    // the centre (50, 25) starts at 50 - 100 = -50 and 25 - 50 = -25.
    EXPECT_EQ(view.frame(), Rect(-50, -25, 200, 100));
    EXPECT_EQ(view.bounds(), Rect(0, 0, 100, 50)) << "the bounds do not change";
    EXPECT_EQ(view.center(), (Point{50, 25}));
}

TEST(ViewGeometry, ConvertsBetweenViewsOfOneTree)
{
    auto root = std::make_shared<View>(Rect{0, 0, 400, 400});
    auto a = std::make_shared<View>(Rect{10, 20, 100, 100});
    auto b = std::make_shared<View>(Rect{5, 5, 50, 50});
    auto c = std::make_shared<View>(Rect{200, 100, 100, 100});
    root->addSubview(a);
    a->addSubview(b);
    root->addSubview(c);
    // Scrolled content: the bounds origin shifts what the subviews show.
    a->setBounds({0, 30, 100, 100});

    // Step by step: (1, 2) in b is (6, 7) in a; taking off a's bounds origin (0, 30) and adding
    // its position (10, 20) gives (16, -3).
    EXPECT_EQ(b->convertPoint({1, 2}, root.get()), (Point{16, -3}));
    EXPECT_EQ(b->convertPoint({1, 2}, nullptr), (Point{16, -3})) << "null is the root's space";
    // Up to the root and down again into c, which sits at (200, 100): 16 - 200 = -184 and -3 - 100
    // = -103. Asking c for the point from b must give the same.
    EXPECT_EQ(b->convertPoint({1, 2}, c.get()), (Point{-184, -103}));
    EXPECT_EQ(c->convertPointFrom({1, 2}, b.get()), (Point{-184, -103}));
    EXPECT_EQ(b->convertPointFrom({16, -3}, nullptr), (Point{1, 2}));
    EXPECT_EQ(b->convertRect({0, 0, 10, 10}, root.get()), Rect(15, -5, 10, 10));
    EXPECT_EQ(root->convertRect({15, -5, 10, 10}, b.get()), Rect(0, 0, 10, 10));
}

TEST(ViewGeometry, ConversionFollowsTransforms)
{
    auto root = std::make_shared<View>(Rect{0, 0, 400, 400});
    auto turned = std::make_shared<View>(Rect{100, 100, 100, 100});
    root->addSubview(turned);
    turned->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    // Rotated a quarter clockwise about (150, 150): the top-left corner lands
    // at the top-right.
    expectPointNear(turned->convertPoint({0, 0}, root.get()), {200, 100});
    expectPointNear(turned->convertPointFrom({200, 100}, root.get()), {0, 0});
    // The strip along the top edge, 100 wide and 10 high, now runs down the right edge, so its box
    // covers x from 190 to 200 and is 100 high.
    const Rect box = turned->convertRect({0, 0, 100, 10}, root.get());
    EXPECT_NEAR(box.minX(), 190, 1e-9);
    EXPECT_NEAR(box.height(), 100, 1e-9);
}

TEST(ViewGeometry, ViewsOfDifferentWindowsConvertThroughTheScreen)
{
    auto left = std::make_shared<Window>(Rect{0, 0, 100, 100});
    auto right = std::make_shared<Window>(Rect{300, 50, 100, 100});
    auto inRight = std::make_shared<View>(Rect{10, 10, 20, 20});
    right->addSubview(inRight);
    // The two windows share no root view, so the point goes through screen space: 300 + 10 = 310
    // and 50 + 10 = 60. The left window is at the screen's origin and takes nothing off.
    EXPECT_EQ(inRight->convertPoint({0, 0}, left.get()), (Point{310, 60}));
    EXPECT_EQ(left->convertPoint({310, 60}, inRight.get()), (Point{0, 0}));
}

// One change made to the middle view of a three-level tree, and whether that view and what it
// contains can still be hit afterwards.
struct HitRow {
    std::string name;
    std::function<void(View& child)> change;
    bool childHit;
};

TEST(ViewHitTest, FindsTheDeepestVisibleInteractiveView)
{
    const HitRow rows[] = {
        {"plain", [](View&) {}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"alpha 0", [](View& v) { v.setAlpha(0); }, false},
        {"alpha just below 0.01", [](View& v) { v.setAlpha(0.009); }, false},
        {"alpha 0.01", [](View& v) { v.setAlpha(0.01); }, true},
        {"interaction off", [](View& v) { v.setUserInteractionEnabled(false); }, false},
        {"moved away", [](View& v) { v.setFrame({200, 200, 50, 50}); }, false},
    };
    for (const HitRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
        auto child = std::make_shared<View>(Rect{10, 10, 50, 50});
        auto grandchild = std::make_shared<View>(Rect{0, 0, 20, 20});
        root->addSubview(child);
        child->addSubview(grandchild);
        // The change is made to the middle view to show that it decides for its subtree as well.
        // The point (15, 15) is (5, 5) in the grandchild, but when the child is ruled out the hit
        // falls to the root, though the grandchild itself was not changed.
        row.change(*child);
        // Inside the grandchild: it is hit when its parent may be.
        EXPECT_EQ(root->hitTest({15, 15}, nullptr), row.childHit ? grandchild.get() : root.get());
        // Inside the child only.
        EXPECT_EQ(root->hitTest({50, 50}, nullptr), row.childHit ? child.get() : root.get());
    }
}

TEST(ViewHitTest, FrontSubviewWinsAndOutsideTheBoundsIsNotHit)
{
    auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto back = std::make_shared<View>(Rect{0, 0, 60, 60});
    auto front = std::make_shared<View>(Rect{30, 30, 60, 60});
    auto sticksOut = std::make_shared<View>(Rect{50, 50, 100, 100});
    root->addSubview(back);
    root->addSubview(front);
    // Its frame reaches from 50 to 150 in the root's space, while back ends at 60 and front at 90.
    // The point (95, 95) is therefore inside this frame alone, apart from the root.
    back->addSubview(sticksOut);
    EXPECT_EQ(root->hitTest({40, 40}, nullptr), front.get());
    EXPECT_EQ(root->hitTest({10, 10}, nullptr), back.get());
    // Part of sticksOut lies outside its superview: it is not hit there.
    EXPECT_EQ(root->hitTest({95, 95}, nullptr), root.get());
    // Outside the root's own bounds the answer is null, not the root.
    EXPECT_EQ(root->hitTest({150, 150}, nullptr), nullptr);
}

TEST(ViewHitTest, HonoursTransforms)
{
    auto root = std::make_shared<View>(Rect{0, 0, 300, 300});
    auto scaled = std::make_shared<View>(Rect{100, 100, 20, 20});
    root->addSubview(scaled);
    scaled->setTransform(AffineTransform::scale(4, 4)); // covers 70..150
    // Taken back through the scale about the centre (110, 110), x is (75 - 110) / 4 + 10 = 1.25
    // and y is 18.75, both within the 20 x 20 bounds. For x = 65 the result is -1.25, which is
    // outside.
    EXPECT_EQ(root->hitTest({75, 145}, nullptr), scaled.get());
    EXPECT_EQ(root->hitTest({65, 145}, nullptr), root.get());
}

TEST(ViewSafeArea, WindowTakesTheScreenInsetsAndViewsTheirOverlap)
{
    test::ScreenScope screen({812, 375}, 3, {0, 44, 21, 44});
    auto window = std::make_shared<Window>();
    EXPECT_EQ(window->frame(), Rect(0, 0, 812, 375));
    EXPECT_EQ(window->safeAreaInsets(), (EdgeInsets{0, 44, 21, 44}));

    auto full = std::make_shared<View>(window->bounds());
    auto leftStrip = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto middle = std::make_shared<View>(Rect{300, 100, 100, 100});
    window->addSubview(full);
    window->addSubview(leftStrip);
    window->addSubview(middle);
    EXPECT_EQ(full->safeAreaInsets(), (EdgeInsets{0, 44, 21, 44}));
    // The strip touches the left edge and so gets its 44, but it ends at y = 100, well above the
    // bottom inset, which starts at 375 - 21 = 354.
    EXPECT_EQ(leftStrip->safeAreaInsets(), (EdgeInsets{0, 44, 0, 0}));
    EXPECT_EQ(middle->safeAreaInsets(), EdgeInsets{});

    // A window away from the edges has none, and nor has a view outside one.
    auto small = std::make_shared<Window>(Rect{100, 50, 200, 200});
    EXPECT_EQ(small->safeAreaInsets(), EdgeInsets{});
    EXPECT_EQ(std::make_shared<View>(Rect{0, 0, 10, 10})->safeAreaInsets(), EdgeInsets{});
}

TEST(ViewSafeArea, ChangesReachViewsInTheNextLayoutPass)
{
    class Watcher : public View {
    public:
        using View::View;
        void safeAreaInsetsDidChange() override
        {
            ++changes;
            View::safeAreaInsetsDidChange();
        }
        void layoutSubviews() override { ++layouts; }
        int changes = 0;
        int layouts = 0;
    };
    test::ScreenScope screen({812, 375}, 2);
    auto window = std::make_shared<Window>();
    auto watcher = std::make_shared<Watcher>(window->bounds());
    window->addSubview(watcher);
    window->layoutIfNeeded();
    // This screen was set up without insets, so the first pass has no change to report and does
    // just the layout a new view needs.
    EXPECT_EQ(watcher->changes, 0);
    EXPECT_EQ(watcher->layouts, 1);

    // Set on the screen, not on the window. The views hear of it in the next pass, which brings
    // one callback and one more layout.
    Screen::mainScreen().setSafeAreaInsets({0, 44, 21, 44});
    window->layoutIfNeeded();
    EXPECT_EQ(watcher->changes, 1);
    EXPECT_EQ(watcher->layouts, 2);
    window->layoutIfNeeded();
    EXPECT_EQ(watcher->changes, 1) << "reported once per change";
}

} // namespace
} // namespace ui
