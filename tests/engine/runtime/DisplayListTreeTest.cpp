#include "engine/runtime/DisplayListTestSupport.h"

#include "engine/render/displaylist/BitmapNode.h"
#include "engine/render/displaylist/ContainerNode.h"
#include "engine/render/displaylist/NativeBitmapData.h"

#include <cmath>

namespace ostrel::test {
namespace {

using DisplayListTreeTest = DisplayListScriptTest;

TEST_F(DisplayListTreeTest, TypeCodesMakeTheirNodeKindsAndUnknownCodesMakeNone)
{
    const struct {
        int typeCode;
        int kind; // −1: no node
    } rows[] = {
        { 0, 256 }, { 1, 1 }, { 7, 2 }, { 8, 3 }, { 9, 257 }, { 10, 4 }, { 11, 5 }, { 12, 6 }, { 13, 256 }, { 14, 258 },
        { 2, -1 }, { 5, -1 }, { 6, -1 }, { 15, -1 }, { -1, -1 },
    };
    for (const auto& row : rows) {
        log.clear();
        const int nodeId = id("node(" + std::to_string(row.typeCode) + ")");
        if (row.kind == -1) {
            EXPECT_EQ(nodeId, -1) << row.typeCode;
            EXPECT_TRUE(log.contains("ERROR:create unknown type(" + std::to_string(row.typeCode) + ") node")) << row.typeCode;
            continue;
        }
        ASSERT_NE(node(nodeId), nullptr) << row.typeCode;
        EXPECT_EQ(node(nodeId)->kind(), row.kind) << row.typeCode;
        EXPECT_EQ(node(nodeId)->isOnStage(), row.typeCode == 13) << row.typeCode;
    }
    // A bitmap or mesh starts at its natural size, every other node at 0.
    EXPECT_EQ(node(id("node(1)"))->getWidth(), 0);
}

TEST_F(DisplayListTreeTest, AddChildAtClampsTheIndexAndNeverListsAChildTwice)
{
    eval("var c = node(0), d = node(0), a = node(0), b = node(0), e = node(0), f = node(0);"
         "update(function (w) { w.int(3, c, a, 0).int(3, c, b, 1).int(3, c, e, -3).int(3, c, f, 99); });");
    const int c = id("c"), a = id("a"), b = id("b"), e = id("e"), f = id("f"), d = id("d");
    auto ids = [](std::initializer_list<int> list) {
        std::string out;
        for (int value : list)
            out += (out.empty() ? "" : " ") + std::to_string(value);
        return out;
    };
    EXPECT_EQ(childIds(c), ids({ e, a, b, f }));

    // Adding a child again, in its own container or another, moves it.
    eval("update(function (w) { w.int(3, c, f, 0); });");
    EXPECT_EQ(childIds(c), ids({ f, e, a, b }));
    eval("update(function (w) { w.int(3, d, a, 0); });");
    EXPECT_EQ(childIds(c), ids({ f, e, b }));
    EXPECT_EQ(childIds(d), ids({ a }));
    EXPECT_EQ(node(a)->parent(), node(d));
    // Deleting the moved child leaves no trace of it in either list.
    eval("update(function (w) { w.int(140, a); });");
    EXPECT_EQ(childIds(d), "");
    EXPECT_EQ(childIds(c), ids({ f, e, b }));
}

TEST_F(DisplayListTreeTest, ACycleAttemptLeavesTheTreeUnchanged)
{
    eval("var a = node(0), b = node(9), c = node(0);"
         "update(function (w) { w.int(3, a, b, 0).int(3, b, c, 0); });"
         "update(function (w) { w.int(3, c, a, 0).int(3, b, a, 0).int(3, a, a, 0).int(3, c, c, 0); });");
    const int a = id("a"), b = id("b"), c = id("c");
    EXPECT_EQ(node(a)->parent(), nullptr);
    EXPECT_EQ(childIds(a), std::to_string(b));
    EXPECT_EQ(childIds(b), std::to_string(c));
    EXPECT_EQ(childIds(c), "");
    EXPECT_EQ(node(c)->depth(), 2);
}

TEST_F(DisplayListTreeTest, TheLastStageIsTheRootAndDeletingItLeavesNone)
{
    eval("var first = node(13), second = node(13), child = node(0);"
         "update(function (w) { w.int(3, second, child, 0); });");
    EXPECT_EQ(list().root(), node(id("second")));
    EXPECT_TRUE(node(id("child"))->isOnStage());
    eval("update(function (w) { w.int(140, second); });");
    EXPECT_EQ(list().root(), nullptr);
    // A child of a deleted container is detached and keeps its stage flag.
    EXPECT_EQ(node(id("child"))->parent(), nullptr);
    EXPECT_TRUE(node(id("child"))->isOnStage());
    EXPECT_EQ(eval("keep[1].nativeId"), "-1");
}

// Children p, q, r, s at y 0, 5, 6, 10 in a container sorted by y; one of
// them moves to a y that ties with a neighbour.
TEST_F(DisplayListTreeTest, AChildMovedInAYSortedListStopsAtEqualNeighbours)
{
    const struct {
        int mode;
        const char* mover;
        int y;
        const char* order;
    } rows[] = {
        // Toward the front a child lands behind the equal ones...
        { 1, "s", 5, "p q s r" },
        { 1, "r", 5, "p q r s" },
        { 2, "p", 6, "s r p q" },
        // ...and toward the back ahead of them.
        { 1, "p", 6, "q p r s" },
        { 2, "s", 5, "r s q p" },
    };
    for (const auto& row : rows) {
        eval("var box = node(0), p = node(0), q = node(0), r = node(0), s = node(0);"
             "update(function (w) { w.int(3, box, p, 9).int(3, box, q, 9).int(3, box, r, 9).int(3, box, s, 9);"
             "  w.int(102, p).float(0).int(102, q).float(5).int(102, r).float(6).int(102, s).float(10);"
             "  w.int(5, box, "
            + std::to_string(row.mode) + "); });");
        eval(std::string("update(function (w) { w.int(102, ") + row.mover + ").float(" + std::to_string(row.y) + "); });");
        std::string order;
        for (DisplayNode* child : node(id("box"))->asContainer()->children()) {
            for (const char* name : { "p", "q", "r", "s" }) {
                if (child->id() == id(name))
                    order += (order.empty() ? "" : " ") + std::string(name);
            }
        }
        EXPECT_EQ(order, row.order) << "mode " << row.mode << ": " << row.mover << " to y " << row.y;
    }
}

TEST_F(DisplayListTreeTest, ANaNKeySortsBelowEveryNumber)
{
    // The NaN y and zIndex arrive as float words from the buffer.
    eval("var box = node(0), p = node(0), q = node(0), r = node(0);"
         "update(function (w) { w.int(3, box, p, 9).int(3, box, q, 9).int(3, box, r, 9);"
         "  w.int(102, p).float(3).int(102, q).float(NaN).int(102, r).float(1).int(5, box, 1); });");
    EXPECT_EQ(childIds(id("box")), std::to_string(id("q")) + " " + std::to_string(id("r")) + " " + std::to_string(id("p")));
    eval("update(function (w) { w.int(5, box, 2); });");
    EXPECT_EQ(childIds(id("box")), std::to_string(id("p")) + " " + std::to_string(id("r")) + " " + std::to_string(id("q")));
    // A NaN y set on a child of a y-sorted list moves it to the end of the
    // order, and zIndex sorts treat NaN the same way.
    eval("update(function (w) { w.int(102, p).float(NaN).int(176, r).float(NaN).int(176, q).float(2).int(177, box); });");
    EXPECT_EQ(node(id("box"))->asContainer()->children().front()->id(), id("r"));
    EXPECT_TRUE(std::isnan(node(id("p"))->y()));
}

TEST_F(DisplayListTreeTest, BitmapNodesOnStageAreTheUsersOfTheirBitmapData)
{
    eval("var stage = node(13), box = node(0), bitmap = node(1);"
         "var data = new ostrel_native.NativeBitmapData(), other = new ostrel_native.NativeBitmapData();"
         "update(function (w) { w.int(3, box, bitmap, 0).int(168, bitmap, data.nativeId).int(3, stage, box, 0); });");
    const int bitmap = id("bitmap");
    BitmapDataRecord* data = list().lookupBitmapData(id("data.nativeId"));
    BitmapDataRecord* other = list().lookupBitmapData(id("other.nativeId"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->users(), std::vector<int32_t> { bitmap });

    eval("update(function (w) { w.int(168, bitmap, other.nativeId); });");
    EXPECT_TRUE(data->users().empty());
    EXPECT_EQ(other->users(), std::vector<int32_t> { bitmap });

    // Unbinding on stage (id 0) takes the node out of the old record's users.
    eval("update(function (w) { w.int(168, bitmap, 0); });");
    EXPECT_TRUE(other->users().empty());
    EXPECT_EQ(node<BitmapNode>(bitmap)->bitmapData(), nullptr);

    // Leaving the stage unregisters, and deleting the data dirties its users.
    eval("update(function (w) { w.int(168, bitmap, data.nativeId).int(2, stage, box); });");
    EXPECT_TRUE(data->users().empty());
    eval("update(function (w) { w.int(3, stage, box, 0); });");
    node(bitmap)->setDirty(false);
    eval("update(function (w) { w.int(172, data.nativeId); });");
    EXPECT_TRUE(node(bitmap)->isDirty());
    EXPECT_EQ(eval("data.nativeId"), "-1");
    EXPECT_EQ(node<BitmapNode>(bitmap)->bitmapData(), nullptr);
}

} // namespace
} // namespace ostrel::test
