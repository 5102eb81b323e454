/*
 * Adds a cancel and a confirm button to an alert card and wraps the card in a presenter. Cancel is
 * wired here; confirm is returned without a block, so the caller must set one and then show the
 * presenter.
 */
#include "platform/touch_tools/HVTouchToolDialog.h"

#include "platform/core/HVAlertButton.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVColor.h"

#include "os/ui/PopupPresenter.h"

HVTouchToolDialog hvTouchToolDialog(const std::shared_ptr<HVAlertView>& alert)
{
    auto cancel = HVAlertButton::buttonWithTitle("取消", nullptr);
    cancel->setTitleColor(hv_mediumWhiteColor());
    auto confirm = HVAlertButton::buttonWithTitle("确定", nullptr);
    confirm->setTitleColor(ui::Color::redColor());
    alert->adjoinWithLeftAction(cancel, confirm);
    // The card's size is read here, after the buttons have been joined to it.
    auto popup = std::make_shared<ui::PopupPresenter>(alert, alert->frame().size);
    popup->setPresentationStyle(ui::PopupPresentationStyle::FadeGrow);
    popup->setDismissOnMaskTouched(false);
    // The cancel block sits inside the card being presented, so it holds the presenter weakly.
    std::weak_ptr<ui::PopupPresenter> weakPopup = popup;
    cancel->setButtonClickedBlock([weakPopup](HVAlertButton&) {
        if (auto shown = weakPopup.lock())
            shown->dismiss();
    });
    return { popup, confirm };
}
