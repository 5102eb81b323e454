// The web view's side of the hosted engine: the page lives in the web host
// program; this file turns the view's state into commands and the host's
// events into delegate calls, pictures and keyboard focus.

#include "os/ui/WebView.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/UrlEncoding.h"
#include "os/ui/Screen.h"
#include "os/ui/ScrollView.h"
#include "os/ui/WebHostConnection.h"

#include <algorithm>

namespace ui {

// The page's picture as the scroll view's content: it draws what the engine
// last sent, over the scroll view's background.
class WebPageView : public View {
public:
    WebPageView(const Rect& frame, const WebView& owner)
        : View(frame)
        , m_owner(owner)
    {
    }
    void draw(cairo_t* cr, const Rect& rect) override { m_owner.drawPage(cr, rect); }

private:
    // A plain reference: it keeps nothing alive, so this view must not draw once the WebView is
    // gone.
    const WebView& m_owner;
};

// Callers get a plain View, because WebPageView is declared only here.
std::shared_ptr<View> makeWebPageView(const Rect& frame, const WebView& owner)
{
    return std::make_shared<WebPageView>(frame, owner);
}

// Attaches a page once and describes it in a single "create" command built from the configuration
// of that moment. Returns true at once when a page exists, false when attach() gives no page.
// Later changes travel as separate commands from syncContent(), setFrame() and setOpaque().
bool WebView::ensurePage()
{
    if (m_page)
        return true;
    // The callback holds a bare `this`, so the weak token tells it whether the view still exists;
    // events that arrive later are dropped.
    std::weak_ptr<int> alive = m_alive;
    m_page = WebHostConnection::shared().attach([this, alive](const nlohmann::json& header, const std::string& payload) {
        if (!alive.expired())
            hostEvent(header, payload);
    });
    if (!m_page)
        return false;
    nlohmann::json scripts = nlohmann::json::array();
    for (const auto& script : m_configuration.userContentController->userScripts()) {
        scripts.push_back({ { "source", script.source },
            { "atDocumentStart", script.injectionTime == UserScriptInjectionTime::AtDocumentStart },
            { "forMainFrameOnly", script.forMainFrameOnly } });
    }
    // Remembers what the page was created with, so that syncContent() sends just the differences.
    m_sentHandlers = m_configuration.userContentController->handlerNames();
    m_sentScripts = m_configuration.userContentController->userScripts().size();
    WebHostConnection::shared().send(m_page,
        { { "command", "create" }, { "width", frame().width() }, { "height", frame().height() },
            { "scale", Screen::mainScreen().scale() },
            // The engine refuses a header value with non-ASCII text (an
            // application name in Chinese) and would fall back to its own
            // agent; escaped, the page and the server both get ours.
            { "userAgent", foundation::percentEncodedNonAscii(userAgent()) },
            { "javaScriptEnabled", m_configuration.javaScriptEnabled },
            { "javaScriptCanOpenWindowsAutomatically", m_configuration.javaScriptCanOpenWindowsAutomatically },
            { "minimumFontSize", m_configuration.minimumFontSize },
            { "allowsInlineMediaPlayback", m_configuration.allowsInlineMediaPlayback },
            { "mediaPlaybackRequiresUserAction", m_configuration.mediaPlaybackRequiresUserAction },
            { "handlers", m_sentHandlers }, { "userScripts", scripts } });
    // A new page is opaque, as the view is by default.
    if (!m_opaque)
        WebHostConnection::shared().send(m_page, { { "command", "background" }, { "transparent", true } });
    return true;
}

// Zeroing m_page is what stops the other methods from sending, since they test it first. The
// waiting requestFrame() actions are destroyed without being called.
void WebView::releasePage()
{
    if (!m_page)
        return;
    WebHostConnection::shared().detach(m_page);
    m_page = 0;
    // Pictures of a page that is gone never come.
    m_frameWaiters.clear();
}

// Runs the waiters whose request id is at most `answered`, so one picture can answer several
// requests. With 3, 4 and 5 waiting and 4 answered, 3 and 4 run and 5 stays.
void WebView::answerFrameRequests(int64_t answered)
{
    // The due actions leave m_frameWaiters before the first one runs, because an action may call
    // requestFrame(), which appends to that list.
    std::vector<std::function<void()>> ready;
    std::erase_if(m_frameWaiters, [&](auto& waiter) {
        if (waiter.first > answered)
            return false;
        ready.push_back(std::move(waiter.second));
        return true;
    });
    // The actions may drop this view's last owner.
    const std::shared_ptr<View> keep = weak_from_this().lock();
    for (const auto& action : ready)
        action();
}

// Brings an existing page up to date with the user content controller. Without a page there is
// nothing to do: ensurePage() sends the whole set. Handlers are compared by name in both
// directions: with a and b sent and b and c wanted now, c is added and a removed.
void WebView::syncContent()
{
    if (!m_page)
        return;
    const auto& controller = *m_configuration.userContentController;
    const std::vector<std::string> names = controller.handlerNames();
    for (const auto& name : names) {
        if (std::find(m_sentHandlers.begin(), m_sentHandlers.end(), name) == m_sentHandlers.end())
            WebHostConnection::shared().send(m_page, { { "command", "addHandler" }, { "name", name } });
    }
    for (const auto& name : m_sentHandlers) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            WebHostConnection::shared().send(m_page, { { "command", "removeHandler" }, { "name", name } });
    }
    m_sentHandlers = names;
    const auto& scripts = controller.userScripts();
    // m_sentScripts is both the count sent and the index of the next script to send. With 2 sent
    // and 4 present, indices 2 and 3 go out. This relies on the list growing at its end; a script
    // changed in place is not noticed.
    for (; m_sentScripts < scripts.size(); ++m_sentScripts) {
        const UserScript& script = scripts[m_sentScripts];
        WebHostConnection::shared().send(m_page,
            { { "command", "addUserScript" },
                { "script",
                    { { "source", script.source },
                        { "atDocumentStart", script.injectionTime == UserScriptInjectionTime::AtDocumentStart },
                        { "forMainFrameOnly", script.forMainFrameOnly } } } });
    }
}

