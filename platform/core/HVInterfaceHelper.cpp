/*
 * Finds the SDK's and the game's windows and computes the panel's size. Windows are looked up in
 * the application's list on each call and not stored here, so a result can be null and can change
 * between calls. Panel sizes come from the screen's shorter and longer sides, and the orientation
 * mask of the configuration, not the current rotation, picks the landscape or portrait formula.
 */
#include "platform/core/HVInterfaceHelper.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"

#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"

#include <algorithm>

namespace {

std::shared_ptr<ui::Window> findWindow(double level, int64_t tag)
{
    for (const auto& window : HVInterfaceHelper::hv_allWindows()) {
        // Both must match, the level exactly, so a window has to carry the very values HVConfigure
        // gives.
        if (window->windowLevel() == level && window->tag() == tag)
            return window;
    }
    return nullptr;
}

ui::Size screenSize()
{
    return ui::Screen::mainScreen().bounds().size;
}

} // namespace

std::shared_ptr<ui::Window> HVInterfaceHelper::hv_interfaceWindow()
{
    return findWindow(HVConfigure::interfaceWindowLevel(), HVConfigure::interfaceWindowTag());
}

std::shared_ptr<ui::Window> HVInterfaceHelper::hv_suspensionWindow()
{
    return findWindow(HVConfigure::suspensionWindowLevel(), HVConfigure::suspensionWindowTag());
}

std::shared_ptr<ui::Window> HVInterfaceHelper::hv_topVisibleWindow()
{
    // The panel wins over the game's window; a missing or hidden one is passed over, and the key
    // window, which may be null, is the last resort.
    if (auto panel = hv_interfaceWindow(); panel && !panel->isHidden())
        return panel;
    if (auto game = hv_gameWindow(); game && !game->isHidden())
        return game;
    return hv_keyWindow();
}

std::shared_ptr<ui::Window> HVInterfaceHelper::hv_gameWindow()
{
    const auto windows = hv_allWindows();
    // The first window in the list counts as the game's, so one placed ahead of it would also
    // change the safe area below. The empty test is needed because front() on an empty vector is
    // undefined.
    return windows.empty() ? nullptr : windows.front();
}

std::vector<std::shared_ptr<ui::Window>> HVInterfaceHelper::hv_allWindows()
{
    return ui::Application::shared().windows();
}

std::shared_ptr<ui::Window> HVInterfaceHelper::hv_keyWindow()
{
    return ui::Application::shared().keyWindow();
}

ui::EdgeInsets HVInterfaceHelper::hv_safeAreaInsets()
{
    const auto first = hv_gameWindow();
    if (!first)
        return {};
    const auto key = hv_keyWindow();
    // Another key window's insets count only if it covers the whole screen from the origin; for a
    // smaller one the first window's are used.
    if (key && key != first && key->bounds() == ui::Rect(ui::Point(), screenSize()))
        return key->safeAreaInsets();
    return first->safeAreaInsets();
}

bool HVInterfaceHelper::hv_isIPhoneXSeries()
{
    return hv_safeAreaInsets().bottom > 0;
}

bool HVInterfaceHelper::hv_isHorizontalScreenGame()
{
    const uint64_t mask = HVConfigure::orientationMask();
    // 24 is 16 + 8, so either landscape bit alone or both together pass. A mask with a further
    // bit, such as 26, takes the portrait sizes.
    return mask == 24 || mask == 16 || mask == 8;
}

double HVInterfaceHelper::hv_deviceWidth()
{
    const ui::Size size = screenSize();
    return std::min(size.width, size.height);
}

double HVInterfaceHelper::hv_deviceHeight()
{
    const ui::Size size = screenSize();
    return std::max(size.width, size.height);
}

double HVInterfaceHelper::hv_interfaceHorizontalWidth() { return dp(360); }
double HVInterfaceHelper::hv_interfaceHorizontalHeight() { return hv_deviceWidth(); }
double HVInterfaceHelper::hv_interfaceVerticalWidth() { return hv_deviceWidth() - dp(60); }
// On a 375 × 812 screen the portrait panel is 375 - 60 = 315 wide and 0.65 × 812 = 527.8 high; the
// landscape one is 360 × 375.
double HVInterfaceHelper::hv_interfaceVerticalHeight() { return 0.65 * hv_deviceHeight(); }

double HVInterfaceHelper::hv_interfaceWidth()
{
    return hv_isHorizontalScreenGame() ? hv_interfaceHorizontalWidth() : hv_interfaceVerticalWidth();
}

double HVInterfaceHelper::hv_interfaceHeight()
{
    return hv_isHorizontalScreenGame() ? hv_interfaceHorizontalHeight() : hv_interfaceVerticalHeight();
}

double HVInterfaceHelper::hv_suspensionWindowWidth() { return dp(50); }
