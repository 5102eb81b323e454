#pragma once

#include "os/ui/Color.h"
#include "os/ui/Font.h"
#include "os/ui/PopupPresenter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The text attributes an alert reads: the foreground colour (title, message
// and buttons) and the font (buttons only).
struct HVAlertTextAttributes {
    std::optional<ui::Color> foregroundColor;
    std::optional<ui::Font> font;
};

// Builds the SDK's usual alerts: a card dp(280) wide with the title (white
// unless the attributes say otherwise) and the message, and under them one
// full-width confirm button (red), or cancel (blue) on the left and confirm on
// the right. Each returns the popup presenter that holds the card, fading in
// while growing, not yet shown: the caller shows it on the top visible window.
// A tap on the backdrop closes it without calling a handler; cancel without a
// handler closes it; confirm without a handler does nothing. Handlers get the
// presenter and close it with dismiss(). Main thread.
class HVAlertHelper {
public:
    using Handler = std::function<void(ui::PopupPresenter&)>;

    static std::shared_ptr<ui::PopupPresenter> alertWithTitle(const std::string& title, const std::string& message,
        const std::string& confirm, Handler confirmHandler);
    // No cancel title (nullopt) gives the confirm button alone.
    static std::shared_ptr<ui::PopupPresenter> alertWithTitle(const std::string& title, const std::string& message,
        const std::optional<std::string>& cancel, const std::string& confirm, Handler cancelHandler,
        Handler confirmHandler);
    static std::shared_ptr<ui::PopupPresenter> alertWithTitle(const std::string& title,
        const HVAlertTextAttributes& titleAttributes, const std::string& message,
        const HVAlertTextAttributes& messageAttributes, const std::string& confirm,
        const HVAlertTextAttributes& confirmAttributes, Handler confirmHandler);
    // The general one.
    static std::shared_ptr<ui::PopupPresenter> alertWithTitle(const std::string& title,
        const HVAlertTextAttributes& titleAttributes, const std::string& message,
        const HVAlertTextAttributes& messageAttributes, const std::optional<std::string>& cancel,
        const HVAlertTextAttributes& cancelAttributes, const std::string& confirm,
        const HVAlertTextAttributes& confirmAttributes, Handler cancelHandler, Handler confirmHandler);

    static constexpr const char* kCancelIdentifier = "cancelButton";
    static constexpr const char* kConfirmIdentifier = "confirmButton";
};