// Dispatches on the "event" field. A missing field reads as the default given beside it, and an
// unknown event name does nothing.
void WebView::hostEvent(const nlohmann::json& h, const std::string& payload)
{
    const std::string event = h.value("event", std::string());
    if (event == "decideAction")
        hostDecideAction(h.value("id", uint64_t(0)), h.value("url", std::string()), h.value("redirect", false));
    else if (event == "decideResponse")
        hostDecideResponse(h.value("id", uint64_t(0)), h.value("status", 0L), h.value("url", std::string()));
    else if (event == "finished")
        hostFinished(h.value("url", std::string()), h.value("title", std::string()));
    else if (event == "failed") {
        // A load this side refused already failed here.
        if (!h.value("byPolicy", false))
            hostFailed(h.value("url", std::string()), h.value("error", std::string()));
    } else if (event == "title")
        setTitle(h.value("title", std::string()));
    else if (event == "progress")
        setProgress(h.value("value", 0.0));
    else if (event == "message")
        postScriptMessage(h.value("name", std::string()), h.value("body", nlohmann::json()));
    else if (event == "dialog") {
        // The id travels back with the answer so that the host can match the two. The answer may
        // come long after this event, so the view and its page are checked when it is sent, not
        // here.
        const uint64_t id = h.value("id", uint64_t(0));
        const std::string message = h.value("message", std::string());
        std::weak_ptr<int> alive = m_alive;
        auto answer = [this, alive, id](bool value) {
            if (!alive.expired() && m_page)
                WebHostConnection::shared().send(m_page, { { "command", "dialog" }, { "id", id }, { "answer", value } });
        };
        // An alert offers no choice, so its callback answers true; any other kind is shown as a
        // confirm.
        if (h.value("kind", std::string()) == "alert")
            runScriptAlert(message, [answer] { answer(true); });
        else
            runScriptConfirm(message, answer);
    } else if (event == "newWindow")
        openAsPageInNewWindow(h.value("url", std::string()));
    else if (event == "evaluated") {
        // An id that is no longer pending is ignored. The completion is moved out and its entry
        // erased before the call, because the completion may itself change m_pendingScripts.
        const auto found = m_pendingScripts.find(h.value("id", uint64_t(0)));
        if (found == m_pendingScripts.end())
            return;
        ScriptCompletion completion = std::move(found->second);
        m_pendingScripts.erase(found);
        // Stays empty unless the event has an "error" field, so a failure with an empty text still
        // differs from success.
        std::optional<std::string> error;
        if (h.contains("error"))
            error = h.value("error", std::string());
        completion(h.value("result", nlohmann::json()), error);
    } else if (event == "frame") {
        // The payload must hold exactly four bytes per pixel, so 100 by 50 needs 20000, because
        // drawPage() lets Cairo read that much. A frame that does not match is dropped whole: the
        // old picture stays and no waiter is answered. The cast makes the product a size_t, which
        // keeps it from overflowing int.
        const int width = h.value("width", 0);
        const int height = h.value("height", 0);
        if (width <= 0 || height <= 0 || payload.size() != static_cast<size_t>(width) * height * 4)
            return;
        m_framePixels = std::make_shared<std::string>(payload);
        m_frameWidth = width;
        m_frameHeight = height;
        // The lower bound keeps the division by m_frameScale in drawPage() finite.
        m_frameScale = std::max(0.1, h.value("scale", 1.0));
        ++m_frameCount;
        if (m_pageView)
            m_pageView->setNeedsDisplay();
        // Comes last, so that the waiters find the new pixels in place.
        answerFrameRequests(h.value("answers", int64_t(0)));
    } else if (event == "pageText") {
        m_pageText = h.value("text", std::string());
    } else if (event == "focus") {
        // The page's focus drives the view's: an editable element makes it first responder, and
        // losing that resigns it only if it still is. The flag is set first, so code that runs
        // during the change reads the new value.
        m_pageEditing = h.value("editable", false);
        if (m_pageEditing)
            becomeFirstResponder();
        else if (isFirstResponder())
            resignFirstResponder();
    } else if (event == "terminated")
        hostTerminated();
}

