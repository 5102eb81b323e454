/*
 * Records a frame's GL work as words and replays it on an executor. begin() resets the list and
 * opens the first upload segment, the writers add commands through append(), and closeSegment()
 * fills in the segment's end positions, which are unknown while it is open; it has to run before
 * run() or the last segment keeps zero ends. Saved word positions (last batch, open segment,
 * index-mode flag) let earlier commands be patched, with 0 meaning none because word 0 is the
 * header. The opcodes, their argument counts and the switch in run() must agree.
 */
#include "engine/render/displaylist/RenderCommandList.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>

namespace ostrel {

namespace {

// Argument words after each opcode; -1 marks an undefined opcode.
constexpr int8_t kArgumentCount[] = {
    2, 3, 1, -1, 3, 3, 4, 0, 0, 0, 1, 1, 3, -1, 2, 2, -1, -1, -1, 4, 3, 2, 2, 3, 3, 1, 2, 2,
};

} // namespace

// The capacity must be at least 3: begin() writes words 1 and 2 before append() first checks the
// room left.
RenderCommandList::RenderCommandList(int32_t capacity)
    : m_words(static_cast<size_t>(capacity), 0)
    , m_capacity(capacity)
{
}

uint32_t RenderCommandList::floatWord(float value)
{
    // The bits are kept, not the number converted, so fractions survive: 1.0f is stored as
    // 0x3F800000 and wordFloat() gives back exactly 1.0f.
    return std::bit_cast<uint32_t>(value);
}

float RenderCommandList::wordFloat(uint32_t word)
{
    return std::bit_cast<float>(word);
}

void RenderCommandList::begin()
{
    m_lastBatch = 0;
    m_openSegment = 0;
    m_indexModeFlag = 0;
    // Word 0 is left for the count. The buffer keeps the size it grew to, and old words past
    // m_count are not replayed. Clearing m_full lets a new frame try to grow again.
    m_count = 1;
    m_full = false;
    indexMode();
    // No segment is open here, so the last two arguments go unused.
    newSegment(1, 1, 1, 1);
}

void RenderCommandList::append(std::initializer_list<uint32_t> words)
{
    // A full list keeps what it holds and drops the rest of the frame.
    if (m_full)
        return;
    // The words are written without a check because the previous append() left at least ten spare.
    // The longest writer uses five; a raw command must not exceed ten.
    for (uint32_t word : words)
        m_words[static_cast<size_t>(m_count++)] = word;
    if (m_count > m_capacity - 10)
        grow();
}

void RenderCommandList::grow()
{
    // Grows by half, so 2000 words become 3000 once the count reaches 1991. kMaxCapacity limits
    // only that step; the count plus ten wins when it is larger, which keeps the ten spare words.
    const int64_t wanted = std::max<int64_t>(std::min<int64_t>(int64_t { m_capacity } * 3 / 2, kMaxCapacity), int64_t { m_count } + 10);
    try {
        m_words.resize(static_cast<size_t>(wanted), 0);
    } catch (const std::bad_alloc&) {
        // The ten spare words past the threshold still hold the command just
        // written, so the list stays whole; what follows is dropped.
        logMessage(kLogError, "render command list cannot grow past %d words: the rest of the frame is dropped", m_capacity);
        m_full = true;
        return;
    }
    logMessage(kLogDebug, "resize cmd buffer: %d -> %d", m_capacity, static_cast<int32_t>(wanted));
    m_capacity = static_cast<int32_t>(wanted);
}

void RenderCommandList::closeSegment(int32_t vertexCount, int32_t indexCount)
{
    if (m_openSegment == 0)
        return;
    // The vertex end is the third word of command 14, and the index end lies three words on, as
    // the third word of command 26. In the first segment these are words 5 and 8. Both already
    // exist, so this works on a full list too.
    m_words[static_cast<size_t>(m_openSegment)] = static_cast<uint32_t>(vertexCount);
    m_words[static_cast<size_t>(m_openSegment + 3)] = static_cast<uint32_t>(indexCount);
    m_openSegment = 0;
}

void RenderCommandList::clear() { append({ 0, 1, 1 }); }

void RenderCommandList::batch(int32_t textureId, int32_t kind, int32_t triangles)
{
    // The last batch is extended only if its four words end the list, since a command in between,
    // such as a blend change, must keep its place. Batches of 2 and then 4 triangles with one
    // texture become a single draw of 6. The kind is not compared, and the first one stays.
    if (m_lastBatch != 0 && m_lastBatch + 4 == m_count && static_cast<int32_t>(m_words[static_cast<size_t>(m_lastBatch + 1)]) == textureId) {
        m_words[static_cast<size_t>(m_lastBatch + 2)] += static_cast<uint32_t>(triangles);
        return;
    }
    // m_lastBatch must point at words that were really written, so it is not moved when append()
    // would drop them.
    if (m_full)
        return;
    m_lastBatch = m_count;
    append({ 1, static_cast<uint32_t>(textureId), static_cast<uint32_t>(triangles), static_cast<uint32_t>(kind) });
}

void RenderCommandList::blend(int32_t mode) { append({ 2, static_cast<uint32_t>(mode) }); }

void RenderCommandList::bindTarget(int32_t bufferId, float width, float height)
{
    append({ 4, static_cast<uint32_t>(bufferId), floatWord(width), floatWord(height) });
}

void RenderCommandList::resizeBuffer(int32_t bufferId, float width, float height)
{
    append({ 5, static_cast<uint32_t>(bufferId), floatWord(width), floatWord(height) });
}

void RenderCommandList::scissor(float x, float y, float width, float height)
{
    append({ 6, floatWord(x), floatWord(y), floatWord(width), floatWord(height) });
}

void RenderCommandList::scissorOff() { append({ 7 }); }
void RenderCommandList::stencilOn() { append({ 8 }); }
void RenderCommandList::stencilOff() { append({ 9 }); }
void RenderCommandList::maskPush(int32_t level) { append({ 10, static_cast<uint32_t>(level) }); }
void RenderCommandList::maskPop(int32_t level) { append({ 11, static_cast<uint32_t>(level) }); }

void RenderCommandList::clearBuffers(bool color, bool depth, bool stencil)
{
    append({ 12, color ? 1u : 0u, depth ? 1u : 0u, stencil ? 1u : 0u });
}

// The 2 is the triangle count of one quad; run() turns it into 6 indices. The text and graphics
// writers store the same.
void RenderCommandList::drawBuffer(int32_t bufferId) { append({ 15, static_cast<uint32_t>(bufferId), 2 }); }

void RenderCommandList::filteredBatch(int32_t textureId, int32_t kind, int32_t triangles, int32_t filterId)
{
    // The filter id comes before the kind, as run() reads the third argument as the filter.
    // Filtered batches are not merged.
    append({ 19, static_cast<uint32_t>(textureId), static_cast<uint32_t>(triangles), static_cast<uint32_t>(filterId),
        static_cast<uint32_t>(kind) });
}

void RenderCommandList::filteredBuffer(int32_t bufferId, int32_t filterId)
{
    append({ 20, static_cast<uint32_t>(bufferId), 2, static_cast<uint32_t>(filterId) });
}

void RenderCommandList::text(int32_t nodeId) { append({ 21, static_cast<uint32_t>(nodeId), 2 }); }
void RenderCommandList::graphics(int32_t ownerId) { append({ 22, static_cast<uint32_t>(ownerId), 2 }); }

void RenderCommandList::filteredText(int32_t nodeId, int32_t filterId)
{
    append({ 23, static_cast<uint32_t>(nodeId), 2, static_cast<uint32_t>(filterId) });
}

void RenderCommandList::filteredGraphics(int32_t ownerId, int32_t filterId)
{
    append({ 24, static_cast<uint32_t>(ownerId), 2, static_cast<uint32_t>(filterId) });
}

void RenderCommandList::indexMode()
{
    // Points at the argument, not the opcode, so that useOwnIndices() can set it later. Since
    // run() reads the flag before the segments that follow it, a mesh met late in the frame also
    // switches the segments already recorded.
    m_indexModeFlag = m_count + 1;
    append({ 25, 0 });
}

void RenderCommandList::useOwnIndices()
{
    if (m_indexModeFlag != 0)
        m_words[static_cast<size_t>(m_indexModeFlag)] = 1;
}

void RenderCommandList::newSegment(int32_t vertexPosition, int32_t indexPosition, int32_t vertexCount, int32_t indexCount)
{
    // The two counts end the previous segment, while the two positions start the new one.
    closeSegment(vertexCount, indexCount);
    if (m_full)
        return;
    const int32_t start = m_count;
    append({ 14, static_cast<uint32_t>(vertexPosition), 0 });
    append({ 26, static_cast<uint32_t>(indexPosition), 0 });
    // If growing failed after the first command, the second was dropped. The segment is then not
    // marked open, so closeSegment() cannot patch words that were never written.
    if (m_count >= start + 6)
        m_openSegment = start + 2;
}

void RenderCommandList::smoothing(int32_t textureId, bool smooth)
{
    append({ 27, static_cast<uint32_t>(textureId), smooth ? 1u : 0u });
}

void RenderCommandList::run(RenderCommandExecutor& executor)
{
    m_words[0] = static_cast<uint32_t>(m_count);
    // Index position within the current segment. Each draw moves it by three per triangle and each
    // upload resets it: after a batch of 4 triangles the next draw starts at 12, and after a text
    // quad at 18.
    int32_t offset = 0;
    bool ownIndices = false;
    const auto word = [this](int32_t at) { return static_cast<int32_t>(m_words[static_cast<size_t>(at)]); };
    const auto real = [this](int32_t at) { return wordFloat(m_words[static_cast<size_t>(at)]); };
    int32_t at = 1;
    while (at < m_count) {
        const int32_t opcode = word(at);
        const int32_t arguments = opcode >= 0 && opcode < static_cast<int32_t>(std::size(kArgumentCount)) ? kArgumentCount[opcode] : -1;
        // The last argument sits at at + arguments and must lie before m_count, so a cut-off
        // command is treated like an undefined one. Its length cannot be relied on, so only one
        // word is skipped.
        if (arguments < 0 || at + arguments >= m_count) {
            std::printf("openGLRender undefined cmd id: %d \n", opcode);
            std::fflush(stdout);
            ++at;
            continue;
        }
        const int32_t p = at + 1;
        switch (opcode) {
        case 0: executor.clearScreen(); break;
        case 1: executor.drawTexture(word(p), word(p + 1), offset); offset += 3 * word(p + 1); break;
        case 2: executor.setBlendMode(word(p)); break;
        case 4: executor.bindTarget(word(p), real(p + 1), real(p + 2)); break;
        case 5: executor.resizeBuffer(word(p), real(p + 1), real(p + 2)); break;
        case 6: executor.enableScissor(real(p), real(p + 1), real(p + 2), real(p + 3)); break;
        case 7: executor.disableScissor(); break;
        case 8: executor.enableStencil(); break;
        case 9: executor.disableStencil(); break;
        // A mask is one quad, so it uses 6 indices although its command carries no triangle count.
        case 10: executor.pushMask(word(p), offset); offset += 6; break;
        case 11: executor.popMask(word(p), offset); offset += 6; break;
        case 12: executor.clearBuffers(word(p) != 0, word(p + 1) != 0, word(p + 2) != 0); break;
        case 14: executor.uploadVertices(word(p), word(p + 1)); offset = 0; break;
        case 15: executor.drawBuffer(word(p), word(p + 1), offset); offset += 3 * word(p + 1); break;
        case 19: executor.drawFilteredTexture(word(p), word(p + 1), word(p + 2), offset); offset += 3 * word(p + 1); break;
        case 20: executor.drawFilteredBuffer(word(p), word(p + 1), word(p + 2), offset); offset += 3 * word(p + 1); break;
        case 21: executor.drawText(word(p), word(p + 1), 0, offset); offset += 3 * word(p + 1); break;
        case 22: executor.drawGraphics(word(p), word(p + 1), 0, offset); offset += 3 * word(p + 1); break;
        case 23: executor.drawText(word(p), word(p + 1), word(p + 2), offset); offset += 3 * word(p + 1); break;
        case 24: executor.drawGraphics(word(p), word(p + 1), word(p + 2), offset); offset += 3 * word(p + 1); break;
        // Has to come before the index uploads it governs; begin() writes it ahead of the first
        // segment.
        case 25: ownIndices = word(p) == 1; break;
        case 26: executor.uploadIndices(word(p), word(p + 1), ownIndices); offset = 0; break;
        case 27: executor.setSmoothing(word(p), word(p + 1) == 1); break;
        default: break;
        }
        at += 1 + arguments;
    }
}

} // namespace ostrel
