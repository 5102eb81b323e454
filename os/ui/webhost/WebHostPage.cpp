/*
 * Runs one web page in an offscreen WebKitGTK view and speaks for it to the app. Commands enter
 * through handle and become engine calls; engine signals reach the page through small C functions
 * that pass it as user data, and leave as JSON events through send. Questions to the app
 * (navigations, responses, alerts, confirms) are held under an id until policy or dialog answers
 * them. Pictures go from refreshFrame through an asynchronous snapshot to snapshotReady, one at a
 * time. Each asynchronous call carries a shared alive flag, to be tested before its page is
 * touched, since the page can be destroyed first.
 */
#include "os/ui/webhost/WebHostPage.h"

#include "os/ui/WebHostWire.h"
#include "os/ui/webhost/WebHostDisplay.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace webhost {
namespace {

// How long a web process may stay unresponsive before its page is ended.
constexpr unsigned kHangGraceSeconds = 10;

// The handler through which the page tells its focus changes.
constexpr const char* kFocusHandler = "ostrelFocus";

// Schemes the engine may load once the app allowed a navigation; any other
// (file:, an app's scheme) fails here, so that only the app's own hand-off
// ever opens one.
bool engineMayLoad(const std::string& url)
{
    // Both load and answerPolicy ask this, so an address the app allowed is still refused when its
    // scheme is not in the list.
    for (const char* scheme : { "http:", "https:", "about:", "data:", "blob:" }) {
        // Searching backwards from position 0 can match only at the very start:
        // "data:text/plain,x" passes, while "metadata:x" gives npos and goes on to the next
        // scheme.
        if (url.rfind(scheme, 0) == 0)
            return true;
    }
    return false;
}

// TRUE tells the engine that the decision is handled here, even though it may be settled only
// later; decidePolicy takes a reference on the decisions it leaves open, which keeps them valid
// until then.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer page)
{
    return static_cast<Page*>(page)->decidePolicy(decision, static_cast<int>(type));
}

// A script's window.open asks for a view of its own here rather than as a
// policy decision; the app hears it as a link to a new window does, and the
// engine makes no view (the script's window.open answers null).
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer page)
{
    static_cast<Page*>(page)->newWindowRequested(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    return nullptr;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer page)
{
    static_cast<Page*>(page)->loadChanged(static_cast<int>(event));
}

// Sorts a failure into three kinds. An interrupted or cancelled load is reported as byPolicy and
// gets no error page. Other policy and plugin errors are reported as plain failures, also without
// a page. What remains, such as a name that does not resolve, counts as unreachable and makes
// loadFailed show the error page.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer page)
{
    const bool byPolicy = error->domain == WEBKIT_POLICY_ERROR
        && error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
    const bool cancelled = error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED;
    // Any other failure means no server answered (no name, no connection,
    // a broken transfer): the page has nothing to show but the reason.
    const bool unreachable = !cancelled && error->domain != WEBKIT_POLICY_ERROR && error->domain != WEBKIT_PLUGIN_ERROR;
    static_cast<Page*>(page)->loadFailed(uri, error->message, byPolicy || cancelled, unreachable);
    // TRUE stops the engine from putting up its own error page, which would compete with the one
    // from showErrorPage.
    return TRUE;
}

void onTitle(GObject*, GParamSpec*, gpointer page)
{
    static_cast<Page*>(page)->titleChanged();
}

void onProgress(GObject*, GParamSpec*, gpointer page)
{
    static_cast<Page*>(page)->progressChanged();
}

void onResponsive(GObject*, GParamSpec*, gpointer page)
{
    static_cast<Page*>(page)->responsivenessChanged();
}

gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer page)
{
    return static_cast<Page*>(page)->scriptDialog(dialog);
}

