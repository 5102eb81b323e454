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
class Window;
}

// The web recharge page: the channel server's pay page in a web view under a
// title bar with a close button, over the whole key window. Pay-app links
// are handed to the pay app (with an install prompt when it is missing);
// closing the page, by the button or by the page's "closeJHWebView" message,
// removes it at once and reports the order's state, as the order query
// answers it, through the completion. Make it with
// initTarvoSDKLoopUpWithSize. While shown, the page lifts its window above
// the floating windows kept over the game (the platform's ball among them),
// so none of them covers the title bar or takes the close button's touches.
// Main thread.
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

    // Adds the page to the key window, in front, and lifts that window to
    // kLoopUpWindowLevel until the last page shown in it leaves it; the view
    // is not used.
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

    // The level (normal + 25) of a window that shows the page: above the
    // floating windows kept over the game (the platform's ball lies at
    // normal + 20), below the platform's panel (normal + 30), which still
    // comes up over the page when the player is signed out while paying.
    static constexpr double kLoopUpWindowLevel = 25;

protected:
    // Leaving the window puts the window back to the level it had before.
    void didMoveToSuperview() override;

private:
    void liftWindow(const std::shared_ptr<ui::Window>& window);
    void lowerWindow();
    void layoutContainer();
    void addTitleBar(double width);
    void addWebView(double width, double height);
    void scriptMessage(const std::string& name, const nlohmann::json& body);
    static void handOff(const std::string& url);
    static void showInstallPrompt(const std::string& message, const std::string& fallbackSetting);
    static void openTarvoSDKURL(const std::string& url);

    // The window this page lifted, or that another page shown in it had
    // lifted, and the level it had before; null while the page is not lifting.
    std::weak_ptr<ui::Window> m_liftedWindow;
    double m_levelBeforeLift = 0;
};
