#pragma once

#include <boost/beast/http/status.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace standin {

// Percent-decodes a URL path. Returns nullopt for a malformed escape or an
// escaped NUL, which no file name can hold. '+' is kept as it is: it only
// means a space in form data, not in paths.
[[nodiscard]] std::optional<std::string> percentDecodePath(std::string_view encoded);

// The percent-decoded value of a URL query's field ("a=1&b=2"); the last one
// when the field repeats; empty when it is missing or does not decode.
[[nodiscard]] std::string queryValue(std::string_view query, std::string_view name);

// The folder a resource host serves, and the rule that keeps every answer
// inside it: a request path never leaves the folder, neither by ".." nor by a
// symbolic link that points out of it (links inside the folder are followed).
class ResourceRoot {
public:
    struct Resolution {
        boost::beast::http::status status = boost::beast::http::status::ok;
        std::filesystem::path path; // canonical, set when status is ok
    };

    // Opens an existing folder; ec is set (and the root unusable) otherwise.
    explicit ResourceRoot(const std::filesystem::path& folder, std::error_code& ec);

    // Maps a percent-encoded path relative to the root to an existing file or
    // folder inside it: ok with the canonical path; bad_request for a
    // malformed encoding; forbidden for ".." segments or a path that resolves
    // outside the root; not_found when nothing is there.
    [[nodiscard]] Resolution resolve(std::string_view encodedPath) const;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    [[nodiscard]] bool contains(const std::filesystem::path& canonical) const;

    std::filesystem::path m_path; // canonical
};

} // namespace standin