// A web process ended by the page's own calls, through the terminate command or the hang check, is
// neither a crash nor a memory limit and so is told as "ended".
void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer page)
{
    static_cast<Page*>(page)->processTerminated(
        reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
            : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory" : "ended");
}

// The user data of one message handler's signal connection, which owns it: GLib calls
// freeHandlerTag when the connection goes. It needs no alive flag, because the page's destructor
// disconnects these handlers before the page is gone.
struct MessageHandlerTag {
    Page* page;
    std::string name;
};

// Turns the posted value into JSON text for scriptMessage. An undefined value, or one that has no
// JSON form, arrives as "null", so the app gets a message in every case.
void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer tag)
{
    auto* handler = static_cast<MessageHandlerTag*>(tag);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    std::string json = "null";
    if (!jsc_value_is_undefined(value)) {
        if (gchar* text = jsc_value_to_json(value, 0)) {
            json = text;
            g_free(text);
        }
    }
    handler->page->scriptMessage(handler->name, json);
}

void freeHandlerTag(gpointer tag, GClosure*)
{
    delete static_cast<MessageHandlerTag*>(tag);
}

// Travels with one snapshot request and is deleted by its callback. The number in answers is fixed
// when the request starts: if request 5 was the latest then, the picture answers 5 even when
// request 6 arrives before it is ready.
struct SnapshotTag {
    Page* page;
    std::shared_ptr<bool> alive;
    // The last picture request made before the picture was taken.
    int64_t answers;
};

// Travels with one evaluate command; the id goes back in the "evaluated" event, so the app can
// match results to scripts.
struct EvaluateTag {
    Page* page;
    std::shared_ptr<bool> alive;
    int64_t id;
};

} // namespace

// Keeps the C callbacks of pending engine calls from reaching a destroyed page.
static std::map<Page*, std::shared_ptr<bool>>& pageLives()
{
    // The pending calls hold the flag itself through their shared pointers, not the map entry, so
    // they can still read false after the entry is erased. A later page made at the same memory
    // address gets a flag of its own, and calls left from the earlier page are not mistaken for
    // it.
    static std::map<Page*, std::shared_ptr<bool>> lives;
    return lives;
}

// The order of steps matters: the alive flag comes first because later steps may start
// asynchronous calls, and the content manager must exist before the view is built with it and
// before handlers and scripts are added. Keys absent from the create message take the defaults
// given here.
Page::Page(int64_t id, WebKitWebContext* context, WebKitWebView* related, const nlohmann::json& create, int channelFd)
    : m_id(id)
    , m_channel(channelFd)
{
    pageLives()[this] = std::make_shared<bool>(true);
    // Before the engine's view is made: it takes the display's scale then.
    m_deviceScale = useDeviceScale(create.value("scale", 1.0));
    m_content = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, create.value("javaScriptEnabled", true));
    webkit_settings_set_javascript_can_open_windows_automatically(
        settings, create.value("javaScriptCanOpenWindowsAutomatically", false));
    webkit_settings_set_minimum_font_size(settings, static_cast<guint32>(create.value("minimumFontSize", 0.0)));
    webkit_settings_set_media_playback_requires_user_gesture(
        settings, create.value("mediaPlaybackRequiresUserAction", true));
    webkit_settings_set_media_playback_allows_inline(settings, create.value("allowsInlineMediaPlayback", false));
    webkit_settings_set_user_agent(settings, create.value("userAgent", std::string()).c_str());
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // A related view shares its context (and its process) with the new one.
    m_view = related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                           settings, "user-content-manager", m_content, nullptr))
                     : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                           settings, "user-content-manager", m_content, nullptr));
    // The view keeps its own reference to the settings. The content manager's reference is kept
    // instead, for the handlers and scripts added later, and released in the destructor.
    g_object_unref(settings);
    m_window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    for (const auto& name : create.value("handlers", nlohmann::json::array()))
        if (name.is_string())
            addHandler(name.get<std::string>());
    for (const auto& script : create.value("userScripts", nlohmann::json::array()))
        addUserScript(script);
    // Every connection on the view passes the page as its data, which lets the destructor drop
    // them all with one disconnect by data.
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(m_view, "create", G_CALLBACK(onCreate), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(m_view, "notify::title", G_CALLBACK(onTitle), this);
    g_signal_connect(m_view, "notify::estimated-load-progress", G_CALLBACK(onProgress), this);
    g_signal_connect(m_view, "notify::is-web-process-responsive", G_CALLBACK(onResponsive), this);
    g_signal_connect(m_view, "script-dialog", G_CALLBACK(onScriptDialog), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(onTerminated), this);
    // Sizes the view before it is first shown and sets m_forceNext, so the first picture is sent
    // whatever its hash.
    resize(create.value("width", 320.0), create.value("height", 480.0), create.value("scale", 1.0));
    gtk_widget_show_all(m_window);
    watchFocus();
}

