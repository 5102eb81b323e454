/*
 * Checks what GraphicsNode keeps of the shapes drawn into it: bounds, path commands, the order of
 * fills and strokes, packed colours and the pen. Tables of rows draw into a new node and compare
 * the outcome as text from rectText and pathText, so that a failure shows readable coordinates.
 * The last test draws through a command batch instead, into a graphics node and a sprite's
 * graphics. Drawing is recorded in a path only while a fill or stroke is current, so the path
 * tests begin one first.
 */
#include "engine/render/displaylist/DisplayListTestFixture.h"

#include "engine/render/displaylist/GraphicsNode.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

namespace ostrel::test {
namespace {

using GraphicsNodeTest = DisplayListTest;

// The stream prints six significant digits, so whole floats show no decimal point and smaller
// rounding errors do not fail a comparison.
std::string rectText(const NodeRect& r)
{
    std::ostringstream out;
    out << r.x << "," << r.y << "," << r.width << "," << r.height;
    return out.str();
}

// The path's commands as letters with their end points, rounded to
// hundredths: "M0,0 L10,0 C10,10".
std::string pathText(const GraphicsPath& path)
{
    // The commands are one flat run of floats, a code and then its points: 3 floats for a move or
    // line, 5 for a quadratic curve, 7 for a cubic. Control points are skipped, so the tests do
    // not compare them.
    std::ostringstream out;
    const auto point = [&](size_t at) {
        // Adding 0 turns −0 into 0.
        out << std::round(path.commands[at] * 100) / 100 + 0.0f << "," << std::round(path.commands[at + 1] * 100) / 100 + 0.0f;
    };
    for (size_t at = 0; at < path.commands.size();) {
        out << (at ? " " : "");
        switch (static_cast<int>(path.commands[at])) {
        case kPathMoveTo: out << "M"; point(at + 1); at += 3; break;
        case kPathLineTo: out << "L"; point(at + 1); at += 3; break;
        case kPathQuadTo: out << "Q"; point(at + 3); at += 5; break;
        case kPathCubicTo: out << "C"; point(at + 5); at += 7; break;
        // The length of an unknown code is not known, so the walk cannot go on; the question mark
        // makes the comparison fail.
        default: return out.str() + " ?";
        }
    }
    return out.str();
}

TEST_F(GraphicsNodeTest, BoundsFollowThePenAndTheStrokeHalfWidths)
{
    // The line rows expect half the width rounded down below and rounded up above: for width 3, x
    // from 0 to 10 becomes −1 to 12, which is 13 wide. The circle spans 40 to 60 and grows to 39
    // and 62, which is 23.
    const struct {
        const char* name;
        std::function<void(GraphicsNode&)> draw;
        const char* bounds;
    } rows[] = {
        { "a thin line from a moveTo", [](GraphicsNode& g) { g.lineStyle(1, 0, 1); g.moveTo(0, 0); g.lineTo(10, 0); }, "0,0,11,1" },
        { "a thin line from the initial pen, which is not counted", [](GraphicsNode& g) { g.lineStyle(1, 0, 1); g.lineTo(10, 0); },
            "10,0,1,1" },
        { "a 3-wide line sits one below and two above", [](GraphicsNode& g) { g.lineStyle(3, 0, 1); g.moveTo(0, 0); g.lineTo(10, 0); },
            "-1,-1,13,3" },
        { "a 4-wide line is widened by two on both sides", [](GraphicsNode& g) { g.lineStyle(4, 0, 1); g.moveTo(0, 0); g.lineTo(10, 0); },
            "-2,-2,14,4" },
        { "a rectangle", [](GraphicsNode& g) { g.beginFill(0xFF0000, 1); g.drawRect(5, 6, 10, 20); }, "5,6,10,20" },
        { "a circle is grown by one and two", [](GraphicsNode& g) { g.drawCircle(50, 50, 10); }, "39,39,23,23" },
        { "an arc 0.005 long counts as the whole circle", [](GraphicsNode& g) { g.drawArc(50, 50, 10, 0, 0.005f, false); },
            "40,40,20,20" },
        // cos(π/2) in floats is a hair below 0, which floors to −1.
        { "a quarter arc covers its quarter only", [](GraphicsNode& g) { g.moveTo(60, 50); g.drawArc(50, 50, 10, 0, 1.5707964f, false); },
            "49,50,11,10" },
        { "an arc of end angle 1e9 is the whole circle", [](GraphicsNode& g) { g.moveTo(60, 50); g.drawArc(50, 50, 10, 0, 1e9f, false); },
            "40,40,20,20" },
        { "a negative half turn takes its bottom quarter", [](GraphicsNode& g) { g.moveTo(60, 50); g.drawArc(50, 50, 10, -3.1415927f, -0.1f, false); },
            "40,40,20,11" },
        { "clear keeps the bounds of what was drawn", [](GraphicsNode& g) { g.drawRect(0, 0, 10, 10); g.clear(); g.drawRect(20, 20, 5, 5); },
            "0,0,25,25" },
    };
    for (const auto& row : rows) {
        // The typed make() casts without a check, so 8 has to be the code of a GraphicsNode.
        auto* graphics = make<GraphicsNode>(8);
        row.draw(*graphics);
        EXPECT_EQ(rectText(graphics->bounds()), row.bounds) << row.name;
        EXPECT_EQ(rectText(graphics->measureContentBounds()), row.bounds) << row.name;
    }
}

TEST_F(GraphicsNodeTest, ShapesRecordTheirPathCommands)
{
    // Corner sizes are full widths and heights, so 20 by 10 takes 10 and 5 off the sides and the
    // path starts at y = 50 − 5 = 45. A full turn is four cubic curves, one for each quarter. An
    // arc adds no move when the pen is already at its start.
    const struct {
        const char* name;
        std::function<void(GraphicsNode&)> draw;
        const char* path;
    } rows[] = {
        { "rectangle", [](GraphicsNode& g) { g.drawRect(1, 2, 10, 20); }, "M1,2 L11,2 L11,22 L1,22 L1,2" },
        { "round rectangle", [](GraphicsNode& g) { g.drawRoundRect(0, 0, 100, 50, 20, 10); },
            "M100,45 Q90,50 L10,50 Q0,45 L0,5 Q10,0 L90,0 Q100,5 L100,45" },
        { "round rectangle with corners as large as the sides is an ellipse",
            [](GraphicsNode& g) { g.drawRoundRect(0, 0, 100, 50, 100, 50); }, "M100,25 C50,50 C0,25 C50,0 C100,25" },
        { "negative corners give the rectangle", [](GraphicsNode& g) { g.drawRoundRect(0, 0, 10, 10, -4, 2); },
            "M0,0 L10,0 L10,10 L0,10 L0,0" },
        { "circle", [](GraphicsNode& g) { g.drawCircle(50, 50, 10); }, "M60,50 C50,60 C40,50 C50,40 C60,50" },
        { "ellipse", [](GraphicsNode& g) { g.drawEllipse(0, 0, 20, 10); }, "M20,5 C10,10 C0,5 C10,0 C20,5" },
        { "arc 0 to 2π from the pen at its start", [](GraphicsNode& g) { g.moveTo(10, 0); g.drawArc(0, 0, 10, 0, 6.2831855f, false); },
            "M10,0 C0,10 C-10,0 C0,-10 C10,0" },
        { "arc 0 to 0 is a full turn", [](GraphicsNode& g) { g.moveTo(10, 0); g.drawArc(0, 0, 10, 0, 0, false); },
            "M10,0 C0,10 C-10,0 C0,-10 C10,0" },
        { "arc away from the pen starts with a move", [](GraphicsNode& g) { g.drawArc(0, 0, 10, 0, 1.5707964f, false); }, "M10,0 C0,10" },
        { "arc of end angle 1e9 stops after four segments", [](GraphicsNode& g) { g.moveTo(10, 0); g.drawArc(0, 0, 10, 0, 1e9f, false); },
            "M10,0 C0,10 C-10,0 C0,-10 C10,0" },
        { "arc with a NaN angle records nothing", [](GraphicsNode& g) { g.moveTo(10, 0); g.drawArc(0, 0, 10, 0, NAN, false); }, "M10,0" },
        { "arc with an infinite radius records nothing", [](GraphicsNode& g) { g.moveTo(10, 0); g.drawArc(0, 0, INFINITY, 0, 1, false); }, "M10,0" },
    };
    for (const auto& row : rows) {
        auto* graphics = make<GraphicsNode>(8);
        // Opens the path that the shape goes into. A first fill adds no move of its own, so the
        // text holds only what the row drew.
        graphics->beginFill(0xFF0000, 1);
        row.draw(*graphics);
        ASSERT_EQ(graphics->paths().size(), 1u) << row.name;
        EXPECT_EQ(pathText(*graphics->paths()[0]), row.path) << row.name;
    }
}

TEST_F(GraphicsNodeTest, AFillGoesBeforeTheStrokeAndStartsAtThePen)
{
    auto* graphics = make<GraphicsNode>(8);
    graphics->beginFill(0x112233, 1);
    ASSERT_EQ(graphics->paths().size(), 1u);
    EXPECT_EQ(pathText(*graphics->paths()[0]), "") << "a first fill of an empty graphics starts without a move";

    // The pen ends at the right edge, half the corner height above the bottom: 20 − (−1 / 2) =
    // 20.5.
    graphics->drawRoundRect(0, 0, 10, 20, 4, -1);
    EXPECT_EQ(graphics->penX(), 10);
    EXPECT_EQ(graphics->penY(), 20.5f) << "an ellipse height of −1 puts the pen half a unit below";
    // The stroke is opened first, yet the later fill takes index 1 and the stroke ends up at index
    // 2. Both start with a move to the pen, which the very first fill did not have.
    graphics->lineStyle(2, 0x445566, 1);
    graphics->beginFill(0x778899, 1);
    ASSERT_EQ(graphics->paths().size(), 3u);
    EXPECT_EQ(graphics->paths()[1]->kind, GraphicsPath::kSolidFill);
    EXPECT_EQ(graphics->paths()[1]->color, static_cast<int32_t>(0x778899FF));
    EXPECT_EQ(pathText(*graphics->paths()[1]), "M10,20.5");
    EXPECT_EQ(graphics->paths()[2]->kind, GraphicsPath::kStroke);
    EXPECT_EQ(pathText(*graphics->paths()[2]), "M10,20.5");

    // Both current paths take the next drawing; after clear, none does.
    graphics->lineTo(30, 30);
    EXPECT_EQ(pathText(*graphics->paths()[1]), "M10,20.5 L30,30");
    EXPECT_EQ(pathText(*graphics->paths()[2]), "M10,20.5 L30,30");
    // Clearing drops the paths and also ends the current fill, so the rectangle has no path to go
    // into.
    graphics->clear();
    graphics->drawRect(0, 0, 1, 1);
    EXPECT_TRUE(graphics->paths().empty());
    EXPECT_EQ(graphics->currentFill(), nullptr);
}

TEST_F(GraphicsNodeTest, ColoursTakeTheirAlphaInTheLowByte)
{
    // Alpha is scaled to 255 and cut to a whole number: 0.5 gives 127.5, so 7F. A negative or NaN
    // alpha gives 0. In 0x1234567 the part above the low 16 bits is 0x123, which is held to FF,
    // while 45 and 67 pass unchanged.
    const struct {
        int32_t rgb;
        float alpha;
        uint32_t rgba;
    } rows[] = {
        { 0x1234567, 1, 0xFF4567FF },
        { 0x00FF00, 0.5f, 0x00FF007F },
        { 0xFFFFFF, 0, 0xFFFFFF00 },
        { 0x123456, -1, 0x12345600 },
        { 0x123456, NAN, 0x12345600 },
        { -1, 1, 0xFFFFFFFF },
    };
    for (const auto& row : rows)
        EXPECT_EQ(static_cast<uint32_t>(GraphicsNode::graphicsColor(row.rgb, row.alpha)), row.rgba) << std::hex << row.rgb << " " << row.alpha;
}

// The commands reach a graphics node and a sprite's graphics, and every
// drawing command marks the graphics changed and dirty.
TEST_F(GraphicsNodeTest, CommandsDrawIntoGraphicsAndSprites)
{
    auto* graphics = make<GraphicsNode>(8);
    DisplayNode* sprite = make(9);
    CommandWriter writer;
    // Both targets get the same five commands in one batch: a solid fill, a gradient fill, a move,
    // a line, and an arc whose equal angles make a full turn.
    for (int target : { graphics->id(), sprite->id() }) {
        writer.command(155).integers({ target, 1, 0x00FF00 }).number(0.5f);
        // The 1 after the 0 is the number of stops. Six box floats follow, then the position and
        // colour of the one stop.
        writer.command(153).integers({ target, 0, 1 }).numbers({ 1, 0, 0, 1, 0, 0, 0.5f }).integer(0x112233FF);
        writer.command(160).integer(target).numbers({ 0, 0 });
        writer.command(161).integer(target).numbers({ 10, 0 });
        writer.command(164).integer(target).numbers({ 0, 0, 5, 0, 0 }).integer(1);
    }
    run(writer);
    GraphicsNode* spriteGraphics = list().findGraphics(sprite->id());
    for (GraphicsNode* node : { graphics, spriteGraphics }) {
        ASSERT_EQ(node->paths().size(), 2u);
        EXPECT_EQ(node->paths()[0]->color, static_cast<int32_t>(0x00FF007F));
        EXPECT_EQ(node->paths()[1]->kind, GraphicsPath::kGradientFill);
        EXPECT_EQ(node->paths()[1]->gradientData.size(), 8u) << "six box floats and one stop";
        // Five drawing commands leave this at 1, so it is a mark and not a count.
        EXPECT_EQ(node->changed(), 1);
        EXPECT_TRUE(node->isDirty());
        // The width runs from the arc's left edge at −5 to 11, one past the line's end at 10.
        EXPECT_EQ(rectText(node->bounds()), "-5,-5,16,11") << "the anticlockwise full arc and the thin line";
    }
    // This command carries nothing but its target, and the mark set by the first batch has to
    // outlast it.
    run(CommandWriter().command(148).integer(graphics->id()));
    EXPECT_EQ(graphics->changed(), 1);
}

} // namespace
} // namespace ostrel::test
