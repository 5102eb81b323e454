#include "platform/core/HVAlertHelper.h"

#include "platform/core/HVAlertButton.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVFont.h"

#include "os/ui/AttributedString.h"

namespace {

void styleButton(HVAlertButton& button, const HVAlertTextAttributes& attributes, const ui::Color& fallback)
{
    button.setTitleColor(attributes.foregroundColor.value_or(fallback));
    if (attributes.font)
        button.setTitleFont(*attributes.font);
}

void recolourMessage(ui::Label& label, const ui::Color& color)
{
    ui::AttributedString text = label.attributedText();
    text.setColor(color, { 0, text.string().size() });
    label.setAttributedText(text);
}

} // namespace

std::shared_ptr<ui::PopupPresenter> HVAlertHelper::alertWithTitle(const std::string& title,
    const std::string& message, const std::string& confirm, Handler confirmHandler)
{
    return alertWithTitle(title, {}, message, {}, std::nullopt, {}, confirm, {}, nullptr, std::move(confirmHandler));
}

std::shared_ptr<ui::PopupPresenter> HVAlertHelper::alertWithTitle(const std::string& title,
    const std::string& message, const std::optional<std::string>& cancel, const std::string& confirm,
    Handler cancelHandler, Handler confirmHandler)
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
    // The presenter takes the card's size before the buttons extend it; it
    // places the grown card whole when shown.
    auto presenter = std::make_shared<ui::PopupPresenter>(card, card->frame().size);
    presenter->setPresentationStyle(ui::PopupPresentationStyle::FadeGrow);
    std::weak_ptr<ui::PopupPresenter> weakPresenter = presenter;

    if (ui::Label* titleLabel = card->titleLabel())
        titleLabel->setTextColor(titleAttributes.foregroundColor.value_or(ui::Color::whiteColor()));
    if (ui::Label* messageLabel = card->messageLabel(); messageLabel && messageAttributes.foregroundColor)
        recolourMessage(*messageLabel, *messageAttributes.foregroundColor);

    auto confirmButton = HVAlertButton::buttonWithTitle(confirm, [weakPresenter, confirmHandler](HVAlertButton&) {
        auto shown = weakPresenter.lock();
        if (shown && confirmHandler)
            confirmHandler(*shown);
    });
    styleButton(*confirmButton, confirmAttributes, confirmColor());

    if (!cancel) {
        card->addAction(confirmButton);
        return presenter;
    }
    auto cancelButton = HVAlertButton::buttonWithTitle(*cancel, [weakPresenter, cancelHandler](HVAlertButton&) {
        auto shown = weakPresenter.lock();
        if (!shown)
            return;
        if (cancelHandler)
            cancelHandler(*shown);
        else
            shown->dismiss();
    });
    styleButton(*cancelButton, cancelAttributes, cancelColor());
    card->adjoinWithLeftAction(cancelButton, confirmButton);
    return presenter;
}

ui::Color HVAlertHelper::cancelColor()
{
    return ui::Color::rgba(0, 122 / 255.0, 1);
}

ui::Color HVAlertHelper::confirmColor()
{
    return ui::Color::rgba(1, 59 / 255.0, 48 / 255.0);
}
