/*
 * Keeps a CPU-side record of each GL buffer's size and, on request, its contents, so that the
 * largest index of a draw range can be found without asking the driver. recordData starts or
 * replaces a record, recordSubData changes its bytes and largestIndex reads them. Cached results
 * belong to one state of the bytes, so whatever changes the bytes must also empty the cache. All
 * methods share one map keyed by the GL buffer name.
 */
#include "engine/render/webgl/WebGLBufferRecords.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace ostrel {

namespace {

struct BufferRecord {
    uint64_t size = 0;
    bool keepsBytes = false;
    // Exactly size bytes long when keepsBytes is set and empty otherwise; the range checks against
    // size rely on this.
    std::vector<uint8_t> bytes;
    // (type, offset, count) → largest index; emptied when the bytes change.
    std::map<std::tuple<GLenum, int64_t, int64_t>, uint32_t> largest;
};

std::unordered_map<GLuint, BufferRecord>& records()
{
    static std::unordered_map<GLuint, BufferRecord> map;
    return map;
}

// Ranges of up to this many indices are read at every draw, not cached.
constexpr uint64_t kScannedAlways = 64;

uint64_t indexSize(GLenum type)
{
    if (type == GL_UNSIGNED_BYTE)
        return 1;
    if (type == GL_UNSIGNED_SHORT)
        return 2;
    if (type == GL_UNSIGNED_INT)
        return 4;
    // Zero marks a type that cannot index; largestIndex turns it away before dividing by it.
    return 0;
}

uint32_t scanLargest(const uint8_t* at, GLenum type, uint64_t count)
{
    uint32_t largest = 0;
    // max_element is dereferenced at once, so count must be at least 1.
    if (type == GL_UNSIGNED_BYTE)
        return *std::max_element(at, at + count);
    const uint64_t unit = indexSize(type);
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        if (unit == 2) {
            uint16_t shortIndex = 0;
            // Copied and not cast, as the offset may be unaligned for the type.
            std::memcpy(&shortIndex, at + i * 2, 2);
            index = shortIndex;
        } else {
            std::memcpy(&index, at + i * 4, 4);
        }
        largest = std::max(largest, index);
    }
    return largest;
}

} // namespace

void WebGLBufferRecords::recordData(GLuint buffer, uint64_t size, const void* data, bool keepBytes)
{
    if (buffer == 0)
        return;
    BufferRecord& record = records()[buffer];
    record.size = size;
    record.keepsBytes = keepBytes;
    record.largest.clear();
    record.bytes.clear();
    if (!keepBytes)
        return;
    // Zero-filled, so a buffer made without data reads as zeros.
    record.bytes.assign(size, 0);
    if (data && size)
        std::memcpy(record.bytes.data(), data, size);
}

void WebGLBufferRecords::recordSubData(GLuint buffer, int64_t offset, const void* data, uint64_t size)
{
    auto it = records().find(buffer);
    if (it == records().end() || offset < 0 || !data)
        return;
    BufferRecord& record = it->second;
    const uint64_t start = static_cast<uint64_t>(offset);
    // The first test keeps the subtraction from wrapping. With 100 bytes and offset 90, a size of
    // 20 is over the 10 left and changes nothing.
    if (start > record.size || size > record.size - start)
        return;
    if (!record.keepsBytes || size == 0)
        return;
    std::memcpy(record.bytes.data() + start, data, size);
    record.largest.clear();
}

void WebGLBufferRecords::forget(GLuint buffer)
{
    records().erase(buffer);
}

uint64_t WebGLBufferRecords::byteSize(GLuint buffer)
{
    auto it = records().find(buffer);
    // 0 means an unknown buffer or an empty one.
    return it == records().end() ? 0 : it->second.size;
}

std::optional<uint32_t> WebGLBufferRecords::largestIndex(GLuint buffer, GLenum type, int64_t offset, int64_t count)
{
    auto it = records().find(buffer);
    const uint64_t unit = indexSize(type);
    if (it == records().end() || !it->second.keepsBytes || unit == 0 || offset < 0 || count <= 0)
        return std::nullopt;
    BufferRecord& record = it->second;
    const uint64_t start = static_cast<uint64_t>(offset);
    // With 12 bytes, offset 4 and 2-byte indices, (12 - 4) / 2 = 4 indices fit; a count of 5 gives
    // no result.
    const uint64_t length = static_cast<uint64_t>(count);
    // No product can overflow: the length is compared with a quotient.
    if (start > record.size || length > (record.size - start) / unit)
        return std::nullopt;
    // OPTIMIZATION: a short range is read faster than it is looked up (a
    // sprite renderer draws quad by quad, six indices a draw).
    if (length <= kScannedAlways)
        return scanLargest(record.bytes.data() + start, type, length);
    // All three parts are needed, as the same bytes give other indices under another type.
    const auto key = std::make_tuple(type, offset, count);
    if (auto cached = record.largest.find(key); cached != record.largest.end())
        return cached->second;
    const uint32_t largest = scanLargest(record.bytes.data() + start, type, length);
    record.largest.emplace(key, largest);
    return largest;
}

void WebGLBufferRecords::clear()
{
    records().clear();
}

} // namespace ostrel