// Answers the host's question under the id it came with. A redirect belongs to a load already
// under way, so only allowsRedirect() decides and the load state stays as it is. A new navigation
// is allowed unless the delegate cancels it; a cancelled one leaves m_requested and m_loading
// untouched.
void WebView::hostDecideAction(uint64_t id, const std::string& url, bool redirect)
{
    if (redirect) {
        // The load goes on at the new address (the engine reports its end).
        std::weak_ptr<int> alive = m_alive;
        // The token is taken before this call and tested after it, ahead of m_page, since the view
        // may be gone by then.
        const bool follow = allowsRedirect(url);
        if (!alive.expired() && m_page)
            WebHostConnection::shared().send(m_page, { { "command", "policy" }, { "id", id }, { "allow", follow } });
        return;
    }
    bool allow = true;
    if (m_delegate.decidePolicyForNavigationAction
        && m_delegate.decidePolicyForNavigationAction(url) == NavigationPolicy::Cancel) {
        foundation::Transcript::shared().record("web-navigation-cancelled", { { "url", url } });
        allow = false;
    }
    if (m_page)
        WebHostConnection::shared().send(m_page, { { "command", "policy" }, { "id", id }, { "allow", allow } });
    if (!allow)
        return;
    // From here on the load counts as running: hostFinished() and hostFailed() ignore events while
    // m_loading is false. The delegate hears of it last, with this state already set.
    m_requested.url = url;
    ++m_loadSerial;
    m_loading = true;
    if (m_delegate.didStartProvisionalNavigation)
        m_delegate.didStartProvisionalNavigation(url);
}

