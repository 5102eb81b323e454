/*
 * Handles closing a touch tool by dropping its bar on a target. hvTrackToolBarOverEndView takes
 * each drag report and answers true for a drop on the target. hvQuitRememberedToolClose then tells
 * whether a stored choice settles the matter; if not, hvShowToolCloseAlert asks, and
 * hvSaveConfirmedToolClose can act on the answer. The last two share one user defaults key,
 * written by the one and read by the other.
 */
#include "platform/touch_tools/HVTouchToolClose.h"

#include "platform/core/HVAlertButton.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVTouchEndView.h"
#include "platform/touch_tools/HVTouchPlanPage.h"
#include "platform/touch_tools/HVTouchToolBar.h"
#include "platform/touch_tools/HVTouchToolDialog.h"

#include "os/foundation/UserDefaults.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"

bool hvTrackToolBarOverEndView(ui::View& window, std::shared_ptr<HVTouchEndView>& endView, const HVTouchToolBar& bar,
    int64_t event)
{
    // The caller keeps the end view between reports, so it is built once and later calls only
    // update it.
    if (!endView) {
        endView = std::make_shared<HVTouchEndView>(window.bounds());
        window.addSubview(endView);
        window.sendSubviewToBack(endView.get());
    }
    endView->setHidden(event == HVTouchToolBarEventEnded);
    // The circle's frame is read just below, so pending layout, such as that of a view made in
    // this call, has to be done first.
    endView->layoutIfNeeded();
    const auto& circle = endView->circleImageView();
    const ui::Rect target = circle->convertRect(circle->bounds(), &window);
    // The target is in window coordinates, while the bar's frame is in its parent's, so the bar
    // must be a direct child of the window. Rectangles are compared: touching a corner of the
    // circle's bounding box counts as over.
    const bool over = target.intersects(bar.frame());
    endView->setHighlight(over);
    return event == HVTouchToolBarEventEnded && over;
}

namespace {

std::shared_ptr<ui::Button> toolCloseRememberButton(const std::string& identifier)
{
    auto check = std::make_shared<ui::Button>(ui::Rect { 0, 0, dp(160), 26 });
    check->setTitle("不再需要提醒");
    check->setTitleFont(hv_regularFontOfSize(12));
    check->setTitleColor(ui::Color::lightGrayColor());
    check->setTitleColor(ui::Color::lightGrayColor(), ui::ControlState::Selected);
    if (auto unselected = hv_imagePathForResource("unselect"))
        check->setImage(*hv_imageResizeTo(*unselected, { dp(14), dp(14) }));
    if (auto selected = hv_imagePathForResource("select"))
        check->setImage(*hv_imageResizeTo(*selected, { dp(14), dp(14) }), ui::ControlState::Selected);
    hv_setImagePositionWithType(*check, HVButtonImagePositionLeft, dp(4));
    check->setAccessibilityIdentifier(identifier);
    // The button's selected state is the only record of the tick; the confirm block reads it
    // later.
    check->addTouchUpInsideAction([](ui::Button& pressed) { pressed.setSelected(!pressed.isSelected()); });
    return check;
}

} // namespace

std::shared_ptr<ui::PopupPresenter> hvShowToolCloseAlert(ui::View& window, const std::string& rememberIdentifier,
    std::function<void(bool remember)> confirm)
{
    auto check = toolCloseRememberButton(rememberIdentifier);
    ui::AttributedString message("在【工具箱】中可以重新唤起连点器", ui::Color::whiteColor(), hv_regularFontOfSize(14));
    auto alert = std::make_shared<HVAlertView>("提示", message, check, dp(280));
    if (alert->titleLabel())
        alert->titleLabel()->setTextColor(hv_themeColor());
    auto [popup, ok] = hvTouchToolDialog(alert);
    std::weak_ptr<ui::PopupPresenter> weakPopup = popup;
    // The presenter is built around the alert that holds this button, so it is captured weakly to
    // avoid a reference cycle. The check button is captured strongly, so its state can still be
    // read once the prompt is dismissed.
    ok->setButtonClickedBlock([weakPopup, check, confirm = std::move(confirm)](HVAlertButton&) {
        if (auto shown = weakPopup.lock())
            shown->dismiss();
        if (confirm)
            confirm(check->isSelected());
    });
    popup->showInView(window);
    return popup;
}

bool hvQuitRememberedToolClose(HVTouchPlanPage* page)
{
    if (!foundation::UserDefaults::standard().boolForKey(kHVTouchToolCloseRememberKey))
        return false;
    // Without a page there is nothing to quit, yet the answer is still true, so no prompt follows.
    if (page)
        page->quitButtonEvent();
    return true;
}

void hvSaveConfirmedToolClose(HVTouchPlanPage* page, bool remember)
{
    if (!page)
        return;
    page->savePlan();
    // An unticked box writes nothing and leaves an earlier stored choice as it was.
    if (remember) {
        foundation::UserDefaults::standard().setObject(kHVTouchToolCloseRememberKey, true);
        foundation::UserDefaults::standard().synchronize();
    }
}
