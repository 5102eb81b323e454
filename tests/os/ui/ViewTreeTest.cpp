/*
 * Checks the tree that views form: the order and ownership of subviews, what lookups through the
 * tree find, and when layout runs. A superview shares ownership of its subviews, while the way
 * back up owns nothing, so several tests drop their own pointers and watch through weak ones
 * whether a view is released. Small integer tags stand for views, which lets a whole list of
 * subviews be compared at once. The layout tests count passes around explicit layoutIfNeeded
 * calls.
 */
#include "os/ui/View.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
namespace {

std::shared_ptr<View> makeView(int tag, const Rect& frame = {})
{
    auto view = std::make_shared<View>(frame);
    view->setTag(tag);
    return view;
}

// Lists direct subviews from back to front, so the last tag belongs to the view in front.
std::vector<int> tagsOf(const View& view)
{
    std::vector<int> tags;
    for (const auto& subview : view.subviews())
        tags.push_back(subview->tag());
    return tags;
}

// Counts its layout passes and runs a hook inside them.
class LayoutView : public View {
public:
    using View::View;
    void layoutSubviews() override
    {
        ++layouts;
        // The hook is optional, and calling an empty std::function would throw.
        if (onLayout)
            onLayout(*this);
    }
    int layouts = 0;
    std::function<void(LayoutView&)> onLayout;
};

TEST(ViewTree, AddInsertRemoveAndReorderSubviews)
{
    auto root = makeView(0);
    auto a = makeView(1), b = makeView(2), c = makeView(3);
    root->addSubview(a);
    root->addSubview(b);
    // Index 0 is the back, so c ends up behind both views added before it.
    root->insertSubview(c, 0);
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{3, 1, 2}));
    root->insertSubview(makeView(4), 99); // past the end: appended
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{3, 1, 2, 4}));

    root->bringSubviewToFront(c.get());
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{1, 2, 4, 3}));
    root->sendSubviewToBack(b.get());
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{2, 1, 4, 3}));
    // Adding a view that is already a subview moves it to the front.
    root->addSubview(b);
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{1, 4, 3, 2}));

    a->removeFromSuperview();
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(b->superview(), root.get());
}

TEST(ViewTree, AddingToAnotherSuperviewMovesTheView)
{
    auto first = makeView(1), second = makeView(2), child = makeView(3);
    first->addSubview(child);
    second->addSubview(child);
    // The second addSubview must take the child out of its old superview; otherwise two trees
    // would list the same view.
    EXPECT_TRUE(first->subviews().empty());
    EXPECT_EQ(child->superview(), second.get());
    EXPECT_TRUE(child->isDescendantOfView(second.get()));
    EXPECT_FALSE(child->isDescendantOfView(first.get()));
}

TEST(ViewTree, RefusesCyclesAndNull)
{
    auto root = makeView(1), child = makeView(2), grandchild = makeView(3);
    root->addSubview(child);
    child->addSubview(grandchild);
    // The root is an ancestor of grandchild, so a walk down the tree would never end and the
    // shared pointers would keep each other alive. Refusals are silent and leave the tree as it
    // was.
    grandchild->addSubview(root); // would make a cycle
    child->addSubview(child);
    child->addSubview(nullptr);
    EXPECT_TRUE(grandchild->subviews().empty());
    EXPECT_EQ(tagsOf(*child), (std::vector<int>{3}));
    EXPECT_EQ(root->superview(), nullptr);
}

TEST(ViewTree, RemovingTheLastOwnerReleasesTheViewSafely)
{
    auto root = makeView(1);
    std::weak_ptr<View> weak;
    {
        auto child = makeView(2);
        weak = child;
        root->addSubview(child);
    }
    ASSERT_FALSE(weak.expired());
    // The temporary from lock() holds the view through the call while the superview gives up its
    // reference. It is the last owner, so the view is destroyed at the end of this statement.
    weak.lock()->removeFromSuperview();
    EXPECT_TRUE(weak.expired());
}

TEST(ViewTree, SubviewsOutlivingTheirSuperviewLoseIt)
{
    auto child = makeView(2);
    {
        auto root = makeView(1);
        root->addSubview(child);
    }
    // The root died at the end of the block. Since the child does not own its superview, the
    // pointer has to be cleared or it would dangle.
    EXPECT_EQ(child->superview(), nullptr);
}

