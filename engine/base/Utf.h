#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

// Conversions between UTF-16 (the script engine's strings) and UTF-8 (every
// other text in the engine). They accept what the script engine and the
// platform hand over without failing: surrogates without a partner are
// dropped, and broken UTF-8 decodes byte by byte. No state; any thread.

// Count -1 reads up to the first 0 unit. A surrogate without its partner
// writes nothing. A null input gives the empty text.
[[nodiscard]] std::string utf16ToUtf8String(const char16_t* units, ptrdiff_t count);

// As utf16ToUtf8String, into a new NUL-terminated buffer owned by the caller;
// its byte length (without the NUL) goes to outLength when given. A null
// input gives null.
[[nodiscard]] std::unique_ptr<char[]> utf16ToUtf8(const char16_t* units, ptrdiff_t count, size_t* outLength = nullptr);

// UTF-8 to a new 0-terminated UTF-16 buffer owned by the caller; its unit
// count (without the 0) goes to outCount when given. Length -1 reads up to a
// NUL; with a length, a sequence that would run past the end ends the text.
// A byte that cannot start a sequence gives one unit of its low 7 bits;
// surrogate and out-of-range code points write nothing. A null input gives
// null.
[[nodiscard]] std::unique_ptr<char16_t[]> utf8ToUtf16(const char* bytes, ptrdiff_t length, size_t* outCount = nullptr);

// Texts that must come back exactly as scripts gave them (stored texts):
// the generalised UTF-8 that keeps a surrogate without its partner as the
// three-byte form of its code point. A well-formed text gives exactly its
// UTF-8, so such a text and one in plain UTF-8 are the same bytes; every
// UTF-16 text converts back unchanged with wtf8ToUtf16.
[[nodiscard]] std::string utf16ToWtf8String(const char16_t* units, ptrdiff_t count);
// As utf8ToUtf16, but the three-byte form of a surrogate code point gives
// that unit instead of nothing.
[[nodiscard]] std::unique_ptr<char16_t[]> wtf8ToUtf16(const char* bytes, ptrdiff_t length, size_t* outCount = nullptr);
// Whether the bytes hold the three-byte form of a surrogate code point, that
// is a text that plain UTF-8 cannot carry.
[[nodiscard]] bool hasEncodedSurrogate(std::string_view text);

// The number of bytes (1 to 6) of the code point's UTF-8 form; the bytes are
// written to output when it is not null.
size_t utf8EncodeCodePoint(uint32_t codePoint, char* output);

// The code point of the UTF-8 sequence at the pointer. The sequence ends
// early at a NUL byte.
[[nodiscard]] uint32_t utf8DecodeCodePoint(const char* sequence);

// The number of UTF-8 sequences (code points). Length -1 stops at a NUL; with
// a length, only sequences that end within it count. A null input counts 0.
[[nodiscard]] size_t utf8Length(const char* bytes, ptrdiff_t length);

} // namespace ostrel
