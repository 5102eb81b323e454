#include "os/host/DesktopURLOpener.h"

#include "os/foundation/SystemLog.h"
#include "os/host/ProgramLauncher.h"

#include <algorithm>
#include <cctype>

namespace host {
namespace {

constexpr const char* kBrowserOpener = "xdg-open";

// Whether the URL is an http or https address the browser may be given: the
// scheme (in any case) before "://", a host after it, and no control
// characters or spaces, which no valid address holds and which could make
// the opener read the address as something else.
bool isWebAddress(const std::string& url)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon + 3 >= url.size())
        return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https")
        return false;
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; });
}

} // namespace

bool DesktopURLOpener::open(const std::string& url)
{
    if (!isWebAddress(url))
        return false;
    const std::string opener = m_launcher.findProgram(kBrowserOpener);
    if (opener.empty()) {
        foundation::systemLog("host: no xdg-open; the address is not opened in a browser");
        return false;
    }
    return m_launcher.launch(opener, { opener, url });
}

} // namespace host
