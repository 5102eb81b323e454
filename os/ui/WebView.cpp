/*
 * Drives a web view's page loads, script bridge and page dialogs, either in the web host program
 * or, with the recording engine, by a plain fetch. A load first asks the owner's action decision
 * and takes a new serial, then is sent to the host or fetched here. A fetched answer goes through
 * finishLoad, which drops it if its serial is stale and otherwise ends in a finished or failed
 * navigation. Callbacks that outlive a call hold a weak m_alive and test it before touching the
 * view. Owners' callbacks may change the view or its observers while they run, so several are
 * copied before being called.
 */
#include "os/ui/WebView.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/UrlDataTask.h"
#include "os/ui/ScrollView.h"
#include "os/ui/WebHostConnection.h"

#include <gumbo.h>

#include <utility>

namespace ui {

void UserContentController::addUserScript(UserScript script)
{
    m_userScripts.push_back(std::move(script));
    changed();
}

void UserContentController::addScriptMessageHandler(const std::string& name, std::function<void(const ScriptMessage&)> handler)
{
    // Replacing a handler while it runs is possible because post() calls a copy.
    m_handlers[name] = std::move(handler);
    changed();
}

void UserContentController::removeScriptMessageHandler(const std::string& name)
{
    // An unknown name erases nothing, but the observers still hear a change.
    m_handlers.erase(name);
    changed();
}

std::vector<std::string> UserContentController::handlerNames() const
{
    // The names come sorted, in the map's order, and include a name whose handler is an empty
    // function, for which post() answers false.
    std::vector<std::string> names;
    for (const auto& [name, handler] : m_handlers)
        names.push_back(name);
    return names;
}

void UserContentController::addChangeObserver(const std::shared_ptr<std::function<void()>>& observer)
{
    // Observers are dropped here, not when their owner goes, so the list loses its expired entries
    // at the next registration.
    std::erase_if(m_observers, [](const auto& weak) { return weak.expired(); });
    m_observers.push_back(observer);
}

void UserContentController::changed()
{
    // A copy, since an observer may register another one and so reallocate the list during the
    // walk. The lock below keeps each callback alive until its call returns.
    const auto observers = m_observers;
    for (const auto& weak : observers) {
        if (auto observer = weak.lock())
            (*observer)();
    }
}

bool UserContentController::post(const ScriptMessage& message) const
{
    const auto found = m_handlers.find(message.name);
    if (found == m_handlers.end() || !found->second)
        return false;
    // A copy, so a handler may remove itself.
    const std::function<void(const ScriptMessage&)> handler = found->second;
    handler(message);
    return true;
}

std::shared_ptr<View> makeWebPageView(const Rect& frame, const WebView& owner);

namespace {

WebEngineKind& defaultWebEngine()
{
    static WebEngineKind kind = WebEngineKind::Recording;
    return kind;
}

} // namespace

void WebView::setDefaultEngine(WebEngineKind kind)
{
    // Views that exist keep their engine, since the constructor copies the default into m_engine.
    defaultWebEngine() = kind;
}

WebEngineKind WebView::defaultEngine()
{
    return defaultWebEngine();
}

WebView::WebView(const Rect& frame, WebViewConfiguration configuration)
    : View(frame)
    , m_configuration(std::move(configuration))
    , m_scrollView(std::make_shared<ScrollView>(Rect(0, 0, frame.width(), frame.height())))
    , m_engine(defaultWebEngine())
{
    // A caller may pass a configuration with a null controller. The rest of the class dereferences
    // it without a check, so it must be set from here on.
    if (!m_configuration.userContentController)
        m_configuration.userContentController = std::make_shared<UserContentController>();
    addSubview(m_scrollView);
    if (m_engine == WebEngineKind::Hosted) {
        // The scroll view stands for the page's own scrolling: it must not
        // take the touches meant for the page.
        m_scrollView->setUserInteractionEnabled(false);
        m_pageView = makeWebPageView(Rect(0, 0, frame.width(), frame.height()), *this);
        m_scrollView->addSubview(m_pageView);
        // The controller holds this only weakly, so the view's own reference must last as long as
        // changes are to be heard. It also ends the calls on the captured view once it is
        // released.
        m_contentObserver = std::make_shared<std::function<void()>>([this] { syncContent(); });
        m_configuration.userContentController->addChangeObserver(m_contentObserver);
    }
}

WebView::~WebView()
{
    releasePage();
}

namespace {

constexpr const char* kEngineUserAgent
    = "Mozilla/5.0 (iPhone; CPU iPhone OS like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";

} // namespace

std::string WebView::userAgent() const
{
    if (m_configuration.applicationNameForUserAgent.empty())
        return kEngineUserAgent;
    // Appended in place: the temporary of "a + b + c" trips a false
    // out-of-bounds warning in GCC 12's string code.
    std::string agent = kEngineUserAgent;
    // With the application name "Shop/2" the text ends in "Mobile/15E148 Shop/2".
    agent += ' ';
    agent += m_configuration.applicationNameForUserAgent;
    return agent;
}

void WebView::loadRequest(const std::string& url)
{
    foundation::UrlRequest request;
    request.url = url;
    loadRequest(request);
}

void WebView::loadRequest(const foundation::UrlRequest& asked)
{
    // Kept before the decision, so reload() asks again even for an address that was just
    // cancelled.
    m_requested = asked;
    const std::string url = asked.url;
    if (m_delegate.decidePolicyForNavigationAction
        && m_delegate.decidePolicyForNavigationAction(url) == NavigationPolicy::Cancel) {
        foundation::Transcript::shared().record("web-navigation-cancelled", { { "url", url } });
        return;
    }
    // From here an earlier load is stale: if it had serial 1 and this one gets 2, the answer to 1
    // is dropped in finishLoad. A cancelled navigation returns above and leaves the running load
    // alone.
    const uint64_t serial = ++m_loadSerial;
    m_loading = true;
    setProgress(0.1);
    if (m_delegate.didStartProvisionalNavigation)
        m_delegate.didStartProvisionalNavigation(url);
    if (m_engine == WebEngineKind::Hosted) {
        // The owner has already heard that the navigation started, so a host that cannot start is
        // reported as a failed navigation.
        if (!ensurePage()) {
            m_loading = false;
            return fail(url, "the web engine could not start");
        }
        // The headers as [name, value] pairs in their order, as the host
        // sends them.
        nlohmann::json command { { "command", "load" }, { "url", url }, { "headers", asked.headers } };
        WebHostConnection::shared().send(m_page, std::move(command));
        return;
    }
    foundation::UrlRequest request;
    request.url = url;
    request.headers = asked.headers;
    request.timeout = asked.timeout;
    request.setValue("User-Agent", userAgent());
    // The callbacks below capture a raw view pointer. This expires with the view, so it must be
    // tested before any member is read.
    std::weak_ptr<int> alive = m_alive;
    // Set when the owner cancels a redirect: the load has failed already and
    // its 3xx answer is dropped.
    auto refused = std::make_shared<bool>(false);
    foundation::UrlDataTaskOptions options;
    options.redirectDecision = [this, alive, serial, refused](const std::string& location) {
        // A replaced load stops at its redirect without setting refused. Its answer still reaches
        // finishLoad, where the serial drops it.
        if (alive.expired() || serial != m_loadSerial)
            return false;
        *refused = !allowsRedirect(location);
        return !*refused;
    };
    foundation::startDataTask(
        request,
        [this, alive, serial, url, refused](const foundation::UrlDataResult& result) {
            if (alive.expired() || *refused)
                return;
            // Status 0 stands for no response at all, as after a transport error.
            const long status = result.response ? result.response->statusCode : 0;
            // After redirects the page is the one at the last address.
            const std::string shown = result.response && !result.response->url.empty() ? result.response->url : url;
            std::optional<std::string> error;
            if (result.error)
                error = result.error->message.empty() ? "the request failed" : result.error->message;
            finishLoad(serial, shown, status, result.data, error);
        },
        std::move(options));
}

bool WebView::allowsRedirect(const std::string& location)
{
    // A copy: the owner may let go of this view while it decides (a page
    // that closes on the new address).
    const auto decide = m_delegate.decidePolicyForNavigationAction;
    if (!decide)
        return true;
    std::weak_ptr<int> alive = m_alive;
    if (decide(location) == NavigationPolicy::Allow)
        return true;
    foundation::Transcript::shared().record("web-navigation-cancelled", { { "url", location } });
    // The decision may have released the view, so no member is read before this test. It may also
    // have ended the load, for instance by ending the content process; m_loading is then false and
    // no second failure is reported.
    if (!alive.expired() && m_loading) {
        m_loading = false;
        setProgress(1);
        fail(location, "the redirect was cancelled");
    }
    return false;
}

void WebView::reload()
{
    if (!m_requested.url.empty())
        loadRequest(m_requested);
}

void WebView::finishLoad(uint64_t serial, const std::string& url, long status, const std::string& body,
    const std::optional<std::string>& error)
{
    if (serial != m_loadSerial)
        return;
    // The load counts as over before any delegate runs, so an owner that starts a new load from
    // its callback does not have the new state overwritten here.
    m_loading = false;
    setProgress(1);
    if (error)
        return fail(url, *error);
    // The owner is asked about every status, not just good ones. Allowing a 404 does not make it a
    // page: it still fails below with "HTTP status 404".
    if (m_delegate.decidePolicyForNavigationResponse
        && m_delegate.decidePolicyForNavigationResponse(status, url) == NavigationPolicy::Cancel)
        return fail(url, "the response was refused");
    if (status < 200 || status > 299)
        return fail(url, "HTTP status " + std::to_string(status));
    // Set only on success, so after a failed load url() and title() still describe the previous
    // page. It precedes setTitle, so title observers already see the new address.
    m_url = url;
    setTitle(pageTitle(body));
    foundation::Transcript::shared().record("web-load", { { "url", url }, { "status", status }, { "title", m_title } });
    if (m_delegate.didFinishNavigation)
        m_delegate.didFinishNavigation(url);
}

void WebView::fail(const std::string& url, const std::string& error)
{
    foundation::Transcript::shared().record("web-load-failed", { { "url", url }, { "error", error } });
    if (m_delegate.didFailNavigation)
        m_delegate.didFailNavigation(url, error);
}

void WebView::setTitle(std::string title)
{
    if (title == m_title)
        return;
    m_title = std::move(title);
    // A copy: an observer may remove itself or others.
    const auto observers = m_titleObservers;
    for (const auto& [id, observer] : observers) {
        // An observer removed by an earlier one in this round is skipped; one added during the
        // round first hears the next change.
        if (m_titleObservers.contains(id))
            observer(m_title);
    }
}

WebView::TitleObserverId WebView::addTitleObserver(std::function<void(const std::string&)> observer)
{
    const TitleObserverId id = m_nextTitleObserver++;
    m_titleObservers[id] = std::move(observer);
    return id;
}

void WebView::removeTitleObserver(TitleObserverId id)
{
    m_titleObservers.erase(id);
}

void WebView::navigateAsPage(const std::string& url)
{
    // Without an attached page there is nothing to navigate, so a hosted view then takes the
    // ordinary load path.
    if (m_engine == WebEngineKind::Hosted && m_page) {
        WebHostConnection::shared().send(m_page, { { "command", "navigate" }, { "url", url } });
        return;
    }
    loadRequest(url);
}

void WebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    m_evaluatedScripts.push_back(script);
    if (m_engine == WebEngineKind::Hosted && ensurePage()) {
        const uint64_t id = m_nextScript++;
        // The id pairs the host's answer with its completion. A script without a completion uses
        // up an id but leaves no entry.
        if (completion)
            m_pendingScripts[id] = std::move(completion);
        WebHostConnection::shared().send(m_page, { { "command", "evaluate" }, { "id", id }, { "script", script } });
        return;
    }
    // Also reached by a hosted view whose page could not be had. Posting keeps the completion from
    // running inside the caller's own call.
    if (completion)
        foundation::RunLoop::main().post([completion = std::move(completion)] { completion(nullptr, std::nullopt); });
}

