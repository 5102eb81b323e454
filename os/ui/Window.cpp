#include "os/ui/Window.h"

#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewRenderer.h"

#include <cmath>

namespace ui {

Window::Window()
    : Window(Screen::mainScreen().bounds())
{
}

Window::Window(const Rect& frame)
    : View(frame)
{
    View::setHidden(true);
}

void Window::setWindowLevel(double level)
{
    if (std::isfinite(level))
        m_windowLevel = level;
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
