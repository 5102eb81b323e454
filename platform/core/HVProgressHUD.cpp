#include "platform/core/HVProgressHUD.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVSDKResource.h"

#include "os/ui/Application.h"
#include "os/ui/ImageView.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Window.h"

#include <memory>

namespace {

constexpr double kToastDuration = 1.5;

// The panel window while it is shown, else the key window.
// FIXME: take the panel helper's top visible window once it exists; it
// also knows the game window.
ui::View* topVisibleWindow()
{
    ui::Application& application = ui::Application::shared();
    for (const auto& window : application.windows()) {
        if (window->tag() == HVConfigure::interfaceWindowTag() && !window->isHidden())
            return window.get();
    }
    return application.keyWindow().get();
}

ui::View* hostFor(ui::View* view)
{
    return view ? view : topVisibleWindow();
}

void hideHUDs(ui::View& host)
{
    for (const auto& subview : host.subviews()) {
        if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(subview); hud && hud->isShowing())
            hud->hideAnimated(true);
    }
}

void show(const std::string& text, const std::string& icon, ui::View* view)
{
    ui::View* host = hostFor(view);
    if (!host)
        return;
    hideHUDs(*host);
    auto hud = std::make_shared<ui::ProgressHUD>(*host);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setMode(ui::ProgressHUDMode::CustomView);
    hud->setCustomView(std::make_shared<ui::ImageView>(hv_imagePathForResource("progress/" + icon)));
    hud->setLabelText(text);
    host->addSubview(hud);
    hud->showAnimated(true);
    hud->hideAnimated(true, kToastDuration);
}

} // namespace

void HVProgressHUD::hv_showError(const std::string& text, ui::View* view)
{
    show(text, "hv_hud_error", view);
}

void HVProgressHUD::hv_showWarn(const std::string& text, ui::View* view)
{
    show(text, "hv_hud_warning", view);
}

void HVProgressHUD::hv_hide()
{
    hv_hideForView(topVisibleWindow());
}

void HVProgressHUD::hv_hideForView(ui::View* view)
{
    if (view)
        hideHUDs(*view);
}
