/*
 * Sends the player to a screen of the companion app, or to its download when the app is missing. A
 * jump first checks for the app: if present, the link is built and opened; if not, a prompt leads
 * through the download request to openDownloadLink, which picks the in-app browser or the system.
 * The month-card prompt ends in the same jump, with its screen name looked up in the settings. No
 * state is kept between calls, so the alert callbacks capture nothing.
 */
#include "platform/usercenter/HVRouteHelper.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVChannerHelper.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetwork.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSafariViewController.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/Settings.h"
#include "os/foundation/UrlEncoding.h"
#include "os/ui/Application.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kMissingAppMessage = "由于检测到你未下载Pellin手游盒子，请先下载盒子";

bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool isWebLink(std::string_view link)
{
    return hasPrefixIgnoringCase(link, "http://") || hasPrefixIgnoringCase(link, "https://");
}

bool isEnterpriseInstallLink(std::string_view link)
{
    return link.starts_with("itms-services://");
}

// The params as the app reads them: compact JSON whose ":", "/" and "?" stay
// as they are, but whose "&", "=" and "+" (and "%", so that a value's own
// escapes survive) are escaped, so that a value, which may come from a chat
// message, cannot end the field and add or override another.
std::string routeParamsText(const nlohmann::ordered_json& params)
{
    // The replace handler puts a substitute character in place of invalid UTF-8; the default
    // handler would throw out of the jump.
    return hvFormEscaped(params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void showOnTopWindow(const std::shared_ptr<ui::PopupPresenter>& alert)
{
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alert->showInView(*window);
}

} // namespace

std::string HVRouteHelper::routeUrl(int64_t coulmn, const std::optional<std::string>& vcName,
    const std::optional<nlohmann::ordered_json>& params, HVGameBoxLogin needLogin)
{
    // For column 4 without a screen name the query starts "coulmn=4&vcname=(null)&gameId=", and a
    // missing game id is written as "(null)" too.
    std::string link = HVConfigure::gameBoxScheme() + "://callBoxApp?coulmn=" + std::to_string(coulmn)
        + "&vcname=" + vcName.value_or("(null)") + "&gameId=" + HVConfigure::gameId().value_or("(null)")
        + "&gameScheme=" + HVConfigure::sdkCallScheme();
    // The params are escaped on their own before they join the link. The encoding of the whole
    // link at the end could not do this, since by then an "&" inside a value looks like one that
    // separates fields.
    if (params)
        link += "&params=" + routeParamsText(*params);
    link += std::string("&needLogin=") + (needLogin == HVGameBoxLogin::Needed ? "1" : "0");
    return foundation::percentEncodedForUrlQuery(link);
}

void HVRouteHelper::jumpRouteCoulmn(int64_t coulmn, const std::optional<std::string>& vcName,
    const std::optional<nlohmann::ordered_json>& params, HVGameBoxLogin needLogin)
{
    // The check has already shown the install prompt when it returns false, so leaving here
    // without another message is enough.
    if (!isInstallGameBoxWithAlertMessage(kMissingAppMessage))
        return;
    const std::string url = routeUrl(coulmn, vcName, params, needLogin);
    ui::Application& application = ui::Application::shared();
    if (application.canOpenURL(url)) {
        application.openURL(url, nullptr);
        return;
    }
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        HVProgressHUD::hv_showWarn("暂不支持此功能！", window.get());
}

bool HVRouteHelper::isInstallGameBox()
{
    return ui::Application::shared().canOpenURL(HVConfigure::gameBoxScheme() + "://");
}

bool HVRouteHelper::isInstallGameBoxWithAlertMessage(const std::string& message)
{
    const bool installed = isInstallGameBox();
    if (!installed)
        showInstallGameBoxAlertWithMessage(message);
    return installed;
}

void HVRouteHelper::showInstallGameBoxAlertWithMessage(const std::string& message)
{
    showOnTopWindow(HVAlertHelper::alertWithTitle("提示", message, std::string("暂不下载"), "立即下载", nullptr,
        [](ui::PopupPresenter& popup) {
            // The prompt is closed before the request starts, so it does not stay up while the
            // reply is awaited.
            popup.dismiss();
            downloadGameBox();
        }));
}

void HVRouteHelper::downloadGameBox()
{
    HVParameters parameters;
    parameters["cpsName"] = HVConfigure::chanelName();
    HVNetworkHelper::requestGameBoxDownloadWithParameters(parameters,
        [](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // A failed request or a reply without a usable link ends here without opening
            // anything. The order matters: the type is tested before get<std::string>(), which
            // throws on a value that is not a string.
            if (!success || !data.is_object())
                return;
            const auto link = data.find("downUrl");
            if (link == data.end() || !link->is_string() || link->get<std::string>().empty())
                return;
            openDownloadLink(link->get<std::string>());
        });
}

std::string HVRouteHelper::downloadLinkWithURL(const std::string& downUrl)
{
    if (isEnterpriseInstallLink(downUrl) || !isWebLink(downUrl))
        return foundation::percentEncodedForUrlQuery(downUrl);
    // A link that has a query already takes the model as one more field.
    const char* separator = downUrl.find('?') == std::string::npos ? "?" : "&";
    return foundation::percentEncodedForUrlQuery(downUrl + separator + "deviceModel=" + HVChannerHelper::deviceModel());
}

void HVRouteHelper::openDownloadLink(const std::string& downUrl)
{
    const std::string link = downloadLinkWithURL(downUrl);
    if (!isWebLink(link)) {
        // The in-app browser shows only web pages; the system takes the rest
        // (an enterprise install, another app's link).
        ui::Application::shared().openURL(link, nullptr);
        return;
    }
    // The browser is presented over the user controller; without one, a web link opens nothing.
    if (auto controller = HVInterfaceHelper::userController())
        controller->presentViewController(HVSafariViewController::initWithURL(link), true);
}

void HVRouteHelper::jumpMonthCardPage()
{
    showOnTopWindow(HVAlertHelper::alertWithTitle("温馨提示", "此礼包为月卡会员专属礼包，是否立即开通会员？",
        std::string("取消"), "立即开通", nullptr, [](ui::PopupPresenter& popup) {
            popup.dismiss();
            // Membership is read when the button is tapped, not when the prompt appears, so a
            // change in between counts. Without a user the player is treated as a non-member and
            // gets the month-card screen.
            const auto& user = HVGlobal::global().userInfo();
            const bool member = user && user->isMonthcard_vip();
            jumpRouteCoulmn(kColumnPersonal, gameBoxScreen(member ? "privilege" : "monthCard"));
        }));
}

std::optional<std::string> HVRouteHelper::gameBoxScreen(std::string_view target)
{
    // The setting is read anew on each call, so a changed table takes effect at the next jump. A
    // table that is not an object, an absent target and a value that is not a string all give
    // none, which routeUrl then writes as "(null)".
    const nlohmann::json screens = foundation::Settings::shared().objectForKey("platform.gameBoxScreens");
    if (!screens.is_object())
        return std::nullopt;
    const auto found = screens.find(std::string(target));
    if (found == screens.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}
