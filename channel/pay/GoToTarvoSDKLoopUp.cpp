/*
 * Shows a pay page in a web view over the key window and tells the caller whether the order was
 * paid. The page is built complete, with its load started, before it is shown; showing it adds it
 * to the window and raises the window's level, and leaving the view tree brings the level back.
 * Links whose first bytes match a digest in the settings leave for a pay app. The close button and
 * the page's script message share one closing path, which asks for the order state and passes code
 * 0 or 1 to the completion.
 */
#include "channel/pay/GoToTarvoSDKLoopUp.h"

#include "channel/core/LanguageTarvoSDK.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/dialogs/AgeTipsPageTarvoSDK.h"
#include "channel/dialogs/TarvoSDKAlterDialog.h"
#include "channel/startup/TarvoSDKDeviceInfo.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Font.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/ScrollView.h"
#include "os/ui/WebView.h"
#include "os/ui/Window.h"

#include <array>

namespace {

constexpr const char* kCloseMessage = "closeJHWebView";
constexpr double kTitleHeight = 40;
constexpr double kNotchInset = 34;

// A kind is known by the digest of a link's first length bytes, so length must equal the size of
// the text the digest was made from; with another length no link would match.
struct LinkKindEntry {
    GoToTarvoSDKLoopUp::LinkKind kind;
    const char* digestName; // in the settings' "ChannelPayLinkDigests"
    size_t length;
};

// The kinds in the order links are tested against them.
constexpr std::array<LinkKindEntry, 4> kLinkKinds = { {
    { GoToTarvoSDKLoopUp::LinkKind::WeChat, "wechat", 9 },
    { GoToTarvoSDKLoopUp::LinkKind::AlipayA, "alipay", 9 },
    { GoToTarvoSDKLoopUp::LinkKind::AlipayB, "alipays", 10 },
    { GoToTarvoSDKLoopUp::LinkKind::Direct, "direct", 5 },
} };

// An empty text stands for a missing or malformed setting, and payLinkKind skips such a kind, so a
// kind without a digest is switched off.
std::string storedDigest(const char* name)
{
    const nlohmann::json digests = foundation::Settings::shared().objectForKey("ChannelPayLinkDigests");
    if (!digests.is_object() || !digests.contains(name) || !digests[name].is_string())
        return {};
    return digests[name].get<std::string>();
}

// "scheme://host:port" of a URL; the whole text when it has no authority.
std::string originOf(const std::string& url)
{
    const size_t authority = url.find("://");
    if (authority == std::string::npos)
        return url;
    return url.substr(0, url.find_first_of("/?#", authority + 3));
}

std::shared_ptr<ui::Window> keyWindow()
{
    return ui::Application::shared().keyWindow();
}

} // namespace

// The layout runs after make_shared and not in a constructor, because weak_from_this is empty
// until a shared pointer owns the page. The parameters are set before it, since addWebView reads
// the address from them.
std::shared_ptr<GoToTarvoSDKLoopUp> GoToTarvoSDKLoopUp::initTarvoSDKLoopUpWithSize(const nlohmann::json& iapParam,
    const std::string& iapInfo, Completion cb)
{
    const std::shared_ptr<ui::Window> window = keyWindow();
    const ui::Rect bounds = window ? window->bounds() : ui::Rect();
    foundation::systemLog("TarvoSDK lookup width = " + std::to_string(bounds.size.width));
    foundation::systemLog("TarvoSDK lookup height = " + std::to_string(bounds.size.height));
    auto page = std::make_shared<GoToTarvoSDKLoopUp>(ui::Rect(0, 0, bounds.size.width, bounds.size.height));
    page->parentRegchargTarvoSDK = nullptr;
    page->cbRegchargTarvoSDK = std::move(cb);
    page->iapInfoTarvoSDK = iapInfo;
    page->iapParamTarvoSDK = iapParam;
    page->layoutContainer();
    return page;
}

