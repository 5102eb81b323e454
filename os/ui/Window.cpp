#include "os/ui/Window.h"

#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/ScreenChanges.h"
#include "os/ui/ViewController.h"
#include "os/ui/ViewRenderer.h"

#include <cmath>

namespace ui {

namespace {

// The process-wide observer of window events; main thread only.
Window::EventObserver& windowEventObserver()
{
    static Window::EventObserver observer;
    return observer;
}

} // namespace

void Window::setEventObserver(EventObserver observer)
{
    windowEventObserver() = std::move(observer);
}

void Window::sendEvent(const Event& event, const std::function<void()>& deliver)
{
    // A copy: the observer may replace itself while it looks.
    if (const EventObserver observer = windowEventObserver())
        observer(*this, event);
    if (deliver)
        deliver();
}

Window::Window()
    : Window(Screen::mainScreen().bounds())
{
}

Window::Window(const Rect& frame)
    : View(frame)
{
    View::setHidden(true);
}

Window::~Window()
{
    // The application holds windows weakly: a shown one leaves the screen
    // with its last owner.
    if (!isHidden())
        ScreenChanges::shared().markChanged();
}

void Window::setWindowLevel(double level)
{
    if (!std::isfinite(level) || level == m_windowLevel)
        return;
    m_windowLevel = level;
    setNeedsDisplay();
}

void Window::setHidden(bool hidden)
{
    View::setHidden(hidden);
    if (hidden)
        return;
    if (std::shared_ptr<Window> self = std::static_pointer_cast<Window>(weak_from_this().lock()))
        Application::shared().addWindow(self);
}

void Window::makeKeyAndVisible()
{
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow()
{
    if (std::shared_ptr<Window> self = std::static_pointer_cast<Window>(weak_from_this().lock()))
        Application::shared().setKeyWindow(self);
}

bool Window::isKeyWindow() const
{
    return Application::shared().keyWindow().get() == this;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    std::shared_ptr<ViewController> previous = std::move(m_rootViewController);
    if (previous && previous->isViewLoaded() && previous->view()->superview() == this)
        previous->view()->removeFromSuperview();
    m_rootViewController = std::move(controller);
    if (!m_rootViewController)
        return;
    const std::shared_ptr<View>& view = m_rootViewController->view();
    view->setFrame(bounds());
    m_rootFittedSize = bounds().size;
    insertSubview(view, 0);
}

void Window::layoutSubviews()
{
    // The root's view follows the window's size; a frame its owner gives it
    // in between stays until the window is resized.
    if (!m_rootViewController || !m_rootViewController->isViewLoaded() || bounds().size == m_rootFittedSize)
        return;
    m_rootFittedSize = bounds().size;
    const std::shared_ptr<View>& view = m_rootViewController->view();
    if (view->superview() == this)
        view->setFrame(bounds());
}

EdgeInsets Window::safeAreaInsets() const
{
    const Screen& screen = Screen::mainScreen();
    const Rect screenSafeRect = screen.bounds().insetBy(screen.safeAreaInsets());
    return frame().insetsTo(screenSafeRect);
}

Surface Window::snapshot(double scale)
{
    if (!(scale > 0))
        scale = Screen::mainScreen().scale();
    const Rect frame = this->frame();
    Surface surface(static_cast<int>(std::ceil(frame.width() * scale)), static_cast<int>(std::ceil(frame.height() * scale)));
    if (!surface.isValid())
        return surface;
    layoutIfNeeded();
    CairoPtr cr = surface.createContext();
    cairo_scale(cr.get(), scale, scale);
    // The window draws at its place on the screen; the snapshot starts at its
    // top-left corner.
    cairo_translate(cr.get(), -frame.minX(), -frame.minY());
    // A snapshot shows the window even while it is hidden.
    const bool hidden = isHidden();
    View::setHidden(false);
    ViewRenderer::drawView(cr.get(), *this);
    View::setHidden(hidden);
    return surface;
}

bool Window::snapshotPNG(const std::string& path, double scale)
{
    return snapshot(scale).writePNG(path);
}

} // namespace ui
