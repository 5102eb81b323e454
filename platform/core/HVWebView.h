#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVPageDialogs.h"
#include "platform/core/WeakWebViewScriptMessageDelegate.h"

#include "os/foundation/UrlSession.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ActivityIndicator;
class Label;
}

class HVWebView;

// Hears the page title of an HVWebView.
class HVWebViewDelegate {
public:
    virtual ~HVWebViewDelegate() = default;
    virtual void webViewTitle(HVWebView& webView, const std::string& title) = 0;
};

// The SDK's web page view: a web view with the SDK's settings (its name in
// the user agent, script windows allowed, inline media), two viewport
// scripts, the bridge name "jsToOcNoPrams" (messages on it are ignored), a
// spinner while the first page loads and the page's alert and confirm as SDK
// alerts on the top visible window. The web view stays hidden until 0.2 s
// after the first page has finished; a page that never loads leaves the
// spinner turning. Links to a new window open in the same view. The page
// title goes to the delegate. Made with std::make_shared; the web view and
// the spinner are made on first use. Main thread.
class HVWebView : public HVBaseView, public HVScriptMessageHandler {
public:
    static constexpr const char* kMessageHandlerName = "jsToOcNoPrams";
    static constexpr const char* kUserAgentApplicationName = "Pellin手游";

    explicit HVWebView(const ui::Rect& frame = {});
    ~HVWebView() override;

    const std::shared_ptr<ui::WebView>& webView();
    const std::shared_ptr<ui::ActivityIndicator>& indicatorView();

    void setDelegate(std::weak_ptr<HVWebViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<HVWebViewDelegate> delegate() const { return m_delegate.lock(); }

    // Starts the spinner, then loads the request.
    void loadRequest(const foundation::UrlRequest& request);
    // Stops the spinner, scrolls the page to the top left and shows it.
    void showWebView();

    void userContentControllerDidReceiveScriptMessage(const ui::ScriptMessage& message) override;

protected:
    void layoutSubviews() override;

private:
    void configureWebView(ui::WebView& web);
    void didFinishNavigation();

    std::weak_ptr<HVWebViewDelegate> m_delegate;
    std::shared_ptr<ui::WebView> m_webView;
    std::shared_ptr<ui::ActivityIndicator> m_indicatorView;
    std::optional<ui::WebView::TitleObserverId> m_titleObserver;
    // The ends of the page's dialogs shown since its page last went away.
    std::vector<HVPageDialogs::End> m_pageDialogs;
    // Lets delayed work find out that the view has gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The title line of a page around an HVWebView: a centred label in the
// theme colour showing the page's own title, or the loaded page's title
// while the own one is empty. Asks its owner for a new layout when the text
// changes. Main thread.
class HVWebPageTitle {
public:
    explicit HVWebPageTitle(ui::View& owner);

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    void pageTitleChanged(const std::string& pageTitle);
    const std::shared_ptr<ui::Label>& label() const { return m_label; }

private:
    void show(const std::string& text);

    ui::View& m_owner;
    std::string m_title;
    std::shared_ptr<ui::Label> m_label;
};

// The URL request of an SDK page address: the text percent-encoded for a URL
// query, the default cache policy and a 20 s time-out.
foundation::UrlRequest hv_webPageRequest(const std::string& address);
