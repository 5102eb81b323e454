#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

class HttpResponseHeader;

// Cache-control directives of a stored response, as bit flags.
enum CacheControlFlag : uint32_t {
    kCacheNoCache = 0x01,        // cache-control: no-cache
    kCacheNoStore = 0x02,        // cache-control: no-store
    kCacheMaxAge = 0x10,         // cache-control: max-age=N (N in maxAge)
    kCacheMustRevalidate = 0x20, // cache-control: must-revalidate
    kCachePragmaNoCache = 0x40,  // pragma: no-cache, read only without cache-control
};

struct CacheControl {
    uint32_t flags = 0;
    // Seconds, 0 to 2,147,483,647; meaningful only with kCacheMaxAge.
    int32_t maxAge = 0;
};

// Adds the directives of a "cache-control" text (comma-separated; names
// compared without regard to case) to `control`. Unknown directives and
// "max-age" without "=" are ignored; a negative max-age counts as 0.
void parseCacheControl(CacheControl& control, std::string_view text);

// Readers of the stored response headers. Dates are read as HTTP dates in GMT
// and returned in whole seconds since the epoch; a value that is present but
// does not read counts as absent. Pure; any thread.

// "Ostrel-Response-Code", or 200 when absent or empty; 0 when it is not a
// whole number.
[[nodiscard]] long getResponseCode(const HttpResponseHeader& headers);
// The value of "Location", when present.
[[nodiscard]] std::optional<std::string> getLocation(const HttpResponseHeader& headers);
[[nodiscard]] std::optional<int64_t> getDate(const HttpResponseHeader& headers);
[[nodiscard]] std::optional<int64_t> getExpires(const HttpResponseHeader& headers);
[[nodiscard]] std::optional<int64_t> getLastModified(const HttpResponseHeader& headers);
// "Ostrel-Response-Time" and "Ostrel-Save-Time": the engine's own time stamps
// in decimal seconds; absent when the text is not a whole decimal number
// within 64 bits.
[[nodiscard]] std::optional<int64_t> getResponseTime(const HttpResponseHeader& headers);
[[nodiscard]] std::optional<int64_t> getSaveTime(const HttpResponseHeader& headers);
// Fills `control` from "cache-control" (lowered) and returns true when that
// header is present; otherwise sets kCachePragmaNoCache for a "pragma" of
// "no-cache" and returns whether "pragma" was present at all.
bool getCacheControl(const HttpResponseHeader& headers, CacheControl& control);

// What the freshness decision needs besides the headers.
struct FreshnessContext {
    // The current time in whole seconds since the epoch (cacheNowSeconds()).
    int64_t now = 0;
    // The cache file's modification time in seconds; used when the headers
    // carry no save time.
    int64_t modificationTime = 0;
};

// Whether a cached response may be used without asking the server:
// - a stored permanent redirect (code 301) is fresh and hands back its
//   "Location" in `location` (when given);
// - no-cache, no-store and pragma no-cache are never fresh;
// - a stored time stamp ("Ostrel-Response-Time", "Ostrel-Save-Time") that is
//   not a whole number of seconds from 0 up to now, or a file time after now
//   where the save time is needed, makes the copy stale: it cannot say how
//   old the copy is;
// - max-age: fresh up to and including save time + max-age;
// - "Expires": fresh while the age (now minus the response time) is below
//   "Expires" minus "Date"; an "Expires" at or before "Date", or one that
//   is not a date, is stale;
// - otherwise the entry needs a stored "etag", the heuristic lifetime of a
//   tenth of ("Date" - "Last-Modified") must not have run out, and a response
//   marked must-revalidate is always revalidated.
// Pure; any thread.
[[nodiscard]] bool isFreshResponse(const HttpResponseHeader& headers, const FreshnessContext& context,
                                   std::string* location);

// The current wall-clock time in whole seconds, from the process clock
// (foundation::clock()), so that tests can step it. Any thread.
[[nodiscard]] int64_t cacheNowSeconds();

} // namespace ostrel
