#pragma once

#include <functional>
#include <string>

namespace ui {
class View;
}

// The SDK's toasts and loading HUD on the view layer's HUD. A toast is an
// icon from the resource bundle's "progress" folder and a line of text that
// hides itself 1.5 s after the call; a completion, when given, runs on the
// main queue 1.5 s after the call, even when a later HUD replaced the toast
// meanwhile. Every call first hides the HUD already on its host, so the
// newest replaces it at once, with no fade between the two. A null view means the top visible window
// (HVInterfaceHelper::hv_topVisibleWindow). Main thread.
class HVProgressHUD {
public:
    using Completion = std::function<void()>;

    static void hv_showSuccess(const std::string& text, ui::View* view, Completion completion = {});
    static void hv_showError(const std::string& text, ui::View* view, Completion completion = {});
    static void hv_showInfo(const std::string& text, ui::View* view, Completion completion = {});
    static void hv_showWarn(const std::string& text, ui::View* view, Completion completion = {});
    // A toast with the bundle image "progress/<icon>".
    static void hv_show(const std::string& text, const std::string& icon, ui::View* view,
        Completion completion = {});

    // A spinner with the text, shown without animation; it stays until
    // hidden on the same host.
    static void hv_showLoading(const std::string& text, ui::View* view);
    // Hides the HUD of the view, animated.
    static void hv_hideForView(ui::View* view);
    // Hides the HUD of the top visible window (which may not be the window a
    // loading HUD went on, when the panel was hidden since).
    static void hv_hide();
};