// Turns the alive flag off first, then settles what the engine still waits for, then cuts the
// signals, and destroys the window last. Destroying it takes the view along, and a signal raised
// on the way would otherwise run into a page half taken down.
Page::~Page()
{
    // Engine calls still under way (pictures, scripts) find the page gone.
    *pageLives()[this] = false;
    pageLives().erase(this);
    // These connections carry a tag each instead of the page, so they are matched by their
    // function. Disconnecting them also frees the tags.
    g_signal_handlers_disconnect_matched(m_content, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
        reinterpret_cast<gpointer>(onScriptMessage), nullptr);
    // A held decision or dialog is first given an answer (ignored, closed) and then released, so
    // the engine is not left waiting for an app that can no longer reply to this page.
    for (auto& [id, decision] : m_decisions) {
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
    }
    for (auto& [id, dialog] : m_dialogs) {
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
    }
    g_signal_handlers_disconnect_by_data(m_view, this);
    gtk_widget_destroy(m_window);
    g_object_unref(m_content);
}

void Page::send(nlohmann::json event, const std::string& payload)
{
    // Stamps each event with the page's id, because all pages share one channel. The event is
    // taken by value, so the caller's copy stays as it was.
    event["view"] = m_id;
    webwire::send(m_channel, event, payload);
}

// Dispatches one command from the app. A missing field falls back to a default; for resize that is
// the current value, so a message with only a width changes only the width. An unknown command
// does nothing.
void Page::handle(const std::string& command, const nlohmann::json& h)
{
    if (command == "load")
        load(h);
    else if (command == "navigate") {
        // The page itself goes to the address, as a link would: it is asked
        // about like any navigation the page starts.
        const std::string script = "location.href = " + nlohmann::json(h.value("url", std::string())).dump() + ";";
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    } else if (command == "stop")
        webkit_web_view_stop_loading(m_view);
    else if (command == "resize")
        resize(h.value("width", m_width), h.value("height", m_height), h.value("scale", m_scale));
    else if (command == "background")
        setTransparent(h.value("transparent", false));
    else if (command == "addHandler")
        addHandler(h.value("name", std::string()));
    else if (command == "removeHandler")
        webkit_user_content_manager_unregister_script_message_handler(m_content, h.value("name", std::string()).c_str());
    else if (command == "addUserScript")
        addUserScript(h.value("script", nlohmann::json::object()));
    else if (command == "policy")
        answerPolicy(h.value("id", int64_t(0)), h.value("allow", false));
    else if (command == "dialog")
        answerDialog(h.value("id", int64_t(0)), h.value("answer", false));
    else if (command == "touch")
        touch(h.value("phase", std::string()), h.value("x", 0.0), h.value("y", 0.0));
    else if (command == "text")
        text(h.value("text", std::string()));
    else if (command == "key")
        key(h.value("name", std::string()));
    else if (command == "frame") {
        // The highest id wins, so the number reported in "answers" never goes back: after request
        // 7, a late request 5 leaves it at 7.
        m_frameRequest = std::max(m_frameRequest, h.value("id", int64_t(0)));
        refreshFrame(true);
    }
    else if (command == "terminate")
        webkit_web_view_terminate_web_process(m_view);
    else if (command == "evaluate") {
        // The callback owns this tag and frees it on every path. It also finishes the call and
        // releases the value before it looks at the alive flag, so nothing leaks when the page is
        // already gone.
        auto* tag = new EvaluateTag { this, pageLives()[this], h.value("id", int64_t(0)) };
        const std::string script = h.value("script", std::string());
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<EvaluateTag> tag(static_cast<EvaluateTag*>(data));
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                std::string json = "null";
                std::string message;
                if (error) {
                    message = error->message;
                    g_error_free(error);
                } else if (value) {
                    if (!jsc_value_is_undefined(value)) {
                        if (gchar* text = jsc_value_to_json(value, 0)) {
                            json = text;
                            g_free(text);
                        }
                    }
                    g_object_unref(value);
                }
                // A script that threw is recognised by its message not being empty; its result
                // then stays null.
                if (*tag->alive)
                    tag->page->evaluated(tag->id, json, message, !message.empty());
            },
            tag);
    }
}

