/*
 * Derives the game's entry address and its cache folder from one resource host setting, so both
 * follow the same value. Trailing slashes are stripped from the host first because kGamePath
 * begins with one.
 */
#include "app/AppSettings.h"

#include "os/foundation/Sandbox.h"
#include "os/foundation/Settings.h"

namespace app {

std::string AppSettings::resourceHost()
{
    std::string host = foundation::Settings::shared().stringForKey(kResourceHostKey);
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

std::string AppSettings::entryURL()
{
    return resourceHost() + kGamePath + "/index.html";
}

std::string AppSettings::hostOf(const std::string& url)
{
    const size_t separator = url.find("://");
    if (separator == std::string::npos)
        return {};
    const size_t start = separator + 3;
    const size_t end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string AppSettings::preloadPath()
{
    return foundation::documentsDirectory() + "/sdcard/ostrelGame/https/" + hostOf(resourceHost()) + kGamePath;
}

std::string AppSettings::gameId()
{
    return foundation::Settings::shared().stringForKey(kGameIdKey);
}

std::string AppSettings::sdkTag()
{
    return foundation::Settings::shared().stringForKey(kSdkTagKey);
}

} // namespace app
