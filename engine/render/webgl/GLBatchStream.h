#pragma once

// The batch stream reader's working state and its command groups. Only the
// reader's sources include this.

#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/webgl/GLBatch.h"
#include "engine/render/webgl/WebGLRenderingContext.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ostrel::glbatch {

// One run of a stream: the words, the position of the command being read
// and the contexts the stream acts on. Every access is to a word below
// `count`, which the reader has cut to the buffer; a command's words are
// known to lie inside before the command runs.
struct Stream {
    explicit Stream(GLBatch& owner) : batch(owner) { }

    GLBatch& batch;
    const uint8_t* bytes = nullptr;
    uint64_t count = 0;
    uint64_t position = 0;
    WebGLRenderingContext* webgl = nullptr;
    CanvasRenderingContext2D* context2d = nullptr;
    // Keeps the selected context alive while its commands run.
    ObjectRef<RenderingContext> selected;
    bool lostReported = false;

    // The argument word k of the current command (0 is the opcode).
    uint32_t word(uint64_t k) const
    {
        uint32_t value;
        std::memcpy(&value, bytes + (position + k) * 4, sizeof value);
        return value;
    }
    int32_t integer(uint64_t k) const { return static_cast<int32_t>(word(k)); }
    float real(uint64_t k) const
    {
        float value;
        std::memcpy(&value, bytes + (position + k) * 4, sizeof value);
        return value;
    }
    // A bool word: only its lowest byte counts.
    bool flag(uint64_t k) const { return (word(k) & 0xFF) != 0; }
    // A word that means true only when it is exactly 1.
    bool isOne(uint64_t k) const { return word(k) == 1; }
    // The NUL-terminated text that starts at word k; the reader has checked
    // that its NUL lies inside the stream.
    std::string text(uint64_t k) const { return std::string(reinterpret_cast<const char*>(bytes + (position + k) * 4)); }

    // Selects the target's context (none for null).
    void select(BatchTarget* target);
    // Logs that the command's context is missing, once per stream.
    void reportLost();
};

// The number of words of the text that starts at word k of the current
// command (its bytes, a NUL, padding to the word), or 0 when the NUL does
// not lie inside the stream.
uint64_t textWords(const Stream& stream, uint64_t k);

// The number of words of the command at the position, opcode included:
// kUnknown for an opcode no table has, kTruncated when its length words
// (K of 3027, a text's NUL) lie outside the stream.
constexpr uint64_t kUnknown = 0;
constexpr uint64_t kTruncated = UINT64_MAX;
uint64_t commandWords(const Stream& stream, uint32_t opcode);

// Performs a WebGL command (1-98, 4003-4005) on stream.webgl, which is set.
void runWebGLCommand(Stream& stream, uint32_t opcode);
// Performs a 2D command (3001-3042) on stream.context2d, which is set.
void run2dCommand(Stream& stream, uint32_t opcode);

inline bool isWebGLCommand(uint32_t opcode)
{
    return (opcode >= 1 && opcode <= 98) || (opcode >= 4003 && opcode <= 4005);
}
inline bool is2dCommand(uint32_t opcode)
{
    return opcode >= 3001 && opcode <= 3042;
}

} // namespace ostrel::glbatch
