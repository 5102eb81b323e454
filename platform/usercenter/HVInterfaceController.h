#pragma once

#include "platform/core/HVBaseView.h"

#include "os/ui/Button.h"
#include "os/ui/ViewController.h"

#include <memory>
#include <vector>

// The panel navigator: keeps a stack of pages in the panel window and lays
// out, around the top page, a small bar of controls (the customer-service
// button, the close button of the notice page, the dock arrow and, in
// portrait games, a strip above the page). Pages draw their own back
// buttons. The panel docks to the left or the right edge of the screen; the
// player flips it with the arrow and the choice is kept in the user
// defaults. The SDK uses the subclass HVUserController.
//
// Every stack operation ends editing in the panel, calls the pages'
// life-cycle hooks (HVBaseView), writes a "panel-page" transcript line per
// page set as root, pushed or popped, and lays the bar out again
// (resetSubviews). Main thread.
class HVInterfaceController : public ui::ViewController {
public:
    // Dock side: 0 docked left, 1 docked right.
    int direction() const { return m_direction; }
    // The interface orientation the layout follows: 1 portrait, 3 landscape
    // with the home side on the right, 4 with the home side on the left.
    int orientation() const { return m_orientation; }

    // The bar's controls, made on first access.
    const std::shared_ptr<ui::Button>& serviceButton();
    const std::shared_ptr<ui::Button>& closeButton();
    const std::shared_ptr<ui::Button>& arrowButton();
    const std::shared_ptr<ui::View>& topToolView();

    // The last page of the stack, or null.
    std::shared_ptr<HVBaseView> topView() const;
    // The page last given to setRootView.
    const std::shared_ptr<HVBaseView>& rootView() const { return m_rootView; }
    // The stack, bottom first.
    const std::vector<std::shared_ptr<HVBaseView>>& views() const { return m_views; }

    // Replaces the whole stack by the page (null: nothing). With animation
    // the page fades in over 0.33 s when it is the advert page, else it
    // slides in as a push does.
    void setRootView(std::shared_ptr<HVBaseView> page, bool animation);
    void setRootView(std::shared_ptr<HVBaseView> page);
    // Covers the top page with a new one, which takes the covered page's
    // frame (the root frame on an empty stack).
    void pushView(std::shared_ptr<HVBaseView> page, bool animated);
    // Pushes the pages in order; only the last one is shown and hears the
    // life-cycle hooks. No pages: nothing.
    void pushViews(const std::vector<std::shared_ptr<HVBaseView>>& pages, bool animated);
    // Removes the top page and uncovers the one below (if any).
    void popViewAnimated(bool animated);
    // Removes every page above the page; a page not on the stack, or the top
    // page itself: nothing.
    void popToView(const std::shared_ptr<HVBaseView>& page, bool animated);
    // Leaves only the bottom page; fewer than two pages: nothing.
    void popToRootViewAnimated(bool animated);

    // The bar's actions.
    void serviceButtonEvent();
    void closeButtonEvent();
    // Flips the dock side, stores it and lays the panel out again under a
    // cross-dissolve of 0.6 s.
    void arrowButtonEvent();

    // Gives the top page its type, shows and hides the bar's controls for it
    // and places page and controls for the orientation and the dock side.
    void resetSubviews();

    bool prefersStatusBarHidden() const override { return true; }
    bool shouldAutorotate() const override { return true; }
    // The mask given at registration.
    unsigned supportedInterfaceOrientations() const override;
    // Reads the orientation again once the turn is done and lays out under
    // an animation of 0.4 s.
    void viewWillTransitionToSize(ui::Size size) override;

protected:
    void viewDidLoad() override;

private:
    // The page's frame when it is set as root (or pushed onto nothing), and
    // the frame a pushed page takes before it copies the covered page's.
    static ui::Rect rootFrame();
    static ui::Rect pushFrame();
    void addPushTransition();
    void readOrientation();

    void layoutLandscape(HVBaseView* page, ui::Button& anchor);
    void layoutPortrait(HVBaseView* page);
    std::shared_ptr<ui::Button> makeServiceButton();
    std::shared_ptr<ui::Button> makeCloseButton();
    // Adds the control to the panel view just above the top strip.
    void insertAboveTopToolView(const std::shared_ptr<ui::View>& control);
    // A touch-up-inside action that calls the member on this controller while
    // it lives.
    void addAction(ui::Button& button, void (HVInterfaceController::*member)());

    int m_direction = 0;
    int m_orientation = 1;
    std::shared_ptr<ui::Button> m_serviceButton;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<HVBaseView> m_rootView;
    std::vector<std::shared_ptr<HVBaseView>> m_views;
    std::shared_ptr<ui::Button> m_arrowButton;
    std::shared_ptr<ui::View> m_topToolView;
};
