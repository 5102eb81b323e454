#include "os/ui/ViewController.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Application.h"
#include "os/ui/ViewInspection.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

// The window that shows a presented controller. It keeps the controller's
// view the size of the window, whatever the window is resized to; other
// views put in it (a toast on the key window) keep their own frames.
class PresentationWindow final : public Window {
public:
    explicit PresentationWindow(const Rect& frame)
        : Window(frame)
    {
    }

    void setContentView(const std::shared_ptr<View>& view) { m_content = view; }

    void layoutSubviews() override
    {
        std::shared_ptr<View> content = m_content.lock();
        if (content && content->superview() == this)
            content->setFrame(bounds());
    }

private:
    std::weak_ptr<View> m_content;
};

// One level above every window showing now.
double presentationLevel()
{
    double highest = kWindowLevelNormal;
    for (const std::shared_ptr<Window>& window : Application::shared().windows()) {
        if (window && !window->isHidden())
            highest = std::max(highest, window->windowLevel());
    }
    return highest + 1;
}

} // namespace

ViewController::~ViewController()
{
    // Children outlive their parent only when someone else holds them; they
    // are left without one.
    for (const std::shared_ptr<ViewController>& child : m_children)
        child->m_parent = nullptr;
    // A presented controller that goes away (its presenter was destroyed and
    // nobody else keeps it) takes its window off the screen with it.
    closePresentationWindow();
    if (m_view && m_view->m_viewController == this)
        m_view->m_viewController = nullptr;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    if (m_view && m_view->m_viewController == this)
        m_view->m_viewController = nullptr;
    m_view = std::move(view);
    if (m_view)
        m_view->m_viewController = this;
}

Responder* ViewController::nextResponder() const
{
    if (m_view && m_view->superview())
        return m_view->superview();
    return m_presenting.lock().get();
}

namespace {

void recordController(const char* kind, ViewController& controller)
{
    foundation::Transcript& transcript = foundation::Transcript::shared();
    if (!transcript.isOpen())
        return;
    nlohmann::json fields = { { "class", className(typeid(controller)) } };
    if (controller.isViewLoaded())
        fields["texts"] = visibleTexts(*controller.view());
    transcript.record(kind, fields);
}

} // namespace

