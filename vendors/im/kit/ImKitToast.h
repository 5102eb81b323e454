#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Window;
}

namespace vendors::im {

// The IM UI kit's error toast for a failed IM call: on the toast window
// (the key window unless the host names another), the kit's text for the
// code (ImKitStrings) or, for a code it does not know, the description;
// nothing while the kit's toasts are off. Main thread.
class ImKitToast {
public:
    // How long a toast stays, in seconds on the run loop's clock.
    static constexpr double kShowSeconds = 2.0;

    static void makeToastError(int code, const std::string& desc);
    // A plain message toast, likewise; an empty text shows nothing.
    static void makeToast(const std::string& text);
    // On from the start; the IM entry's enableToast switches it.
    static void setEnabled(bool enabled);
    static bool isEnabled();
    // Where toasts show: the host's answer when it gave a provider and the
    // answer is not null, else the key window. A host whose own windows lie
    // over the key window (a panel over the game) names its top one, so
    // toasts are not drawn under it. Null removes the provider.
    using WindowProvider = std::function<std::shared_ptr<ui::Window>()>;
    static void setWindowProvider(WindowProvider provider);
};

} // namespace vendors::im
