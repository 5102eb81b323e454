#pragma once

#include "os/ui/Color.h"
#include "os/ui/Font.h"
#include "os/ui/PopupPresenter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The attributes an alert reads of a text: its foreground colour and (for
// the buttons only) its font.
struct HVAlertTextAttributes {
    std::optional<ui::Color> foregroundColor;
    std::optional<ui::Font> font;
};

// Builds the SDK's usual alerts: a dark card dp(280) wide with a title, a
// plain message and either one full-width confirm button or cancel (left)
// and confirm (right) side by side, inside a popup presenter that fades in
// growing from half size. The presenter is returned not yet shown; the caller
// shows it on the top visible window. A tap on the backdrop closes the alert
// without calling any handler. A handler gets the presenter and closes the
// alert by dismissing it; a cancel button without handler dismisses, a
// confirm button without handler does nothing. The buttons hold the
// presenter weakly. Main thread.
class HVAlertHelper {
public:
    using Handler = std::function<void(ui::PopupPresenter&)>;

    static std::shared_ptr<ui::PopupPresenter> alertWithTitle(const std::string& title, const std::string& message,
        const std::string& confirm, Handler confirmHandler);
    // A cancel title of nullopt gives the confirm button only.
    static std::shared_ptr<ui::PopupPresenter> alertWithTitle(const std::string& title, const std::string& message,
        const std::optional<std::string>& cancel, const std::string& confirm, Handler cancelHandler,
        Handler confirmHandler);
    static std::shared_ptr<ui::PopupPresenter> alertWithTitle(const std::string& title,
        const HVAlertTextAttributes& titleAttributes, const std::string& message,
        const HVAlertTextAttributes& messageAttributes, const std::string& confirm,
        const HVAlertTextAttributes& confirmAttributes, Handler confirmHandler);
    // The general form; the others call it.
    static std::shared_ptr<ui::PopupPresenter> alertWithTitle(const std::string& title,
        const HVAlertTextAttributes& titleAttributes, const std::string& message,
        const HVAlertTextAttributes& messageAttributes, const std::optional<std::string>& cancel,
        const HVAlertTextAttributes& cancelAttributes, const std::string& confirm,
        const HVAlertTextAttributes& confirmAttributes, Handler cancelHandler, Handler confirmHandler);

    // The default title colours of the two buttons.
    static ui::Color cancelColor();
    static ui::Color confirmColor();
};
