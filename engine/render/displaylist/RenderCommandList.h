#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ostrel {

// What running a render command list does: the renderer implements it with
// GL calls. `offset` is the running index position inside the current upload
// segment at which a draw starts. Main thread only.
class RenderCommandExecutor {
public:
    virtual void clearScreen() = 0;
    virtual void drawTexture(int32_t textureId, int32_t triangles, int32_t offset) = 0;
    virtual void setBlendMode(int32_t mode) = 0;
    virtual void bindTarget(int32_t bufferId, float width, float height) = 0;
    virtual void resizeBuffer(int32_t bufferId, float width, float height) = 0;
    virtual void enableScissor(float x, float y, float width, float height) = 0;
    virtual void disableScissor() = 0;
    virtual void enableStencil() = 0;
    virtual void disableStencil() = 0;
    virtual void pushMask(int32_t level, int32_t offset) = 0;
    virtual void popMask(int32_t level, int32_t offset) = 0;
    virtual void clearBuffers(bool color, bool depth, bool stencil) = 0;
    virtual void uploadVertices(int32_t from, int32_t to) = 0;
    virtual void drawBuffer(int32_t bufferId, int32_t triangles, int32_t offset) = 0;
    virtual void drawFilteredTexture(int32_t textureId, int32_t triangles, int32_t filterId, int32_t offset) = 0;
    virtual void drawFilteredBuffer(int32_t bufferId, int32_t triangles, int32_t filterId, int32_t offset) = 0;
    // `filterId` 0: unfiltered.
    virtual void drawText(int32_t nodeId, int32_t triangles, int32_t filterId, int32_t offset) = 0;
    virtual void drawGraphics(int32_t ownerId, int32_t triangles, int32_t filterId, int32_t offset) = 0;
    // With `ownIndices` the segment's indices [from, to) go up; without, the
    // fixed quad indices are restored when they are not in place.
    virtual void uploadIndices(int32_t from, int32_t to, bool ownIndices) = 0;
    virtual void setSmoothing(int32_t textureId, bool smooth) = 0;

protected:
    ~RenderCommandExecutor() = default;
};

// The renderer's own list of GL work for one frame, as 32-bit words: word 0
// is the word count (written when the list runs), then each command's opcode
// followed by its arguments. The traversal appends commands through the
// writers; run() replays them in order on an executor. Floats are stored as
// their bit patterns.
//
// Thread: main thread only.
class RenderCommandList {
public:
    static constexpr int32_t kInitialCapacity = 2000;
    static constexpr int32_t kMaxCapacity = 800000;

    explicit RenderCommandList(int32_t capacity = kInitialCapacity);

    // Starts a new list: the header, the index-mode command and the first
    // upload segment at vertex float 1 and index 1.
    void begin();
    // Closes the open upload segment with the arrays' current counts.
    void closeSegment(int32_t vertexCount, int32_t indexCount);
    // Replays the list; undefined opcodes print a line and are skipped word
    // by word.
    void run(RenderCommandExecutor& executor);

    // Writers.
    void clear();
    void batch(int32_t textureId, int32_t kind, int32_t triangles);
    void blend(int32_t mode);
    void bindTarget(int32_t bufferId, float width, float height);
    void resizeBuffer(int32_t bufferId, float width, float height);
    void scissor(float x, float y, float width, float height);
    void scissorOff();
    void stencilOn();
    void stencilOff();
    void maskPush(int32_t level);
    void maskPop(int32_t level);
    void clearBuffers(bool color, bool depth, bool stencil);
    void drawBuffer(int32_t bufferId);
    void filteredBatch(int32_t textureId, int32_t kind, int32_t triangles, int32_t filterId);
    void filteredBuffer(int32_t bufferId, int32_t filterId);
    void text(int32_t nodeId);
    void graphics(int32_t ownerId);
    void filteredText(int32_t nodeId, int32_t filterId);
    void filteredGraphics(int32_t ownerId, int32_t filterId);
    void indexMode();
    // Marks the list's segments as carrying their own indices (a mesh).
    void useOwnIndices();
    // Closes the open segment, then opens one at the given array positions.
    void newSegment(int32_t vertexPosition, int32_t indexPosition, int32_t vertexCount, int32_t indexCount);
    void smoothing(int32_t textureId, bool smooth);

    // Appends raw words as one command, growing the list after them.
    void append(std::initializer_list<uint32_t> words);

    int32_t wordCount() const { return m_count; }
    int32_t capacity() const { return m_capacity; }
    const std::vector<uint32_t>& words() const { return m_words; }
    // Set once growing failed: later commands are dropped.
    bool isFull() const { return m_full; }

private:
    void grow();
    static uint32_t floatWord(float value);
    static float wordFloat(uint32_t word);

    std::vector<uint32_t> m_words;
    int32_t m_capacity = kInitialCapacity;
    int32_t m_count = 1;
    int32_t m_lastBatch = 0;
    int32_t m_openSegment = 0;
    int32_t m_indexModeFlag = 0;
    bool m_full = false;
};

} // namespace ostrel
