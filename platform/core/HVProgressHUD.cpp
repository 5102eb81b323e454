#include "platform/core/HVProgressHUD.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/ImageView.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Window.h"

#include <chrono>
#include <memory>

namespace {

constexpr std::chrono::milliseconds kToastDuration { 1500 };

ui::View* hostFor(ui::View* view)
{
    return view ? view : HVInterfaceHelper::hv_topVisibleWindow().get();
}

// Hides the HUDs showing on the host; true when there was one.
bool hideHUDs(ui::View& host, bool animated)
{
    bool hidden = false;
    // Copied: a hide may remove the HUD from the host's subviews.
    const auto subviews = host.subviews();
    for (const auto& subview : subviews) {
        if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(subview); hud && hud->isShowing()) {
            hud->hideAnimated(animated);
            hidden = true;
        }
    }
    return hidden;
}

struct AddedHUD {
    std::shared_ptr<ui::ProgressHUD> hud;
    // It took the place of a HUD that was showing.
    bool replaced = false;
};

// A new HUD on the host in the SDK's colours: a solid black bezel, the text
// and the content in the theme colour. A HUD showing there goes at once:
// both sit in the middle of the host, and an old one fading out under the
// new one fading in would mix their texts.
AddedHUD addHUD(ui::View& host, const std::string& text)
{
    const bool replaced = hideHUDs(host, false);
    auto hud = std::make_shared<ui::ProgressHUD>(host);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setBezelColor(ui::Color::blackColor());
    hud->setContentColor(hv_themeColor());
    hud->setLabelText(text);
    host.addSubview(hud);
    return { hud, replaced };
}

} // namespace

void HVProgressHUD::hv_showSuccess(const std::string& text, ui::View* view, Completion completion)
{
    hv_show(text, "hv_hud_success", view, std::move(completion));
}

void HVProgressHUD::hv_showError(const std::string& text, ui::View* view, Completion completion)
{
    hv_show(text, "hv_hud_error", view, std::move(completion));
}

void HVProgressHUD::hv_showInfo(const std::string& text, ui::View* view, Completion completion)
{
    hv_show(text, "hv_hud_info", view, std::move(completion));
}

void HVProgressHUD::hv_showWarn(const std::string& text, ui::View* view, Completion completion)
{
    hv_show(text, "hv_hud_warning", view, std::move(completion));
}

void HVProgressHUD::hv_show(const std::string& text, const std::string& icon, ui::View* view,
    Completion completion)
{
    if (ui::View* host = hostFor(view)) {
        auto [hud, replaced] = addHUD(*host, text);
        hud->setMode(ui::ProgressHUDMode::CustomView);
        auto iconView = std::make_shared<ui::ImageView>(hv_imagePathForResource("progress/" + icon));
        // The icon's name identifies the toast's kind to automation and the
        // transcript.
        iconView->setAccessibilityIdentifier(icon);
        hud->setCustomView(iconView);
        // In place of another the toast stands at once: the text changes.
        hud->showAnimated(!replaced);
        hud->hideAnimated(true, std::chrono::duration<double>(kToastDuration).count());
    }
    // The completion keeps its own time: a toast replaced early still calls
    // its caller back 1.5 s after the call, and so does one with no host.
    if (completion)
        foundation::dispatchMainAfter(kToastDuration, std::move(completion));
}

void HVProgressHUD::hv_showLoading(const std::string& text, ui::View* view)
{
    ui::View* host = hostFor(view);
    if (!host)
        return;
    auto hud = addHUD(*host, text).hud;
    hud->setMode(ui::ProgressHUDMode::Indeterminate);
    hud->showAnimated(false);
}

void HVProgressHUD::hv_hide()
{
    hv_hideForView(HVInterfaceHelper::hv_topVisibleWindow().get());
}

void HVProgressHUD::hv_hideForView(ui::View* view)
{
    if (view)
        hideHUDs(*view, true);
}