TEST(ViewTree, ViewWithTagSearchesDepthFirstIncludingItself)
{
    auto root = makeView(1);
    // Two views share tag 3 on purpose: deep lies under a, and b is a direct subview of the root.
    // A search level by level would find b first.
    auto a = makeView(2), b = makeView(3), deep = makeView(3);
    root->addSubview(a);
    a->addSubview(deep);
    root->addSubview(b);
    EXPECT_EQ(root->viewWithTag(1), root.get());
    EXPECT_EQ(root->viewWithTag(3), deep.get()); // first in depth-first order
    EXPECT_EQ(root->viewWithTag(9), nullptr);
}

TEST(ViewTree, WindowIsTheWindowAtTheRoot)
{
    auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
    auto child = makeView(1), grandchild = makeView(2);
    // The subtree is joined before it has a window, so adding child must bring grandchild into the
    // window as well.
    child->addSubview(grandchild);
    EXPECT_EQ(grandchild->window(), nullptr);
    window->addSubview(child);
    EXPECT_EQ(grandchild->window(), window.get());
    EXPECT_EQ(window->window(), window.get());
}

TEST(ViewTree, TintColorIsInheritedUntilAViewSetsItsOwn)
{
    auto root = std::make_shared<View>();
    auto middle = std::make_shared<View>();
    auto leaf = std::make_shared<View>();
    root->addSubview(middle);
    middle->addSubview(leaf);
    // Read while no view in the tree has a tint of its own, so this is the default that the last
    // check expects again.
    const Color systemBlue = leaf->tintColor();
    EXPECT_EQ(systemBlue, root->tintColor());

    root->setTintColor(Color::redColor());
    EXPECT_EQ(leaf->tintColor(), Color::redColor());
    middle->setTintColor(Color::greenColor());
    // The nearest ancestor with its own colour wins, here middle over root.
    EXPECT_EQ(leaf->tintColor(), Color::greenColor());
    EXPECT_EQ(root->tintColor(), Color::redColor());

    // Moving the leaf out takes it to its new tree's tint; clearing goes back
    // to inheriting.
    root->addSubview(leaf);
    EXPECT_EQ(leaf->tintColor(), Color::redColor());
    // An empty optional removes the root's own colour. The leaf never had one, so it falls back to
    // the default.
    root->setTintColor(std::nullopt);
    EXPECT_EQ(leaf->tintColor(), systemBlue);
}

TEST(ViewLayout, RunsOncePerRequestAndOnResize)
{
    auto root = std::make_shared<LayoutView>(Rect{0, 0, 100, 100});
    auto child = std::make_shared<LayoutView>(Rect{0, 0, 10, 10});
    root->addSubview(child);
    root->layoutIfNeeded();
    EXPECT_EQ(root->layouts, 1);
    EXPECT_EQ(child->layouts, 1);

    root->layoutIfNeeded();
    EXPECT_EQ(root->layouts, 1) << "nothing changed";

    child->setFrame({5, 5, 10, 10}); // moved, same size
    root->layoutIfNeeded();
    EXPECT_EQ(child->layouts, 1);

    child->setFrame({5, 5, 20, 10}); // resized
    root->layoutIfNeeded();
    EXPECT_EQ(child->layouts, 2);
    // Resizing the child lays out the child alone; the root keeps its count of 1.
    EXPECT_EQ(root->layouts, 1);

    child->removeFromSuperview(); // the old superview lays out again
    root->layoutIfNeeded();
    EXPECT_EQ(root->layouts, 2);
}

TEST(ViewLayout, LayoutMayChangeTheTreeItWalks)
{
    auto root = std::make_shared<LayoutView>(Rect{0, 0, 100, 100});
    auto leaving = std::make_shared<LayoutView>();
    auto staying = std::make_shared<LayoutView>();
    root->addSubview(leaving);
    root->addSubview(staying);
    std::weak_ptr<View> weakLeaving = leaving;
    leaving->onLayout = [](LayoutView& self) { self.removeFromSuperview(); };
    // Leaves the tree as the only owner, so the view loses that owner in the middle of its own
    // layout pass. The walk must cope with the list shrinking under it and still reach staying,
    // which comes next.
    leaving.reset();
    root->layoutIfNeeded();
    EXPECT_TRUE(weakLeaving.expired());
    EXPECT_EQ(staying->layouts, 1);
    EXPECT_EQ(root->subviews().size(), 1u);
}

TEST(ViewLayout, SizeToFitKeepsTheOrigin)
{
    class Fixed : public View {
    public:
        using View::View;
        Size sizeThatFits(Size) const override { return {42, 7}; }
    };
    auto view = std::make_shared<Fixed>(Rect{3, 4, 100, 100});
    view->sizeToFit();
    // The origin is kept, not the centre: keeping the centre (53, 54) would have moved the origin
    // to (32, 50.5).
    EXPECT_EQ(view->frame(), Rect(3, 4, 42, 7));
}

} // namespace
} // namespace ui