void WebView::openAsPageInNewWindow(const std::string& url)
{
    if (m_delegate.decidePolicyForNavigationAction
        && m_delegate.decidePolicyForNavigationAction(url) == NavigationPolicy::Cancel) {
        foundation::Transcript::shared().record("web-navigation-cancelled", { { "url", url } });
        return;
    }
    if (!m_uiDelegate.createWebViewForNavigation)
        return;
    // The new view asks its own navigation delegate again in loadRequest. The reference here ends
    // with this statement, so the owner must keep the view for it to live on.
    if (auto opened = m_uiDelegate.createWebViewForNavigation(url))
        opened->loadRequest(url);
}

void WebView::runScriptAlert(const std::string& message, std::function<void()> pageContinues)
{
    foundation::Transcript::shared().record("web-alert", { { "message", message } });
    // Shared, because the completion is copied when handed to the panel: a flag held by value
    // would let each copy continue the page once.
    auto done = std::make_shared<bool>(false);
    auto completion = [done, pageContinues = std::move(pageContinues)] {
        if (*done)
            return;
        *done = true;
        foundation::Transcript::shared().record("web-alert-done", nlohmann::json::object());
        if (pageContinues)
            pageContinues();
    };
    if (m_uiDelegate.runJavaScriptAlertPanel)
        m_uiDelegate.runJavaScriptAlertPanel(message, completion);
    else
        completion();
}

