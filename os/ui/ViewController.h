#pragma once

#include "os/ui/Responder.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Window;

enum class ModalPresentationStyle { FullScreen, OverFullScreen, PageSheet };

// The orientations a controller's interface may take, as a mask of bits:
// portrait 2, upside down 4, landscape 8 and 16 (both landscapes 24).
enum InterfaceOrientationMask : unsigned {
    kInterfaceOrientationMaskPortrait = 1u << 1,
    kInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    kInterfaceOrientationMaskLandscapeLeft = 1u << 3,
    kInterfaceOrientationMaskLandscapeRight = 1u << 4,
    kInterfaceOrientationMaskLandscape = kInterfaceOrientationMaskLandscapeLeft | kInterfaceOrientationMaskLandscapeRight,
    kInterfaceOrientationMaskAllButUpsideDown = kInterfaceOrientationMaskPortrait | kInterfaceOrientationMaskLandscape,
    kInterfaceOrientationMaskAll = kInterfaceOrientationMaskAllButUpsideDown | kInterfaceOrientationMaskPortraitUpsideDown,
};

// Owns a view and presents other controllers modally, in the manner of the
// platform's view controller. The view is made on first access (loadView,
// then viewDidLoad).
//
// Presentation: presentViewController shows the presented controller's view
// over the whole screen in a window of its own, one level above the highest
// window showing at that moment, made key; viewWillAppear and viewDidAppear
// run around it; a field being edited outside the presented view ends its
// editing first. dismissViewController (on the presented controller or its
// presenter) runs viewWillDisappear (with isBeingDismissed true during it)
// and viewDidDisappear, and removes the window. The move is instant; the
// animated flag is kept for the callbacks, and the completion runs at once,
// before the call returns (a dismissal with nothing to dismiss runs it too). A controller presents one at a
// time: a second presentation while one is shown is refused (returns false).
// The presenting controller is held weakly, the presented one strongly.
// Main thread.
//
// In the responder chain the controller comes after its view; it answers its
// view's superview (the window for a window's root), else the controller
// that presents it.
//
// Containment: a controller keeps child controllers (strongly; the child
// holds its parent by a raw back-pointer that removal clears). Adding a
// child tells it willMoveToParentViewController with the new parent; the
// container calls didMoveToParentViewController itself once the child's view
// is in place. Before removing a child the container calls
// willMoveToParentViewController(nullptr); removeFromParentViewController
// then tells the child didMoveToParentViewController(nullptr). Putting the
// child's view into the container's view and taking it out stay the
// container's job. Appearance is passed on: a child added to a parent that
// is on screen appears at once, one removed from it disappears first, and
// every appearance transition of a parent runs on its children after its
// own callbacks.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    ViewController() = default;
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return m_view != nullptr; }
    Responder* nextResponder() const override;

    ModalPresentationStyle modalPresentationStyle() const { return m_modalPresentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_modalPresentationStyle = style; }

    bool presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
        std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }
    // True during viewWillDisappear and viewDidDisappear of a dismissal.
    bool isBeingDismissed() const { return m_beingDismissed; }
    bool isBeingPresented() const { return m_beingPresented; }

    // Containment (see above). Adding a controller that is this one, one of
    // its ancestors, or null is refused; adding a child of another parent
    // moves it here.
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    ViewController* parentViewController() const { return m_parent; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    // Announcements of a move between parents; null is no parent. The
    // defaults do nothing.
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }

    // Runs viewWillAppear or viewWillDisappear (begin) and then viewDidAppear
    // or viewDidDisappear (end), for containers that show and hide their
    // children themselves; a transition that would not change whether the
    // controller is shown is skipped. Children follow.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // Whether the controller has appeared and not yet begun to disappear;
    // a window's root counts while its window shows.
    bool isAppeared() const;

    // Orientation answers, for whoever asks (a window's root, the SDKs'
    // registration). The screen here turns only when the host turns it
    // (host::MainLoop::rotate); the answers do not hold it back.
    virtual unsigned supportedInterfaceOrientations() const { return kInterfaceOrientationMaskAllButUpsideDown; }
    virtual bool shouldAutorotate() const { return true; }
    virtual bool prefersStatusBarHidden() const { return false; }
    // Called when the screen is about to turn (ui::rotateInterface), with the
    // size the controller's view is about to take; the view still has its
    // old size. The default does nothing.
    virtual void viewWillTransitionToSize(Size size) { (void)size; }

protected:
    // Makes the view; the default is a plain view over the screen's bounds.
    virtual void loadView();
    void setView(std::shared_ptr<View> view);
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}

private:
    // On a presented controller: dismisses what it presents (the topmost
    // first), then itself, with the disappearance callbacks.
    void endPresentation(bool animated);
    // Hides and drops the presentation window, handing the key role back.
    void closePresentationWindow();

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    std::shared_ptr<View> m_view;
    std::vector<std::shared_ptr<ViewController>> m_children;
    ViewController* m_parent = nullptr;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearanceAnimated = false;
    ModalPresentationStyle m_modalPresentationStyle = ModalPresentationStyle::PageSheet;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    // The window that shows this controller while it is presented.
    std::shared_ptr<Window> m_presentationWindow;
    // The key window when the presentation began; key again after it.
    std::weak_ptr<Window> m_previousKeyWindow;
    bool m_beingDismissed = false;
    bool m_beingPresented = false;
};

} // namespace ui
