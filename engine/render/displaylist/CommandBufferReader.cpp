/*
 * Walks a batch of 32-bit words command by command. For each one run() looks up the id, works out
 * the full length, checks that it fits into the words in use and only then calls execute(). The
 * length comes from a table or, for commands with lists or strings, from their own words. The
 * execute methods rely on this order, because the read helpers check no bounds themselves.
 */
#include "engine/render/displaylist/CommandBufferReader.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ostrel {

namespace {

// The total length of the commands whose length never changes.
constexpr struct {
    // The lengths include the id word, so { 2, 3 } is the id and two arguments.
    int32_t id;
    uint8_t words;
} kFixedLengths[] = {
    { 2, 3 }, { 3, 4 }, { 4, 4 }, { 5, 3 }, { 101, 3 }, { 102, 3 }, { 103, 3 }, { 104, 3 }, { 105, 3 }, { 106, 3 },
    { 107, 3 }, { 108, 3 }, { 114, 3 }, { 115, 3 }, { 116, 3 }, { 117, 3 }, { 118, 3 }, { 124, 6 }, { 125, 8 },
    { 126, 3 }, { 127, 6 }, { 128, 6 }, { 131, 3 }, { 135, 3 }, { 136, 6 }, { 137, 3 }, { 140, 2 }, { 142, 2 },
    { 148, 2 }, { 149, 2 }, { 150, 3 }, { 152, 4 }, { 154, 2 }, { 155, 5 }, { 156, 6 }, { 157, 8 }, { 158, 5 },
    { 159, 6 }, { 160, 4 }, { 161, 4 }, { 162, 6 }, { 163, 8 }, { 164, 8 }, { 165, 2 }, { 167, 13 }, { 168, 3 },
    { 169, 3 }, { 170, 3 }, { 172, 2 }, { 176, 3 }, { 177, 2 }, { 178, 3 }, { 179, 3 }, { 180, 3 }, { 903, 3 },
};

// The commands whose length depends on their words.
constexpr int32_t kVariableCommands[] = { 134, 144, 145, 146, 151, 153, 166, 171, 173, 174, 175, 901, 904 };

// Sets the size of the table. A listed id above it makes the compile-time build of the table fail,
// so raise it along with a new highest id.
constexpr int32_t kLastCommand = 904;
// Neither marker can clash with a real length: the fixed ones run from 2 to 13. Being 0, kUnknown
// is also what an unlisted id gets from the zeroed table.
constexpr uint8_t kUnknown = 0;
constexpr uint8_t kVariable = 0xFF;

// Every command id's fixed length, kVariable or kUnknown, indexed by id.
constexpr std::array<uint8_t, kLastCommand + 1> makeLengthTable()
{
    std::array<uint8_t, kLastCommand + 1> table {};
    for (const auto& entry : kFixedLengths)
        table[static_cast<size_t>(entry.id)] = entry.words;
    for (int32_t id : kVariableCommands)
        table[static_cast<size_t>(id)] = kVariable;
    return table;
}

constexpr auto kLengths = makeLengthTable();

uint8_t lengthEntry(int32_t id)
{
    // The id comes straight from the buffer and may be any 32-bit value, so both ends are tested
    // before it is used as an index.
    return id < 0 || id > kLastCommand ? kUnknown : kLengths[static_cast<size_t>(id)];
}

} // namespace

CommandBufferReader::CommandBufferReader(DisplayList& list, const void* bytes, size_t byteLength)
    : m_list(list)
    , m_bytes(static_cast<const unsigned char*>(bytes))
{
    // Word 1 is trusted only as far as the bytes reach.
    const size_t available = bytes ? byteLength / 4 : 0;
    if (available >= 2) {
        const int32_t inUse = static_cast<int32_t>(word(1));
        // With 10 words available, a word 1 of 50 gives an end of 10 and a word 1 of 6 gives 6.
        // Zero or a negative count gives 0, so no command runs.
        m_end = inUse <= 0 ? 0 : std::min(static_cast<size_t>(inUse), available);
    }
}

uint32_t CommandBufferReader::word(size_t index) const
{
    uint32_t value = 0;
    // memcpy makes the read valid at any alignment of the bytes. The index isn't checked here:
    // callers stay below m_end.
    std::memcpy(&value, m_bytes + index * 4, sizeof value);
    return value;
}

float CommandBufferReader::number(size_t index) const
{
    float value = 0;
    std::memcpy(&value, m_bytes + index * 4, sizeof value);
    return value;
}

double CommandBufferReader::float64(size_t index) const
{
    double value = 0;
    std::memcpy(&value, m_bytes + index * 4, sizeof value);
    return value;
}