// Sizes the container from the screen, not from the window that sized the page, and leaves room
// for the notch. The views inside use the container's coordinates, so they start at 0 again.
void GoToTarvoSDKLoopUp::layoutContainer()
{
    const ui::Size screen = ui::Screen::mainScreen().bounds().size;
    ui::Rect frame(0, 0, screen.width, screen.height);
    if (TarvoSDKDeviceInfo::isIPhoneNotchScreenTarvoSDK()) {
        // Landscape gives way on both sides, portrait at the top only. A screen of 812 by 375
        // leaves x 34 and width 744; one of 375 by 812 leaves y 34 and height 778.
        if (TarvoSDKUtils::getSharedInstance().getTarvoSDKInfoPlist_Landscape())
            frame = ui::Rect(kNotchInset, 0, screen.width - 2 * kNotchInset, screen.height);
        else
            frame = ui::Rect(0, kNotchInset, screen.width, screen.height - kNotchInset);
    }
    // The container's size is held in whole points.
    frame.size.width = static_cast<double>(static_cast<long>(frame.size.width));
    frame.size.height = static_cast<double>(static_cast<long>(frame.size.height));
    const double width = frame.size.width;
    const double height = frame.size.height;
    foundation::systemLog("TarvoSDK width = " + std::to_string(static_cast<long>(width))
        + ", height = " + std::to_string(static_cast<long>(height)));
    alertViewRegchargTarvoSDK = std::make_shared<ui::View>(frame);
    addSubview(alertViewRegchargTarvoSDK);
    bringSubviewToFront(alertViewRegchargTarvoSDK.get());

    auto ground = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width, height));
    ground->setBackgroundColor(ui::Color::whiteColor());
    alertViewRegchargTarvoSDK->addSubview(ground);
    addTitleBar(width);
    addWebView(width, height);
}

void GoToTarvoSDKLoopUp::addTitleBar(double width)
{
    ui::View& container = *alertViewRegchargTarvoSDK;
    auto bar = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width, kTitleHeight));
    bar->setImage(ui::Image::imageNamed("TarvoSDK.bundle/TarvoSDK_title.png"));
    container.addSubview(bar);

    auto title = std::make_shared<ui::Label>(ui::Rect((width - 200) / 2, 0, 200, kTitleHeight));
    title->setTextColor(ui::Color::whiteColor());
    title->setText(tarvoSDKStr("TarvoSDKGameCenter"));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFont(ui::Font::systemFont(24));
    container.addSubview(title);

    auto close = std::make_shared<ui::Button>(ui::Rect(width - 32, 7, 25, 25));
    if (auto image = ui::Image::imageNamed("TarvoSDK.bundle/TarvoSDK_notice_close.png"))
        close->setBackgroundImage(*image, ui::ControlState::Normal);
    close->setAccessibilityIdentifier("TarvoSDKLoopUpClose");
    // The page owns the button through the container, so a shared pointer in the action would form
    // a cycle and keep the page from being freed.
    std::weak_ptr<ui::View> weak = weak_from_this();
    close->addTouchUpInsideAction([weak](ui::Button&) {
        if (auto self = std::static_pointer_cast<GoToTarvoSDKLoopUp>(weak.lock()))
            self->closeTarvoSDKPressed();
    });
    container.addSubview(close);
    container.bringSubviewToFront(close.get());
}

