// Open-URL hand-off and the clean quit.

#include "os/ui/Application.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"

#include <algorithm>
#include <cctype>

namespace ui {

namespace {

std::string lowered(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The scheme before ":", lower case; empty when the text has none.
std::string schemeOf(const std::string& url)
{
    const size_t colon = url.find(':');
    // A colon in first place leaves no scheme, and ruling it out here makes scheme[0] below a real
    // character.
    if (colon == std::string::npos || colon == 0)
        return {};
    const std::string scheme = url.substr(0, colon);
    const bool valid = std::isalpha(static_cast<unsigned char>(scheme[0]))
        && std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '+' || c == '-' || c == '.';
           });
    return valid ? lowered(scheme) : std::string();
}

} // namespace

bool Application::isStatusBarHidden() const
{
    std::lock_guard lock(m_mutex);
    return m_statusBarHidden;
}

void Application::setStatusBarHidden(bool hidden)
{
    std::lock_guard lock(m_mutex);
    m_statusBarHidden = hidden;
}

bool Application::canOpenURL(const std::string& url) const
{
    const std::string scheme = schemeOf(url);
    if (scheme.empty())
        return false;
    if (scheme == "http" || scheme == "https")
        return true;
    std::lock_guard lock(m_mutex);
    // Installed schemes are stored as given and lowered at each comparison, so "MyGame" matches
    // "mygame:start". An entry must not include the colon, since schemeOf cuts it off.
    return std::any_of(m_installedSchemes.begin(), m_installedSchemes.end(),
        [&](const std::string& installed) { return lowered(installed) == scheme; });
}

void Application::setInstalledSchemes(std::vector<std::string> schemes)
{
    std::lock_guard lock(m_mutex);
    m_installedSchemes = std::move(schemes);
}

bool Application::openURL(const std::string& url)
{
    // A copy, so the call still has its handler if another thread replaces it meanwhile. The lock
    // must also end before canOpenURL, which takes the same non-recursive mutex.
    std::function<bool(const std::string&)> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_openURLHandler;
    }
    // The handler runs outside the lock: it may start a program and must not
    // hold up other threads asking about the application.
    bool opened = canOpenURL(url);
    // A refused URL never reaches the handler.
    if (opened && handler)
        opened = handler(url);
    {
        // The request is added once the handler has answered, so a URL opened from inside the
        // handler is listed before the outer one.
        std::lock_guard lock(m_mutex);
        m_openURLRequests.push_back({ url, opened });
    }
    foundation::Transcript::shared().record("open-url", { { "url", url }, { "opened", opened } });
    return opened;
}

void Application::openURL(const std::string& url, std::function<void(bool success)> completionHandler)
{
    const bool opened = openURL(url);
    // A refused URL is reported here too, with false. The answer is captured by value because this
    // call has returned by the time the handler runs.
    if (completionHandler)
        foundation::RunLoop::main().post([completionHandler = std::move(completionHandler), opened] {
            completionHandler(opened);
        });
}

void Application::setOpenURLHandler(std::function<bool(const std::string& url)> handler)
{
    std::lock_guard lock(m_mutex);
    m_openURLHandler = std::move(handler);
}

std::vector<OpenURLRequest> Application::openURLRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_openURLRequests;
}

void Application::terminate(int status)
{
    // Copied out so that the handler runs without the lock and may itself call methods that take
    // it.
    std::function<void(int)> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_terminateHandler;
    }
    // Recorded before the handler runs, so the entry does not depend on what the handler does.
    foundation::Transcript::shared().record("terminate", { { "status", status } });
    if (handler)
        handler(status);
}

void Application::setTerminateHandler(std::function<void(int status)> handler)
{
    std::lock_guard lock(m_mutex);
    m_terminateHandler = std::move(handler);
}

} // namespace ui
