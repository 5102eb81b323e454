#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVNetworkHelper.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class TextField;
class TextView;
}

class HVCodeButton;

// The controls the registration and password pages share, made as those
// pages show them (sizes in design points, scaled with dp()); the back
// button, title and phone and code field parts come from HVFormField.h.
// Main thread.
namespace hvform {

// The theme-coloured submit button.
std::shared_ptr<ui::Button> submitButton(const std::string& title, double fontSize, std::function<void()> action);
// The agreement tick, unselected; a tap flips it.
std::shared_ptr<ui::Button> agreementTick();
// "同意《用户注册协议》" with the link "register://", which pushes the
// registration agreement page; other links are left to the text view.
std::shared_ptr<ui::TextView> agreementLine();

// Asks for an SMS code for the number and event. On success: a toast with
// the server's message, the button's countdown and the code field first
// responder. The reply holds the page and the button.
void sendSmsCode(const std::string& mobile, const std::string& event, std::shared_ptr<ui::View> page,
    HVCodeButton& button, std::shared_ptr<ui::TextField> codeField);

// Sends a registration: the loading HUD "注册中...", login state 2, the
// sender ignoring touches until the reply. A refusal or a failure sets state
// 1; a success hides the HUD and calls loggedIn with the reply's data.
using RegisterRequest = HVRequestTask (*)(const HVParameters&, HVRequestSuccessBlock, HVRequestFailureBlock);
HVRequestTask sendRegistration(RegisterRequest request, const HVParameters& parameters, ui::Button& sender,
    std::function<void(const nlohmann::json& data)> loggedIn);

// "deviceType", "gameId", "imei" (empty when none) and "cpsName".
HVParameters deviceParameters();
// A login request's fields: the page's own first, then the device's and
// "appId" (empty when none).
HVParameters loginParameters(HVParameters fields);

// The panel navigator's push and pop, animated; nothing without a panel.
void pushPage(std::shared_ptr<HVBaseView> page);
void popPage();
// True while the page is on the panel's stack, or on top of it.
bool isOnPanelStack(const HVBaseView& page);
bool isTopPage(const HVBaseView& page);

} // namespace hvform
