/*
 * Maps a percent-encoded request path to an existing file or folder under one root. A path is
 * decoded, split into segments that are checked one by one, made canonical on the disk, and
 * compared with the root last, because symbolic links are only followed by the canonical step. The
 * query helper shares the decoder, so both treat a bad escape alike.
 */
#include "tools/standin-server/ResourceRoot.h"

#include <algorithm>

namespace standin {

namespace http = boost::beast::http;

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string queryValue(std::string_view query, std::string_view name)
{
    std::string value;
    while (!query.empty()) {
        const size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        // The size test comes first so that the index is in range. Requiring '=' right after the
        // name keeps "ab=1" from matching "a".
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
            value = percentDecodePath(pair.substr(name.size() + 1)).value_or("");
        // The last pair has no '&', so end + 1 would step past the view; the min stops at its end.
        query.remove_prefix(std::min(end + 1, query.size()));
    }
    return value;
}

std::optional<std::string> percentDecodePath(std::string_view encoded)
{
    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '%') {
            // Both digits must exist: "%2" fails here, while "%2e" gives 2 * 16 + 14 = 46, a '.'.
            if (i + 2 >= encoded.size())
                return std::nullopt;
            const int high = hexValue(encoded[i + 1]);
            const int low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0')
            return std::nullopt;
        decoded.push_back(c);
    }
    return decoded;
}

ResourceRoot::ResourceRoot(const std::filesystem::path& folder, std::error_code& ec)
{
    m_path = std::filesystem::canonical(folder, ec);
    // The closing !ec keeps an error from is_directory() itself from being overwritten.
    if (!ec && !std::filesystem::is_directory(m_path, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        m_path.clear();
}

ResourceRoot::Resolution ResourceRoot::resolve(std::string_view encodedPath) const
{
    const std::optional<std::string> decoded = percentDecodePath(encodedPath);
    if (!decoded)
        return {http::status::bad_request, {}};

    // Segments are checked after decoding, so "%2e%2e" and "..%2f" count as
    // "..". Empty segments are dropped, which also turns a path that looks
    // absolute ("//etc/passwd") into one relative to the root.
    std::filesystem::path candidate = m_path;
    std::string_view rest = *decoded;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (segment == "..")
            return {http::status::forbidden, {}};
        if (!segment.empty() && segment != ".")
            candidate /= std::filesystem::path(std::string(segment));
    }

    std::error_code ec;
    // Every component must exist for this to succeed, so a missing file surfaces as an error here.
    std::filesystem::path canonical = std::filesystem::canonical(candidate, ec);
    if (ec)
        return {http::status::not_found, {}};
    if (!contains(canonical))
        return {http::status::forbidden, {}};
    return {http::status::ok, std::move(canonical)};
}

// The root lies above the path, or equals it, when the comparison uses up all of the root's
// components.
bool ResourceRoot::contains(const std::filesystem::path& canonical) const
{
    // Component-wise, so "/srv/game" does not contain "/srv/gameplay".
    return std::mismatch(m_path.begin(), m_path.end(), canonical.begin(), canonical.end()).first == m_path.end();
}

} // namespace standin
