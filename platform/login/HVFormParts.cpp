/*
 * Makes the controls the form pages have in common, runs their SMS and registration requests, and
 * wraps the panel's navigation. Both request functions turn the button they get by reference into
 * a shared pointer held by the reply, so the button still exists when the reply changes it.
 * sendRegistration also drives the global login state around the request and leaves the rest of
 * the login to the caller's loggedIn. The navigation functions look the panel up at each call and
 * keep nothing between calls.
 */
#include "platform/login/HVFormParts.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVCodeButton.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/login/HVLoginControls.h"
#include "platform/usercenter/HVBackWebView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <algorithm>

namespace hvform {

std::shared_ptr<ui::Button> submitButton(const std::string& title, double fontSize, std::function<void()> action)
{
    auto button = hv_makeThemeButton(title, hv_mediumFontOfSize(fontSize), dp(8));
    // The closure owns the action and drops the button argument. The action is called without a
    // test, so it must not be an empty function.
    button->addTouchUpInsideAction([action = std::move(action)](ui::Button&) { action(); });
    return button;
}

std::shared_ptr<ui::Button> agreementTick()
{
    return hv_makeTickButton(dp(15));
}

std::shared_ptr<ui::TextView> agreementLine()
{
    auto line = hv_makeAgreementTextView("同意", { { "《用户注册协议》", "register://" } }, dp(4));
    line->setShouldInteractWithURLHandler([](ui::TextView&, const std::string& url, const ui::TextRange&) {
        if (hv_urlScheme(url) != "register")
            return true;
        pushPage(HVBackWebView::initWithURL(HVNetworkHelper::agreementUrl("v1/Agreement/index?type=userRegister")));
        return false;
    });
    return line;
}

void sendSmsCode(const std::string& mobile, const std::string& event, std::shared_ptr<ui::View> page,
    HVCodeButton& button, std::shared_ptr<ui::TextField> codeField)
{
    // shared_from_this() gives a base pointer, so it is cast back to the button's own type. The
    // button must already be owned by a shared_ptr.
    auto sender = std::static_pointer_cast<HVCodeButton>(button.shared_from_this());
    HVNetworkHelper::requestSmsCodeWithParameters({ { "mobile", mobile }, { "event", event } },
        [page = std::move(page), sender, codeField = std::move(codeField)](
            bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            // No countdown starts after a failure, and the focus stays where it was.
            if (!success)
                return;
            HVProgressHUD::hv_showSuccess(msg, nullptr);
            sender->startCountdown();
            codeField->becomeFirstResponder();
        });
}

HVRequestTask sendRegistration(RegisterRequest request, const HVParameters& parameters, ui::Button& sender,
    std::function<void(const nlohmann::json& data)> loggedIn)
{
    HVProgressHUD::hv_showLoading("注册中...", nullptr);
    // Set before the request goes out, so that the state written by a reply is the later one,
    // however soon it comes.
    HVGlobal::global().setLoginState(HVLoginStateRequesting);
    sender.setUserInteractionEnabled(false);
    auto button = sender.shared_from_this();
    return request(parameters,
        [button, loggedIn = std::move(loggedIn)](
            bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // Done ahead of the success test, so that a refusal unlocks the button too.
            button->setUserInteractionEnabled(true);
            if (!success) {
                HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
                return;
            }
            HVProgressHUD::hv_hide();
            // The login state is still "requesting" here; moving it on is left to loggedIn, which
            // must not be empty.
            loggedIn(data);
        },
        [button](const HVError&) {
            button->setUserInteractionEnabled(true);
            HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
        });
}

HVParameters deviceParameters()
{
    return { { "deviceType", HVConfigure::deviceType() }, { "gameId", HVConfigure::gameId().value_or("") },
        { "imei", HVConfigure::imei().value_or("") }, { "cpsName", HVConfigure::chanelName() } };
}

HVParameters loginParameters(HVParameters fields)
{
    const HVParameters device = deviceParameters();
    // Device values replace a field of the same name: a "gameId" given by the page ends up as the
    // configured one. The named local is needed because items() only refers to the object and
    // would outlive a temporary in this loop.
    for (const auto& [key, value] : device.items())
        fields[key] = value;
    fields["appId"] = HVConfigure::appId().value_or("");
    return fields;
}

void pushPage(std::shared_ptr<HVBaseView> page)
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(std::move(page), true);
}

void popPage()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

bool isOnPanelStack(const HVBaseView& page)
{
    auto controller = HVInterfaceHelper::userController();
    if (!controller)
        return false;
    const auto& views = controller->views();
    // Compares addresses, so another page of the same class does not count.
    return std::any_of(views.begin(), views.end(), [&](const auto& view) { return view.get() == &page; });
}

bool isTopPage(const HVBaseView& page)
{
    auto controller = HVInterfaceHelper::userController();
    // A null top view just compares unequal, which gives false.
    return controller && controller->topView().get() == &page;
}

} // namespace hvform
