/*
 * Builds the SDK's standard one- or two-button alerts. The shorter overloads fill in empty
 * attributes and pass on to the last one, which makes the card, wraps it in a presenter, styles
 * the texts and wires the buttons. The presenter is returned without being shown, so the caller
 * has to show it; a tap does nothing once it is gone, because the buttons hold it only weakly.
 */
#include "platform/core/HVAlertHelper.h"

#include "platform/core/HVAlertView.h"
#include "platform/core/HVFont.h"

namespace {

const ui::Color kSystemBlue = ui::Color::rgba(0, 122 / 255.0, 1);
const ui::Color kSystemRed = ui::Color::rgba(1, 59 / 255.0, 48 / 255.0);

// Makes a button without a block, since the block needs the presenter and is set later. Given
// attributes win over the default colour and the button's own font; the identifier tells the two
// buttons apart.
std::shared_ptr<HVAlertButton> makeButton(const std::string& title, const HVAlertTextAttributes& attributes,
    const ui::Color& defaultColor, const char* identifier)
{
    auto button = HVAlertButton::buttonWithTitle(title, nullptr);
    button->setTitleColor(attributes.foregroundColor.value_or(defaultColor));
    if (attributes.font)
        button->setTitleFont(*attributes.font);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

} // namespace

std::shared_ptr<ui::PopupPresenter> HVAlertHelper::alertWithTitle(const std::string& title, const std::string& message,
    const std::string& confirm, Handler confirmHandler)
{
    // No cancel title means a single button, so its handler is null too.
    return alertWithTitle(title, {}, message, {}, std::nullopt, {}, confirm, {}, nullptr, std::move(confirmHandler));
}

std::shared_ptr<ui::PopupPresenter> HVAlertHelper::alertWithTitle(const std::string& title, const std::string& message,
    const std::optional<std::string>& cancel, const std::string& confirm, Handler cancelHandler, Handler confirmHandler)
{
    return alertWithTitle(title, {}, message, {}, cancel, {}, confirm, {}, std::move(cancelHandler),
        std::move(confirmHandler));
}

std::shared_ptr<ui::PopupPresenter> HVAlertHelper::alertWithTitle(const std::string& title,
    const HVAlertTextAttributes& titleAttributes, const std::string& message,
    const HVAlertTextAttributes& messageAttributes, const std::string& confirm,
    const HVAlertTextAttributes& confirmAttributes, Handler confirmHandler)
{
    return alertWithTitle(title, titleAttributes, message, messageAttributes, std::nullopt, {}, confirm,
        confirmAttributes, nullptr, std::move(confirmHandler));
}

std::shared_ptr<ui::PopupPresenter> HVAlertHelper::alertWithTitle(const std::string& title,
    const HVAlertTextAttributes& titleAttributes, const std::string& message,
    const HVAlertTextAttributes& messageAttributes, const std::optional<std::string>& cancel,
    const HVAlertTextAttributes& cancelAttributes, const std::string& confirm,
    const HVAlertTextAttributes& confirmAttributes, Handler cancelHandler, Handler confirmHandler)
{
    auto card = std::make_shared<HVAlertView>(title, message, dp(280));
    // The presenter takes the card's size before the buttons extend it.
    auto presenter = std::make_shared<ui::PopupPresenter>(card, card->frame().size);
    presenter->setPresentationStyle(ui::PopupPresentationStyle::FadeGrow);
    if (card->titleLabel())
        card->titleLabel()->setTextColor(titleAttributes.foregroundColor.value_or(ui::Color::whiteColor()));
    // The message is set again only when a colour is given; otherwise the card's own styling
    // stays. The title, in contrast, always gets a colour, white by default.
    if (card->messageLabel() && messageAttributes.foregroundColor)
        card->messageLabel()->setAttributedText(HVAlertView::plainMessage(message, *messageAttributes.foregroundColor));
    // The buttons live in the card, which the presenter holds: they hold the
    // presenter weakly.
    std::weak_ptr<ui::PopupPresenter> weakPresenter = presenter;
    auto confirmButton = makeButton(confirm, confirmAttributes, kSystemRed, kConfirmIdentifier);
    // Confirm does not close the alert itself: the handler receives the presenter and decides. The
    // lock keeps the presenter alive while the handler runs, even if it dismisses it.
    confirmButton->setButtonClickedBlock([weakPresenter, confirmHandler](HVAlertButton&) {
        auto shown = weakPresenter.lock();
        if (shown && confirmHandler)
            confirmHandler(*shown);
    });
    // Only an absent title leaves out the cancel button; an empty string still makes one, with an
    // empty title.
    if (!cancel) {
        card->addAction(confirmButton);
        return presenter;
    }
    auto cancelButton = makeButton(*cancel, cancelAttributes, kSystemBlue, kCancelIdentifier);
    cancelButton->setButtonClickedBlock([weakPresenter, cancelHandler](HVAlertButton&) {
        auto shown = weakPresenter.lock();
        if (!shown)
            return;
        // A cancel handler takes over the closing too; without one, the tap just dismisses.
        if (cancelHandler)
            cancelHandler(*shown);
        else
            shown->dismiss();
    });
    // Cancel stands on the left, confirm on the right.
    card->adjoinWithLeftAction(cancelButton, confirmButton);
    return presenter;
}
