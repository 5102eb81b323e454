#pragma once

#include <string>

namespace foundation {

// The address with every byte that may not stand in a URL query
// percent-encoded (spaces, non-ASCII text, quotes, brackets, '#', …), as the
// platform encodes an address text before loading it. A "%XX" escape already
// in the address stays as it is, so an encoded address is left unchanged.
[[nodiscard]] std::string percentEncodedForUrlQuery(const std::string& address);

// The text as one query component (a parameter's name or value): every byte
// but ASCII letters, digits and "-._~" percent-encoded, '%', '&', '=' and
// '#' included, so the text can never end its parameter or add another.
[[nodiscard]] std::string percentEncodedQueryComponent(const std::string& text);

// The text with each byte outside ASCII percent-encoded ("%E6" for the
// first byte of UTF-8 "测") and every ASCII byte as it is, '%' included: a
// header value that engines refusing non-ASCII text accept, which reads back
// to the text once its non-ASCII escapes are decoded.
[[nodiscard]] std::string percentEncodedNonAscii(const std::string& text);

// The "file://" URL of an absolute path, every byte but ASCII letters,
// digits, "-._~" and "/" percent-encoded.
[[nodiscard]] std::string fileURLWithPath(const std::string& path);

// The path a "file://" URL names, percent escapes removed; empty for any
// other URL, one with a host, or one whose path holds a NUL byte.
[[nodiscard]] std::string pathOfFileURL(const std::string& url);

} // namespace foundation