std::vector<uint32_t> CommandBufferReader::words(size_t from, size_t count) const
{
    std::vector<uint32_t> out(count);
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (count)
        std::memcpy(out.data(), m_bytes + from * 4, count * 4);
    return out;
}

std::vector<float> CommandBufferReader::floats(size_t from, size_t count) const
{
    std::vector<float> out(count);
    if (count)
        std::memcpy(out.data(), m_bytes + from * 4, count * 4);
    return out;
}

std::vector<double> CommandBufferReader::float64s(size_t from, size_t count) const
{
    std::vector<double> out(count);
    // Each value spans two words, so `count` values use count * 2 words of the buffer.
    if (count)
        std::memcpy(out.data(), m_bytes + from * 4, count * 8);
    return out;
}

bool CommandBufferReader::isKnown(int32_t id)
{
    return lengthEntry(id) != kUnknown;
}

void CommandBufferReader::run()
{
    while (m_position < m_end) {
        const int32_t id = integer(m_position);
        // Without a known length the start of the next command can't be found, so the rest of the
        // batch is given up. Commands already run keep their effect.
        if (!isKnown(id)) {
            logMessage(kLogError, "undefined cmd id: %d \n", id);
            return;
        }
        const std::optional<size_t> length = commandLength(id);
        if (!length || *length > m_end - m_position) {
            logMessage(kLogError, "cmdbuffer: command %d does not fit", id);
            return;
        }
        execute(id, *length);
        // Moves on only after execute(), whose argument reads count from m_position. Each accepted
        // length is at least 2, so the loop always advances.
        m_position += *length;
    }
}

// A length of `fixed` words plus `perItem` words per counted item, the count
// being the word at `countOffset`; with `padded`, one more word when the
// float64 values that follow the count would otherwise start at an odd word.
std::optional<size_t> CommandBufferReader::countedLength(size_t countOffset, int64_t fixed, int64_t perItem, bool padded) const
{
    const size_t left = m_end - m_position;
    if (countOffset >= left)
        return std::nullopt;
    // Computed in 64 bits, so even the largest count times ten can't overflow before it is
    // compared with the words left.
    const int64_t count = argument(countOffset);
    if (count < 0)
        return std::nullopt;
    // Evenness is counted from the start of the buffer, not of the command. With countOffset 3, a
    // command at word 2 has its values at word 6 and needs no pad; one at word 3 would start them
    // at 7, so they move to 8.
    const int64_t pad = padded && (m_position + countOffset + 1) % 2 == 1 ? 1 : 0;
    const int64_t total = fixed + pad + count * perItem;
    if (total > static_cast<int64_t>(left))
        return std::nullopt;
    return static_cast<size_t>(total);
}

// Three zero-ended strings after the filter id and type, each padded to whole
// words.
std::optional<size_t> CommandBufferReader::filterDataLength() const
{
    size_t next = m_position + 3;
    for (int string = 0; string < 3; ++string) {
        if (next >= m_end)
            return std::nullopt;
        const unsigned char* start = m_bytes + next * 4;
        // The search ends at the last word in use, so an unclosed string is refused and never read
        // beyond it.
        const void* zero = std::memchr(start, 0, (m_end - next) * 4);
        if (!zero)
            return std::nullopt;
        const auto byteLength = static_cast<size_t>(static_cast<const unsigned char*>(zero) - start);
        next += byteLength / 4 + 1;
    }
    return next - m_position;
}

std::optional<size_t> CommandBufferReader::commandLength(int32_t id) const
{
    if (const uint8_t fixed = lengthEntry(id); fixed != kVariable)
        return static_cast<size_t>(fixed);
    switch (id) {
    case 134:
    case 144:
    case 145:
    case 146:
    case 901:
    case 904:
        return countedLength(2, 3, 1, false);
    case 151:
        return countedLength(2, 4, 1, false);
    case 153:
        return countedLength(3, 10, 2, false);
    case 166:
        // Word 2 decides the length, so it must be known to exist before it is read.
        if (m_end - m_position < 3)
            return std::nullopt;
        return argument(2) == -1 ? 3 : 4;
    case 171:
        return countedLength(3, 4, 10, false);
    case 173:
        return countedLength(3, 4, 2, true);
    case 174:
        return filterDataLength();
    case 175:
        return countedLength(2, 3, 2, true);
    // An id listed in kVariableCommands but without a case above ends up here, and run() stops the
    // batch at it.
    default:
        return std::nullopt;
    }
}

} // namespace ostrel
