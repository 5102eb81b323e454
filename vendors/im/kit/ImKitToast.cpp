/*
 * Shows short kit messages as a text-only HUD that hides itself. Error toasts are resolved to a
 * text first and then take the same path as plain ones, so the on/off switch and the choice of
 * window apply to both.
 */
#include "vendors/im/kit/ImKitToast.h"

#include "vendors/im/kit/ImKitStrings.h"

#include "os/ui/Application.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Window.h"

#include <utility>

namespace vendors::im {

namespace {

bool& kitToastsEnabled()
{
    static bool enabled = true;
    return enabled;
}

ImKitToast::WindowProvider& windowProvider()
{
    static ImKitToast::WindowProvider provider;
    return provider;
}

} // namespace

void ImKitToast::setEnabled(bool enabled)
{
    kitToastsEnabled() = enabled;
}

bool ImKitToast::isEnabled()
{
    return kitToastsEnabled();
}

void ImKitToast::setWindowProvider(WindowProvider provider)
{
    windowProvider() = std::move(provider);
}

void ImKitToast::makeToastError(int code, const std::string& desc)
{
    // The description is used only when the table has no entry; an entry that is an empty string
    // wins and shows nothing.
    makeToast(ImKitStrings::shared().errorText(code).value_or(desc));
}

void ImKitToast::makeToast(const std::string& text)
{
    if (!isEnabled() || text.empty())
        return;
    // Asked anew for each toast, so the host's answer may change between calls.
    std::shared_ptr<ui::Window> window = windowProvider() ? windowProvider()() : nullptr;
    if (!window)
        window = ui::Application::shared().keyWindow();
    // Without a key window there is nowhere to show it; the caller's own
    // failure handling still runs.
    if (!window)
        return;
    std::shared_ptr<ui::ProgressHUD> hud = ui::ProgressHUD::showHUDAddedTo(*window, true);
    hud->setMode(ui::ProgressHUDMode::Text);
    hud->setLabelText(text);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hideAnimated(true, kShowSeconds);
}

} // namespace vendors::im
