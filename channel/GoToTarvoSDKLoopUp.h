#pragma once

#include "os/ui/View.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class WebView;
}

// The web recharge page: the channel server's pay page in a web view under a
// title bar with a close button, over the whole key window. Pay-app links
// are handed to the pay app (with an install prompt when it is missing);
// closing the page, by the button or by the page's "closeJHWebView" message,
// removes it at once and reports the order's state, as the order query
// answers it, through the completion. Make it with
// initTarvoSDKLoopUpWithSize. Main thread.
class GoToTarvoSDKLoopUp : public ui::View {
public:
    using Completion = std::function<void(const nlohmann::json& result)>;

    // A pay-app link kind: links whose first `length` characters have the
    // stored MD5 digest.
    enum class LinkKind { WeChat, AlipayA, AlipayB, Direct };

    using ui::View::View;

    // The page for the purchase dictionary (the pay page's address under the
    // table value of TarvoSDKPath), the channel order id and the completion.
    static std::shared_ptr<GoToTarvoSDKLoopUp> initTarvoSDKLoopUpWithSize(const nlohmann::json& iapParam,
        const std::string& iapInfo, Completion cb);

    // Adds the page to the key window, in front; the view is not used.
    void showTarvoSDKLoopUp(const std::shared_ptr<ui::View>& view);
    // Ends editing in the key window and removes the page. The close path
    // does not use it.
    void dismissTarvoSDKView(bool animated);
    void closeTarvoSDKPressed();

    // The digest of link recognition: MD5 of the text as 32 lower-case
    // hexadecimal digits.
    static std::string MyTarvoSDKMd5(const std::string& text);
    // The first kind, in table order, whose prefix digest the URL matches.
    static std::optional<LinkKind> payLinkKind(const std::string& url);
    // The pay apps' URL schemes, which the app shell lists as installed.
    static std::vector<std::string> payAppSchemes();

    std::shared_ptr<ui::View> parentRegchargTarvoSDK;
    std::shared_ptr<ui::View> alertViewRegchargTarvoSDK;
    std::shared_ptr<ui::WebView> myViewTarvoSDK;
    Completion cbRegchargTarvoSDK;
    std::string iapInfoTarvoSDK;
    nlohmann::json iapParamTarvoSDK;

private:
    void layoutContainer();
    void addTitleBar(double width);
    void addWebView(double width, double height);
    void scriptMessage(const std::string& name, const nlohmann::json& body);
    static void handOff(const std::string& url);
    static void showInstallPrompt(const std::string& message, const std::string& fallbackSetting);
    static void openTarvoSDKURL(const std::string& url);
};