// Starts a load the app itself asked for. An address the engine may not load is answered with
// "failed" at once and never reaches the engine. Otherwise the address is remembered in m_ownLoad,
// so decidePolicy lets it through without asking the app about its own request.
void Page::load(const nlohmann::json& h)
{
    m_errorPage = ErrorPage::NotShown;
    const std::string url = h.value("url", std::string());
    if (!engineMayLoad(url)) {
        send({ { "event", "failed" }, { "url", url }, { "error", "unsupported URL" } });
        return;
    }
    WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
    // As the engine will report it (a bare host gets its "/").
    m_ownLoad = webkit_uri_request_get_uri(request);
    // The load's own headers go out as given, in order, on top of the
    // engine's: a Referer among them is sent as it is, whatever its scheme.
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
        const auto found = h.find("headers");
        if (found != h.end() && found->is_array()) {
            for (const nlohmann::json& field : *found) {
                if (field.is_array() && field.size() == 2 && field[0].is_string() && field[1].is_string())
                    soup_message_headers_append(headers, field[0].get_ref<const std::string&>().c_str(),
                        field[1].get_ref<const std::string&>().c_str());
            }
        }
    }
    webkit_web_view_load_request(m_view, request);
    g_object_unref(request);
}

// Splits the app's scale into the display's whole scale and a zoom for the rest. With a scale of
// 2.625 on a display drawing at 2, the zoom is 1.3125: a page 400 points wide gets a widget of
// 525, drawn as 1050 pixels, which is 400 times 2.625. Sizes below 1 become 1, a scale of zero or
// less becomes 1, and the zoom stays at 0.1 or more.
void Page::resize(double width, double height, double scale)
{
    m_width = std::max(1.0, width);
    m_height = std::max(1.0, height);
    m_scale = scale > 0 ? scale : 1;
    m_zoom = std::max(m_scale / m_deviceScale, 0.1);
    const int widgetWidth = static_cast<int>(std::lround(m_width * m_zoom));
    const int widgetHeight = static_cast<int>(std::lround(m_height * m_zoom));
    gtk_window_resize(GTK_WINDOW(m_window), widgetWidth, widgetHeight);
    gtk_widget_set_size_request(GTK_WIDGET(m_view), widgetWidth, widgetHeight);
    webkit_web_view_set_zoom_level(m_view, m_zoom);
    // The hash that detects unchanged pictures covers the pixel bytes but not the width, height or
    // scale. A blank page of 2 by 8 pixels has the same bytes as one of 4 by 4, so a new size has
    // to force the next picture out.
    m_forceNext = true;
}

// Two things must agree for transparency: the view's background colour set here, and
// m_transparent, which makes refreshFrame ask for a snapshot that keeps its alpha.
void Page::setTransparent(bool transparent)
{
    m_transparent = transparent;
    const GdkRGBA background { 1, 1, 1, transparent ? 0.0 : 1.0 };
    webkit_web_view_set_background_color(m_view, &background);
    m_forceNext = true;
}

// Connects the signal before registering the name, so that a message posted right after
// registration finds its listener. The part after "::" limits the connection to this one name. An
// empty name is ignored.
void Page::addHandler(const std::string& name)
{
    if (name.empty())
        return;
    const std::string signal = "script-message-received::" + name;
    g_signal_connect_data(m_content, signal.c_str(), G_CALLBACK(onScriptMessage), new MessageHandlerTag { this, name },
        freeHandlerTag, static_cast<GConnectFlags>(0));
    webkit_user_content_manager_register_script_message_handler(m_content, name.c_str());
}