// Sets up the web view completely before the load at the end: a delegate set after loadRequest
// could miss the first navigation decision.
void GoToTarvoSDKLoopUp::addWebView(double width, double height)
{
    ui::WebViewConfiguration configuration;
    configuration.javaScriptEnabled = true;
    configuration.javaScriptCanOpenWindowsAutomatically = true;
    std::weak_ptr<ui::View> weak = weak_from_this();
    configuration.userContentController->addScriptMessageHandler(kCloseMessage, [weak](const ui::ScriptMessage& message) {
        if (auto self = std::static_pointer_cast<GoToTarvoSDKLoopUp>(weak.lock()))
            self->scriptMessage(message.name, message.body);
    });
    myViewTarvoSDK = std::make_shared<ui::WebView>(ui::Rect(0, kTitleHeight, width, height - kTitleHeight), configuration);
    ui::WebView& web = *myViewTarvoSDK;
    web.setUserInteractionEnabled(true);
    web.scrollView()->setBounces(false);
    web.scrollView()->setBackgroundColor(ui::Color::colorWithWhite(0.5));
    web.setOpaque(false);
    web.setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustment::Never);

    ui::WebNavigationDelegate navigation;
    // A recognised pay link is tested for first, whatever its scheme. Of the rest only http and
    // https load; another scheme is cancelled without being handed to the system.
    navigation.decidePolicyForNavigationAction = [](const std::string& url) {
        foundation::systemLog("TarvoSDK decidePolicyForNavigationAction^^^^^^^");
        foundation::systemLog("TarvoSDK grl = " + url);
        if (!payLinkKind(url)) {
            const std::string scheme = tarvoSDKUrlScheme(url);
            return scheme == "http" || scheme == "https" ? ui::NavigationPolicy::Allow : ui::NavigationPolicy::Cancel;
        }
        foundation::systemLog("TarvoSDK ==================2===================");
        // The link leaves the page: the web view stays where it is and the
        // pay app gets the link once the decision is answered.
        foundation::dispatchMainAsync([url] { handOff(url); });
        return ui::NavigationPolicy::Cancel;
    };
    navigation.decidePolicyForNavigationResponse = [](long, const std::string&) {
        foundation::systemLog("TarvoSDK decidePolicyForNavigationResponse^^^^^^^");
        return ui::NavigationPolicy::Allow;
    };
    navigation.didStartProvisionalNavigation = [](const std::string&) {
        foundation::systemLog("TarvoSDK didStartProvisionalNavigation^^^^^^^");
    };
    navigation.didFinishNavigation = [](const std::string&) { foundation::systemLog("TarvoSDK didFinishNavigation^^^^^^^"); };
    navigation.didFailNavigation = [](const std::string&, const std::string&) {
        foundation::systemLog("TarvoSDK didFailNavigation^^^^^^^");
    };
    // The delegate is stored in the web view, so a shared pointer here would make the web view
    // keep itself alive.
    std::weak_ptr<ui::WebView> weakWeb = myViewTarvoSDK;
    navigation.webContentProcessDidTerminate = [weakWeb] {
        foundation::systemLog("TarvoSDK webViewWebContentProcessDidTerminate^^^^^^^");
        if (auto webView = weakWeb.lock())
            webView->reload();
    };
    web.setNavigationDelegate(std::move(navigation));
    alertViewRegchargTarvoSDK->addSubview(myViewTarvoSDK);

    // Escapes already in the address are kept: encoding their "%" again
    // would send the pay page other parameters than the server gave.
    const std::string address = tarvoSDKTextForm(
        iapParamTarvoSDK.is_object() && iapParamTarvoSDK.contains(tarvoSDKStr("TarvoSDKPath"))
            ? &iapParamTarvoSDK[tarvoSDKStr("TarvoSDKPath")]
            : nullptr);
    web.loadRequest(AgeTipsPageTarvoSDK::encodedAddress(address));
}

// Ignores the view passed in and uses the key window of this moment, which need not be the one
// that sized the page.
void GoToTarvoSDKLoopUp::showTarvoSDKLoopUp(const std::shared_ptr<ui::View>&)
{
    const std::shared_ptr<ui::Window> window = keyWindow();
    if (!window) {
        foundation::systemLog("TarvoSDK showTarvoSDKLoopUp: no key window");
        return;
    }
    window->addSubview(shared_from_this());
    window->bringSubviewToFront(this);
    liftWindow(window);
}

