#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

class Url;

// The resource cache stores each URL's file under a key made from the URL:
// escaped scheme "/" escaped host "/" escaped path, "#index" for a directory,
// then "#/" and the escaped query (or its MD5 in hex when it is 32 bytes or
// longer) and "#null" after an empty query. The fragment takes no part.
// COMPAT: the key names files on disk, so its form, the one-digit escapes
// included, must not change.
struct CachePath {
    std::string key;
    // The key without its query part; equal to the key without a query.
    std::string baseKey;
};

// How escapeCachePathPart treats '/'.
enum class CachePathEscape {
    Part, // a single name (scheme, host, query): '/' is escaped
    Path, // a path: '/' separates segments; an empty segment is written "#/"
};

// The key and base key of a parsed URL; both empty when it is not a URL.
// Any thread.
[[nodiscard]] CachePath toCachePath(const Url& url);

// Appends the escaped piece to output. Control bytes, 0x7F and " * : < > ? \ |
// are escaped as '#', '0' and the hex digit of the byte's low four bits (so
// ':' and '*' both become "#0A"); a space or '.' is escaped at the start or
// the end of a segment, where file systems treat it specially; bytes from
// 0x80 on are kept.
void escapeCachePathPart(std::string_view piece, CachePathEscape mode, std::string& output);

// The base key up to and including its last '/', or empty when it has none.
[[nodiscard]] std::string getParentPath(const CachePath& path);

// The 16-byte MD5 digest of the bytes.
[[nodiscard]] std::array<uint8_t, 16> md5Digest(const void* bytes, size_t length);
// The MD5 digest of the bytes as 32 lowercase hexadecimal digits.
[[nodiscard]] std::string md5Hex(const void* bytes, size_t length);

} // namespace ostrel
