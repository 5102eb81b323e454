#include "engine/net/CacheFreshness.h"

#include "engine/net/HttpDate.h"
#include "engine/net/HttpResponseHeader.h"
#include "os/foundation/Clock.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <limits>

namespace ostrel {
namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

int32_t readMaxAge(std::string_view text)
{
    const std::string digits(trimWhitespace(text));
    errno = 0;
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    if (value < 0)
        return 0;
    if (value >= INT32_MAX || errno == ERANGE)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

std::optional<int64_t> readDateSeconds(const HttpResponseHeader& headers, std::string_view name)
{
    const auto found = headers.find(name);
    if (found == headers.end())
        return std::nullopt;
    // HTTP dates are always in GMT, also the asctime form that names no zone.
    const auto micros = parseHttpDate(found->second, DateWithoutZone::kUtc);
    if (!micros)
        return std::nullopt;
    // Whole seconds, rounded down also before 1970.
    int64_t seconds = *micros / kMicrosPerSecond;
    if (*micros % kMicrosPerSecond < 0)
        --seconds;
    return seconds;
}

// A whole decimal number and nothing else (blanks aside), in the range of
// the type; none for any other text.
template <class Integer>
std::optional<Integer> parseDecimal(std::string_view text)
{
    const std::string digits(trimWhitespace(text));
    if (digits.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, 10);
    if (errno == ERANGE || end != digits.c_str() + digits.size() || value < std::numeric_limits<Integer>::min()
        || value > std::numeric_limits<Integer>::max())
        return std::nullopt;
    return static_cast<Integer>(value);
}

std::optional<int64_t> readDecimal(const HttpResponseHeader& headers, std::string_view name)
{
    const auto found = headers.find(name);
    if (found == headers.end())
        return std::nullopt;
    return parseDecimal<int64_t>(found->second);
}

// The engine's own time stamps are written from the clock when a response is
// stored, so a usable one is a whole number of seconds from 0 up to now. Any
// other value (text, a number out of range, a time still to come after the
// clock was set back or the file was edited) cannot say how old the copy
// is, and the copy counts as stale rather than fresh for an unknown time.
bool hasUnusableStamp(const HttpResponseHeader& headers, const FreshnessContext& context)
{
    for (const char* name : { "Ostrel-Response-Time", "Ostrel-Save-Time" }) {
        if (headers.find(name) == headers.end())
            continue;
        const auto stamp = readDecimal(headers, name);
        if (!stamp || *stamp < 0 || *stamp > context.now)
            return true;
    }
    return false;
}

// The time the cached file was saved: the stored save time, else the file's
// modification time; none when the file's time lies after now (the same
// reasoning as for the stamps).
std::optional<int64_t> saveTimeOf(const HttpResponseHeader& headers, const FreshnessContext& context)
{
    const auto saved = getSaveTime(headers);
    if (saved && *saved > 0)
        return *saved;
    if (context.modificationTime > context.now)
        return std::nullopt;
    return context.modificationTime;
}

// Sums and differences of times that stay within 64 bits whatever the
// inputs: past either end they stop at it.
int64_t addSaturated(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

int64_t subtractSaturated(int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return difference;
}

// Fresh by "Expires": the lifetime the server gave is Expires - Date, and the
// stored response has aged by now - response time.
bool freshByExpires(const HttpResponseHeader& headers, const FreshnessContext& context, int64_t expires)
{
    const auto responseTime = getResponseTime(headers);
    const auto savedAt = saveTimeOf(headers, context);
    if (!responseTime && !savedAt)
        return false;
    const int64_t received = responseTime ? *responseTime : *savedAt;
    const auto dateHeader = getDate(headers);
    const int64_t date = dateHeader ? *dateHeader : received;
    if (expires <= date)
        return false;
    return subtractSaturated(context.now, received) < subtractSaturated(expires, date);
}

// Without an explicit lifetime a stored 200 stays fresh for a tenth of the
// time between its last modification and the response.
bool heuristicLifetimeLeft(const HttpResponseHeader& headers, const FreshnessContext& context, bool hadControl)
{
    const auto lastModified = getLastModified(headers);
    if (!lastModified)
        return hadControl;
    const auto responseTime = getResponseTime(headers);
    const auto savedAt = saveTimeOf(headers, context);
    if (!savedAt)
        return false;
    const auto dateHeader = getDate(headers);
    const int64_t date = dateHeader ? *dateHeader : (responseTime ? *responseTime : *savedAt);
    if (*lastModified > date)
        return true;
    return addSaturated(*savedAt, subtractSaturated(date, *lastModified) / 10) >= context.now;
}

} // namespace

void parseCacheControl(CacheControl& control, std::string_view text)
{
    while (!text.empty()) {
        const size_t comma = text.find(',');
        std::string_view piece = trimWhitespace(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const size_t equals = piece.find('=');
        const std::string_view name = trimWhitespace(piece.substr(0, equals));
        if (equalsIgnoringAsciiCase(name, "max-age")) {
            if (equals != std::string_view::npos) {
                control.flags |= kCacheMaxAge;
                control.maxAge = readMaxAge(piece.substr(equals + 1));
            }
        } else if (equalsIgnoringAsciiCase(name, "must-revalidate")) {
            control.flags |= kCacheMustRevalidate;
        } else if (equalsIgnoringAsciiCase(name, "no-cache")) {
            control.flags |= kCacheNoCache;
        } else if (equalsIgnoringAsciiCase(name, "no-store")) {
            control.flags |= kCacheNoStore;
        }
    }
}

long getResponseCode(const HttpResponseHeader& headers)
{
    const auto found = headers.find("Ostrel-Response-Code");
    if (found == headers.end() || found->second.empty())
        return 200;
    // Only this engine writes the code (301); anything that is no plain
    // number is no code it wrote.
    return parseDecimal<int32_t>(found->second).value_or(0);
}

std::optional<std::string> getLocation(const HttpResponseHeader& headers)
{
    const auto found = headers.find("Location");
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

std::optional<int64_t> getDate(const HttpResponseHeader& headers) { return readDateSeconds(headers, "Date"); }
std::optional<int64_t> getExpires(const HttpResponseHeader& headers) { return readDateSeconds(headers, "Expires"); }
std::optional<int64_t> getLastModified(const HttpResponseHeader& headers)
{
    return readDateSeconds(headers, "Last-Modified");
}
std::optional<int64_t> getResponseTime(const HttpResponseHeader& headers)
{
    return readDecimal(headers, "Ostrel-Response-Time");
}
std::optional<int64_t> getSaveTime(const HttpResponseHeader& headers)
{
    return readDecimal(headers, "Ostrel-Save-Time");
}

bool getCacheControl(const HttpResponseHeader& headers, CacheControl& control)
{
    const std::string cacheControl = headers.get("cache-control", HttpResponseHeader::Case::kLower);
    if (!cacheControl.empty()) {
        parseCacheControl(control, cacheControl);
        return true;
    }
    const std::string pragma = headers.get("pragma");
    if (equalsIgnoringAsciiCase(trimWhitespace(pragma), "no-cache"))
        control.flags |= kCachePragmaNoCache;
    return !pragma.empty();
}

bool isFreshResponse(const HttpResponseHeader& headers, const FreshnessContext& context, std::string* location)
{
    if (location)
        location->clear();
    if (getResponseCode(headers) == 301) {
        if (location)
            *location = getLocation(headers).value_or(std::string());
        return true;
    }
    CacheControl control;
    const bool hadControl = getCacheControl(headers, control);
    if (control.flags & (kCacheNoCache | kCacheNoStore | kCachePragmaNoCache))
        return false;
    if (hasUnusableStamp(headers, context))
        return false;
    if (control.flags & kCacheMaxAge) {
        const auto savedAt = saveTimeOf(headers, context);
        return savedAt && context.now <= addSaturated(*savedAt, control.maxAge);
    }
    if (headers.find("Expires") != headers.end()) {
        // An "Expires" that does not read as a date ("0", "-1") means the
        // response had already expired when it was sent.
        const auto expires = getExpires(headers);
        return expires && freshByExpires(headers, context, *expires);
    }
    // A response the server wants revalidated once stale has no lifetime
    // left here: it was given none.
    if (control.flags & kCacheMustRevalidate)
        return false;
    if (getResponseCode(headers) == 200 && !heuristicLifetimeLeft(headers, context, hadControl))
        return false;
    return headers.find("etag") != headers.end();
}

int64_t cacheNowSeconds()
{
    const auto now = foundation::clock().wallNow().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

} // namespace ostrel
