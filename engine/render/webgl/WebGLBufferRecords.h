#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <optional>

namespace ostrel {

// What WebGL uploaded into each GL buffer, by GL name: the byte size, and for
// buffers filled through ELEMENT_ARRAY_BUFFER a copy of the bytes with the
// largest index of each range asked for, cached until the data change. The
// draw checks read them so that no draw makes GL read past a buffer's end,
// whether or not the driver offers robust access. Every engine GL context
// shares one sharegroup, so names are unique across contexts.
//
// Thread: main thread only.
class WebGLBufferRecords {
public:
    // A new store of `size` bytes; `data` may be null (contents undefined:
    // the copy holds zeros). `keepBytes` keeps a copy for index reads.
    static void recordData(GLuint buffer, uint64_t size, const void* data, bool keepBytes);
    // Bytes written at `offset`. Ranges outside the store are refused by GL
    // and change nothing here either.
    static void recordSubData(GLuint buffer, int64_t offset, const void* data, uint64_t size);
    // The buffer is gone (or its name is new): no record.
    static void forget(GLuint buffer);
    // The recorded size; 0 for a buffer without data.
    static uint64_t byteSize(GLuint buffer);
    // The largest of `count` indices of `type` (UNSIGNED_BYTE,
    // UNSIGNED_SHORT or UNSIGNED_INT) at byte `offset`; nullopt when the range is not within
    // the recorded bytes or no copy is kept. `count` must be above 0.
    static std::optional<uint32_t> largestIndex(GLuint buffer, GLenum type, int64_t offset, int64_t count);
    // Forgets everything (tests, runtime stop).
    static void clear();
};

} // namespace ostrel
