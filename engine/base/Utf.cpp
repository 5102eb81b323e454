/*
 * Converts text between UTF-16 and UTF-8, one code point at a time. Each direction has one shared
 * routine that runs twice, first to measure and then to write into a buffer sized from the first
 * result, so both passes must get the same arguments. The LoneSurrogate argument alone separates
 * the plain conversions from the WTF-8 ones. A negative count or length means the input ends at a
 * zero unit or byte.
 */
#include "engine/base/Utf.h"

#include <string_view>

namespace ostrel {
namespace {

constexpr uint32_t kHighSurrogateFirst = 0xD800;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kSurrogateLast = 0xDFFF;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

bool isHighSurrogate(uint32_t unit) { return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst; }
bool isLowSurrogate(uint32_t unit) { return unit >= kLowSurrogateFirst && unit <= kSurrogateLast; }

// The byte count of a UTF-8 sequence from its lead byte. Bytes that cannot
// lead a sequence (continuation bytes, 0xFE, 0xFF) stand alone.
size_t sequenceLength(uint8_t lead)
{
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return 1;
}

// Covers exactly the bytes for which sequenceLength() gives 2 to 6, so the two must change
// together.
bool isMultiByteLead(uint8_t lead) { return lead >= 0xC0 && lead <= 0xFD; }

uint32_t leadPayload(uint8_t lead, size_t length)
{
    // Indexed by sequence length; longer forms leave fewer payload bits in the lead. 0xE2 has
    // length 3 and gives 0xE2 & 0x0F = 2.
    static constexpr uint8_t kPayloadMask[7] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    return lead & kPayloadMask[length];
}

size_t utf16Length(const char16_t* units)
{
    return std::char_traits<char16_t>::length(units);
}

// What becomes of a surrogate without its partner: dropped (UTF-8 proper) or
// kept as the code point of its unit (the generalised form).
enum class LoneSurrogate { kDrop, kKeep };

// Calls emit with each code point of the UTF-16 units. A surrogate that is not
// part of a high-low pair is dropped or kept as its own code point.
template <typename Emit>
void forEachUtf16CodePoint(const char16_t* units, size_t count, LoneSurrogate lone, Emit&& emit)
{
    for (size_t i = 0; i < count; ++i) {
        const uint32_t unit = units[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // counts as lone.
        if (isHighSurrogate(unit) && i + 1 < count && isLowSurrogate(units[i + 1])) {
            // For 0xD83D 0xDE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            emit(0x10000 + ((unit - kHighSurrogateFirst) << 10) + (units[i + 1] - kLowSurrogateFirst));
            ++i;
        } else if (!isHighSurrogate(unit) && !isLowSurrogate(unit)) {
            emit(unit);
        } else if (lone == LoneSurrogate::kKeep) {
            emit(unit);
        }
    }
}

// Appends nothing for a code point above 0x10FFFF, in either mode, nor for a surrogate under
// kDrop. With a null output it only advances count, through the same branches as the writing pass.
void appendUtf16(uint32_t codePoint, LoneSurrogate lone, char16_t* output, size_t& count)
{
    const bool surrogate = codePoint >= kHighSurrogateFirst && codePoint <= kSurrogateLast;
    if (codePoint >= 0x10000 && codePoint <= kMaxCodePoint) {
        if (output) {
            // The pairing in reverse: 0x1F600 less 0x10000 is 0xF600; its upper bits 0x3D give
            // 0xD83D and its low ten bits 0x200 give 0xDE00.
            output[count] = static_cast<char16_t>(((codePoint - 0x10000) >> 10) + kHighSurrogateFirst);
            output[count + 1] = static_cast<char16_t>(((codePoint - 0x10000) & 0x3FF) + kLowSurrogateFirst);
        }
        count += 2;
    } else if (codePoint < 0x10000 && (!surrogate || lone == LoneSurrogate::kKeep)) {
        if (output)
            output[count] = static_cast<char16_t>(codePoint);
        ++count;
    }
}

std::string utf16ToUtf8Text(const char16_t* units, ptrdiff_t count, LoneSurrogate lone)
{
    if (!units)
        return {};
    const size_t unitCount = count < 0 ? utf16Length(units) : static_cast<size_t>(count);
    size_t byteCount = 0;
    // With a null output the encoder just returns the byte count, which sizes the string for the
    // second pass.
    forEachUtf16CodePoint(units, unitCount, lone, [&](uint32_t codePoint) { byteCount += utf8EncodeCodePoint(codePoint, nullptr); });
    std::string text(byteCount, '\0');
    size_t written = 0;
    forEachUtf16CodePoint(units, unitCount, lone, [&](uint32_t codePoint) { written += utf8EncodeCodePoint(codePoint, text.data() + written); });
    return text;
}

// Converts UTF-8 to UTF-16; counts the units and, when output is given, writes
// them. Returns the unit count.
size_t convertUtf8ToUtf16(const uint8_t* bytes, size_t length, bool nulTerminated, LoneSurrogate lone, char16_t* output)
{
    size_t count = 0;
    size_t i = 0;
    // A counted input may hold zero bytes, which become zero units; a terminated one ends at the
    // first.
    while (nulTerminated ? bytes[i] != 0 : i < length) {
        const uint8_t lead = bytes[i];
        if (!isMultiByteLead(lead)) {
            appendUtf16(lead & 0x7F, lone, output, count);
            ++i;
            continue;
        }
        const size_t sequence = sequenceLength(lead);
        // A counted input that ends inside a sequence loses that tail. The check also keeps the
        // loop below within length.
        if (!nulTerminated && i + sequence > length)
            break;
        uint32_t codePoint = leadPayload(lead, sequence);
        size_t k = 1;
        // Stopping at a zero byte keeps a terminated input from being read past its end. For 0xE2
        // 0x82 0xAC the value runs 2, 0x82, 0x20AC.
        while (k < sequence && bytes[i + k] != 0)
            codePoint = (codePoint << 6) | (bytes[i + k++] & 0x3F);
        if (k == sequence)
            appendUtf16(codePoint, lone, output, count);
        // After a broken sequence this lands on the zero byte itself, which the loop then examines
        // as usual.
        i += k;
    }
    return count;
}

} // namespace

size_t utf8EncodeCodePoint(uint32_t codePoint, char* output)
{
    static constexpr uint8_t kLeadBytes[7] = {0, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    size_t length = 6;
    if (codePoint < 0x80) length = 1;
    else if (codePoint < 0x800) length = 2;
    else if (codePoint < 0x10000) length = 3;
    else if (codePoint < 0x200000) length = 4;
    else if (codePoint < 0x4000000) length = 5;
    if (!output)
        return length;
    // Fills from the last byte back, six bits at a time, until the rest fits the lead: 0x20AC
    // gives 0xAC, 0x82, then 0xE0 | 2 = 0xE2.
    for (size_t k = length - 1; k > 0; --k) {
        output[k] = static_cast<char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    // Code points beyond 31 bits do not fit a six-byte form; their top bit is lost.
    output[0] = static_cast<char>(kLeadBytes[length] | (length == 6 ? codePoint & 0x01 : codePoint));
    return length;
}

uint32_t utf8DecodeCodePoint(const char* sequence)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(sequence);
    // The lead is read unconditionally, so the sequence must not be null.
    const uint8_t lead = bytes[0];
    if (!isMultiByteLead(lead))
        return lead & 0x7F;
    const size_t length = sequenceLength(lead);
    uint32_t codePoint = leadPayload(lead, length);
    // A sequence cut short by a zero byte yields the bits gathered so far, whereas
    // convertUtf8ToUtf16() drops it.
    for (size_t k = 1; k < length && bytes[k] != 0; ++k)
        codePoint = (codePoint << 6) | (bytes[k] & 0x3F);
    return codePoint;
}

std::string utf16ToUtf8String(const char16_t* units, ptrdiff_t count)
{
    return utf16ToUtf8Text(units, count, LoneSurrogate::kDrop);
}

std::string utf16ToWtf8String(const char16_t* units, ptrdiff_t count)
{
    // A lone 0xD800 becomes the bytes ED A0 80, which wtf8ToUtf16() turns back into the same unit.
    return utf16ToUtf8Text(units, count, LoneSurrogate::kKeep);
}

bool hasEncodedSurrogate(std::string_view text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        // The surrogates 0xD800 to 0xDFFF encode as 0xED and a second byte from 0xA0 to 0xBF;
        // 0xD7FF has 0x9F there and does not match.
        if (static_cast<uint8_t>(text[i]) == 0xED && (static_cast<uint8_t>(text[i + 1]) & 0xE0) == 0xA0)
            return true;
    }
    return false;
}

std::unique_ptr<char[]> utf16ToUtf8(const char16_t* units, ptrdiff_t count, size_t* outLength)
{
    if (!units)
        return nullptr;
    const std::string text = utf16ToUtf8String(units, count);
    auto buffer = std::make_unique<char[]>(text.size() + 1);
    text.copy(buffer.get(), text.size());
    // copy() writes no terminator, and the reported length leaves it out.
    buffer[text.size()] = '\0';
    if (outLength)
        *outLength = text.size();
    return buffer;
}

namespace {

std::unique_ptr<char16_t[]> toUtf16(const char* bytes, ptrdiff_t length, LoneSurrogate lone, size_t* outCount)
{
    // Null input gives a null result and leaves outCount unwritten.
    if (!bytes)
        return nullptr;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    const bool nulTerminated = length < 0;
    const size_t byteLength = nulTerminated ? 0 : static_cast<size_t>(length);
    const size_t count = convertUtf8ToUtf16(data, byteLength, nulTerminated, lone, nullptr);
    auto buffer = std::make_unique<char16_t[]>(count + 1);
    convertUtf8ToUtf16(data, byteLength, nulTerminated, lone, buffer.get());
    buffer[count] = 0;
    if (outCount)
        *outCount = count;
    return buffer;
}

} // namespace

std::unique_ptr<char16_t[]> utf8ToUtf16(const char* bytes, ptrdiff_t length, size_t* outCount)
{
    return toUtf16(bytes, length, LoneSurrogate::kDrop, outCount);
}

std::unique_ptr<char16_t[]> wtf8ToUtf16(const char* bytes, ptrdiff_t length, size_t* outCount)
{
    return toUtf16(bytes, length, LoneSurrogate::kKeep, outCount);
}

size_t utf8Length(const char* bytes, ptrdiff_t length)
{
    if (!bytes)
        return 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    size_t count = 0;
    if (length >= 0) {
        const size_t end = static_cast<size_t>(length);
        for (size_t i = 0; i < end;) {
            i += sequenceLength(data[i]);
            // A last sequence that runs past the end is not counted.
            if (i > end)
                break;
            ++count;
        }
        return count;
    }
    for (size_t i = 0; data[i] != 0; ++count) {
        const size_t sequence = sequenceLength(data[i]);
        // Each byte is tested before i moves on, so a truncated sequence cannot carry the index
        // past the terminator; it is not counted either.
        for (size_t k = 1; k < sequence; ++k) {
            if (data[i + k] == 0)
                return count;
        }
        i += sequence;
    }
    return count;
}

} // namespace ostrel
