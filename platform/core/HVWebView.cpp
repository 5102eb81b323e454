/*
 * Shows web pages in a transparent panel view, with a spinner while they load and native alert and
 * confirm dialogs. The web view and the spinner are built on first access, and the web view starts
 * hidden. Each finished navigation restyles the page by script, then reveals it once a timer and a
 * requested frame have both reported. Callbacks given to the web view or the run loop hold a weak
 * copy of m_alive and test it before they touch the view. The title helper and the request builder
 * serve the pages that stand around such a view.
 */
#include "platform/core/HVWebView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVPageDialogs.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/UrlEncoding.h"
#include "os/ui/ActivityIndicator.h"
#include "os/ui/Label.h"
#include "os/ui/ScrollView.h"
#include "os/ui/Window.h"

#include <chrono>
#include <utility>

namespace {

using namespace std::chrono_literals;

// The least time between a finished navigation and the reveal; the wait for a frame can make it
// longer but not shorter.
constexpr auto kShowDelay = 200ms;
constexpr auto kPageRequestTimeout = 20s;

// Appends to the page's head element, so it has to run once the document has one; webView()
// registers it for the document's end.
const char* const kViewportScript
    = "var meta = document.createElement('meta'); meta.setAttribute('name', 'viewport'); "
      "meta.setAttribute('content', 'width=device-width'); document.getElementsByTagName('head')[0].appendChild(meta);";
// Relies on the page bringing its own "$".
const char* const kFixedScaleScript
    = " $('meta[name=description]').remove(); $('head').append( '<meta name=\"viewport\" "
      "content=\"width=device-width, initial-scale=1,user-scalable=no\">' );";
// Text in the theme colour on a transparent body, to sit on the panel.
const char* const kTextColourScript = "document.getElementsByTagName('body')[0].style.webkitTextFillColor= '#FAAF3B'";
// CSS reads the last two of eight hex digits as alpha, so the body becomes fully transparent and
// the clear web view lets the panel show through.
const char* const kClearBodyScript = "document.body.style.backgroundColor=\"#00000000\"";

} // namespace

HVWebPageTitle::HVWebPageTitle(ui::View& owner)
    : m_owner(owner)
    , m_label(std::make_shared<ui::Label>())
{
    m_label->setFont(hv_mediumFontOfSize(15));
    m_label->setTextColor(hv_themeColor());
    m_label->setTextAlignment(ui::TextAlignment::Center);
}

void HVWebPageTitle::setTitle(const std::string& title)
{
    m_title = title;
    show(title);
}

// While an own title is set, the page's title is dropped and not stored. Clearing the own title
// later therefore shows an empty line until the next call here.
void HVWebPageTitle::pageTitleChanged(const std::string& pageTitle)
{
    if (m_title.empty())
        show(pageTitle);
}

void HVWebPageTitle::show(const std::string& text)
{
    m_label->setText(text);
    m_owner.setNeedsLayout();
}

foundation::UrlRequest hv_webPageRequest(const std::string& address)
{
    foundation::UrlRequest request;
    request.url = foundation::percentEncodedForUrlQuery(address);
    request.timeout = kPageRequestTimeout;
    return request;
}

HVWebView::HVWebView(const ui::Rect& frame)
    : HVBaseView(frame)
{
    setBackgroundColor(ui::Color::clearColor());
}

// A caller may still hold the web view after this view is gone, so the title observer is taken off
// it here. The other callbacks stay installed and find m_alive expired. Without a first webView()
// call there is nothing to undo.
HVWebView::~HVWebView()
{
    if (m_webView && m_titleObserver)
        m_webView->removeTitleObserver(*m_titleObserver);
}

// Builds the web view once and returns the same one afterwards. It uses shared_from_this(), so the
// first call must come when a shared_ptr already owns this view, not from the constructor. Handler
// and scripts go into the configuration first, because the web view takes the configuration over
// when it is made.
const std::shared_ptr<ui::WebView>& HVWebView::webView()
{
    if (m_webView)
        return m_webView;
    ui::WebViewConfiguration configuration;
    configuration.minimumFontSize = 0;
    configuration.javaScriptEnabled = true;
    configuration.javaScriptCanOpenWindowsAutomatically = true;
    configuration.allowsInlineMediaPlayback = true;
    configuration.mediaPlaybackRequiresUserAction = false;
    configuration.allowsPictureInPictureMediaPlayback = true;
    configuration.applicationNameForUserAgent = kUserAgentApplicationName;
    // shared_from_this() yields a base type that is unrelated to the handler interface, so the
    // pointer is cast down to HVWebView first and then up to the interface.
    auto bridge = WeakWebViewScriptMessageDelegate::initWithDelegate(
        std::static_pointer_cast<HVScriptMessageHandler>(std::static_pointer_cast<HVWebView>(shared_from_this())));
    configuration.userContentController->addScriptMessageHandler(kMessageHandlerName,
        [bridge](const ui::ScriptMessage& message) { bridge->userContentControllerDidReceiveScriptMessage(message); });
    configuration.userContentController->addUserScript({ kViewportScript, ui::UserScriptInjectionTime::AtDocumentEnd, true });
    configuration.userContentController->addUserScript({ kFixedScaleScript, ui::UserScriptInjectionTime::AtDocumentEnd, false });
    m_webView = std::make_shared<ui::WebView>(ui::Rect(), std::move(configuration));
    // m_webView is assigned before this call because the callbacks installed there reach the web
    // view through the member.
    configureWebView(*m_webView);
    addSubview(m_webView);
    setNeedsLayout();
    return m_webView;
}

