/*
 * Drives display-list nodes through script-side command buffers and checks the native geometry
 * that results. Scripts build nodes and write numbered commands inside update; the C++ side then
 * looks the same nodes up by the id held in a script variable and reads transforms, bounds, quads
 * and dirty flags directly. Nothing is rendered, so every expectation is an exact number or flag.
 * The table-driven tests declare their script variables anew for each row, which keeps the state
 * one row leaves on its nodes out of the next.
 */
#include "engine/runtime/DisplayListTestSupport.h"

#include "engine/render/displaylist/BitmapNode.h"

#include <vector>

namespace ostrel::test {
namespace {

using DisplayListGeometryTest = DisplayListScriptTest;

// Command 125 carries a whole matrix (0, 1, −1, 0, 10, 20), and position, scale, skew and rotation
// are all read back from it. Both scales come out as 1 because each axis keeps unit length, and
// both skews equal 90 because the two axes turn together.
TEST_F(DisplayListGeometryTest, SetMatrixDerivesTheTransformWithoutInvalidating)
{
    eval("var box = node(0), n = node(0);"
         "update(function (w) { w.int(3, box, n, 0); });");
    // Both flags are cleared after n is attached to box, so a flag found set later could come only
    // from the matrix command.
    node(id("box"))->setDirty(false);
    node(id("n"))->setDirty(false);
    eval("update(function (w) { w.int(125, n).float(0, 1, -1, 0, 10, 20); });");
    DisplayNode* n = node(id("n"));
    EXPECT_EQ(n->x(), 10);
    EXPECT_EQ(n->y(), 20);
    EXPECT_FLOAT_EQ(n->scaleX(), 1);
    EXPECT_FLOAT_EQ(n->scaleY(), 1);
    EXPECT_FLOAT_EQ(n->skewX(), 90);
    EXPECT_FLOAT_EQ(n->skewY(), 90);
    EXPECT_FLOAT_EQ(n->rotation(), 90);
    EXPECT_TRUE(n->isTransformed());
    EXPECT_FALSE(n->isDirty());
    EXPECT_FALSE(node(id("box"))->isDirty());
    // The point (1, 0) turns a quarter onto (0, 1), then moves by (10, 20).
    EXPECT_EQ(eval("toGlobal(n, 1, 0)"), "10.000000,21.000000");
    // Setting the rotation it already has keeps the skew angles.
    const float skewX = n->skewXRadians();
    // The skew is compared exactly, not within a float tolerance, so even a last-bit change from
    // converting 90 degrees back to radians would show up.
    eval("update(function (w) { w.int(103, n).float(90); });");
    EXPECT_EQ(n->skewXRadians(), skewX);
}

TEST_F(DisplayListGeometryTest, PointsMapThroughParentsAnchorsAndScrollRects)
{
    // Each row's commands run right after n is attached to p. In the third row the point (1, 1)
    // first moves by n's 3 to (4, 1), then p scales x by 2 and adds 1: 2 × 4 + 1 = 9. In the fifth
    // row both the anchor and the scroll origin are subtracted: 0 − 1 − 5 = −6 and 0 − 7 = −7; a
    // width of 10 is enough to make that scroll rect count although its height is 0. Ids that name
    // no node give the bare text "0,0" without decimals.
    const struct {
        const char* setup; // commands on parent `p` and child `n`
        const char* call;
        const char* expected;
    } rows[] = {
        { "w.int(101, n).float(10).int(102, n).float(20)", "toGlobal(n, 0, 0)", "10.000000,20.000000" },
        { "w.int(101, n).float(10).int(102, n).float(-2.5)", "toLocal(n, 20, 0)", "10.000000,2.500000" },
        { "w.int(104, p).float(2).int(101, p).float(1).int(101, n).float(3)", "toGlobal(n, 1, 1)", "9.000000,1.000000" },
        { "w.int(116, n).float(4).int(117, n).float(6)", "toGlobal(n, 0, 0)", "-4.000000,-6.000000" },
        { "w.int(128, n).float(5, 7, 10, 0).int(116, n).float(1)", "toGlobal(n, 0, 0)", "-6.000000,-7.000000" },
        // A scroll rect without size is off; the anchor still applies.
        { "w.int(128, n).float(5, 7, 0, 0).int(116, n).float(1)", "toGlobal(n, 0, 0)", "-1.000000,0.000000" },
        // The quarter turn's cosine is a float just below zero.
        { "w.int(103, n).float(90)", "toGlobal(n, 2, 0)", "-0.000000,2.000000" },
        // A node scaled to 0 maps every global point to (0, 0).
        { "w.int(104, n).float(0).int(101, n).float(3)", "toLocal(n, 7, 8)", "0.000000,0.000000" },
        { "", "toGlobal(123456, 1, 1)", "0,0" },
        { "", "toLocal(-1, 1, 1)", "0,0" },
    };
    for (const auto& row : rows) {
        eval(std::string("var p = node(0), n = node(0);"
                         "update(function (w) { w.int(3, p, n, 0); ")
            + row.setup + "; });");
        EXPECT_EQ(eval(row.call), row.expected) << row.setup << " / " << row.call;
    }
}

// The child covers x from 0.5 to 10.5, so the left edge goes down to 0 and the right edge up to
// 11, while the height stays 10.
TEST_F(DisplayListGeometryTest, ContainerBoundsRoundOutwardAndGrowByFilterPadding)
{
    eval("var box = node(0), child = node(1), filter = new ostrel_native.NativeFilter();"
         "update(function (w) { w.int(3, box, child, 0).int(114, child).float(10).int(115, child).float(10)"
         "  .int(101, child).float(0.5); });");
    EXPECT_EQ(node(id("box"))->measureBounds(), (NodeRect { 0, 0, 11, 10 }));
    // Padding (top 1, bottom 2, left 3, right 4) around the container; an id
    // that names no filter adds nothing.
    eval("update(function (w) { w.int(136, filter.nativeId).float(1, 2, 3, 4)"
         "  .int(134, box, 2, filter.nativeId, 99999); });");
    // The padding moves the origin to (0 − 3, 0 − 1) and widens both sides: 11 + 3 + 4 = 18 and 10
    // + 1 + 2 = 13.
    EXPECT_EQ(node(id("box"))->measureBounds(), (NodeRect { -3, -1, 18, 13 }));
    // The unknown id keeps its place in the list as 0, so the list is as long as the count given
    // in the command.
    EXPECT_EQ(node(id("box"))->filterIds(), (std::vector<int32_t> { id("filter.nativeId"), 0 }));
}

TEST_F(DisplayListGeometryTest, NineSliceQuadsFollowTheGrid)
{
    // A 30 × 30 region at (100, 200) of a 256 × 256 bitmap, no offset.
    const char* frame = "w.int(167, b).float(100, 200, 30, 30, 0, 0, 30, 30, 256, 256).int(0);";
    // A quad is source x, y, width, height, then target x, y, width, height, then the bitmap's
    // size. A 12 × 12 node cannot hold the fixed borders of 10 and 15, so it gets one plain quad.
    // A grid of size 0 counts as 1 × 1, giving columns of 10, 1 and 19. At the far edge the grid's
    // source column is moved back to 29, while the target still splits at 30 and the middle takes
    // 40 − 30 = 10; slices with a zero side are left out, which leaves two quads.
    const struct {
        const char* name;
        const char* commands;
        std::vector<float> quads; // ten floats per quad
    } rows[] = {
        { "grid larger than the node", "w.int(124, b).float(10, 10, 5, 5).int(114, b).float(12).int(115, b).float(12)",
            { 100, 200, 30, 30, 0, 0, 12, 12, 256, 256 } },
        { "grid of size 0", "w.int(124, b).float(10, 10, 0, 0).int(114, b).float(30).int(115, b).float(30)",
            {
                100, 200, 10, 10, 0, 0, 10, 10, 256, 256, //
                110, 200, 1, 10, 10, 0, 1, 10, 256, 256, //
                111, 200, 19, 10, 11, 0, 19, 10, 256, 256, //
                100, 210, 10, 1, 0, 10, 10, 1, 256, 256, //
                110, 210, 1, 1, 10, 10, 1, 1, 256, 256, //
                111, 210, 19, 1, 11, 10, 19, 1, 256, 256, //
                100, 211, 10, 19, 0, 11, 10, 19, 256, 256, //
                110, 211, 1, 19, 10, 11, 1, 19, 256, 256, //
                111, 211, 19, 19, 11, 11, 19, 19, 256, 256, //
            } },
        { "grid at the far edge", "w.int(124, b).float(30, 0, 0, 30).int(114, b).float(40).int(115, b).float(30)",
            {
                100, 200, 29, 30, 0, 0, 30, 30, 256, 256, //
                129, 200, 1, 30, 30, 0, 10, 30, 256, 256, //
            } },
    };
    for (const auto& row : rows) {
        eval(std::string("var b = node(1), data = new ostrel_native.NativeBitmapData();"
                         "update(function (w) { ")
            + frame + "w.int(168, b, data.nativeId); " + row.commands + "; });");
        auto* bitmap = node<BitmapNode>(id("b"));
        ASSERT_TRUE(bitmap->isNineSlice()) << row.name;
        // The quads are built by hand here because no frame is drawn; afterwards the node must no
        // longer report them as stale.
        bitmap->buildNineSliceQuads();
        EXPECT_EQ(bitmap->quads(), row.quads) << row.name;
        EXPECT_EQ(bitmap->quadCount(), static_cast<int>(row.quads.size() / 10)) << row.name;
        EXPECT_FALSE(bitmap->quadsStale()) << row.name;
    }
}

TEST_F(DisplayListGeometryTest, CommandsInvalidateAsTheirKindSays)
{
    // The two flags say whether the command must mark n itself and whether it must mark its parent
    // p. Moving n leaves its own content valid but changes p's, a new width touches both, and the
    // matrix command touches neither.
    const struct {
        const char* command;
        bool self;
        bool parent;
    } rows[] = {
        { "w.int(101, n).float(1)", false, true },
        { "w.int(118, n).int(0)", false, true },
        { "w.int(114, n).float(5)", true, true },
        { "w.int(127, n).float(0, 0, 1, 1)", true, true },
        { "w.int(131, n, 424242)", true, true },
        { "w.int(125, n).float(2, 0, 0, 2, 0, 0)", false, false },
        { "w.int(176, n).float(3)", false, false },
        { "w.int(179, n, 0x112233)", false, false },
        { "w.int(135, n, 1)", true, false },
    };
    for (const auto& row : rows) {
        eval("var p = node(0), n = node(0); update(function (w) { w.int(3, p, n, 0); });");
        node(id("p"))->setDirty(false);
        node(id("n"))->setDirty(false);
        eval(std::string("update(function (w) { ") + row.command + "; });");
        EXPECT_EQ(node(id("n"))->isDirty(), row.self) << row.command;
        EXPECT_EQ(node(id("p"))->isDirty(), row.parent) << row.command;
    }
    // The tint arrives as 0x112233 and is stored with its first and last bytes swapped. This uses
    // the n that the last row left behind.
    eval("update(function (w) { w.int(179, n, 0x112233); });");
    EXPECT_EQ(node(id("n"))->tint(), 0x332211);
}

} // namespace
} // namespace ostrel::test
