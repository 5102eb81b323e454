#include "os/ui/WebView.h"

#include "os/foundation/Transcript.h"
#include "os/foundation/UrlDataTask.h"
#include "os/ui/ScrollView.h"

#include <gumbo.h>

#include <utility>

namespace ui {

void UserContentController::addScriptMessageHandler(const std::string& name, std::function<void(const ScriptMessage&)> handler)
{
    m_handlers[name] = std::move(handler);
}

void UserContentController::removeScriptMessageHandler(const std::string& name)
{
    m_handlers.erase(name);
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

WebView::WebView(const Rect& frame, WebViewConfiguration configuration)
    : View(frame)
    , m_configuration(std::move(configuration))
    , m_scrollView(std::make_shared<ScrollView>(Rect(0, 0, frame.width(), frame.height())))
{
    if (!m_configuration.userContentController)
        m_configuration.userContentController = std::make_shared<UserContentController>();
    addSubview(m_scrollView);
}

WebView::~WebView() = default;

void WebView::loadRequest(const std::string& url)
{
    m_requestedUrl = url;
    if (m_delegate.decidePolicyForNavigationAction
        && m_delegate.decidePolicyForNavigationAction(url) == NavigationPolicy::Cancel) {
        foundation::Transcript::shared().record("web-navigation-cancelled", { { "url", url } });
        return;
    }
    const uint64_t serial = ++m_loadSerial;
    m_loading = true;
    if (m_delegate.didStartProvisionalNavigation)
        m_delegate.didStartProvisionalNavigation(url);
    foundation::UrlRequest request;
    request.url = url;
    std::weak_ptr<int> alive = m_alive;
    foundation::startDataTask(request, [this, alive, serial, url](const foundation::UrlDataResult& result) {
        if (alive.expired())
            return;
        const long status = result.response ? result.response->statusCode : 0;
        std::optional<std::string> error;
        if (result.error)
            error = result.error->message.empty() ? "the request failed" : result.error->message;
        finishLoad(serial, url, status, result.data, error);
    });
}

void WebView::reload()
{
    if (!m_requestedUrl.empty())
        loadRequest(m_requestedUrl);
}

void WebView::finishLoad(uint64_t serial, const std::string& url, long status, const std::string& body,
    const std::optional<std::string>& error)
{
    if (serial != m_loadSerial)
        return;
    m_loading = false;
    if (error)
        return fail(url, *error);
    if (m_delegate.decidePolicyForNavigationResponse
        && m_delegate.decidePolicyForNavigationResponse(status, url) == NavigationPolicy::Cancel)
        return fail(url, "the response was refused");
    if (status < 200 || status > 299)
        return fail(url, "HTTP status " + std::to_string(status));
    m_url = url;
    m_title = pageTitle(body);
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

bool WebView::postScriptMessage(const std::string& name, const nlohmann::json& body)
{
    return m_configuration.userContentController->post({ name, body });
}

void WebView::terminateContentProcess()
{
    ++m_loadSerial;
    m_loading = false;
    m_url.clear();
    m_title.clear();
    if (m_delegate.webContentProcessDidTerminate)
        m_delegate.webContentProcessDidTerminate();
}

namespace {

const GumboNode* findTitle(const GumboNode* node)
{
    if (node->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    if (node->v.element.tag == GUMBO_TAG_TITLE)
        return node;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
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
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                title += child->v.text.text;
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return title;
}

} // namespace ui