// The delegate is asked first; the status is checked only if it does not refuse. 200 to 299 pass,
// so 204 is allowed while 304, 404 and a missing status, read as 0, fail the load. m_status is
// kept for the record hostFinished() writes.
void WebView::hostDecideResponse(uint64_t id, long status, const std::string& url)
{
    m_status = status;
    bool allow = true;
    if (m_delegate.decidePolicyForNavigationResponse
        && m_delegate.decidePolicyForNavigationResponse(status, url) == NavigationPolicy::Cancel) {
        // m_loading is cleared before fail(), so the host's own report of this load's end is
        // ignored and the failure is not reported twice.
        allow = false;
        m_loading = false;
        fail(url, "the response was refused");
    } else if (status < 200 || status > 299) {
        allow = false;
        m_loading = false;
        fail(url, "HTTP status " + std::to_string(status));
    }
    // Tested only now, because the delegate or fail() may have released the page.
    if (m_page)
        WebHostConnection::shared().send(m_page, { { "command", "policy" }, { "id", id }, { "allow", allow } });
}

void WebView::hostFinished(const std::string& url, const std::string& title)
{
    // The engine also reports the end of a load that failed or was refused.
    if (!m_loading)
        return;
    // The delegate is called at the end of these steps, when progress, address and title already
    // have their final values.
    m_loading = false;
    setProgress(1);
    m_url = url;
    setTitle(title);
    foundation::Transcript::shared().record("web-load", { { "url", url }, { "status", m_status }, { "title", m_title } });
    if (m_delegate.didFinishNavigation)
        m_delegate.didFinishNavigation(url);
}

// Fails the load only while it is still running; one that hostDecideResponse() already failed is
// skipped. An empty error gets a general text.
void WebView::hostFailed(const std::string& url, const std::string& error)
{
    if (!m_loading)
        return;
    m_loading = false;
    fail(url, error.empty() ? "the load failed" : error);
}

// Clears what belonged to the old page, then fails the scripts still waiting for a result. The
// page is released first, so completions run with m_page at 0, and contentProcessEnded() comes
// after all of them.
void WebView::hostTerminated()
{
    // The next load starts a new page (and a new host when that ended).
    releasePage();
    m_framePixels.reset();
    m_pageText.clear();
    m_pageEditing = false;
    if (isFirstResponder())
        resignFirstResponder();
    if (m_pageView)
        m_pageView->setNeedsDisplay();
    // Moved to a local because a completion may register a new script while the loop runs; clear()
    // gives the moved-from map a definite empty state.
    const auto pending = std::move(m_pendingScripts);
    m_pendingScripts.clear();
    for (const auto& [id, completion] : pending)
        completion(nullptr, std::string("the web content process ended"));
    contentProcessEnded();
}

// An unchanged value notifies nobody.
void WebView::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    // Iterates over a copy, since observers may add or remove observers. One removed during the
    // round is skipped by the lookup, and one added waits for the next change. Each call passes
    // the current m_progress, so after a nested setProgress() the remaining observers get the
    // newer value.
    const auto observers = m_progressObservers;
    for (const auto& [id, observer] : observers) {
        if (m_progressObservers.contains(id))
            observer(m_progress);
    }
}

// The returned id is what removeProgressObserver() takes; it comes from the counter
// m_nextTitleObserver.
WebView::TitleObserverId WebView::addProgressObserver(std::function<void(double)> observer)
{
    const TitleObserverId id = m_nextTitleObserver++;
    m_progressObservers[id] = std::move(observer);
    return id;
}

// An id that is not registered is ignored.
void WebView::removeProgressObserver(TitleObserverId id)
{
    m_progressObservers.erase(id);
}

// Asks for a picture and runs `delivered`, which may be null, once it has arrived. Without a page
// the action is posted to the main run loop instead of being called from inside this method.
void WebView::requestFrame(std::function<void()> delivered)
{
    if (!m_page) {
        if (delivered)
            foundation::RunLoop::main().post(std::move(delivered));
        return;
    }
    // Ids must grow, because answerFrameRequests() treats an answer as covering all lower ones.
    // The waiter is stored before the command goes out, so the answer finds it.
    const int64_t id = m_nextFrameRequest++;
    if (delivered)
        m_frameWaiters.emplace_back(id, std::move(delivered));
    WebHostConnection::shared().send(m_page, { { "command", "frame" }, { "id", id } });
}

