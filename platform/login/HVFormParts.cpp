#include "platform/login/HVFormParts.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"
#include "platform/core/HVCodeButton.h"
#include "platform/login/HVLoginControls.h"
#include "platform/usercenter/HVBackWebView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <algorithm>

namespace hvform {

std::shared_ptr<ui::Button> backButton(std::function<void()> action)
{
    auto button = std::make_shared<ui::Button>();
    if (auto image = hv_imagePathForResource("arrow_back"))
        button->setImage(*image);
    button->setBackgroundColor(hv_mediumDarkBgColor());
    button->setCornerRadius(dp(15));
    button->setClipsToBounds(true);
    button->addTouchUpInsideAction([action = std::move(action)](ui::Button&) { action(); });
    return button;
}

std::shared_ptr<ui::Label> titleLabel(const std::string& text)
{
    return hv_makeLabel(text, hv_mediumFontOfSize(15), hv_themeColor(), ui::TextAlignment::Center);
}

std::shared_ptr<ui::View> countryLabelHolder()
{
    auto label = std::make_shared<ui::Label>();
    label->setText("+86中国");
    label->setFont(hv_regularFontOfSize(11));
    label->setTextColor(hv_themeColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    const ui::Size size = label->sizeThatFits(ui::Size(0, 0));
    label->setFrame(ui::Rect(dp(10), 0, size.width + dp(10), size.height));
    hv_borderForColor(*label, hv_mediumWhiteColor(), 0.5, 8);
    auto holder = std::make_shared<ui::View>(ui::Rect(0, (dp(40) - size.height) / 2, size.width + dp(20), size.height));
    holder->addSubview(label);
    return holder;
}

std::shared_ptr<ui::View> codeButtonHolder(std::function<void(HVCodeButton&)> action)
{
    auto button = std::make_shared<HVCodeButton>(ui::Rect(dp(10), (dp(40) - dp(26)) / 2, dp(70), dp(26)));
    button->setTimeOut(60);
    button->setTitle("获取验证码");
    button->setBackgroundColor(hv_themeColor());
    button->setTitleFont(hv_regularFontOfSize(10));
    button->setCornerRadius(dp(4));
    button->setClipsToBounds(true);
    button->setAccessibilityIdentifier("hv_code_button");
    button->addTouchUpInsideAction(
        [action = std::move(action)](ui::Button& sender) { action(static_cast<HVCodeButton&>(sender)); });
    auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, dp(90), dp(40)));
    holder->addSubview(button);
    return holder;
}

std::shared_ptr<ui::Button> submitButton(const std::string& title, double fontSize, std::function<void()> action)
{
    auto button = hv_makeThemeButton(title, hv_mediumFontOfSize(fontSize), dp(8));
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
    auto sender = std::static_pointer_cast<HVCodeButton>(button.shared_from_this());
    HVNetworkHelper::requestSmsCodeWithParameters({ { "mobile", mobile }, { "event", event } },
        [page = std::move(page), sender, codeField = std::move(codeField)](
            bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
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
    HVGlobal::global().setLoginState(HVLoginStateRequesting);
    sender.setUserInteractionEnabled(false);
    auto button = sender.shared_from_this();
    return request(parameters,
        [button, loggedIn = std::move(loggedIn)](
            bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            button->setUserInteractionEnabled(true);
            if (!success) {
                HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
                return;
            }
            HVProgressHUD::hv_hide();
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
    return std::any_of(views.begin(), views.end(), [&](const auto& view) { return view.get() == &page; });
}

bool isTopPage(const HVBaseView& page)
{
    auto controller = HVInterfaceHelper::userController();
    return controller && controller->topView().get() == &page;
}

void layoutTitle(ui::Label& title, const ui::Button& back, double width)
{
    const ui::Size size = title.sizeThatFits(ui::Size(0, 0));
    title.setFrame(ui::Rect((width - size.width) / 2, back.frame().midY() - size.height / 2, size.width, size.height));
}

} // namespace hvform