// Unless the script says otherwise, it runs in the main frame only and at the document's end. The
// two null lists put no limit on the addresses it is added to.
void Page::addUserScript(const nlohmann::json& script)
{
    const std::string source = script.value("source", std::string());
    WebKitUserScript* user = webkit_user_script_new(source.c_str(),
        script.value("forMainFrameOnly", true) ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                               : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        script.value("atDocumentStart", false) ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                               : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, user);
    webkit_user_script_unref(user);
}

// Settles a decision at once or holds it for the app. Used at once are parts of a page other than
// its main document, the app's own load and about:blank; new windows are ignored and reported.
// Anything else gets an id and waits in m_decisions for answerPolicy, with the engine's load
// waiting as well.
bool Page::decidePolicy(WebKitPolicyDecision* decision, int type)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
            webkit_policy_decision_use(decision);
            return true;
        }
        WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
        m_lastStatus = static_cast<long>(webkit_uri_response_get_status_code(answer));
        // Decisions and dialogs draw their ids from the same counter, so one id never stands for
        // both.
        const int64_t id = m_nextAsk++;
        // The added reference keeps the decision alive after this signal ends; answerPolicy,
        // processTerminated or the destructor gives it back.
        m_decisions[id] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
        send({ { "event", "decideResponse" }, { "id", id }, { "url", webkit_uri_response_get_uri(answer) },
            { "status", m_lastStatus } });
        return true;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // The app asks its delegates and opens the window itself, if at all.
        webkit_policy_decision_ignore(decision);
        newWindowRequested(url);
        return true;
    }
    // The pass is good for one use. If the page later navigates to the same address by itself,
    // m_ownLoad is empty and the app is asked. A redirect to a different address does not match
    // and is asked about too.
    if (!m_ownLoad.empty() && url == m_ownLoad) {
        m_ownLoad.clear();
        webkit_policy_decision_use(decision);
        return true;
    }
    if (url == "about:blank") {
        webkit_policy_decision_use(decision);
        return true;
    }
    const int64_t id = m_nextAsk++;
    m_decisions[id] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    send({ { "event", "decideAction" }, { "id", id }, { "url", url },
        { "redirect", static_cast<bool>(webkit_navigation_action_is_redirect(action)) } });
    return true;
}

void Page::newWindowRequested(const std::string& url)
{
    send({ { "event", "newWindow" }, { "url", url } });
}

// Settles a held decision with the app's answer. An unknown id is ignored, as happens when
// processTerminated has already settled that decision. The entry leaves the map before the engine
// is told, so the same decision cannot be settled twice.
void Page::answerPolicy(int64_t id, bool allow)
{
    const auto found = m_decisions.find(id);
    if (found == m_decisions.end())
        return;
    WebKitPolicyDecision* decision = found->second;
    m_decisions.erase(found);
    bool use = allow;
    // Only navigations have their scheme checked again here; an allowed response is used as it is.
    if (use && WEBKIT_IS_NAVIGATION_POLICY_DECISION(decision)) {
        WebKitNavigationAction* action
            = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!engineMayLoad(url)) {
            use = false;
            // Makes loadChanged treat the next end of load as a failed one, which sends no
            // "finished" after the "failed" told here. A new start of load clears the mark.
            m_loadFailed = true;
            send({ { "event", "failed" }, { "url", url }, { "error", "unsupported URL" } });
        }
    }
    if (use)
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    g_object_unref(decision);
}

