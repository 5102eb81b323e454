#pragma once

#include <memory>

namespace ui {
class View;
class ViewController;
}

// The view controller on top, where the channel SDK shows its toasts, alerts
// and pages: from the key window, or from the first normal-level window when
// the key window lies above the normal level (a floating SDK window), the
// controller that owns the window's first subview, else the window's root
// controller. Null without a key window. Main thread.
std::shared_ptr<ui::ViewController> tarvoSDKTopViewController();
// The view of the key window's root view controller; null without one.
std::shared_ptr<ui::View> tarvoSDKKeyRootView();