const std::shared_ptr<View>& ViewController::view()
{
    if (!m_view) {
        loadView();
        // A loadView that made nothing still leaves the controller a view.
        if (!m_view)
            setView(std::make_shared<View>(Screen::mainScreen().bounds()));
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView()
{
    setView(std::make_shared<View>(Screen::mainScreen().bounds()));
}

bool ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
    std::function<void()> completion)
{
    // One presentation at a time, of a controller that is not shown already
    // (which also rules out presenting one of this controller's presenters).
    if (!controller || controller.get() == this || m_presented || m_beingDismissed
        || controller->m_presentationWindow || controller->presentingViewController())
        return false;
    // The presented controller holds its presenter weakly, so the presenter
    // must be owned by a shared pointer.
    std::weak_ptr<ViewController> self = weak_from_this();
    if (self.expired())
        return false;

    const std::shared_ptr<ViewController> presented = controller;
    auto window = std::make_shared<PresentationWindow>(Screen::mainScreen().bounds());
    window->setWindowLevel(presentationLevel());
    const std::shared_ptr<View> content = presented->view();
    content->setFrame(window->bounds());
    window->setContentView(content);

    // The presented page covers the whole screen: a field being edited under
    // it stops first, so the keyboard never stays up over the new page (which
    // may still take it for a field of its own as it appears).
    if (View* responder = Application::shared().firstResponder(); responder && !responder->isDescendantOfView(content.get())) {
        const std::shared_ptr<View> keep = responder->shared_from_this();
        responder->resignFirstResponder();
    }

    m_presented = presented;
    presented->m_presenting = self;
    presented->m_presentationWindow = window;
    presented->m_previousKeyWindow = Application::shared().keyWindow();
    presented->m_beingPresented = true;
    presented->beginAppearanceTransition(true, animated);
    window->addSubview(content);
    window->makeKeyAndVisible();
    presented->endAppearanceTransition();
    presented->m_beingPresented = false;
    recordController("controller-presented", *presented);
    // The move is instant, so the completion runs at once, before this
    // returns.
    if (completion)
        completion();
    return true;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    if (m_beingDismissed)
        return;
    // The callbacks may drop the last other reference to this controller.
    std::shared_ptr<ViewController> keep = weak_from_this().lock();
    if (m_presented)
        m_presented->endPresentation(animated);
    else if (m_presentationWindow || presentingViewController())
        endPresentation(animated);
    // The completion runs at once, before this returns; also when there was
    // nothing to dismiss, so that a flow waiting for it goes on.
    if (completion)
        completion();
}

void ViewController::endPresentation(bool animated)
{
    if (m_beingDismissed)
        return;
    std::shared_ptr<ViewController> keep = weak_from_this().lock();
    if (m_presented)
        m_presented->endPresentation(animated);

    recordController("controller-dismissed", *this);
    m_beingDismissed = true;
    beginAppearanceTransition(false, animated);
    closePresentationWindow();
    endAppearanceTransition();
    m_beingDismissed = false;

    std::shared_ptr<ViewController> presenter = m_presenting.lock();
    m_presenting.reset();
    if (presenter && presenter->m_presented.get() == this)
        presenter->m_presented.reset();
}

void ViewController::closePresentationWindow()
{
    std::shared_ptr<Window> window = std::move(m_presentationWindow);
    if (!window)
        return;
    const bool wasKey = window->isKeyWindow();
    window->setHidden(true);
    if (m_view && m_view->superview() == window.get())
        m_view->removeFromSuperview();
    if (!wasKey)
        return;
    // The key role goes back to the window that had it, or else to the
    // frontmost window still showing.
    std::shared_ptr<Window> next = m_previousKeyWindow.lock();
    if (!next || next->isHidden()) {
        next = nullptr;
        const std::vector<std::shared_ptr<Window>> windows = Application::shared().windows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (*it && *it != window && !(*it)->isHidden()) {
                next = *it;
                break;
            }
        }
    }
    Application::shared().setKeyWindow(next);
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child)
{
    if (!child)
        return;
    for (const ViewController* ancestor = this; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == child.get())
            return;
    }
    if (child->m_parent == this)
        return;
    // The callbacks may drop the caller's reference.
    std::shared_ptr<ViewController> keep = child;
    if (child->m_parent)
        child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    m_children.push_back(child);
    child->m_parent = this;
    if (isAppeared()) {
        child->beginAppearanceTransition(true, false);
        child->endAppearanceTransition();
    }
}

void ViewController::removeFromParentViewController()
{
    ViewController* parent = m_parent;
    if (!parent)
        return;
    std::shared_ptr<ViewController> keep = weak_from_this().lock();
    if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
    std::erase_if(parent->m_children, [this](const std::shared_ptr<ViewController>& c) { return c.get() == this; });
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

bool ViewController::isAppeared() const
{
    if (m_appearance == Appearance::Appeared)
        return true;
    if (m_appearance != Appearance::Disappeared || m_parent || !m_view)
        return false;
    // A window's root controller is never presented; it is shown with its
    // window.
    const Window* window = m_view->window();
    return window && !window->isHidden() && window->rootViewController().get() == this;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    const bool shown = m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing;
    if (isAppearing == shown)
        return;
    std::shared_ptr<ViewController> keep = weak_from_this().lock();
    m_appearance = isAppearing ? Appearance::Appearing : Appearance::Disappearing;
    m_appearanceAnimated = animated;
    if (isAppearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    // A copy: a callback may add or remove children.
    const std::vector<std::shared_ptr<ViewController>> children = m_children;
    for (const std::shared_ptr<ViewController>& child : children)
        child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (m_appearance != Appearance::Appearing && m_appearance != Appearance::Disappearing)
        return;
    std::shared_ptr<ViewController> keep = weak_from_this().lock();
    const bool appearing = m_appearance == Appearance::Appearing;
    m_appearance = appearing ? Appearance::Appeared : Appearance::Disappeared;
    if (appearing)
        viewDidAppear(m_appearanceAnimated);
    else
        viewDidDisappear(m_appearanceAnimated);
    const std::vector<std::shared_ptr<ViewController>> children = m_children;
    for (const std::shared_ptr<ViewController>& child : children)
        child->endAppearanceTransition();
}

} // namespace ui