// Tells the app of starts and ends, while keeping failed loads and the error page out of its
// sight. Take an unreachable server: loadFailed sets m_loadFailed and the error page to Loading.
// The first finish belongs to the failed load and only clears m_loadFailed; the error page's start
// is swallowed; its finish turns Loading into Shown. The next real start resets it to NotShown and
// is reported.
void Page::loadChanged(int event)
{
    const char* uri = webkit_web_view_get_uri(m_view);
    const std::string url = uri ? uri : "";
    // The failed load ends before its error page starts loading.
    if (event == WEBKIT_LOAD_FINISHED && std::exchange(m_loadFailed, false)) {
        refreshFrame(true);
        return;
    }
    if (m_errorPage == ErrorPage::Loading) {
        if (event == WEBKIT_LOAD_FINISHED) {
            m_errorPage = ErrorPage::Shown;
            refreshFrame(true);
        }
        return;
    }
    if (event == WEBKIT_LOAD_STARTED) {
        m_loadFailed = false;
        m_errorPage = ErrorPage::NotShown;
        send({ { "event", "started" }, { "url", url } });
        return;
    }
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    // The view's title property can lag behind the end of the load; the
    // document's own title cannot.
    struct FinishTag {
        Page* page;
        std::shared_ptr<bool> alive;
        // The address as it was when the load ended; the view may have moved on by the time the
        // title arrives.
        std::string url;
    };
    webkit_web_view_evaluate_javascript(m_view, "document.title", -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<FinishTag> tag(static_cast<FinishTag*>(data));
            // No error is asked for: a failed script gives no value, the title stays empty and
            // "finished" is sent all the same.
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            std::string title;
            if (value && jsc_value_is_string(value)) {
                gchar* text = jsc_value_to_string(value);
                title = text;
                g_free(text);
            }
            if (value)
                g_object_unref(value);
            if (!*tag->alive)
                return;
            tag->page->send({ { "event", "finished" }, { "url", tag->url }, { "title", title } });
            tag->page->refreshFrame(true);
        },
        new FinishTag { this, pageLives()[this], url });
}

// Gives the view the keyboard focus and installs the probe in the main frame. On focusout the
// probe waits for a zero timeout, because the element about to receive focus is not yet the active
// one during that event. It looks up its handler each time it reports, so the handler can be added
// after the script.
void Page::watchFocus()
{
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
    // Whether the focused element takes typing, told on every focus change:
    // the app raises its keyboard for it.
    static const char* const kProbe
        = "(function(){function editable(e){if(!e)return false;if(e.isContentEditable)return true;"
          "var t=e.tagName;if(t==='TEXTAREA')return !e.readOnly&&!e.disabled;if(t!=='INPUT')return false;"
          "return !e.readOnly&&!e.disabled&&!/^(button|submit|reset|checkbox|radio|file|image|range|color|hidden)$/i"
          ".test(e.type);}"
          "function tell(){var h=window.webkit&&window.webkit.messageHandlers&&window.webkit.messageHandlers."
          "ostrelFocus;if(h)h.postMessage(editable(document.activeElement));}"
          "document.addEventListener('focusin',tell,true);document.addEventListener('focusout',function(){"
          "setTimeout(tell,0);},true);})();";
    WebKitUserScript* script = webkit_user_script_new(kProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, script);
    webkit_user_script_unref(script);
    addHandler(kFocusHandler);
}

// The app hears of the failure before the error page starts loading. Both marks that loadChanged
// relies on are set in this call: m_loadFailed here, and Loading in showErrorPage when no server
// answered.
void Page::loadFailed(const char* uri, const char* message, bool byPolicy, bool unreachable)
{
    m_loadFailed = true;
    send({ { "event", "failed" }, { "url", uri ? uri : "" }, { "error", message ? message : "" },
        { "byPolicy", byPolicy } });
    if (unreachable)
        showErrorPage(uri, message);
}

// While the error page loads or is shown, title changes are its own and not those of the page the
// app asked for, so they are held back; progressChanged does the same.
void Page::titleChanged()
{
    if (m_errorPage != ErrorPage::NotShown)
        return;
    const char* title = webkit_web_view_get_title(m_view);
    send({ { "event", "title" }, { "title", title ? title : "" } });
}

void Page::progressChanged()
{
    if (m_errorPage != ErrorPage::NotShown)
        return;
    send({ { "event", "progress" }, { "value", webkit_web_view_get_estimated_load_progress(m_view) } });
}

