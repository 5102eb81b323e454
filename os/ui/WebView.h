#pragma once

#include "os/ui/View.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class ScrollView;

enum class NavigationPolicy { Cancel, Allow };
enum class ContentInsetAdjustment { Automatic, Never };

// A message a page posts to a named handler of the script bridge.
struct ScriptMessage {
    std::string name;
    nlohmann::json body;
};

// The script bridge's handlers by name; adding a name again replaces its
// handler.
class UserContentController {
public:
    void addScriptMessageHandler(const std::string& name, std::function<void(const ScriptMessage&)> handler);
    void removeScriptMessageHandler(const std::string& name);
    // Hands the message to the handler of its name; false when there is none.
    bool post(const ScriptMessage& message) const;

private:
    std::map<std::string, std::function<void(const ScriptMessage&)>> m_handlers;
};

struct WebViewConfiguration {
    bool javaScriptEnabled = true;
    bool javaScriptCanOpenWindowsAutomatically = false;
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
    const std::shared_ptr<ScrollView>& scrollView() const { return m_scrollView; }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    ContentInsetAdjustment contentInsetAdjustmentBehavior() const { return m_insetAdjustment; }
    void setContentInsetAdjustmentBehavior(ContentInsetAdjustment behavior) { m_insetAdjustment = behavior; }

    void loadRequest(const std::string& url);
    // Loads the last URL asked for again; nothing before the first load.
    void reload();
    bool isLoading() const { return m_loading; }
    // The URL of the page shown (the last one that finished), and its title.
    const std::string& url() const { return m_url; }
    const std::string& title() const { return m_title; }

    // Hooks for tests and drive files. A navigation the page starts (a link,
    // a script): the same path as loadRequest.
    void navigateAsPage(const std::string& url) { loadRequest(url); }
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

    WebViewConfiguration m_configuration;
    WebNavigationDelegate m_delegate;
    std::shared_ptr<ScrollView> m_scrollView;
    bool m_opaque = true;
    ContentInsetAdjustment m_insetAdjustment = ContentInsetAdjustment::Automatic;
    std::string m_requestedUrl;
    std::string m_url;
    std::string m_title;
    bool m_loading = false;
    // Counts loads, so that the answer of a load that a later one replaced
    // is dropped.
    uint64_t m_loadSerial = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace ui