// Example with a window at 0, below the page's level: page A saves 0 and lifts it, page B then
// copies that 0 instead of saving the lifted level. If A leaves first, B keeps the window up and
// later puts it back to 0.
void GoToTarvoSDKLoopUp::liftWindow(const std::shared_ptr<ui::Window>& window)
{
    // A page already lifting the window keeps it lifted; this one takes over
    // the level to go back to, in case it is the last to leave.
    for (const auto& view : window->subviews()) {
        const auto other = std::dynamic_pointer_cast<GoToTarvoSDKLoopUp>(view);
        if (other && other.get() != this && other->m_liftedWindow.lock() == window) {
            m_levelBeforeLift = other->m_levelBeforeLift;
            m_liftedWindow = other->m_liftedWindow;
            return;
        }
    }
    // A window already at or above the page's level has nothing over it to
    // fear.
    if (window->windowLevel() >= kLoopUpWindowLevel)
        return;
    m_levelBeforeLift = window->windowLevel();
    m_liftedWindow = window;
    window->setWindowLevel(kLoopUpWindowLevel);
}

// Hooked here so that the window is lowered however the page leaves it, whether by closing,
// dismissing or being removed from outside.
void GoToTarvoSDKLoopUp::didMoveToSuperview()
{
    ui::View::didMoveToSuperview();
    if (!superview())
        lowerWindow();
}

void GoToTarvoSDKLoopUp::lowerWindow()
{
    const std::shared_ptr<ui::Window> window = m_liftedWindow.lock();
    // Cleared at once, so a second call ends below and other pages no longer count this one as
    // lifting.
    m_liftedWindow.reset();
    if (!window)
        return;
    for (const auto& view : window->subviews()) {
        const auto other = std::dynamic_pointer_cast<GoToTarvoSDKLoopUp>(view);
        if (other && other.get() != this && other->m_liftedWindow.lock() == window)
            return;
    }
    // Someone else may have set another level meanwhile; that one stands.
    if (window->windowLevel() == kLoopUpWindowLevel)
        window->setWindowLevel(m_levelBeforeLift);
}

// Takes the page away without asking for the order state and without calling the completion;
// closeTarvoSDKPressed does both.
void GoToTarvoSDKLoopUp::dismissTarvoSDKView(bool)
{
    if (const std::shared_ptr<ui::Window> window = keyWindow())
        window->endEditing(ui::EndEditingMode::Force);
    removeFromSuperview();
}

// Starts the order query and removes the page without waiting for the answer, so the completion
// may run when the page is already off the screen.
void GoToTarvoSDKLoopUp::closeTarvoSDKPressed()
{
    foundation::systemLog("TarvoSDK closePressed");
    // The query's block holds the page until the completion has run.
    auto self = std::static_pointer_cast<GoToTarvoSDKLoopUp>(shared_from_this());
    TarvoSDKUtils::getSharedInstance().doTarvoSDKCheckFunctionSuccess(iapInfoTarvoSDK, [self](const nlohmann::json& answer) {
        const std::string codeKey = tarvoSDKStr("TarvoSDKcode");
        // Only the text "0" counts as paid: a number 0, a missing code or an answer that is no
        // object gives "1".
        const bool paid = answer.is_object() && answer.contains(codeKey) && answer[codeKey] == "0";
        const nlohmann::json result = { { codeKey, paid ? "0" : "1" },
            { tarvoSDKStr("TarvoSDKmsg"), tarvoSDKStr(paid ? "TarvoSDKPaySuccess" : "TarvoSDKPayFail") } };
        if (self->cbRegchargTarvoSDK)
            self->cbRegchargTarvoSDK(result);
    });
    removeFromSuperview();
}

void GoToTarvoSDKLoopUp::scriptMessage(const std::string& name, const nlohmann::json& body)
{
    if (name != kCloseMessage)
        return;
    // Any page may ask to close: pay flows end on cashier and result pages of
    // other origins, and the outcome is the server's order state anyway. The
    // origin of the page that asked is logged (not its address, whose query
    // may carry payment details).
    const std::string from = myViewTarvoSDK ? originOf(myViewTarvoSDK->url()) : std::string();
    foundation::systemLog("TarvoSDK " + name + " body = " + body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        + " from " + (from.empty() ? "(unknown page)" : from));
    closeTarvoSDKPressed();
}