void Page::responsivenessChanged()
{
    // A page that stopped answering (an endless script) is ended once it has
    // stayed silent for a while; the app hears it as the content process
    // ending. The grace keeps a page on a busy machine from being ended for
    // a slow moment.
    if (webkit_web_view_get_is_web_process_responsive(m_view) || m_hangCheckPending)
        return;
    // One check at a time: further notices during the wait start no second timer.
    m_hangCheckPending = true;
    struct HangTag {
        Page* page;
        std::shared_ptr<bool> alive;
    };
    g_timeout_add_seconds(
        kHangGraceSeconds,
        [](gpointer data) -> gboolean {
            std::unique_ptr<HangTag> tag(static_cast<HangTag*>(data));
            if (!*tag->alive)
                return G_SOURCE_REMOVE;
            // Cleared before the state is read, so that a later hang can start a new check. A
            // process that answers again by now is left running.
            tag->page->m_hangCheckPending = false;
            if (!webkit_web_view_get_is_web_process_responsive(tag->page->m_view))
                webkit_web_view_terminate_web_process(tag->page->m_view);
            return G_SOURCE_REMOVE;
        },
        new HangTag { this, pageLives()[this] });
}

// The parser is told not to throw, and text it cannot read becomes null. Messages of the focus
// handler are turned into "focus" events instead of being passed on, and a body other than true
// means not editable.
void Page::scriptMessage(const std::string& name, const std::string& bodyJson)
{
    nlohmann::json body = nlohmann::json::parse(bodyJson, nullptr, false);
    if (body.is_discarded())
        body = nullptr;
    if (name == kFocusHandler) {
        send({ { "event", "focus" }, { "editable", body.is_boolean() && body.get<bool>() } });
        return;
    }
    send({ { "event", "message" }, { "name", name }, { "body", body } });
}

// Holds an alert or confirm open for the app: the added reference keeps the dialog alive after the
// signal, and the page's script stays blocked until answerDialog closes it.
bool Page::scriptDialog(WebKitScriptDialog* dialog)
{
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) {
        // Prompts and leave-page questions have no owner hook: they answer
        // "no" at once.
        webkit_script_dialog_close(dialog);
        return true;
    }
    const int64_t id = m_nextAsk++;
    m_dialogs[id] = webkit_script_dialog_ref(dialog);
    send({ { "event", "dialog" }, { "id", id }, { "kind", type == WEBKIT_SCRIPT_DIALOG_ALERT ? "alert" : "confirm" },
        { "message", webkit_script_dialog_get_message(dialog) } });
    return true;
}

// Answers a held dialog; an unknown id is ignored. The choice must be set before closing, as
// closing is what lets the script continue with it. An alert has no choice to set and is just
// closed.
void Page::answerDialog(int64_t id, bool answer)
{
    const auto found = m_dialogs.find(id);
    if (found == m_dialogs.end())
        return;
    WebKitScriptDialog* dialog = found->second;
    m_dialogs.erase(found);
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, answer);
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
    // The script runs on from here and may change the page, so a new picture is asked for.
    refreshFrame();
}

// The decisions belonged to loads of the process that ended, so they are settled here without the
// app. Its answers to those ids find nothing in the map afterwards.
void Page::processTerminated(const char* reason)
{
    for (auto& [id, decision] : m_decisions) {
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
    }
    m_decisions.clear();
    send({ { "event", "terminated" }, { "reason", reason } });
}

void Page::evaluated(int64_t id, const std::string& json, const std::string& error, bool failed)
{
    nlohmann::json result = nlohmann::json::parse(json, nullptr, false);
    if (result.is_discarded())
        result = nullptr;
    nlohmann::json event { { "event", "evaluated" }, { "id", id }, { "result", result } };
    if (failed)
        event["error"] = error;
    send(event);
    // The script may have changed what is shown. The request is not forced, so a picture that
    // stayed the same is not sent.
    refreshFrame();
}

