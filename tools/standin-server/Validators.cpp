/*
 * Builds a file's entity tag and modification time and checks a request's conditional headers
 * against them. If-None-Match uses weak comparison and takes precedence over If-Modified-Since,
 * while If-Range needs an exact match. A date that cannot be parsed leaves its condition unmet.
 */
#include "tools/standin-server/Validators.h"

#include "tools/standin-server/HttpDate.h"

#include <cstdio>

namespace standin {

namespace {

std::string_view opaqueTag(std::string_view etag)
{
    if (etag.starts_with("W/"))
        etag.remove_prefix(2);
    return etag;
}

std::string_view skipSeparators(std::string_view text)
{
    // Commas are skipped along with blanks, so empty list entries do no harm.
    const auto first = text.find_first_not_of(" \t,");
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

} // namespace

Validators makeValidators(std::uint64_t size, const std::timespec& modified)
{
    // Three 64-bit values need at most 48 hex digits, so with quotes, dashes and the terminator 53
    // characters suffice. Size 6699, second 24382 and nanosecond 0 give "1a2b-5f3e-0".
    char tag[80];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx-%lx\"", static_cast<unsigned long long>(size),
        static_cast<unsigned long long>(modified.tv_sec), static_cast<unsigned long>(modified.tv_nsec));
    return {tag, modified.tv_sec};
}

bool noneMatchContains(std::string_view ifNoneMatch, std::string_view etag)
{
    std::string_view rest = skipSeparators(ifNoneMatch);
    // Trailing blanks are cut before the comparison. For an empty rest, npos + 1 wraps to 0 and
    // the result is empty.
    if (rest.substr(0, rest.find_last_not_of(" \t") + 1) == "*")
        return true;
    const std::string_view wanted = opaqueTag(etag);
    while (!rest.empty()) {
        // Each entry is an optional W/ and a quoted tag; a comma may appear
        // inside the quotes, so entries are read by their quotes.
        if (rest.starts_with("W/"))
            rest.remove_prefix(2);
        if (rest.empty() || rest.front() != '"')
            return false;
        const auto close = rest.find('"', 1);
        if (close == std::string_view::npos)
            return false;
        // Both sides keep their quotes, so only whole tags compare equal.
        if (rest.substr(0, close + 1) == wanted)
            return true;
        rest = skipSeparators(rest.substr(close + 1));
    }
    return false;
}

bool isNotModified(const Request& request, const Validators& validators)
{
    if (request.method() != http::verb::get && request.method() != http::verb::head)
        return false;
    if (request.find(http::field::if_none_match) != request.end())
        return noneMatchContains(headerOf(request, http::field::if_none_match), validators.etag);
    if (request.find(http::field::if_modified_since) == request.end())
        return false;
    const auto since = parseHttpDate(headerOf(request, http::field::if_modified_since));
    return since && validators.lastModified <= *since;
}

bool ifRangeHolds(const Request& request, const Validators& validators)
{
    if (request.find(http::field::if_range) == request.end())
        return true;
    const std::string_view value = headerOf(request, http::field::if_range);
    if (value.starts_with("\"") || value.starts_with("W/"))
        return value == validators.etag; // weak tags never match here
    const auto date = parseHttpDate(value);
    // Equality, not the <= of isNotModified: a file replaced by an older one must also fail here.
    return date && *date == validators.lastModified;
}

} // namespace standin
