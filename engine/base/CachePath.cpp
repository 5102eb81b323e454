/*
 * Turns a parsed URL into the key its cached file is stored under. Scheme, host, path and query go
 * in that order through one escaping routine into a single growing string. The base key is copied
 * off just before the query is added, so URLs that differ only in their query share it.
 */
#include "engine/base/CachePath.h"

#include "engine/base/Url.h"
#include "os/foundation/Crypto.h"

namespace ostrel {
namespace {

// Queries of this length or more are stored by their digest, which keeps file
// names short.
constexpr size_t kMaxPlainQueryLength = 32;

bool isReserved(uint8_t byte)
{
    switch (byte) {
    case '"': case '*': case ':': case '<': case '>': case '?': case '\\': case '|': case 0x7F:
        return true;
    default:
        return byte < 0x20;
    }
}

bool isSoft(uint8_t byte)
{
    return byte == ' ' || byte == '.';
}

// Only the low four bits survive, so '/' (0x2F) and '?' (0x3F) both come out as "#0F".
void appendEscape(uint8_t byte, std::string& output)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    output.push_back('#');
    output.push_back('0');
    output.push_back(kHexDigits[byte & 0x0F]);
}

} // namespace

void escapeCachePathPart(std::string_view piece, CachePathEscape mode, std::string& output)
{
    const bool pathMode = mode == CachePathEscape::Path;
    bool segmentStart = true;
    for (size_t i = 0; i < piece.size(); ++i) {
        const auto byte = static_cast<uint8_t>(piece[i]);
        const bool isLast = i + 1 == piece.size();
        if (byte == '/' && pathMode) {
            // A '/' at the start or after another '/' begins an empty segment,
            // which a file system would not keep.
            if (i == 0 || piece[i - 1] == '/')
                output.append("#/");
            else
                output.push_back('/');
            segmentStart = true;
            continue;
        }
        bool escape = isReserved(byte) || byte == '/';
        // Dots and spaces matter only at a segment's edges: "a.b" stays as it is, while ".."
        // becomes "#0E#0E" and no longer names the parent folder. Testing isLast first keeps
        // piece[i + 1] in range.
        if (isSoft(byte))
            escape = segmentStart || isLast || (pathMode && piece[i + 1] == '/');
        if (escape)
            appendEscape(byte, output);
        else
            output.push_back(static_cast<char>(byte));
        segmentStart = false;
    }
}

CachePath toCachePath(const Url& url)
{
    CachePath result;
    if (!url.isValid())
        return result;
    std::string& key = result.key;
    const size_t urlLength = url.scheme()->size() + url.host().size() + url.path().value_or("").size()
        + url.query().value_or("").size() + 8;
    key.reserve(urlLength * 2);
    escapeCachePathPart(*url.scheme(), CachePathEscape::Part, key);
    key.push_back('/');
    escapeCachePathPart(url.host(), CachePathEscape::Part, key);
    key.push_back('/');
    if (const auto path = url.path(); path && !path->empty())
        escapeCachePathPart(*path, CachePathEscape::Path, key);
    // A key that ends in '/' has no file name yet, so a path "a/" is stored as "a/#index".
    if (key.ends_with('/'))
        key.append("#index");
    result.baseKey = key;

    if (const auto query = url.query()) {
        key.append("#/");
        if (query->size() < kMaxPlainQueryLength)
            escapeCachePathPart(*query, CachePathEscape::Part, key);
        else
            key.append(md5Hex(query->data(), query->size()));
        // Any '/' inside the query was escaped, so a trailing one here means that the query was
        // empty.
        if (key.ends_with('/'))
            key.append("#null");
    }
    return result;
}

std::string getParentPath(const CachePath& path)
{
    // A base key "http/host/a/b" gives "http/host/a/". Only the empty key of an invalid URL has no
    // '/'.
    const size_t slash = path.baseKey.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.baseKey.substr(0, slash + 1);
}

std::array<uint8_t, 16> md5Digest(const void* bytes, size_t length)
{
    return foundation::md5(bytes, length);
}

std::string md5Hex(const void* bytes, size_t length)
{
    return foundation::md5HexLower(bytes, length);
}

} // namespace ostrel