// Asks for a picture, with at most one snapshot under way. An unforced call during that time is
// dropped, as the regular refresh timer will call again. A forced one sets m_refreshAfter, so the
// picture under way is thrown away and a new one taken. If request 6 arrives while a picture for 5
// is pending, only the second picture is sent, and it answers 6.
void Page::refreshFrame(bool force)
{
    if (force)
        m_forceNext = true;
    if (m_snapshotPending) {
        // The picture under way may have been taken before what this one
        // is asked for (a new background, a finished load): a fresh one
        // is taken in its place.
        m_refreshAfter = m_refreshAfter || force;
        return;
    }
    m_snapshotPending = true;
    auto* tag = new SnapshotTag { this, pageLives()[this], m_frameRequest };
    // A transparent page's picture keeps its alpha, to be laid over what is
    // behind the view.
    const auto options = m_transparent ? WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND : WEBKIT_SNAPSHOT_OPTIONS_NONE;
    webkit_web_view_get_snapshot(m_view, WEBKIT_SNAPSHOT_REGION_VISIBLE, options, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<SnapshotTag> tag(static_cast<SnapshotTag*>(data));
            GError* error = nullptr;
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (error)
                g_error_free(error);
            // Reading the flag also clears it, so one discarded picture leads to one new snapshot,
            // however many forced calls came in between.
            if (*tag->alive && std::exchange(tag->page->m_refreshAfter, false)) {
                // Outdated by what was asked meanwhile: a fresh picture
                // replaces it.
                tag->page->m_snapshotPending = false;
                tag->page->refreshFrame(true);
            } else if (*tag->alive)
                tag->page->snapshotReady(surface, tag->answers);
            // The surface belongs to this callback and goes away here, which is why snapshotReady
            // copies the pixels out of it.
            if (surface)
                cairo_surface_destroy(surface);
        },
        tag);
}

// Sends a finished picture if it differs from the last one sent or was forced. The pending mark is
// cleared before anything can return, because a failed snapshot would otherwise block all later
// ones. A failure leaves m_forceNext set, so the forced picture is still owed and the next good
// one goes out.
void Page::snapshotReady(void* opaqueSurface, int64_t answers)
{
    m_snapshotPending = false;
    auto* surface = static_cast<cairo_surface_t*>(opaqueSurface);
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return;
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(surface));
    std::string pixels;
    // Rows in the surface may be padded, so each starts a stride after the one before; only width
    // times 4 bytes of each are copied, and the app receives rows without gaps.
    pixels.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        pixels.append(data + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4);
    // FNV-1a over the pixels: an unchanged picture is not sent again.
    uint64_t hash = 1469598103934665603ull;
    for (const char byte : pixels)
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
    if (hash == m_lastFrameHash && !m_forceNext)
        return;
    m_forceNext = false;
    m_lastFrameHash = hash;
    // "answers": the picture was taken after every request up to that id,
    // so it shows what the page's scripts did before those requests.
    send({ { "event", "frame" }, { "width", width }, { "height", height }, { "scale", m_scale }, { "answers", answers } },
        pixels);
    // Read only after a picture was sent, so an unchanged page costs no script run on each
    // refresh.
    sendPageText();
}

// Reads the page's visible text with a script and sends it when it differs from the text sent
// last. A page without a body, or a script that fails, counts as empty text.
void Page::sendPageText()
{
    // The words the picture shows, for the app's automation and inspection
    // (finding a text on screen works for pages as for labels).
    struct TextTag {
        Page* page;
        std::shared_ptr<bool> alive;
    };
    webkit_web_view_evaluate_javascript(m_view, "document.body ? document.body.innerText : ''", -1, nullptr, nullptr,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<TextTag> tag(static_cast<TextTag*>(data));
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            std::string text;
            if (value && jsc_value_is_string(value)) {
                gchar* chars = jsc_value_to_string(value);
                text = chars;
                g_free(chars);
            }
            if (value)
                g_object_unref(value);
            if (!*tag->alive || text == tag->page->m_pageText)
                return;
            tag->page->m_pageText = text;
            tag->page->send({ { "event", "pageText" }, { "text", text } });
        },
        new TextTag { this, pageLives()[this] });
}

} // namespace webhost
