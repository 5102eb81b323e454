/*
 * Sends command buffers from script to the display list and checks the nodes, filters and bitmap
 * data records they leave behind. Script writes 32-bit words with `Batch` or `update`, and the
 * native objects are then looked up by id. Command 101, which sets a node's x, often follows the
 * command under test, so the value of x tells whether reading went on at the right word. The
 * lifecycle tests at the end turn automatic initialisation off to cover calls made before `nrInit`
 * and the stopping of the runtime.
 */
#include "engine/runtime/DisplayListTestSupport.h"

#include "engine/render/displaylist/FilterRecord.h"
#include "engine/render/displaylist/GraphicsNode.h"
#include "engine/render/displaylist/SpriteNode.h"

#include <vector>

namespace ostrel::test {
namespace {

using DisplayListBufferTest = DisplayListScriptTest;

TEST_F(DisplayListBufferTest, TheBatchRunsToWordOneOrToTheFirstUnknownCommand)
{
    // The commands start at word 2, after the two leading words, so an end of 2 makes the batch
    // empty although command 101 is in the buffer.
    eval("var n = node(0);"
         "var b = new Batch(); b.int(101, n).float(5); b.send(2);");
    EXPECT_EQ(node(id("n"))->x(), 0);
    // The x of 5 set before the unknown 999 stays and the 7 after it is never reached: the length
    // of an unknown command is not known, so there is no telling where the next one starts.
    eval("update(function (w) { w.int(101, n).float(5).int(999).int(101, n).float(7); });");
    EXPECT_EQ(node(id("n"))->x(), 5);
    EXPECT_TRUE(log.contains("ERROR:undefined cmd id: 999 "));
    // 902 is no command either.
    eval("update(function (w) { w.int(902, n).int(101, n).float(9); });");
    EXPECT_EQ(node(id("n"))->x(), 5);
    // A view of the buffer is read from its own first word.
    eval("var v = new Batch(); v.int(0, 0, 101, n).float(11); v.i32[3] = 5;"
         "ostrel_native.nrUpdate(new Int32Array(v.buffer, 8, 5));");
    // The view begins at byte 8, which is word 2 of the buffer. Its own words are 0, 5, 101, n and
    // 11.0: the 5 written to `i32[3]` is its word one and so its end, and the command starts at
    // its word 2.
    EXPECT_EQ(node(id("n"))->x(), 11);
}

// A command that does not fit ends the batch: what ran before it stays, the
// x that follows it is never set.
TEST_F(DisplayListBufferTest, ACommandThatDoesNotFitEndsTheBatch)
{
    // Each command claims more than the batch holds or gives a negative count. Some counts also
    // test the arithmetic: 1073741824 doubles of two words each need 2^31 words, one more than a
    // signed 32-bit number can hold, so a size worked out in 32 bits would wrap and seem to fit.
    const struct {
        const char* name;
        const char* command;
        int id;
    } rows[] = {
        { "negative filter count", "w.int(134, n, -1)", 134 },
        { "mesh count past the words", "w.int(144, n, 1000).float(1, 2)", 144 },
        { "batch quads past the words", "w.int(171, n, 0, 214748365)", 171 },
        { "uniform data past the words", "w.int(175, 1, 1073741824)", 175 },
        { "uniform with a negative count", "w.int(173, 1, 0, -2)", 173 },
        { "string without its zero", "w.int(174, 1, 4).str('a ').str('b ').int(0x41414141)", 174 },
        { "count word itself missing", "w.int(153, n, 0)", 153 },
    };
    for (const auto& row : rows) {
        log.clear();
        // `end` is taken before the last command 101 is written, so those words exist in the
        // buffer but lie outside the batch. A reader that overran the end would find them: the
        // word 101 could pass for the missing count, and its zero bytes could close the open
        // string.
        eval(std::string("var n = node(0); var b = new Batch(); b.int(101, n).float(5); ") + "var w = b; " + row.command
            + "; var end = b.pos; b.int(101, n).float(7); b.send(end);");
        EXPECT_EQ(node(id("n"))->x(), 5) << row.name;
        EXPECT_TRUE(log.contains("ERROR:cmdbuffer: command " + std::to_string(row.id) + " does not fit")) << row.name;
    }
}

TEST_F(DisplayListBufferTest, BitmapDataSourceCommandsTakeTheirOwnLength)
{
    // The length of command 166 depends on its kind: kinds 0 and 3 carry one more word and -1
    // carries none. The x set afterwards shows that the right number of words was taken.
    eval("var n = node(0), data = new ostrel_native.NativeBitmapData();"
         "update(function (w) { w.int(166, data.nativeId, 0, 17).int(101, n).float(1); });");
    BitmapDataRecord* record = list().lookupBitmapData(id("data.nativeId"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind(), 0);
    EXPECT_EQ(record->value(), 17);
    EXPECT_EQ(node(id("n"))->x(), 1);
    eval("update(function (w) { w.int(166, data.nativeId, 3, 9).int(166, data.nativeId, -1).int(101, n).float(2); });");
    // Both commands have run by now: -1 resets the kind and the value, while the mask id 9 from
    // kind 3 remains. The record pointer is still the one from the first batch, as the record is
    // changed in place.
    EXPECT_EQ(record->alphaMaskId(), 9);
    EXPECT_EQ(record->kind(), -1);
    EXPECT_EQ(record->value(), -1);
    EXPECT_EQ(node(id("n"))->x(), 2);
    // Deleting the record: the script object reads −1 and later commands on
    // its id do nothing.
    eval("update(function (w) { w.int(172, data.nativeId); });");
    EXPECT_EQ(eval("data.nativeId"), "-1");
}

// The filter's names "a " and "b " and the values [1, 0.5, 2, 1, 2]: slot a
// at offset 1 with one value, slot b at offset 3 with two.
TEST_F(DisplayListBufferTest, UniformBlocksArePaddedByTheParityOfTheirStart)
{
    // Doubles take two words and start on an even word. The shift is a command of three words, an
    // odd number, so the two passes put the same blocks at starts of opposite parity.
    for (const char* shift : { "", "w.int(101, n).float(0);" }) {
        eval(std::string("var n = node(0), f = new ostrel_native.NativeFilter(); var id = f.nativeId;"
                         "update(function (w) { ")
            + shift
            + "w.int(174, id, 4).str('vs').str('fs').str('a b ');"
              "w.int(175, id, 5).doubles([1, 0.5, 2, 1, 2]).int(101, n).float(3); });");
        FilterRecord* filter = lookupFilter(id("id"));
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->type(), 4);
        EXPECT_EQ(filter->vertexSource(), "vs");
        // The data mixes counts and values: 1 is the count of a, 0.5 its value, 2 the count of b,
        // and 1, 2 its values.
        EXPECT_EQ(filter->uniformData(), (std::vector<double> { 1, 0.5, 2, 1, 2 })) << shift;
        ASSERT_EQ(filter->slots().size(), 2u);
        EXPECT_EQ(filter->slots()[1].offset, 3);
        EXPECT_EQ(filter->slots()[1].count, 2);
        // x is set by the command after the doubles; a padding word too many or too few would make
        // the reader miss it.
        EXPECT_EQ(node(id("n"))->x(), 3) << shift;

        // One uniform, at an odd start and at an even one; a wrong count
        // changes nothing.
        eval(std::string("update(function (w) { ") + shift
            + "w.int(173, id, 1, 2).doubles([7, 8]).int(101, n).float(4); });"
              "update(function (w) { w.int(101, n).float(5).int(173, id, 0, 1).doubles([6]); });"
              "update(function (w) { w.int(173, id, 1, 3).doubles([9, 9, 9]).int(101, n).float(6); });");
        // The slot's values are replaced and the counts stay: slot 1 writes 7, 8 at offsets 3 and
        // 4, and slot 0 writes 6 at offset 1. The three nines do not match slot 1's count of 2 and
        // are dropped.
        EXPECT_EQ(filter->uniformData(), (std::vector<double> { 1, 6, 2, 7, 8 })) << shift;
        // The rejected command is still passed over at its full length, so the one after it runs.
        EXPECT_EQ(node(id("n"))->x(), 6) << shift;
    }
}

TEST_F(DisplayListBufferTest, FilterNamesNeedTheirFinalSpaceAndUniformDataKeepsItsLength)
{
    // A name counts only once its space is reached, so "a b" yields just a and "x" yields nothing.
    // Slots are numbered in the order of the names, and `slotOf` gives -1 for a name without one.
    const struct {
        const char* names;
        std::vector<std::string> slots;
    } rows[] = {
        { "a b ", { "a", "b" } },
        { "a b", { "a" } },
        { "alpha ", { "alpha" } },
        { "x", {} },
    };
    for (const auto& row : rows) {
        eval(std::string("var f = new ostrel_native.NativeFilter(); f.setFilterData('v', 'f', '") + row.names + "');");
        FilterRecord* filter = lookupFilter(id("f.nativeId"));
        ASSERT_EQ(filter->slots().size(), row.slots.size()) << row.names;
        for (size_t i = 0; i < row.slots.size(); ++i)
            EXPECT_EQ(filter->slotOf(row.slots[i]), static_cast<int>(i)) << row.names;
        EXPECT_EQ(filter->slotOf("b"), row.slots.size() > 1 ? 1 : -1) << row.names;
    }

    eval("var g = new ostrel_native.NativeFilter(); g.setFilterData('v', 'f', 'a b ');"
         "update(function (w) { w.int(175, g.nativeId, 8).doubles([1, 1, 6, 0, 0, 0, 0, 0]); });");
    // Cleared so that the error below must come from the next batch, whose six values do not match
    // the eight already stored.
    log.clear();
    eval("update(function (w) { w.int(175, g.nativeId, 6).doubles([2, 2, 2, 2, 2, 2]); });");
    FilterRecord* filter = lookupFilter(id("g.nativeId"));
    EXPECT_TRUE(log.contains("ERROR:filter uniform data length error !"));
    EXPECT_EQ(filter->uniformData(), (std::vector<double> { 1, 1, 6, 0, 0, 0, 0, 0 }));
    // A count past the data is cut to the values left, a NaN count reads as 0.
    EXPECT_EQ(filter->slots()[1].offset, 3);
    // Slot b asks for 6 values, but its offset is 3 in data of 8, which leaves 5.
    EXPECT_EQ(filter->slots()[1].count, 5);
    eval("update(function (w) { w.int(175, g.nativeId, 8).doubles([NaN, 1e300, 0, 0, 0, 0, 0, 0]); });");
    // The slots are laid out afresh from the new data. Slot a now has no values, so the count of b
    // is read at index 1 and its values start at 2. That count, 1e300, fits no integer type and is
    // cut to the 6 values left.
    EXPECT_EQ(filter->slots()[0].count, 0);
    EXPECT_EQ(filter->slots()[1].offset, 2);
    EXPECT_EQ(filter->slots()[1].count, 6);
}

TEST_F(DisplayListBufferTest, ASpritesGraphicsGoesOnlyWithTheSprite)
{
    eval("var box = node(0), sprite = node(9); update(function (w) { w.int(3, box, sprite, 0); });");
    auto* sprite = node<SpriteNode>(id("sprite"));
    GraphicsNode* graphics = sprite->graphics();
    // The id is kept because the pointer must not be used once the sprite is deleted; from then on
    // the graphics is looked up by id.
    const int graphicsId = graphics->id();
    EXPECT_EQ(graphics->ownerId(), sprite->id());
    EXPECT_EQ(list().findGraphics(sprite->id()), graphics);
    EXPECT_EQ(list().findGraphics(id("box")), nullptr);

    // The graphics has an id of its own, but deleting it directly is refused with an error and
    // leaves the sprite's link intact.
    eval("update(function (w) { w.int(140, " + std::to_string(graphicsId) + "); });");
    EXPECT_TRUE(log.contains("ERROR:deleteNode: node " + std::to_string(graphicsId)));
    EXPECT_EQ(sprite->graphics(), graphics);
    EXPECT_EQ(lookupNode(graphicsId), graphics);

    // Command 140 on the sprite takes both out at once.
    eval("update(function (w) { w.int(140, sprite); });");
    EXPECT_EQ(lookupNode(graphicsId), nullptr);
    // The script object of the deleted sprite reads -1, and the box below has dropped it from its
    // children.
    EXPECT_EQ(eval("keep[1].nativeId"), "-1");
    EXPECT_TRUE(node(id("box"))->asContainer()->children().empty());
}

TEST_F(DisplayListBufferTest, DeletingANodeClearsBothSidesOfItsMaskLink)
{
    // Command 131 takes the masked node first and then its mask.
    eval("var a = node(0), b = node(0), m = node(0);"
         "update(function (w) { w.int(131, a, m).int(131, b, m); });");
    // A mask serves one node: taking it over unlinks the first.
    EXPECT_EQ(node(id("a"))->mask(), nullptr);
    EXPECT_EQ(node(id("b"))->mask(), node(id("m")));
    eval("update(function (w) { w.int(140, m); });");
    EXPECT_EQ(node(id("b"))->mask(), nullptr);
    // The other direction: b now serves as the mask, and deleting the node it masks must clear its
    // back link, which would otherwise point at a deleted node.
    eval("var c = node(0); update(function (w) { w.int(131, c, b).int(140, c); });");
    EXPECT_EQ(node(id("b"))->maskedBy(), nullptr);
    // -1 clears the mask.
    eval("var d = node(0); update(function (w) { w.int(131, a, d).int(131, a, -1); });");
    EXPECT_EQ(node(id("a"))->mask(), nullptr);
    EXPECT_EQ(node(id("d"))->maskedBy(), nullptr);
}

// Leaves out the automatic initialisation, so each test decides when `nrInit` runs.
class DisplayListLifecycleTest : public DisplayListScriptTest {
protected:
    bool initOnStart() const override { return false; }
};

TEST_F(DisplayListLifecycleTest, BeforeNrInitNothingNeedsTheListAndASecondInitOnlyWarns)
{
    // A plain node can be created before `nrInit` and found by its id, but the batch sent to it is
    // ignored with a warning. The stage and bitmap data get no native object at all and read -1.
    eval("var n = node(0); var b = new Batch(); b.int(101, n).float(5); b.send();");
    EXPECT_TRUE(log.contains("WARNING:nrUpdate before nrInit"));
    EXPECT_EQ(node(id("n"))->x(), 0);
    EXPECT_EQ(eval("node(13)"), "-1");
    EXPECT_TRUE(log.contains("WARNING:StageNode before nrInit"));
    EXPECT_EQ(eval("new ostrel_native.NativeBitmapData().nativeId"), "-1");
    EXPECT_TRUE(log.contains("WARNING:NativeBitmapData before nrInit"));
    EXPECT_FALSE(context->isNativeRenderActive());

    eval("ostrel_native.nrInit()");
    DisplayList* first = DisplayList::current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(context->isNativeRenderActive());
    eval("var stage = node(13)");
    log.clear();
    eval("ostrel_native.nrInit()");
    // A second init keeps the same list and its root; a new list would lose the stage already
    // attached.
    EXPECT_EQ(DisplayList::current(), first);
    EXPECT_EQ(first->root(), node(id("stage")));
    EXPECT_TRUE(log.contains("WARNING:nrInit"));

    // The render mode and the text-field data change nothing.
    eval("ostrel_native.nrSetRenderMode(2); ostrel_native.nrSendTextFieldData(1, 'x')");
    EXPECT_TRUE(log.contains("ERROR:sendTextFieldData DEPRECATE TEXTFIELD INTERFACE !! "));
}

TEST_F(DisplayListLifecycleTest, StoppingTheRuntimeFlushesTheQueuedReleases)
{
    eval("ostrel_native.nrInit();"
         "var stage = node(13), box = node(0), f = new ostrel_native.NativeFilter();"
         "update(function (w) { w.int(3, stage, box, 0); });");
    // The ids are read while script can still run, because `id` evaluates script and the stop ends
    // the engine.
    const int stage = id("stage"), box = id("box"), filter = id("f.nativeId");
    // Without this check the null lookups at the end would also pass for a box that never existed.
    ASSERT_NE(node(box), nullptr);
    context->stop(NativeContext::OptionsOnStop::kKeep);
    // The script engine's shutdown finalized every object; the display list's
    // shutdown deleted what they queued.
    EXPECT_EQ(DisplayList::current(), nullptr);
    // Lookup by id also works without a current display list, as it does for a node made before
    // `nrInit`, so null here means that the object was deleted.
    EXPECT_EQ(lookupNode(stage), nullptr);
    EXPECT_EQ(lookupNode(box), nullptr);
    EXPECT_EQ(lookupFilter(filter), nullptr);
    EXPECT_FALSE(context->isNativeRenderActive());
}

} // namespace
} // namespace ostrel::test