std::string GoToTarvoSDKLoopUp::MyTarvoSDKMd5(const std::string& text)
{
    // The text ends at its first zero byte, as a C string would.
    return TarvoSDKUtils::TarvoSDKMd5(std::string_view(text.c_str()));
}

// Tests the kinds in table order and returns the first match. For a link of 9 bytes the 10-byte
// entry is passed over, and the entries of 9 and 5 are hashed if they have a digest. The digests
// are looked up again at each call.
std::optional<GoToTarvoSDKLoopUp::LinkKind> GoToTarvoSDKLoopUp::payLinkKind(const std::string& url)
{
    for (const LinkKindEntry& entry : kLinkKinds) {
        if (url.size() < entry.length)
            continue;
        const std::string digest = storedDigest(entry.digestName);
        if (!digest.empty() && MyTarvoSDKMd5(url.substr(0, entry.length)) == digest)
            return entry.kind;
    }
    return std::nullopt;
}

std::vector<std::string> GoToTarvoSDKLoopUp::payAppSchemes()
{
    std::vector<std::string> schemes;
    const nlohmann::json list = foundation::Settings::shared().objectForKey("ChannelPayAppSchemes");
    if (!list.is_array())
        return schemes;
    for (const nlohmann::json& scheme : list) {
        if (scheme.is_string())
            schemes.push_back(scheme.get<std::string>());
    }
    return schemes;
}

// Works from the link alone, as it runs after the navigation decision and the page may be closed
// by then. An app that can take the link gets it; otherwise the kind decides between an install
// prompt and a direct try.
void GoToTarvoSDKLoopUp::handOff(const std::string& url)
{
    if (ui::Application::shared().canOpenURL(url)) {
        foundation::systemLog("TarvoSDK ==================4===================");
        openTarvoSDKURL(url);
        return;
    }
    foundation::systemLog("TarvoSDK ==================3===================");
    // A link of no known kind falls into the Direct case too, and the second payLinkKind test
    // there keeps it from being opened. A link that is of the Direct kind is tried even after
    // canOpenURL said no.
    switch (payLinkKind(url).value_or(LinkKind::Direct)) {
    case LinkKind::WeChat:
        showInstallPrompt("未检测到微信客户端，请安装后重试", "ChannelPayFallbackWeChat");
        break;
    case LinkKind::AlipayA:
    case LinkKind::AlipayB:
        showInstallPrompt("未检测到支付宝客户端，请安装后重试", "ChannelPayFallbackAlipay");
        break;
    case LinkKind::Direct:
        if (payLinkKind(url))
            openTarvoSDKURL(url);
        break;
    }
}

// The fallback address is read at the tap, not when the prompt opens, and is opened only on the
// confirm button. An empty setting leaves a log line in place of the install page.
void GoToTarvoSDKLoopUp::showInstallPrompt(const std::string& message, const std::string& fallbackSetting)
{
    auto dialog = TarvoSDKAlterDialog::initTarvoSDKAlterDialog(tarvoSDKStr("TarvoSDKsWarning"),
        LanguageTarvoSDK::getLanguageTarvoSDKString(message), LanguageTarvoSDK::getLanguageTarvoSDKString("立即安装"),
        tarvoSDKStr("TarvoSDKCancel"));
    dialog->setResultIndexTarvoSDK([fallbackSetting](int result) {
        if (result != TarvoSDKAlterDialog::kConfirm)
            return;
        const std::string fallback = foundation::Settings::shared().stringForKey(fallbackSetting);
        if (fallback.empty())
            foundation::systemLog("TarvoSDK no install page in the settings: " + fallbackSetting);
        else
            openTarvoSDKURL(fallback);
    });
    dialog->showTarvoSDKAlertView(1);
}

void GoToTarvoSDKLoopUp::openTarvoSDKURL(const std::string& url)
{
    ui::Application::shared().openURL(url);
}
