#pragma once

#include <string>

namespace vendors::im {

// The IM UI kit's error toast for a failed IM call: on the key window, the
// kit's text for the code (ImKitStrings) or, for a code it does not know,
// the description; nothing while the kit's toasts are off. Main thread.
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
};

} // namespace vendors::im
