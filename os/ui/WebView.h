#pragma once

#include "os/foundation/UrlSession.h"
#include "os/ui/TextInputClient.h"
#include "os/ui/View.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

// A script the page runs at every load, at the start or the end of the
// document. (The recording engine runs no page script; it keeps the scripts
// so that their owner's set-up can be checked.)
struct UserScript {
    std::string source;
    UserScriptInjectionTime injectionTime = UserScriptInjectionTime::AtDocumentEnd;
    bool forMainFrameOnly = true;
};

// The script bridge's handlers by name, and the user scripts; adding a name
// again replaces its handler. Web views that share the controller follow its
// changes (a handler added after the page loaded is there from then on).
class UserContentController {
public:
    void addUserScript(UserScript script);
    const std::vector<UserScript>& userScripts() const { return m_userScripts; }

    void addScriptMessageHandler(const std::string& name, std::function<void(const ScriptMessage&)> handler);
    void removeScriptMessageHandler(const std::string& name);
    std::vector<std::string> handlerNames() const;
    // Hands the message to the handler of its name; false when there is none.
    bool post(const ScriptMessage& message) const;

    // Hears every change until the observer is released (web views hold
    // theirs).
    void addChangeObserver(const std::shared_ptr<std::function<void()>>& observer);

private:
    void changed();

    std::map<std::string, std::function<void(const ScriptMessage&)>> m_handlers;
    std::vector<UserScript> m_userScripts;
    std::vector<std::weak_ptr<std::function<void()>>> m_observers;
};

// Which engine shows the pages of web views created from now on.
// - Hosted: the real web engine in the web host program: pages are drawn,
//   their scripts run, touches and typing reach them.
// - Recording: no engine: a load is fetched with the URL session, its <title>
//   read, nothing drawn and no page script run; script messages, dialogs and
//   page navigations come only from the hooks below. A headless stand-in for
//   tests that check what an owner does with its web view, not the page.
enum class WebEngineKind { Recording, Hosted };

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
    // The page went away (its content process ended) while dialogs it asked
    // for may still show: close them; their answers reach no page.
    std::function<void()> closePageDialogs;
};

// The platform's web view. A load, and every navigation the page starts,
// asks the navigation delegate's action decision first; an allowed one
// starts, asks the response decision, and finishes with the page's title for
// a 2xx answer, or fails for any other answer, a transport error or a
// refused response. Each redirect the server answers is put to the action
// decision too: an allowed one is followed within the same load (the
// recording engine sends the load's headers again), a cancelled one fails
// the load. Each load writes a "web-load" transcript line with its
// URL and outcome. With the hosted engine (see WebEngineKind) the page is
// drawn into the view at the screen's scale, touches on the view tap and
// scroll it, and typing reaches the focused field of the page (the view takes
// the keyboard while one is focused). Only http, https, about and data
// addresses load, whatever the delegate answers: the engine never opens
// another scheme itself. Test and drive hooks navigate as the page would,
// post script messages and end the content process. Main thread.
class WebView : public View, public TextInputClient {
public:
    WebView(const Rect& frame, WebViewConfiguration configuration = {});
    ~WebView() override;

    // The engine of web views created afterwards: Recording unless a program
    // or test chooses otherwise.
    static void setDefaultEngine(WebEngineKind kind);
    static WebEngineKind defaultEngine();
    WebEngineKind engine() const { return m_engine; }

