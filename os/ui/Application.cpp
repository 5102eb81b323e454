/*
 * Keeps app-wide state under one mutex, together with the list of windows that have been shown.
 * addWindow stamps a window with a growing number, and windows() sorts by the window's current
 * level first and that stamp second. Windows are held weakly, so a destroyed one no longer appears
 * in windows(), and its dead entry is removed at the next addWindow.
 */
#include "os/ui/Application.h"

#include "os/ui/ScreenChanges.h"
#include "os/ui/Window.h"

#include <algorithm>

namespace ui {

Application& Application::shared()
{
    static Application application;
    return application;
}

bool Application::isIdleTimerDisabled() const
{
    std::lock_guard lock(m_mutex);
    return m_idleTimerDisabled;
}

void Application::setIdleTimerDisabled(bool disabled)
{
    std::lock_guard lock(m_mutex);
    m_idleTimerDisabled = disabled;
}

InterfaceOrientation Application::statusBarOrientation() const
{
    std::lock_guard lock(m_mutex);
    return m_statusBarOrientation;
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation)
{
    std::lock_guard lock(m_mutex);
    m_statusBarOrientation = orientation;
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    // The strong references taken under the lock keep these windows alive while they are sorted
    // after it is released.
    std::vector<std::pair<std::shared_ptr<Window>, uint64_t>> alive;
    {
        std::lock_guard lock(m_mutex);
        for (const WindowEntry& entry : m_windows) {
            if (std::shared_ptr<Window> window = entry.window.lock())
                alive.emplace_back(std::move(window), entry.shownOrder);
        }
    }
    // Levels may change after a window was shown, so the order is taken now.
    std::sort(alive.begin(), alive.end(), [](const auto& a, const auto& b) {
        if (a.first->windowLevel() != b.first->windowLevel())
            return a.first->windowLevel() < b.first->windowLevel();
        return a.second < b.second;
    });
    std::vector<std::shared_ptr<Window>> result;
    for (auto& [window, order] : alive)
        result.push_back(std::move(window));
    return result;
}

void Application::addWindow(const std::shared_ptr<Window>& window)
{
    if (!window)
        return;
    std::lock_guard lock(m_mutex);
    // Dead entries go, and so does the window's own earlier entry, so a window is listed at most
    // once. With A stamped 0 and B stamped 1, showing A again stamps it 2 and puts it after B in
    // the same level.
    std::erase_if(m_windows, [&](const WindowEntry& entry) {
        return entry.window.expired() || entry.window.lock() == window;
    });
    m_windows.push_back({window, m_nextShownOrder++});
    // The window shows, or comes in front of the others of its level.
    ScreenChanges::shared().markChanged();
}

std::shared_ptr<Window> Application::keyWindow() const
{
    std::lock_guard lock(m_mutex);
    return m_keyWindow.lock();
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window)
{
    std::lock_guard lock(m_mutex);
    m_keyWindow = window;
}

} // namespace ui
