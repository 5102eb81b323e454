/*
 * Builds the pieces of interface that several group pages have in common, without keeping state
 * between calls. Views are created, styled and returned or shown in one go, and the caller
 * supplies the host and the texts. The confirmation sheet is the one piece with behaviour of its
 * own: its buttons reach back to the presenter that shows them, so the card is finished first and
 * the handlers are attached afterwards.
 */
#include "platform/im_groups/HVGroupPageParts.h"

#include "platform/core/HVAlertView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVDevice.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"

#include "os/ui/ImageView.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/TextField.h"
#include "os/ui/Transition.h"

#include <cstdlib>

namespace {

constexpr double kPartsOverlayFadeSeconds = 0.33;
constexpr double kPartsSheetCornerRadius = 10;

} // namespace

bool hv_groupSystemAtLeast13()
{
    const std::string version = HVDevice::systemVersion();
    // strtol stops at the first character that is not a digit, so "13.4.1" gives 13, and an empty
    // string gives 0. Compared as text, "9.3" would rank above "13".
    return std::strtol(version.c_str(), nullptr, 10) >= 13;
}

void hv_showGroupOverlay(ui::View& host, const std::shared_ptr<ui::View>& page)
{
    // Bounds rather than frame, because a subview is placed in host's own coordinates.
    page->setFrame(host.bounds());
    host.addSubview(page);
    host.bringSubviewToFront(page.get());
    ui::beginTransition(host, { ui::TransitionType::Fade, ui::TransitionEdge::FromRight, kPartsOverlayFadeSeconds });
}

std::shared_ptr<ui::PopupPresenter> hv_showGroupConfirmSheet(ui::View& host, double width, const std::string& title,
    const std::string& message, const std::string& confirm, const std::string& cancel,
    std::function<void(ui::PopupPresenter& sheet)> onConfirm)
{
    auto card = std::make_shared<HVAlertView>(title, message, width);
    card->setCornerMask(ui::kRectCornerTopLeft | ui::kRectCornerTopRight, kPartsSheetCornerRadius);
    // The card may have no title label.
    if (card->titleLabel())
        card->titleLabel()->setTextColor(hv_LightWhiteColor());
    // Both buttons start without a handler, since theirs need the sheet, which is made only after
    // the card is complete.
    auto confirmButton = HVAlertButton::buttonWithTitle(confirm, nullptr);
    confirmButton->setTitleColor(ui::Color::systemRedColor());
    confirmButton->setAccessibilityIdentifier("groupSheet.confirm");
    auto cancelButton = HVAlertButton::buttonWithTitle(cancel, nullptr);
    cancelButton->setTitleColor(ui::Color::systemBlueColor());
    cancelButton->setAccessibilityIdentifier("groupSheet.cancel");
    card->addAction(confirmButton);
    card->addAction(cancelButton);

    // The card's size is read after both buttons are added, so that any height they bring is
    // included.
    auto sheet = std::make_shared<ui::PopupPresenter>(card, card->frame().size);
    sheet->setLayout(ui::PopupLayout::Bottom);
    sheet->setPresentationStyle(ui::PopupPresentationStyle::SlideFromBottom);
    // The buttons live in the card, which the sheet holds: they hold the
    // sheet weakly.
    std::weak_ptr<ui::PopupPresenter> weakSheet = sheet;
    // With an empty onConfirm the press does nothing. The locked pointer keeps the sheet alive
    // while the handler runs, even if the handler dismisses it.
    confirmButton->setButtonClickedBlock([weakSheet, onConfirm](HVAlertButton&) {
        if (auto shown = weakSheet.lock(); shown && onConfirm)
            onConfirm(*shown);
    });
    cancelButton->setButtonClickedBlock([weakSheet](HVAlertButton&) {
        if (auto shown = weakSheet.lock())
            shown->dismiss();
    });
    sheet->showInView(host);
    return sheet;
}

std::shared_ptr<ui::TextField> hv_groupSearchField(const std::string& placeholder)
{
    auto field = std::make_shared<ui::TextField>();
    field->setFont(hv_regularFontOfSize(14));
    field->setTintColor(hv_themeColor());
    field->setAttributedPlaceholder(ui::AttributedString(placeholder, ui::Color::lightGrayColor(), hv_regularFontOfSize(14)));
    field->setTextColor(hv_LightWhiteColor());
    field->setBackgroundColor(hv_themeDarkBgColor());
    field->setCornerRadius(dp(20));
    field->setClipsToBounds(true);
    field->setReturnKeyType(ui::ReturnKeyType::Search);
    // Centres the icon in the 40 by 40 left view: 11 + 18 + 11 = 40.
    auto searchIcon = std::make_shared<ui::ImageView>(ui::Rect(11, 11, 18, 18));
    // Without the image the field still works, and the left view keeps its space.
    if (auto icon = hv_imagePathForResource("chat_search"))
        searchIcon->setImage(hv_imageResizeTo(*icon, { 18, 18 }));
    auto leftView = std::make_shared<ui::View>(ui::Rect(0, 0, 40, 40));
    leftView->addSubview(searchIcon);
    field->setLeftView(leftView);
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    // An empty view that keeps the text clear of the rounded right end.
    field->setRightView(std::make_shared<ui::View>(ui::Rect(0, 0, 20, 40)));
    field->setRightViewMode(ui::TextFieldViewMode::Always);
    return field;
}