void WebView::runScriptConfirm(const std::string& message, std::function<void(bool)> pageContinues)
{
    foundation::Transcript::shared().record("web-confirm", { { "message", message } });
    // The first answer wins: true followed by false continues the page with true.
    auto done = std::make_shared<bool>(false);
    auto completion = [done, pageContinues = std::move(pageContinues)](bool answer) {
        if (*done)
            return;
        *done = true;
        foundation::Transcript::shared().record("web-confirm-done", { { "answer", answer } });
        if (pageContinues)
            pageContinues(answer);
    };
    if (m_uiDelegate.runJavaScriptConfirmPanel)
        m_uiDelegate.runJavaScriptConfirmPanel(message, completion);
    else
        completion(false);
}

bool WebView::postScriptMessage(const std::string& name, const nlohmann::json& body)
{
    return m_configuration.userContentController->post({ name, body });
}

void WebView::terminateContentProcess()
{
    // Only asks the host; the view's state stays as it is until the end is reported.
    if (m_engine == WebEngineKind::Hosted && m_page) {
        WebHostConnection::shared().send(m_page, { { "command", "terminate" } });
        return;
    }
    contentProcessEnded();
}

void WebView::contentProcessEnded()
{
    // Makes the answer of a fetch still under way stale, so it cannot bring a page back after the
    // end.
    ++m_loadSerial;
    m_loading = false;
    m_url.clear();
    setTitle({});
    // Dialogs close before the delegate hears of the end, so a reload it starts there does not
    // lose dialogs of the new page. m_requested is kept, so that reload has an address.
    if (m_uiDelegate.closePageDialogs)
        m_uiDelegate.closePageDialogs();
    if (m_delegate.webContentProcessDidTerminate)
        m_delegate.webContentProcessDidTerminate();
}

namespace {

const GumboNode* findTitle(const GumboNode* node)
{
    // Text and comment nodes use another member of the node's union, so v.element may be read only
    // after this test.
    if (node->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    if (node->v.element.tag == GUMBO_TAG_TITLE)
        return node;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        // Depth first, so the first title in document order wins.
        if (const GumboNode* found = findTitle(static_cast<const GumboNode*>(children.data[i])))
            return found;
    }
    return nullptr;
}

} // namespace

std::string WebView::pageTitle(const std::string& html)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    std::string title;
    if (const GumboNode* node = findTitle(output->root)) {
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            // Gumbo gives text of only white space its own node type, so both are taken. Character
            // references arrive decoded and nothing is trimmed: "A &amp; B" gives "A & B".
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                title += child->v.text.text;
        }
    }
    // Frees the whole tree, so the text must have been copied into title by now.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return title;
}

} // namespace ui
