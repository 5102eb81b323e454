#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitScriptDialog WebKitScriptDialog;

namespace ui::webwire {
}

namespace webhost {

namespace webwire = ui::webwire;

// One web view of the app: a WebKit view in an offscreen window that lays
// out in the app's points and draws at the screen's scale, so the page's
// devicePixelRatio is the screen's and its pictures are sharp. Commands come
// from the app by name; events go back over the channel with the view's id.
class Page {
public:
    // A related view, when given, lends the page its running web process.
    Page(int64_t id, WebKitWebContext* context, WebKitWebView* related, const nlohmann::json& create, int channelFd);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    void handle(const std::string& command, const nlohmann::json& header);
    // Takes a picture of the page and sends it when it changed since the
    // last one sent (or when forced).
    void refreshFrame(bool force = false);

    // Signal handlers (public for the C callbacks).
    bool decidePolicy(WebKitPolicyDecision* decision, int type);
    // A link or a script asks for `url` in a new window.
    void newWindowRequested(const std::string& url);
    void loadChanged(int event);
    // Reports the failure; one that reached no server also shows the error
    // page.
    void loadFailed(const char* uri, const char* message, bool byPolicy, bool unreachable);
    void titleChanged();
    void progressChanged();
    void scriptMessage(const std::string& name, const std::string& bodyJson);
    bool scriptDialog(WebKitScriptDialog* dialog);
    void processTerminated(const char* reason);
    void responsivenessChanged();
    void snapshotReady(void* surface, int64_t answers);
    void evaluated(int64_t id, const std::string& json, const std::string& error, bool failed);

private:
    void send(nlohmann::json event, const std::string& payload = {});
    void load(const nlohmann::json& header);
    void resize(double width, double height, double scale);
    // A transparent page lets what is behind the view show where the page
    // draws no background of its own.
    void setTransparent(bool transparent);
    // Shows the reason and the address of a load that could not reach its
    // server in the page's place, as a browser does.
    void showErrorPage(const char* uri, const char* message);
    void addHandler(const std::string& name);
    void addUserScript(const nlohmann::json& script);
    void answerPolicy(int64_t id, bool allow);
    void answerDialog(int64_t id, bool answer);
    void touch(const std::string& phase, double x, double y);
    void text(const std::string& text);
    void key(const std::string& name);
    void clickAt(double x, double y);
    void scrollBy(double dx, double dy, double x, double y);
    void sendKey(unsigned keyval);
    void watchFocus();
    void sendPageText();

    int64_t m_id;
    int m_channel;
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    WebKitUserContentManager* m_content = nullptr;
    double m_width = 0;
    double m_height = 0;
    double m_scale = 1;
    // The display draws at a whole scale; the page is zoomed by what the
    // screen's scale has beyond it (1 for a whole scale), so the widget's
    // size and its events are in points times this.
    int m_deviceScale = 1;
    double m_zoom = 1;
    bool m_transparent = false;
    // The error page of a failed load is the engine's own: its load is not
    // reported to the app, nor its title or progress while it is shown.
    enum class ErrorPage { NotShown, Loading, Shown };
    ErrorPage m_errorPage = ErrorPage::NotShown;
    // Navigations the app itself asked for were decided on its side already.
    std::string m_ownLoad;
    std::map<int64_t, WebKitPolicyDecision*> m_decisions;
    std::map<int64_t, WebKitScriptDialog*> m_dialogs;
    int64_t m_nextAsk = 1;
    long m_lastStatus = 0;
    // Set when the load under way failed: the engine still reports its end,
    // which must not pass for the end of the next load.
    bool m_loadFailed = false;
    // A touch becomes a tap when it ends where it began, a scroll once it
    // moved.
    double m_touchX = 0;
    double m_touchY = 0;
    bool m_touchMoved = false;
    bool m_snapshotPending = false;
    bool m_forceNext = false;
    // A forced picture was asked for while one was being taken.
    bool m_refreshAfter = false;
    // The id of the last picture request the app made ("frame" command).
    int64_t m_frameRequest = 0;
    uint64_t m_lastFrameHash = 0;
    std::string m_pageText;
    bool m_hangCheckPending = false;
};

} // namespace webhost
