#pragma once

#include <string>

namespace ui {
class View;
}

// The SDK's toasts on the view layer's HUD: an icon and a line of text that
// hide themselves after 1.5 s; a new one replaces the HUD already on its
// host. A null view means the top visible window. Main thread.
class HVProgressHUD {
public:
    static void hv_showError(const std::string& text, ui::View* view);
    static void hv_showWarn(const std::string& text, ui::View* view);
    // Hides the HUD of the top visible window.
    static void hv_hide();
    static void hv_hideForView(ui::View* view);
};
