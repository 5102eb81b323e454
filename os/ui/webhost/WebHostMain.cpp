// ostrel-webhost: runs the web engine (WebKitGTK) for the app's web views in
// a process of its own, so that GTK's main loop and the engine's libraries
// stay out of the app and a crash or hang here only ends the pages.
//
// The app starts it with one end of a socket pair as file descriptor 3 and
// speaks the framing of os/ui/WebHostWire.h. Every page is drawn offscreen
// and sent to the app as pixels; the app decides every navigation, so this
// process never opens an address, a scheme or a window by itself.

#include "os/ui/WebHostWire.h"
#include "os/ui/webhost/WebHostDisplay.h"
#include "os/ui/webhost/WebHostPage.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <sys/prctl.h>
#include <csignal>

namespace webhost {
namespace {

constexpr int kChannelFd = 3;

struct Host {
    WebKitWebContext* context = nullptr;
    std::map<int64_t, std::unique_ptr<Page>> pages;
    // Once the app asked for it, a hidden view whose web process is already
    // running: the next page is made related to it and so starts in that
    // process instead of launching its own; then another spare is made.
    bool keepSpare = false;
    WebKitWebView* spare = nullptr;
    guint spareTimer = 0;
};

Host& host()
{
    static Host instance;
    return instance;
}

void createContext(const nlohmann::json& hello)
{
    const std::string data = hello.value("dataDirectory", std::string());
    const std::string cache = hello.value("cacheDirectory", std::string());
    g_mkdir_with_parents(data.c_str(), 0700);
    g_mkdir_with_parents(cache.c_str(), 0700);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    host().context = webkit_web_context_new_with_website_data_manager(manager);
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager);
    const std::string cookieFile = data + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(cookies, cookieFile.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_object_unref(manager);
    webkit_web_context_set_cache_model(host().context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (sandboxCanRun()) {
        webkit_web_context_set_sandbox_enabled(host().context, TRUE);
        webkit_web_context_add_path_to_sandbox(host().context, data.c_str(), FALSE);
        webkit_web_context_add_path_to_sandbox(host().context, cache.c_str(), FALSE);
    } else {
        std::fprintf(stderr,
            "ostrel-webhost: the web process sandbox cannot run here (no user namespaces, or running as root in a "
            "container); pages run without it\n");
    }
}

void makeSpare()
{
    if (!host().context || host().spare)
        return;
    host().spare = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(host().context)));
    // Any load launches the view's web process.
    webkit_web_view_load_uri(host().spare, "about:blank");
}

// The spare view, handed over to a page being made; null when none is
// ready. The next one is made a little later, so that its process does not
// start while the page it was taken for loads and draws.
WebKitWebView* takeSpare()
{
    WebKitWebView* spare = std::exchange(host().spare, nullptr);
    if (host().keepSpare && !host().spareTimer) {
        host().spareTimer = g_timeout_add_seconds(2, [](gpointer) {
            host().spareTimer = 0;
            makeSpare();
            return G_SOURCE_REMOVE;
        }, nullptr);
    }
    return spare;
}

void dropSpare(WebKitWebView* spare)
{
    if (!spare)
        return;
    gtk_widget_destroy(GTK_WIDGET(spare));
    g_object_unref(spare);
}

Page* findPage(const nlohmann::json& header)
{
    const auto found = host().pages.find(header.value("view", int64_t(0)));
    return found == host().pages.end() ? nullptr : found->second.get();
}

void handle(const webwire::Message& message)
{
    const nlohmann::json& h = message.header;
    const std::string command = h.value("command", std::string());
    if (command == "hello") {
        if (!host().context)
            createContext(h);
        webwire::send(kChannelFd, { { "event", "ready" } });
        return;
    }
    if (command == "prewarm") {
        if (!host().context)
            return;
        // The spare's view takes the display's scale when it is made.
        useDeviceScale(h.value("scale", 1.0));
        host().keepSpare = true;
        makeSpare();
        return;
    }
    if (command == "create") {
        if (!host().context)
            return;
        const int64_t id = h.value("view", int64_t(0));
        WebKitWebView* spare = takeSpare();
        host().pages[id] = std::make_unique<Page>(id, host().context, spare, h, kChannelFd);
        dropSpare(spare);
        return;
    }
    if (command == "destroy") {
        host().pages.erase(h.value("view", int64_t(0)));
        return;
    }
    if (Page* page = findPage(h))
        page->handle(command, h);
}

gboolean onChannel(gint fd, GIOCondition condition, gpointer)
{
    webwire::Message message;
    if ((condition & (G_IO_HUP | G_IO_ERR)) && !(condition & G_IO_IN)) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    if (!webwire::receive(fd, message)) {
        // The app is gone (or spoke garbage): nothing is left to draw for.
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    handle(message);
    return G_SOURCE_CONTINUE;
}

gboolean onRefresh(gpointer)
{
    for (auto& [id, page] : host().pages)
        page->refreshFrame();
    return G_SOURCE_CONTINUE;
}

} // namespace
} // namespace webhost

int main(int argc, char** argv)
{
    // Ends with the app even when the app could not say goodbye.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGPIPE, SIG_IGN);
    webhost::Display display;
    if (!display.open()) {
        std::fprintf(stderr, "ostrel-webhost: no display could be opened or started\n");
        return 1;
    }
    // No accessibility bus is wanted for offscreen pages (and none runs
    // headless): without this every web process warns that it found none.
    setenv("NO_AT_BRIDGE", "1", 1);
    gtk_init(&argc, &argv);
    g_unix_fd_add(webhost::kChannelFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), webhost::onChannel,
        nullptr);
    // Pages change by themselves (scripts, images arriving): a changed
    // picture is sent at most this often; an unchanged one is not sent.
    g_timeout_add(100, webhost::onRefresh, nullptr);
    gtk_main();
    webhost::host().pages.clear();
    webhost::dropSpare(std::exchange(webhost::host().spare, nullptr));
    return 0;
}
