#pragma once

#include "os/foundation/UrlSession.h"
#include "os/ui/View.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class ScrollView;

enum class NavigationPolicy { Cancel, Allow };
enum class ContentInsetAdjustment { Automatic, Never };

// A message a page posts to a named handler of the script bridge.
struct ScriptMessage {
    std::string name;
    nlohmann::json body;
};

enum class UserScriptInjectionTime { AtDocumentStart, AtDocumentEnd };

// A script the page would run at every load. The stand-in runs no page
// script; it keeps the scripts so that their owner's set-up can be checked.
struct UserScript {
    std::string source;
    UserScriptInjectionTime injectionTime = UserScriptInjectionTime::AtDocumentEnd;
    bool forMainFrameOnly = true;
};

// The script bridge's handlers by name, and the user scripts; adding a name
// again replaces its handler.
class UserContentController {
public:
    void addUserScript(UserScript script) { m_userScripts.push_back(std::move(script)); }
    const std::vector<UserScript>& userScripts() const { return m_userScripts; }

    void addScriptMessageHandler(const std::string& name, std::function<void(const ScriptMessage&)> handler);
    void removeScriptMessageHandler(const std::string& name);
    // Hands the message to the handler of its name; false when there is none.
    bool post(const ScriptMessage& message) const;

private:
    std::map<std::string, std::function<void(const ScriptMessage&)>> m_handlers;
    std::vector<UserScript> m_userScripts;
};

struct WebViewConfiguration {
    bool javaScriptEnabled = true;
    bool javaScriptCanOpenWindowsAutomatically = false;
    double minimumFontSize = 0;
    bool allowsInlineMediaPlayback = false;
    bool mediaPlaybackRequiresUserAction = true;
    bool allowsPictureInPictureMediaPlayback = true;
    // Added after the engine's name in the User-Agent header of every load.
    std::string applicationNameForUserAgent;
    std::shared_ptr<UserContentController> userContentController = std::make_shared<UserContentController>();
};

// What a web view asks and tells its owner while it navigates; every member
// is optional. A missing decision allows.
struct WebNavigationDelegate {
    std::function<NavigationPolicy(const std::string& url)> decidePolicyForNavigationAction;
    std::function<NavigationPolicy(long statusCode, const std::string& url)> decidePolicyForNavigationResponse;
    std::function<void(const std::string& url)> didStartProvisionalNavigation;
    std::function<void(const std::string& url)> didFinishNavigation;
    std::function<void(const std::string& url, const std::string& error)> didFailNavigation;
    std::function<void()> webContentProcessDidTerminate;
};

class WebView;

// What a web view asks its owner for on the page's behalf; every member is
// optional. Each dialog's completion lets the page go on: call it exactly
// once (later calls are ignored). Without a handler an alert or confirm
// completes at once (a confirm answering false) and a new-window request
// opens nothing.
struct WebUIDelegate {
    // A link or script asks for url in a new window; the web view answered
    // loads it, none opens nothing.
    std::function<std::shared_ptr<WebView>(const std::string& url)> createWebViewForNavigation;
    std::function<void(const std::string& message, std::function<void()> completion)> runJavaScriptAlertPanel;
    std::function<void(const std::string& message, std::function<void(bool)> completion)> runJavaScriptConfirmPanel;
};

// A stand-in for the platform's web view: it runs no page script and draws
// no page. A load asks the navigation delegate's action decision first; an
// allowed one starts, is fetched with the URL session, asks the response
// decision, and finishes with the page's <title> for a 2xx answer, or fails
// for any other answer, a transport error or a refused response. Each load
// writes a "web-load" transcript line with its URL and outcome. Test and
// drive hooks navigate as the page would, post script messages and end the
// content process. Main thread.
class WebView : public View {
public:
    WebView(const Rect& frame, WebViewConfiguration configuration = {});
    ~WebView() override;

    const WebViewConfiguration& configuration() const { return m_configuration; }
    void setNavigationDelegate(WebNavigationDelegate delegate) { m_delegate = std::move(delegate); }
    void setUIDelegate(WebUIDelegate delegate) { m_uiDelegate = std::move(delegate); }
    // The User-Agent header of every load: the engine's name, then the
    // configuration's application name when it has one.
    std::string userAgent() const;
    const std::shared_ptr<ScrollView>& scrollView() const { return m_scrollView; }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    ContentInsetAdjustment contentInsetAdjustmentBehavior() const { return m_insetAdjustment; }
    void setContentInsetAdjustmentBehavior(ContentInsetAdjustment behavior) { m_insetAdjustment = behavior; }

    void loadRequest(const std::string& url);
    // With the request's time-out and headers (its method and body are not
    // used: a page load is a GET).
    void loadRequest(const foundation::UrlRequest& request);
    // Loads the last URL asked for again; nothing before the first load.
    void reload();
    bool isLoading() const { return m_loading; }
    // The URL of the page shown (the last one that finished), and its title.
    const std::string& url() const { return m_url; }
    const std::string& title() const { return m_title; }

    // Observers hear every change of the title (to the new value) until
    // removed; the id removes one.
    using TitleObserverId = uint64_t;
    TitleObserverId addTitleObserver(std::function<void(const std::string& title)> observer);
    void removeTitleObserver(TitleObserverId id);

    // The stand-in runs no script: it records the script and answers the
    // completion on a later turn of the main loop with a null result and no
    // error, as a script whose value is undefined does.
    using ScriptCompletion = std::function<void(const nlohmann::json& result, const std::optional<std::string>& error)>;
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion = {});
    const std::vector<std::string>& evaluatedScripts() const { return m_evaluatedScripts; }

    // Hooks for tests and drive files. A navigation the page starts (a link,
    // a script): the same path as loadRequest.
    void navigateAsPage(const std::string& url) { loadRequest(url); }
    // A link with a target other than the page's own frame: the navigation
    // decision, then the UI delegate's new-window request.
    void openAsPageInNewWindow(const std::string& url);
    // The page calls alert() or confirm(); pageContinues hears the end of the
    // dialog (with the confirm's answer) once. Each writes a "web-alert" or
    // "web-confirm" transcript line and, when done, "web-alert-done" or
    // "web-confirm-done" with the answer.
    void runScriptAlert(const std::string& message, std::function<void()> pageContinues = {});
    void runScriptConfirm(const std::string& message, std::function<void(bool)> pageContinues = {});
    // A message the page posts; false when no handler has its name.
    bool postScriptMessage(const std::string& name, const nlohmann::json& body);
    // The content process ends: the page is gone and the delegate hears it.
    void terminateContentProcess();

    // The <title> of an HTML text; empty without one.
    static std::string pageTitle(const std::string& html);

private:
    void finishLoad(uint64_t serial, const std::string& url, long status, const std::string& body,
        const std::optional<std::string>& error);
    void fail(const std::string& url, const std::string& error);
    void setTitle(std::string title);

    WebViewConfiguration m_configuration;
    WebNavigationDelegate m_delegate;
    WebUIDelegate m_uiDelegate;
    std::map<TitleObserverId, std::function<void(const std::string&)>> m_titleObservers;
    TitleObserverId m_nextTitleObserver = 1;
    std::vector<std::string> m_evaluatedScripts;
    std::shared_ptr<ScrollView> m_scrollView;
    bool m_opaque = true;
    ContentInsetAdjustment m_insetAdjustment = ContentInsetAdjustment::Automatic;
    foundation::UrlRequest m_requested;
    std::string m_url;
    std::string m_title;
    bool m_loading = false;
    // Counts loads, so that the answer of a load that a later one replaced
    // is dropped.
    uint64_t m_loadSerial = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace ui
