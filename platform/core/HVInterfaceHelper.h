#pragma once

#include "os/ui/Geometry.h"

#include <memory>
#include <vector>

namespace ui {
class Window;
}

class HVUserController;

// Finds the SDK's windows among the application's, answers which window
// toasts and alerts go on, and computes the panel's and the floating ball's
// sizes in points (design points scaled as dp()). Class methods only; every
// finder answers null when its window does not exist. Main thread.
class HVInterfaceHelper {
public:
    // The panel window's root controller when it is an HVUserController,
    // else null. Defined beside HVUserController, in the panel's own folder:
    // this library must not know the panel's classes, and nothing in it
    // calls this.
    static std::shared_ptr<HVUserController> userController();

    // The first window with the panel's level and tag.
    static std::shared_ptr<ui::Window> hv_interfaceWindow();
    // The first window with the floating ball's level and tag.
    static std::shared_ptr<ui::Window> hv_suspensionWindow();
    // The panel window while it is shown, else the game window while it is
    // shown, else the key window.
    static std::shared_ptr<ui::Window> hv_topVisibleWindow();
    // The application's first window.
    static std::shared_ptr<ui::Window> hv_gameWindow();
    // The application's windows, back to front.
    static std::vector<std::shared_ptr<ui::Window>> hv_allWindows();
    static std::shared_ptr<ui::Window> hv_keyWindow();

    // The first window's safe-area insets, or the key window's when the first
    // window is not key and the key window covers the screen; zero with no
    // window.
    static ui::EdgeInsets hv_safeAreaInsets();
    // A phone with a home indicator: the bottom safe-area inset is above 0.
    static bool hv_isIPhoneXSeries();
    // The orientation mask given at registration is 24, 16 or 8.
    static bool hv_isHorizontalScreenGame();

    // The main screen's shorter and longer sides.
    static double hv_deviceWidth();
    static double hv_deviceHeight();
    static double hv_interfaceHorizontalWidth();  // dp(360)
    static double hv_interfaceHorizontalHeight(); // the shorter side
    static double hv_interfaceVerticalWidth();    // the shorter side - dp(60)
    static double hv_interfaceVerticalHeight();   // 0.65 x the longer side, not rounded
    // The horizontal sizes in a landscape game, the vertical ones otherwise.
    static double hv_interfaceWidth();
    static double hv_interfaceHeight();
    // The floating ball's side, dp(50).
    static double hv_suspensionWindowWidth();
};
