/*
 * Checks the command list by building it, running it against an executor that writes each call
 * down as text, and comparing the texts. A test calls begin(), adds commands, and hands the list
 * to runList(), which closes the last segment before running it. The two commands at the head of a
 * segment upload its vertex and index ranges, so their end counts are known only at that close.
 * Offsets count indices within a segment, three for each triangle.
 */
#include "engine/render/displaylist/RenderCommandList.h"

#include "engine/base/Log.h"
#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::test {
namespace {

// Writes each executed command as a short text, with the index offset it
// started at.
class RecordingExecutor final : public RenderCommandExecutor {
public:
    std::vector<std::string> calls;

    void clearScreen() override { calls.push_back("clear"); }
    void drawTexture(int32_t id, int32_t n, int32_t offset) override { add("draw", id, n, offset); }
    void setBlendMode(int32_t mode) override { add("blend", mode); }
    // Sizes are cut to whole numbers for the text, so 30.5 is recorded as 30.
    void bindTarget(int32_t id, float w, float h) override { add("bind", id, static_cast<int32_t>(w), static_cast<int32_t>(h)); }
    void resizeBuffer(int32_t id, float w, float h) override { add("resize", id, static_cast<int32_t>(w), static_cast<int32_t>(h)); }
    void enableScissor(float x, float y, float w, float h) override
    {
        add("scissor", static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w), static_cast<int32_t>(h));
    }
    void disableScissor() override { calls.push_back("scissorOff"); }
    void enableStencil() override { calls.push_back("stencilOn"); }
    void disableStencil() override { calls.push_back("stencilOff"); }
    void pushMask(int32_t level, int32_t offset) override { add("push", level, offset); }
    void popMask(int32_t level, int32_t offset) override { add("pop", level, offset); }
    void clearBuffers(bool c, bool d, bool s) override { add("clearBuffers", c, d, s); }
    void uploadVertices(int32_t from, int32_t to) override { add("vertices", from, to); }
    void drawBuffer(int32_t id, int32_t n, int32_t offset) override { add("drawBuffer", id, n, offset); }
    void drawFilteredTexture(int32_t id, int32_t n, int32_t filter, int32_t offset) override { add("filtered", id, n, filter, offset); }
    void drawFilteredBuffer(int32_t id, int32_t n, int32_t filter, int32_t offset) override { add("filteredBuffer", id, n, filter, offset); }
    void drawText(int32_t id, int32_t n, int32_t filter, int32_t offset) override { add("text", id, n, filter, offset); }
    void drawGraphics(int32_t id, int32_t n, int32_t filter, int32_t offset) override { add("graphics", id, n, filter, offset); }
    // The flag is recorded as the name: "indices" for the list's own index array, "quadIndices"
    // for the other mode.
    void uploadIndices(int32_t from, int32_t to, bool own) override { add(own ? "indices" : "quadIndices", from, to); }
    void setSmoothing(int32_t id, bool smooth) override { add("smoothing", id, smooth); }

private:
    template <class... Values>
    void add(const char* name, Values... values)
    {
        // Values are joined by single spaces in argument order, and flags come out as 0 or 1, so
        // expected texts must be written the same way.
        std::string text = name;
        ((text += " " + std::to_string(static_cast<int32_t>(values))), ...);
        calls.push_back(text);
    }
};

// A list begun as a frame begins: index mode, then the first segment.
std::vector<std::string> runList(RenderCommandList& list, int32_t vertexCount = 1, int32_t indexCount = 1)
{
    // Must come before run(): it supplies the end counts that the upload commands carry. With the
    // default of 1 the first segment ends where it starts, which gives "vertices 1 1".
    list.closeSegment(vertexCount, indexCount);
    RecordingExecutor executor;
    list.run(executor);
    return executor.calls;
}

using Calls = std::vector<std::string>;

// A batch's last argument is its number of triangles. Merged batches add up, 2 + 2 + 4 = 8, under
// the first one's offset. Otherwise each batch of 2 triangles moves the offset on by 6, hence 0,
// 6, 12. Text, buffer draws and both mask commands use 2 triangles each as well, so after four of
// them the batch starts at 24; a blend moves nothing.
TEST(RenderCommandListTest, BatchesOfOneTextureMergeUntilAnotherCommandComesBetween)
{
    const struct {
        const char* name;
        void (*build)(RenderCommandList&);
        Calls draws;
    } rows[] = {
        { "same texture merges", [](RenderCommandList& l) { l.batch(3, 0, 2); l.batch(3, 0, 2); l.batch(3, 0, 4); },
            { "draw 3 8 0" } },
        { "another texture splits", [](RenderCommandList& l) { l.batch(3, 0, 2); l.batch(4, 0, 2); l.batch(3, 0, 2); },
            { "draw 3 2 0", "draw 4 2 6", "draw 3 2 12" } },
        { "a blend between splits", [](RenderCommandList& l) { l.batch(3, 0, 2); l.blend(1); l.batch(3, 0, 2); },
            { "draw 3 2 0", "blend 1", "draw 3 2 6" } },
        { "a filtered batch never merges",
            [](RenderCommandList& l) { l.filteredBatch(3, 0, 2, 7); l.filteredBatch(3, 0, 2, 7); l.batch(3, 0, 2); },
            { "filtered 3 2 7 0", "filtered 3 2 7 6", "draw 3 2 12" } },
        { "text, buffers and masks advance the offset",
            [](RenderCommandList& l) { l.text(5); l.drawBuffer(6); l.maskPush(0); l.maskPop(0); l.batch(3, 0, 2); },
            { "text 5 2 0 0", "drawBuffer 6 2 6", "push 0 12", "pop 0 18", "draw 3 2 24" } },
    };
    for (const auto& row : rows) {
        // Each row gets a new list, so no texture or offset carries over from the row before.
        RenderCommandList list;
        list.begin();
        row.build(list);
        Calls calls = runList(list);
        // The header of every list: index mode and the first segment.
        ASSERT_GE(calls.size(), 2u) << row.name;
        EXPECT_EQ(calls[0], "vertices 1 1") << row.name;
        EXPECT_EQ(calls[1], "quadIndices 1 1") << row.name;
        // The two upload commands are checked above and left out here, so the rows list only what
        // they build.
        EXPECT_EQ(Calls(calls.begin() + 2, calls.end()), row.draws) << row.name;
    }
}

