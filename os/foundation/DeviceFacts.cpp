// The locale and machine facts of Device, read from the process environment
// and from Linux unless a program or test has set them.

#include "os/foundation/Device.h"

#include "os/foundation/UserDefaults.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace foundation {
namespace {

// The locale name that the C library uses for messages.
std::string environmentLocaleName()
{
    // The order is the precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. A variable
    // set to an empty string counts as unset, so an empty LC_ALL lets LANG decide.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

// "zh_CN.UTF-8@euro" gives "zh" and "CN"; "C" and "POSIX" have no parts.
std::pair<std::string, std::string> localeParts(std::string_view locale)
{
    // Cuts the encoding and modifier first, so that "C.UTF-8" is recognised as "C" below. With
    // neither sign present, find_first_of gives npos and substr keeps the whole name.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return { "en", "" };
    const size_t bar = locale.find('_');
    // A name without a region, such as "de", is all language.
    if (bar == std::string_view::npos)
        return { std::string(locale), "" };
    return { std::string(locale.substr(0, bar)), std::string(locale.substr(bar + 1)) };
}

// LANGUAGE is a colon-separated list in order of preference; empty entries are dropped, so
// "zh_CN::en" yields two tags. When it gives none, the single locale name stands in, so the result
// has at least one entry.
std::vector<std::string> environmentPreferredLanguages()
{
    std::vector<std::string> tags;
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::stringstream entries(list);
        for (std::string entry; std::getline(entries, entry, ':');)
            if (!entry.empty())
                tags.push_back(languageTagFromLocale(entry));
    }
    if (tags.empty())
        tags.push_back(languageTagFromLocale(environmentLocaleName()));
    return tags;
}

std::optional<long> readBootTime()
{
    std::ifstream stat("/proc/stat");
    for (std::string line; std::getline(stat, line);) {
        if (line.rfind("btime ", 0) != 0)
            continue;
        char* end = nullptr;
        // The number starts after the 6 characters of "btime ". If strtol leaves end there, no
        // digits were found and the search goes on with the next line.
        const long seconds = std::strtol(line.c_str() + 6, &end, 10);
        if (end != line.c_str() + 6)
            return seconds;
    }
    return std::nullopt;
}

// Mount sources escape spaces and the like as octal "\040".
std::string unescapeMountField(std::string_view field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // Only a backslash with three octal digits after it is an escape; any other backslash is
        // copied as it stands. For "\040", octal 40 is 32, a space; i moves on by 3 and the loop
        // adds 1, passing all four characters.
        if (field[i] == '\\' && i + 3 < field.size()
            && field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
            text += static_cast<char>(std::stoi(std::string(field.substr(i + 1, 3)), nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// The source of the last mount on "/", the one in effect.
std::optional<std::string> readRootMountSource()
{
    std::ifstream mounts("/proc/self/mounts");
    std::optional<std::string> source;
    // Reads to the end without stopping at the first match, since a later mount on "/" covers the
    // earlier ones. The first field of a line is the source, the second the mount point.
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string device, target;
        if (fields >> device >> target && target == "/")
            source = unescapeMountField(device);
    }
    return source;
}

} // namespace

std::string Device::localeCountryCode() const
{
    std::lock_guard lock(m_mutex);
    // The test is whether a code was set, not whether it has text: a code set to "" is returned as
    // "" and hides the environment. While unset, the environment is read anew at each call.
    return m_countryCode ? *m_countryCode : localeParts(environmentLocaleName()).second;
}

void Device::setLocaleCountryCode(std::string code)
{
    std::lock_guard lock(m_mutex);
    m_countryCode = std::move(code);
}

std::string Device::localeLanguageCode() const
{
    std::lock_guard lock(m_mutex);
    return m_languageCode ? *m_languageCode : localeParts(environmentLocaleName()).first;
}

void Device::setLocaleLanguageCode(std::string code)
{
    std::lock_guard lock(m_mutex);
    m_languageCode = std::move(code);
}

std::vector<std::string> Device::preferredLanguages() const
{
    std::lock_guard lock(m_mutex);
    return m_preferredLanguages ? *m_preferredLanguages : environmentPreferredLanguages();
}

void Device::setPreferredLanguages(std::vector<std::string> languages)
{
    std::lock_guard lock(m_mutex);
    m_preferredLanguages = std::move(languages);
}

long Device::timeZoneSecondsFromGMT() const
{
    std::lock_guard lock(m_mutex);
    if (m_timeZoneSeconds)
        return *m_timeZoneSeconds;
    // Reads TZ again, so that a zone changed while running counts.
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (!localtime_r(&now, &local))
        return 0;
    // tm_gmtoff already includes daylight saving for this moment; a zone 8 hours east gives 28800.
    return local.tm_gmtoff;
}

void Device::setTimeZoneSecondsFromGMT(long seconds)
{
    std::lock_guard lock(m_mutex);
    m_timeZoneSeconds = seconds;
}

std::optional<long> Device::bootTimeSeconds() const
{
    std::lock_guard lock(m_mutex);
    // The outer optional says whether an answer was set, the inner one is that answer. So a set
    // "absent" is returned as absent and does not fall back to /proc/stat.
    return m_bootTime ? *m_bootTime : readBootTime();
}

void Device::setBootTimeSeconds(std::optional<long> seconds)
{
    std::lock_guard lock(m_mutex);
    m_bootTime = seconds;
}

int64_t Device::physicalMemory() const
{
    std::lock_guard lock(m_mutex);
    if (m_physicalMemory)
        return *m_physicalMemory;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure, hence the checks; 0 then means unknown. The cast comes before
    // the product so that it is computed in 64 bits: 4194304 pages of 4096 bytes are 17179869184.
    return pages > 0 && pageSize > 0 ? static_cast<int64_t>(pages) * pageSize : 0;
}

void Device::setPhysicalMemory(int64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_physicalMemory = bytes;
}

std::optional<int64_t> Device::fileSystemSize(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    // A size set by hand answers for every path, even one that does not exist.
    if (m_fileSystemSize)
        return *m_fileSystemSize;
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0)
        return std::nullopt;
    // f_blocks counts units of f_frsize, not of f_bsize, which may differ.
    return static_cast<int64_t>(info.f_blocks) * static_cast<int64_t>(info.f_frsize);
}

void Device::setFileSystemSize(std::optional<int64_t> bytes)
{
    std::lock_guard lock(m_mutex);
    m_fileSystemSize = bytes;
}

std::optional<timespec> Device::birthTime(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    // An entry holding no time still counts as found, which is how a path is made to look
    // unreadable.
    if (auto set = m_birthTimes.find(path); set != m_birthTimes.end())
        return set->second;
    struct statx info {};
    // statx may succeed on a file system that records no creation time, so the returned mask must
    // be checked too. The flags of 0 make it follow symbolic links.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME))
        return std::nullopt;
    return timespec { static_cast<time_t>(info.stx_btime.tv_sec), static_cast<long>(info.stx_btime.tv_nsec) };
}

void Device::setBirthTime(const std::string& path, std::optional<timespec> time)
{
    std::lock_guard lock(m_mutex);
    // The key is the exact text of the path; another spelling of the same file does not match it.
    m_birthTimes[path] = time;
}

std::optional<std::string> Device::rootMountSource() const
{
    std::lock_guard lock(m_mutex);
    // Two optionals as in bootTimeSeconds(): setting an absent source hides the real mount table.
    return m_rootMountSource ? *m_rootMountSource : readRootMountSource();
}

void Device::setRootMountSource(std::optional<std::string> source)
{
    std::lock_guard lock(m_mutex);
    m_rootMountSource = std::move(source);
}

std::optional<std::string> Device::searchAdsAttributionToken() const
{
    std::lock_guard lock(m_mutex);
    return m_searchAdsToken;
}

void Device::setSearchAdsAttributionToken(std::optional<std::string> token)
{
    std::lock_guard lock(m_mutex);
    // A single optional suffices here: nothing is read from the system, so setting an absent token
    // equals the default.
    m_searchAdsToken = std::move(token);
}

std::string Device::hardwareModel() const
{
    std::lock_guard lock(m_mutex);
    return m_hardwareModel;
}

void Device::setHardwareModel(std::string model)
{
    std::lock_guard lock(m_mutex);
    m_hardwareModel = std::move(model);
}

} // namespace foundation