// The scroll view and the page view sit at the origin with this view's size. The page learns only
// size and scale: moving a 320 by 480 view sends the same 320 by 480 again.
void WebView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    if (m_engine != WebEngineKind::Hosted)
        return;
    m_scrollView->setFrame(Rect(0, 0, frame.width(), frame.height()));
    if (m_pageView)
        m_pageView->setFrame(Rect(0, 0, frame.width(), frame.height()));
    if (m_page) {
        WebHostConnection::shared().send(m_page,
            { { "command", "resize" }, { "width", frame.width() }, { "height", frame.height() },
                { "scale", Screen::mainScreen().scale() } });
    }
}

// Without a page only the flag is kept, and ensurePage() sends it after "create". The command has
// the opposite sense: opaque false becomes transparent true.
void WebView::setOpaque(bool opaque)
{
    if (opaque == m_opaque)
        return;
    m_opaque = opaque;
    if (m_page)
        WebHostConnection::shared().send(m_page, { { "command", "background" }, { "transparent", !m_opaque } });
}

// Paints the last picture, or nothing before the first frame and after hostTerminated().
void WebView::drawPage(cairo_t* cr, const Rect& rect) const
{
    if (!m_framePixels)
        return;
    // The pixels come in rows without padding, so Cairo's stride must equal four bytes per pixel,
    // 400 for a width of 100. Cairo gives -1 for a width it cannot handle, which stops here too.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, m_frameWidth);
    if (stride != m_frameWidth * 4)
        return;
    // Cairo only reads the pixels; the shared copy outlives the surface.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(m_framePixels->data()), CAIRO_FORMAT_ARGB32, m_frameWidth, m_frameHeight, stride);
    cairo_save(cr);
    // The clip is set before scaling because `rect` is in points while the picture is in pixels.
    // At scale 2, 640 pixels then cover 320 points.
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.width(), rect.height());
    cairo_clip(cr);
    cairo_scale(cr, 1 / m_frameScale, 1 / m_frameScale);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

// Forwards only the first touch of the set, in this view's coordinates; an empty set has no
// front() and is dropped.
void WebView::sendTouch(const char* phase, const TouchSet& touches)
{
    if (!m_page || touches.empty())
        return;
    const Point point = touches.front()->locationInView(this);
    const bool scrolls = m_scrollView->isScrollEnabled();
    // With scrolling off, a moving finger still taps where it ends, and the
    // page does not move.
    if (!scrolls && std::string(phase) == "moved")
        return;
    WebHostConnection::shared().send(
        m_page, { { "command", "touch" }, { "phase", phase }, { "x", point.x }, { "y", point.y } });
}

void WebView::touchesBegan(const TouchSet& touches, const Event*)
{
    sendTouch("began", touches);
}

void WebView::touchesMoved(const TouchSet& touches, const Event*)
{
    sendTouch("moved", touches);
}

void WebView::touchesEnded(const TouchSet& touches, const Event*)
{
    sendTouch("ended", touches);
}

void WebView::touchesCancelled(const TouchSet& touches, const Event*)
{
    sendTouch("cancelled", touches);
}

// Inserted text takes the place of any marked text, which is cleared even when there is no page to
// send to.
void WebView::insertText(const std::string& utf8)
{
    m_marked.clear();
    if (m_page)
        WebHostConnection::shared().send(m_page, { { "command", "text" }, { "text", utf8 } });
}

void WebView::deleteBackward()
{
    if (!m_marked.empty()) {
        m_marked.pop_back();
        return;
    }
    // The key reaches the page only when no text is marked.
    if (m_page)
        WebHostConnection::shared().send(m_page, { { "command", "key" }, { "name", "backspace" } });
}

// Commits the marked text as ordinary input. It is moved to a local first because insertText()
// takes a reference and clears m_marked before sending; given m_marked itself, it would send an
// empty string.
void WebView::unmarkText()
{
    const std::string marked = std::move(m_marked);
    m_marked.clear();
    if (!marked.empty())
        insertText(marked);
}

} // namespace ui
