// The page shown in place of one that could not be loaded: the engine's
// own HTML, with the failing address and the reason, as a browser shows it.

#include "os/ui/webhost/WebHostPage.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace webhost {
namespace {

// The address and the reason come from outside (the page's links, the
// network's messages): they are escaped as text.
std::string escaped(const char* text)
{
    gchar* markup = g_markup_escape_text(text ? text : "", -1);
    std::string result = markup;
    g_free(markup);
    return result;
}

// Its own background and colours, so that it reads on a transparent view
// too.
std::string errorPageHtml(const char* uri, const char* message)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><style>"
           "html{background:#f2f2f2;color:#333;font:15px sans-serif}body{margin:16px}"
           "h1{font-size:20px;margin:0 0 12px}p{margin:0 0 8px;overflow-wrap:anywhere}.address{color:#666}"
           "</style></head><body><h1>This page cannot be opened</h1><p class=\"address\">"
        + escaped(uri) + "</p><p>" + escaped(message) + "</p></body></html>";
}

} // namespace

void Page::showErrorPage(const char* uri, const char* message)
{
    // The error page stands at the failed address, as a browser's does. The
    // engine loads it without asking for any policy decision.
    m_errorPage = ErrorPage::Loading;
    webkit_web_view_load_alternate_html(m_view, errorPageHtml(uri, message).c_str(), uri, nullptr);
}

} // namespace webhost