TEST(RenderCommandListTest, GrowsByHalfWithItsLineAndKeepsTheWords)
{
    foundation::SystemLogCapture log;
    const int previous = logLevel();
    // The resize line is written at debug level and would be filtered out otherwise; the previous
    // level is put back as soon as the list is filled.
    setLogLevel(kLogDebug);
    RenderCommandList list;
    list.begin();
    // A blend takes two words, its opcode and its mode, so 1000 of them with the header pass the
    // first capacity of 2000 once and fit in 3000.
    for (int32_t i = 0; i < 1000; ++i)
        list.blend(i % 4);
    setLogLevel(previous);
    EXPECT_EQ(list.capacity(), 3000);
    EXPECT_TRUE(log.contains("DEBUG:resize cmd buffer: 2000 -> 3000"));
    Calls calls = runList(list);
    // 1000 blends and the two upload commands. Blends are not merged, and the first and last
    // modes, 0 and 999 % 4 = 3, show that the words survived the growth.
    ASSERT_EQ(calls.size(), 1002u);
    EXPECT_EQ(calls[2], "blend 0");
    EXPECT_EQ(calls.back(), "blend 3");
}

TEST(RenderCommandListTest, AnUndefinedOpcodePrintsOnceAndTheNextWordIsAnOpcode)
{
    RenderCommandList list;
    list.begin();
    // Puts a bare word into the list. Nothing after it is taken as its argument, so the blend that
    // follows is still read from its own opcode.
    list.append({ 13 });
    list.blend(2);
    // The message goes to standard output and not to the log, so the capture has to surround the
    // run.
    testing::internal::CaptureStdout();
    Calls calls = runList(list);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "openGLRender undefined cmd id: 13 \n");
    EXPECT_EQ(calls, (Calls { "vertices 1 1", "quadIndices 1 1", "blend 2" }));
}

TEST(RenderCommandListTest, SegmentsCloseWithTheArrayCountsAndMeshesSwitchToOwnIndices)
{
    RenderCommandList list;
    list.begin();
    list.batch(3, 0, 2);
    // The counts end the first segment and start the second at the same place. The offset begins
    // again at 0, and the batch after it stays separate although its texture is the same.
    list.newSegment(81921, 4097, 81921, 4097);
    list.batch(3, 0, 2);
    EXPECT_EQ(runList(list, 82001, 4109),
        (Calls { "vertices 1 81921", "quadIndices 1 4097", "draw 3 2 0", "vertices 81921 82001", "quadIndices 4097 4109",
            "draw 3 2 0" }));

    // Starting again drops the earlier commands, so the same list can serve the next frame.
    list.begin();
    // Called after begin() has written the header, yet the upload at the head of the segment
    // changes to "indices".
    list.useOwnIndices();
    list.batch(3, 0, 2);
    EXPECT_EQ(runList(list, 21, 7), (Calls { "vertices 1 21", "indices 1 7", "draw 3 2 0" }));
}

TEST(RenderCommandListTest, ScissorAndTargetsCarryTheirFloats)
{
    RenderCommandList list;
    list.begin();
    list.bindTarget(4, 30.5f, 20);
    list.resizeBuffer(4, 8, 9);
    // The negative y must arrive with its sign; nothing clamps it to 0 on the way.
    list.scissor(1, -25, 10, 12);
    list.scissorOff();
    list.stencilOn();
    list.clearBuffers(false, false, true);
    list.stencilOff();
    list.smoothing(3, false);
    list.clear();
    EXPECT_EQ(runList(list),
        (Calls { "vertices 1 1", "quadIndices 1 1", "bind 4 30 20", "resize 4 8 9", "scissor 1 -25 10 12", "scissorOff",
            "stencilOn", "clearBuffers 0 0 1", "stencilOff", "smoothing 3 0", "clear" }));
}

} // namespace
} // namespace ostrel::test
