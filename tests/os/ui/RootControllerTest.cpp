/*
 * Checks how a window and its root view controller are tied together. The first test follows the
 * responder chain from a button up to the window, then resizes the window and swaps the
 * controller. The second lets a controller die while its view lives on.
 */
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace ui {
namespace {

TEST(RootController, ViewBecomesTheFirstSubviewAndAnswersItsController)
{
    auto window = std::make_shared<Window>(Rect(0, 0, 300, 200));
    auto earlier = std::make_shared<View>(Rect(0, 0, 10, 10));
    // A subview added beforehand shows that the root view goes in front of the list, not at its
    // end.
    window->addSubview(earlier);
    auto controller = std::make_shared<ViewController>();
    window->setRootViewController(controller);

    const std::shared_ptr<View>& root = controller->view();
    ASSERT_EQ(window->subviews().front(), root);
    EXPECT_EQ(root->frame(), window->bounds());
    // The chain: a subview answers its superview, the root view its
    // controller, the controller the window.
    auto button = std::make_shared<View>(Rect(5, 5, 10, 10));
    root->addSubview(button);
    EXPECT_EQ(button->nextResponder(), root.get());
    EXPECT_EQ(root->nextResponder(), controller.get());
    EXPECT_EQ(controller->nextResponder(), window.get());
    EXPECT_EQ(window->nextResponder(), nullptr);

    // The root follows the window's size; a new root replaces the old one.
    window->setFrame(Rect(0, 0, 400, 100));
    // The new size reaches the root during layout, so this call must come before its frame is
    // read.
    window->layoutIfNeeded();
    EXPECT_EQ(root->frame(), Rect(0, 0, 400, 100));
    auto next = std::make_shared<ViewController>();
    window->setRootViewController(next);
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_EQ(window->subviews().front(), next->view());
    EXPECT_EQ(window->subviews().size(), 2u) << "other subviews stay";
}

TEST(RootController, AViewWhoseControllerIsGoneAnswersItsSuperview)
{
    auto parent = std::make_shared<View>();
    std::shared_ptr<View> view;
    {
        // The inner block ends the controller's life while view still holds the view, so the link
        // back to the controller must not own it.
        auto controller = std::make_shared<ViewController>();
        view = controller->view();
        parent->addSubview(view);
        EXPECT_EQ(view->viewController(), controller.get());
    }
    EXPECT_EQ(view->viewController(), nullptr);
    EXPECT_EQ(view->nextResponder(), parent.get());
}

} // namespace
} // namespace ui
