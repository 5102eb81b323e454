/*
 * Maps a file name to a MIME type by taking the text after the last dot of its last path
 * component, lower-casing it and scanning a fixed table. The returned view refers to string
 * literals, so it stays valid after the argument is gone.
 */
#include "tools/standin-server/ContentTypes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace standin {

namespace {

constexpr std::string_view kDefaultType = "application/octet-stream";

// Text types carry their charset so that clients never have to guess it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes = {{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"json", "application/json"},
    {"css", "text/css; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},
    {"m4a", "audio/mp4"},
    {"mp4", "video/mp4"},
    {"wasm", "application/wasm"},
    {"zip", "application/zip"},
    {"bin", "application/octet-stream"},
}};

} // namespace

std::string_view contentTypeFor(std::string_view fileName)
{
    const auto slash = fileName.rfind('/');
    // Dropping the directories first keeps their dots out of the search: "v1.2/readme" becomes
    // "readme", which has no extension.
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == base.size())
        return kDefaultType;
    // Only the last suffix counts, so "a.tar.gz" looks up "gz", which the table lacks, and gets
    // the default.
    std::string extension(base.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto found = std::find_if(kTypes.begin(), kTypes.end(), [&](const auto& entry) { return entry.first == extension; });
    return found == kTypes.end() ? kDefaultType : found->second;
}

} // namespace standin
