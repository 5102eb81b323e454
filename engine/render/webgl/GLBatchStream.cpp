/*
 * Works out how many words each batch command occupies and keeps the context that the commands act
 * on. commandWords answers from two opcode tables where the length is fixed, and otherwise reads a
 * text or a count word out of the command itself. It returns 0 for an unknown opcode and the
 * largest 64-bit value for a length it cannot read, so a caller has to test for both before adding
 * the result to the position. The selected context changes through select alone, which also moves
 * the reference that keeps it alive.
 */
#include "engine/render/webgl/GLBatchStream.h"

#include "engine/base/Log.h"
#include "engine/render/webgl/BatchTarget.h"

#include <array>

namespace ostrel::glbatch {

namespace {

// Words of the fixed-length WebGL commands by opcode; 0 for the ones that
// are no command (37 and 38) or whose length depends on a text (98).
constexpr std::array<uint8_t, 99> kWebGLWords = [] {
    // Zero-filled first, so an opcode that no entry or loop below sets reads as 0.
    std::array<uint8_t, 99> words {};
    constexpr uint8_t kFixed[][2] = {
        { 1, 2 }, { 2, 3 }, { 3, 3 }, { 4, 3 }, { 5, 3 }, { 6, 3 }, { 7, 5 }, { 8, 2 }, { 9, 3 }, { 10, 3 },
        { 11, 5 }, { 12, 2 }, { 13, 5 }, { 14, 2 }, { 15, 2 }, { 16, 5 }, { 17, 2 }, { 18, 9 }, { 19, 9 },
        { 20, 2 }, { 21, 2 }, { 22, 2 }, { 23, 2 }, { 24, 2 }, { 25, 2 }, { 26, 2 }, { 27, 2 }, { 28, 2 },
        { 29, 3 }, { 30, 3 }, { 31, 2 }, { 32, 2 }, { 33, 4 }, { 34, 5 }, { 35, 2 }, { 36, 2 }, { 39, 5 },
        { 40, 6 }, { 41, 2 }, { 42, 2 }, { 43, 3 }, { 44, 2 }, { 45, 2 }, { 46, 3 }, { 47, 3 }, { 48, 5 },
        { 49, 3 }, { 50, 5 }, { 51, 4 }, { 52, 5 }, { 53, 2 }, { 54, 3 }, { 55, 4 }, { 56, 5 }, { 57, 4 },
        { 58, 4 }, { 75, 7 }, { 76, 12 }, { 77, 19 }, { 78, 2 }, { 79, 2 }, { 88, 7 }, { 89, 5 }, { 90, 2 },
        { 91, 2 }, { 92, 2 }, { 93, 2 }, { 94, 3 }, { 95, 2 }, { 96, 7 }, { 97, 8 },
    };
    for (const auto& entry : kFixed)
        words[entry[0]] = entry[1];
    // uniform{1..4}{f,fv,i,iv}: the location and N values.
    for (int op = 59; op <= 74; ++op)
        words[op] = static_cast<uint8_t>(2 + (op - 59) / 4 + 1);
    // vertexAttrib{1..4}{f,fv}: the index and N values.
    for (int op = 80; op <= 87; ++op)
        words[op] = static_cast<uint8_t>(2 + (op - 80) / 2 + 1);
    return words;
}();

// Words of the fixed-length 2D commands, 3001 at index 0; 0 for the gaps and
// for the commands with texts or images.
constexpr std::array<uint8_t, 42> k2dWords = {
    2, 3, 3, 7, 7, 1, 1, 0, 4, 5, // 3001-3010
    1, 1, 3, 3, 1, 0, 1, 7, 5, 7, // 3011-3020
    0, 0, 0, 0, 0, 0, 0, 2, 2, 2, // 3021-3030
    2, 2, 4, 5, 1, 5, 5, 0, 0, 0, // 3031-3040
    2, 2, // 3041-3042
};

// A fixed part plus the text that follows it.
uint64_t withText(const Stream& stream, uint64_t fixedWords)
{
    // Even an empty text fills one word, so 0 can only mean that no NUL was found.
    const uint64_t text = textWords(stream, fixedWords);
    return text ? fixedWords + text : kTruncated;
}

// nativeDrawImage: the K word, then K words.
uint64_t drawImageWords(const Stream& stream)
{
    // K must lie inside the stream before it is read; whether the K words after it do is not
    // checked here.
    if (stream.position + 1 >= stream.count)
        return kTruncated;
    // Widened before the sum: a K of 0xFFFFFFFF gives 4294967297, where 32 bits would wrap to 1.
    return 2 + static_cast<uint64_t>(stream.word(1));
}

} // namespace

uint64_t textWords(const Stream& stream, uint64_t k)
{
    const uint64_t begin = (stream.position + k) * 4;
    const uint64_t end = stream.count * 4;
    if (begin >= end)
        return 0;
    const void* nul = std::memchr(stream.bytes + begin, 0, end - begin);
    if (!nul)
        return 0;
    const uint64_t length = static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - (stream.bytes + begin));
    // The added word makes room for the NUL: 3 bytes and the NUL fit in 1 word, 4 bytes and the
    // NUL need 2.
    return length / 4 + 1;
}

uint64_t commandWords(const Stream& stream, uint32_t opcode)
{
    if (opcode < kWebGLWords.size()) {
        if (opcode == 98)
            return withText(stream, 3);
        // The table's zeros (0, 37 and 38) come out as kUnknown.
        return kWebGLWords[opcode];
    }
    if (is2dCommand(opcode)) {
        switch (opcode) {
        case 3022:
        case 3024:
        case 3025:
            return withText(stream, 1);
        case 3027:
            return drawImageWords(stream);
        case 3038:
        case 3039:
            return withText(stream, 3);
        default:
            // Gaps such as 3008 hold 0 and come out as kUnknown too.
            return k2dWords[opcode - 3001];
        }
    }
    switch (opcode) {
    case 4001:
    case 4004:
    case 4005:
        return 2;
    case 4002:
        return 4;
    case 4003:
        return 1;
    default:
        return kUnknown;
    }
}

void Stream::select(BatchTarget* target)
{
    webgl = target ? target->webgl() : nullptr;
    context2d = target ? target->context2d() : nullptr;
    // A null target ends here with a null context2d, which drops the reference held before.
    if (webgl)
        selected.reset(webgl);
    else
        selected.reset(context2d);
}

void Stream::reportLost()
{
    if (lostReported)
        return;
    lostReported = true;
    logMessage(kLogError, "glbatch: gl context is lost");
}

} // namespace ostrel::glbatch
