#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// A parsed URL: scheme "://" host "/" path "?" query "#" fragment, kept in one
// owned text; the parts are views into it and stay valid until the Url is
// changed or destroyed. A Url without a scheme is not a URL and its other
// parts are not to be used.
//
// The parser lowers the scheme and the host (after any user information) to
// small letters and removes "." and ".." segments from the path. It is meant
// for hierarchical URLs: a "data:" or "blob:" URL parses, but writing it back
// does not give the original text (see isPassThroughUrl).
//
// Holds no global state; any thread may use its own Url.
class Url {
public:
    Url() = default;

    // Copies the text and parses it.
    [[nodiscard]] static Url fromString(std::string_view text);
    // Replaces the contents with the parsed text; returns isValid().
    bool assign(std::string_view text);

    // The URL that the reference names relative to the base. A reference that
    // is itself a URL is the result; otherwise it is joined to the base (its
    // directory, its root or its scheme) and the joined text is parsed again.
    // When neither is a URL the result is not a URL.
    //
    // Callers that write the result back as text must leave references for
    // which isPassThroughUrl() is true untouched instead of resolving them:
    // their payload is not a path, and toString() would not reproduce it.
    [[nodiscard]] static Url resolve(std::string_view base, std::string_view reference);

    [[nodiscard]] bool isValid() const { return m_scheme.present; }

    // Lower-case scheme; none when the text is not a URL.
    [[nodiscard]] std::optional<std::string_view> scheme() const { return view(m_scheme); }
    // The authority: user information, host and port; may be empty.
    [[nodiscard]] std::string_view host() const { return view(m_host).value_or(std::string_view()); }
    // The path without its leading '/'; none when no '/' follows the host.
    [[nodiscard]] std::optional<std::string_view> path() const { return view(m_path); }
    // The text after '?'; empty when the URL ends in '?', none without '?'.
    [[nodiscard]] std::optional<std::string_view> query() const { return view(m_query); }
    // The text after '#', or none.
    [[nodiscard]] std::optional<std::string_view> fragment() const { return view(m_fragment); }

    // scheme "://" host "/" path, then "?" query when there is one. The
    // fragment is never written; "/" is written even without a path. Empty
    // when the Url is not a URL.
    [[nodiscard]] std::string toString() const;

    // Cuts the path after its last '/' (keeping the '/'); a path without '/'
    // becomes none.
    void removeLastPathComponent();

private:
    struct Range {
        size_t begin = 0;
        size_t length = 0;
        bool present = false;
    };

    [[nodiscard]] std::optional<std::string_view> view(const Range& range) const;
    bool parse();
    bool parseScheme(size_t start, size_t colon);
    void splitAfterScheme(size_t hostBegin);
    void normalizePath();
    void lowerHost();
    void reset();

    std::string m_text;
    Range m_scheme;
    Range m_host;
    Range m_path;
    Range m_query;
    Range m_fragment;
};

// True for "data:" and "blob:" URLs (any letter case, leading white space
// allowed). Such URLs carry their content or an opaque handle rather than a
// location, so they are never resolved against a base or rewritten.
[[nodiscard]] bool isPassThroughUrl(std::string_view text);

} // namespace ostrel