    const WebViewConfiguration& configuration() const { return m_configuration; }
    void setNavigationDelegate(WebNavigationDelegate delegate) { m_delegate = std::move(delegate); }
    void setUIDelegate(WebUIDelegate delegate) { m_uiDelegate = std::move(delegate); }
    const WebUIDelegate& uiDelegate() const { return m_uiDelegate; }
    // The User-Agent header of every load: the engine's name, then the
    // configuration's application name when it has one. The hosted engine
    // sends it (and shows it to the page) with its non-ASCII bytes
    // percent-encoded, since the engine takes no other header text.
    std::string userAgent() const;
    const std::shared_ptr<ScrollView>& scrollView() const { return m_scrollView; }
    // A web view that is not opaque shows what is behind it wherever the
    // page draws no background of its own (with the hosted engine).
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque);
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
    // The load's estimated progress, 0 to 1, and observers of its changes
    // (ids as for titles).
    double estimatedProgress() const { return m_progress; }
    TitleObserverId addProgressObserver(std::function<void(double progress)> observer);
    void removeProgressObserver(TitleObserverId id);

    // Runs the script in the page; the completion hears its value as JSON
    // (null for undefined or a value JSON cannot hold) or the error it threw.
    // The recording engine runs no script: it answers on a later turn with a
    // null result and no error. Every script is recorded.
    using ScriptCompletion = std::function<void(const nlohmann::json& result, const std::optional<std::string>& error)>;
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion = {});
    const std::vector<std::string>& evaluatedScripts() const { return m_evaluatedScripts; }

    // Hooks for tests and drive files. A navigation the page starts (a link,
    // a script): the same path as loadRequest.
    void navigateAsPage(const std::string& url);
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
    // The content process ends: the page is gone and the delegate hears it
    // (with the hosted engine, once the engine reports the end).
    void terminateContentProcess();

    // The <title> of an HTML text; empty without one.
    static std::string pageTitle(const std::string& html);

    // The hosted engine's last picture of the page, in device pixels
    // (premultiplied ARGB, native byte order, transparent where a view that
    // is not opaque shows what is behind it); counts pictures received.
    uint64_t frameCount() const { return m_frameCount; }
    int framePixelWidth() const { return m_frameWidth; }
    int framePixelHeight() const { return m_frameHeight; }
    // The text the page shows (its body's rendered text), as last reported
    // by the hosted engine; empty with the recording engine.
    const std::string& pageText() const { return m_pageText; }
    // Asks the engine for a fresh picture even when the page did not change.
    // `delivered`, when given, runs once a picture taken after this request
    // has arrived, so it shows what the page's scripts finished before the
    // call; with the recording engine (no pictures) it runs on a later turn.
    // It never runs if the page goes first.
    void requestFrame(std::function<void()> delivered = {});

    void setFrame(const Rect& frame) override;
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;
    // The view takes the keyboard while a field of the page is focused.
    bool canBecomeFirstResponder() const override { return m_pageEditing; }

    // TextInputClient: typing goes to the page's focused field.
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    // A composition is typed when it is committed; the page sees no marked
    // text.
    void setMarkedText(const std::string& utf8) override { m_marked = utf8; }
    void unmarkText() override;
    bool hasMarkedText() const override { return !m_marked.empty(); }
    KeyboardType keyboardType() const override { return KeyboardType::Default; }

private:
    friend class WebPageView;

    // The hosted engine's side (WebViewHosted.cpp).
    bool ensurePage();
    void releasePage();
    // Runs the picture requests up to that id: their picture has come.
    void answerFrameRequests(int64_t answered);
    void syncContent();
    void hostEvent(const nlohmann::json& header, const std::string& payload);
    void hostDecideAction(uint64_t id, const std::string& url, bool redirect);
    // The action decision for a redirect of the current load; a cancelled
    // one ends the load as failed.
    bool allowsRedirect(const std::string& location);
    void hostDecideResponse(uint64_t id, long status, const std::string& url);
    void hostFinished(const std::string& url, const std::string& title);
    void hostFailed(const std::string& url, const std::string& error);
    void hostTerminated();
    void sendTouch(const char* phase, const TouchSet& touches);
    void setProgress(double progress);
    void contentProcessEnded();
    // Paints the engine's last picture into its view's context (the page
    // view inside the scroll view).
    void drawPage(cairo_t* cr, const Rect& rect) const;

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

    WebEngineKind m_engine;
    // The page's id at the web host; 0 when none is attached.
    uint64_t m_page = 0;
    std::vector<std::string> m_sentHandlers;
    size_t m_sentScripts = 0;
    std::shared_ptr<std::function<void()>> m_contentObserver;
    long m_status = 0;
    double m_progress = 0;
    std::map<TitleObserverId, std::function<void(double)>> m_progressObservers;
    std::map<uint64_t, ScriptCompletion> m_pendingScripts;
    uint64_t m_nextScript = 1;
    // Shows the page's pictures, inside the scroll view as the page's content.
    std::shared_ptr<View> m_pageView;
    std::shared_ptr<std::string> m_framePixels;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    double m_frameScale = 1;
    uint64_t m_frameCount = 0;
    // Picture requests waiting for their picture, by request id.
    int64_t m_nextFrameRequest = 1;
    std::vector<std::pair<int64_t, std::function<void()>>> m_frameWaiters;
    bool m_pageEditing = false;
    std::string m_pageText;
    std::string m_marked;
};

} // namespace ui
