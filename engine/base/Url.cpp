/*
 * Splits URL text into parts, normalises them and joins relative references to a base. assign()
 * stores the text; parse() finds the scheme, cuts the rest into host, path, query and fragment,
 * then rewrites path and host in place. The parts are offsets into the one text, not pointers, so
 * a copied Url refers to its own text, and a step that changes the text must keep the offsets
 * true. resolve() builds a joined text and parses it again.
 */
#include "engine/base/Url.h"

#include "engine/base/FileName.h"

#include <vector>

namespace ostrel {
namespace {

bool isAsciiSpace(char c)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char toAsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeChar(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string_view skipLeadingSpace(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isAsciiSpace(text[i]))
        ++i;
    return text.substr(i);
}

// Removes "." segments and ".." segments with the segment before them. A dot
// segment at the end leaves the path ending in '/', so "a/b/.." names the
// directory "a/". Empty segments ("a//b") are kept.
std::string normalizedPath(std::string_view path)
{
    // Used as a stack: "a/./b/../c" pushes a, pushes b, pops it at ".." and pushes c, giving
    // "a/c".
    std::vector<std::string_view> kept;
    bool endsWithDotSegment = false;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        const bool isLast = slash == std::string_view::npos;
        if (segment == "." || segment == "..") {
            // With nothing left to pop, ".." is simply dropped, so "../x" gives "x".
            if (segment == ".." && !kept.empty())
                kept.pop_back();
            endsWithDotSegment = isLast;
        } else {
            kept.push_back(segment);
        }
        if (isLast)
            break;
        start = slash + 1;
    }
    std::string result;
    result.reserve(path.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result.push_back('/');
        result.append(kept[i]);
    }
    // A path that comes down to nothing stays empty, since toString() writes the '/' after the
    // host itself.
    if (endsWithDotSegment && !kept.empty())
        result.push_back('/');
    return result;
}

} // namespace

Url Url::fromString(std::string_view text)
{
    Url url;
    url.assign(text);
    return url;
}

bool Url::assign(std::string_view text)
{
    reset();
    m_text.assign(text);
    if (!parse()) {
        reset();
        return false;
    }
    return true;
}

void Url::reset()
{
    // Only the ranges are cleared; the old text stays in m_text, out of the accessors' reach
    // because view() tests the present flag first.
    m_scheme = {};
    m_host = {};
    m_path = {};
    m_query = {};
    m_fragment = {};
}

std::optional<std::string_view> Url::view(const Range& range) const
{
    if (!range.present)
        return std::nullopt;
    return std::string_view(m_text).substr(range.begin, range.length);
}

bool Url::parse()
{
    size_t start = 0;
    while (start < m_text.size() && isAsciiSpace(m_text[start]))
        ++start;
    // The first colon decides: "a/b?u=c:d" fails because a scheme cannot hold '/', so resolve()
    // treats it as relative.
    const size_t colon = m_text.find(':', start);
    if (colon == std::string::npos || !parseScheme(start, colon))
        return false;
    size_t hostBegin = colon + 1;
    // When the colon is the last character, hostBegin equals the text's size, a position compare()
    // still accepts.
    if (m_text.compare(hostBegin, 2, "//") == 0)
        hostBegin += 2;
    splitAfterScheme(hostBegin);
    normalizePath();
    lowerHost();
    return true;
}

// A scheme is a letter followed by letters, digits, '+', '-' and '.'; it is
// lowered in place.
bool Url::parseScheme(size_t start, size_t colon)
{
    if (colon == start || !isAsciiLetter(m_text[start]))
        return false;
    for (size_t i = start; i < colon; ++i) {
        if (!isSchemeChar(m_text[i]))
            return false;
        m_text[i] = toAsciiLower(m_text[i]);
    }
    m_scheme = {start, colon - start, true};
    return true;
}

// Cuts the rest at the first '#', then at the first '?' before it, then at
// the first '/' before that.
void Url::splitAfterScheme(size_t hostBegin)
{
    const std::string_view text(m_text);
    size_t end = text.size();
    const size_t hash = text.find('#', hostBegin);
    if (hash != std::string_view::npos) {
        m_fragment = {hash + 1, end - hash - 1, true};
        end = hash;
    }
    const size_t question = text.substr(0, end).find('?', hostBegin);
    if (question != std::string_view::npos) {
        m_query = {question + 1, end - question - 1, true};
        end = question;
    }
    const size_t slash = text.substr(0, end).find('/', hostBegin);
    if (slash != std::string_view::npos) {
        m_path = {slash + 1, end - slash - 1, true};
        end = slash;
    }
    m_host = {hostBegin, end - hostBegin, true};
}

void Url::normalizePath()
{
    if (!m_path.present)
        return;
    const std::string normalized = normalizedPath(std::string_view(m_text).substr(m_path.begin, m_path.length));
    // The normalised path is never longer, so it is written over the original.
    m_text.replace(m_path.begin, normalized.size(), normalized);
    // Leftover bytes stay in the text, because erasing them would shift the query and fragment:
    // "a/../b?q" becomes "b/../b?q" with a path length of 1.
    m_path.length = normalized.size();
}

// User information before an at sign keeps its case; the host and port after
// it are case-insensitive and lowered.
void Url::lowerHost()
{
    const std::string_view host = std::string_view(m_text).substr(m_host.begin, m_host.length);
    const size_t at = host.find('@');
    // In "Me@Host:80" the at sign is at 2, so lowering starts at the 'H'.
    const size_t from = m_host.begin + (at == std::string_view::npos ? 0 : at + 1);
    for (size_t i = from; i < m_host.begin + m_host.length; ++i)
        m_text[i] = toAsciiLower(m_text[i]);
}

std::string Url::toString() const
{
    if (!isValid())
        return {};
    std::string result;
    result.reserve(m_text.size() + 4);
    result.append(*scheme()).append("://").append(host()).push_back('/');
    if (m_path.present)
        result.append(*path());
    if (m_query.present)
        result.append("?").append(*query());
    return result;
}

void Url::removeLastPathComponent()
{
    if (!m_path.present)
        return;
    // "a/b" has its last '/' at 1 and keeps length 2, "a/"; a path already ending in '/' does not
    // change.
    const size_t slash = path()->rfind('/');
    if (slash == std::string_view::npos)
        m_path = {};
    else
        m_path.length = slash + 1;
}

Url Url::resolve(std::string_view base, std::string_view reference)
{
    // The slash tests below look at the first character, so white space has to go first.
    reference = skipLeadingSpace(reference);
    Url result = fromString(reference);
    if (result.isValid())
        return result;
    Url baseUrl = fromString(base);
    if (!baseUrl.isValid())
        return result;

    std::string joined;
    if (reference.starts_with("//")) {
        joined.append(*baseUrl.scheme()).append(":").append(reference);
    } else if (reference.starts_with("/")) {
        baseUrl.m_path = {};
        baseUrl.m_query = {};
        joined = baseUrl.toString();
        joined.append(reference.substr(1));
    } else {
        baseUrl.m_query = {};
        baseUrl.removeLastPathComponent();
        joined = baseUrl.toString();
        joined.append(reference);
    }
    result.assign(joined);
    return result;
}

bool isPassThroughUrl(std::string_view text)
{
    text = skipLeadingSpace(text);
    return startsWithIgnoringCase(text, "data:") || startsWithIgnoringCase(text, "blob:");
}

} // namespace ostrel