// Clears the background of both the web view and its scroll view, since either one would cover the
// panel, and installs the callbacks. Within this class only showWebView() undoes the hiding.
void HVWebView::configureWebView(ui::WebView& web)
{
    web.setOpaque(false);
    web.setBackgroundColor(ui::Color::clearColor());
    web.setTintColor(hv_themeColor());
    web.scrollView()->setBackgroundColor(ui::Color::clearColor());
    web.setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustment::Never);
    web.setHidden(true);

    // The web view lives inside this view, but a caller may hold it longer:
    // every callback checks that this view is still there.
    std::weak_ptr<int> alive = m_alive;
    ui::WebNavigationDelegate navigation;
    navigation.didFinishNavigation = [this, alive](const std::string&) {
        if (!alive.expired())
            didFinishNavigation();
    };
    web.setNavigationDelegate(std::move(navigation));

    ui::WebUIDelegate dialogs;
    dialogs.createWebViewForNavigation = [this, alive](const std::string& url) -> std::shared_ptr<ui::WebView> {
        // Goes straight to the web view and not through loadRequest(), so the spinner does not
        // start and the current page stays in sight meanwhile.
        if (!alive.expired())
            m_webView->loadRequest(url);
        return nullptr;
    };
    // The page's dialogs show on the top visible window, and close with the
    // page when its content process ends (a confirm answering NO).
    dialogs.runJavaScriptAlertPanel = [this, alive](const std::string& message, std::function<void()> completion) {
        // The completion is handed on even when this view has gone and the window is null; only
        // the end function is then not stored.
        auto end = HVPageDialogs::runAlert(alive.expired() ? nullptr : HVInterfaceHelper::hv_topVisibleWindow(), message,
            std::move(completion));
        if (!alive.expired())
            m_pageDialogs.push_back(std::move(end));
    };
    dialogs.runJavaScriptConfirmPanel = [this, alive](const std::string& message, std::function<void(bool)> completion) {
        auto end = HVPageDialogs::runConfirm(alive.expired() ? nullptr : HVInterfaceHelper::hv_topVisibleWindow(), message,
            std::move(completion));
        if (!alive.expired())
            m_pageDialogs.push_back(std::move(end));
    };
    dialogs.closePageDialogs = [this, alive] {
        if (alive.expired())
            return;
        // The list is moved out before the ends run, so each end is called once, and an end that
        // leads to a new dialog adds it to the fresh member and not to the vector being walked.
        for (const auto& end : std::exchange(m_pageDialogs, {}))
            end();
    };
    web.setUIDelegate(std::move(dialogs));

    // The id is kept for the destructor. The delegate is locked anew for each title, so one that
    // has been freed is simply skipped.
    m_titleObserver = web.addTitleObserver([this, alive](const std::string& title) {
        if (alive.expired())
            return;
        if (auto delegate = m_delegate.lock())
            delegate->webViewTitle(*this, title);
    });
}

const std::shared_ptr<ui::ActivityIndicator>& HVWebView::indicatorView()
{
    if (!m_indicatorView) {
        m_indicatorView = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Medium);
        m_indicatorView->setColor(hv_themeColor());
        addSubview(m_indicatorView);
        setNeedsLayout();
    }
    return m_indicatorView;
}

// Tests the members and does not call webView() or indicatorView(), which would create the views
// in the middle of a layout. Bounds of 300 by 200 put the spinner's centre at 150, 100.
void HVWebView::layoutSubviews()
{
    if (m_webView)
        m_webView->setFrame(bounds());
    if (m_indicatorView)
        m_indicatorView->setCenter(ui::Point(bounds().width() / 2, bounds().height() / 2));
}

// Does not hide the web view again, so a page already shown stays visible under the spinner until
// the next one is ready.
void HVWebView::loadRequest(const foundation::UrlRequest& request)
{
    indicatorView()->startAnimating();
    webView()->loadRequest(request);
}

// Scrolls before unhiding, so the page is not seen jumping. It runs after later navigations too,
// and each of them starts at the top left again.
void HVWebView::showWebView()
{
    indicatorView()->stopAnimating();
    webView()->scrollView()->setContentOffset(ui::Point(0, 0));
    webView()->setHidden(false);
}

void HVWebView::didFinishNavigation()
{
    // The page shows 0.2 s after the restyle, and never in the engine's own
    // look: a slow engine may still be drawing the page as it loaded, so the
    // view also waits for a picture taken after both scripts have run.
    std::weak_ptr<int> alive = m_alive;
    // Counts the two reports, timer and frame. In either order it goes 2, 1, 0, and the second
    // report reveals the page; if the frame never comes, the count stays at 1 and nothing is
    // revealed from here. Each navigation has its own counter, so two close together do not mix.
    auto waiting = std::make_shared<int>(2);
    auto oneDone = [this, alive, waiting] {
        if (!alive.expired() && --*waiting == 0)
            showWebView();
    };
    m_webView->evaluateJavaScript(kTextColourScript);
    // Scripts run in order, so the second one's end follows the first's.
    m_webView->evaluateJavaScript(kClearBodyScript, [this, alive, oneDone](const nlohmann::json&, const auto&) {
        if (!alive.expired())
            m_webView->requestFrame(oneDone);
    });
    foundation::RunLoop::main().postAfter(kShowDelay, oneDone);
}

void HVWebView::userContentControllerDidReceiveScriptMessage(const ui::ScriptMessage&)
{
    // The pages post on this name, but nothing here acts on their messages.
}
