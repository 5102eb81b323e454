/*
 * Holds the clipboard and background steps that the gift views share, so that a copied code and a
 * month-card pack behave alike wherever they appear.
 */
#include "platform/usercenter/HVGiftCopy.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVString.h"
#include "platform/core/HVViewLayers.h"

#include "os/foundation/Pasteboard.h"
#include "os/foundation/Transcript.h"
#include "os/ui/Window.h"

bool hv_giftCopyText(const std::string& text)
{
    foundation::Pasteboard* pasteboard = foundation::Pasteboard::general();
    if (!pasteboard)
        return false;
    pasteboard->setString(text);
    foundation::Transcript::shared().record("pasteboard", { { "text", text } });
    // Reading the text back is what lets the caller announce success only for a copy that took
    // effect.
    return pasteboard->string() == text;
}

void hv_giftCopyCardInfo(const std::string& cardInfo)
{
    if (hv_isEmptyString(cardInfo))
        return;
    if (hv_giftCopyText(cardInfo))
        HVProgressHUD::hv_showSuccess("复制成功！", HVInterfaceHelper::hv_topVisibleWindow().get());
}

void hv_giftApplyBackground(ui::View& view, bool isVip)
{
    if (isVip) {
        view.setBackgroundColor(ui::Color::clearColor());
        // The four colours pair with the four stops in order, running from the left edge to the
        // right.
        hv_setGradientBackgroundWithColors(view,
            { ui::Color::colorWithWhite(0, 0.5), ui::Color::colorWithWhite(0, 0.3), ui::Color::colorWithWhite(0.4, 0.2),
                ui::Color::colorWithWhite(0.7, 0.3) },
            { 0.1, 0.3, 0.7, 1.0 }, ui::Point(0, 0), ui::Point(1, 0));
    } else {
        // A reused view may still carry the gradient of an earlier month-card pack.
        hv_clearGradient(view);
        view.setBackgroundColor(hv_mediumDarkBgColor());
    }
}
