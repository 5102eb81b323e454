/*
 * Checks rectangles, affine transforms and colours against worked-out results, with no state
 * shared between the tests. Cases that differ only in their numbers sit in tables, and a trace
 * names the row that failed. Results that pass through a sine, a cosine or an inverse are compared
 * within a tolerance, since rounding keeps them from being exact.
 */
#include "os/ui/AffineTransform.h"
#include "os/ui/Color.h"
#include "os/ui/Geometry.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <string>

namespace ui {
namespace {

TEST(Rect, IntersectionAndUnionFollowTheOverlap)
{
    struct Row {
        Rect a, b;
        bool intersects;
        Rect intersection;
        Rect unionRect;
    };
    // In the first row the overlap runs from max(0, 5) = 5 to min(10, 15) = 10 on both axes, and
    // the union from 0 to 15. A pair without shared area must give a default Rect, not one of
    // negative size.
    const Row rows[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}, {0, 0, 10, 10}},
        // Touching edges share no area.
        {{0, 0, 10, 10}, {10, 0, 5, 5}, false, {}, {0, 0, 15, 10}},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, false, {}, {0, 0, 25, 25}},
        // A negative size is the same rectangle standardized.
        {{10, 10, -10, -10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}, {0, 0, 15, 15}},
        // An empty operand does not widen a union.
        {{0, 0, 10, 10}, {50, 50, 0, 0}, false, {}, {0, 0, 10, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.a << " and " << row.b);
        EXPECT_EQ(row.a.intersects(row.b), row.intersects);
        EXPECT_EQ(row.a.intersection(row.b), row.intersection);
        EXPECT_EQ(row.a.unionWith(row.b), row.unionRect);
    }
}

TEST(Rect, ContainsPointIncludesOnlyTheTopLeftEdges)
{
    // The rectangle spans x from 10 up to 40 and y from 20 up to 60, the ends excluded. Two
    // rectangles that touch therefore never both claim a point on their common edge.
    const Rect rect{10, 20, 30, 40};
    EXPECT_TRUE(rect.containsPoint({10, 20}));
    EXPECT_TRUE(rect.containsPoint({39.9, 59.9}));
    EXPECT_FALSE(rect.containsPoint({40, 30}));
    EXPECT_FALSE(rect.containsPoint({20, 60}));
    EXPECT_FALSE(rect.containsPoint({9.9, 30}));
}

TEST(Rect, InsetsToMeasuresTheUncoveredEdgesWithinLimits)
{
    const Rect screen{0, 0, 812, 375};
    // The insets are top, left, bottom, right: x moves to 44, the width loses 44 + 44 (812 to 724)
    // and the height 21 (375 to 354).
    const Rect safe = screen.insetBy(EdgeInsets{0, 44, 21, 44});
    EXPECT_EQ(safe, Rect(44, 0, 724, 354));
    // Measuring undoes insetBy here. In the cases below, a left edge at 20 is 24 short of 44, and
    // one at 0 is 44 short but stops at its own width of 10.
    EXPECT_EQ(screen.insetsTo(safe), (EdgeInsets{0, 44, 21, 44}));
    // A rectangle inside the safe part has no insets.
    EXPECT_EQ(Rect(100, 100, 50, 50).insetsTo(safe), EdgeInsets{});
    // One that straddles the left edge has only the part it covers.
    EXPECT_EQ(Rect(20, 10, 100, 100).insetsTo(safe), (EdgeInsets{0, 24, 0, 0}));
    // An inset never exceeds the rectangle's own side.
    EXPECT_EQ(Rect(0, 0, 10, 10).insetsTo(safe), (EdgeInsets{0, 10, 0, 0}));
}

TEST(AffineTransform, ComposesInOrderAndInverts)
{
    // Scale then move: the move is not scaled.
    const AffineTransform scaleThenMove = AffineTransform::scale(2, 3).concatenating(AffineTransform::translation(10, 20));
    // (1 × 2 + 10, 1 × 3 + 20) is (12, 23); with the move first it is ((1 + 10) × 2, (1 + 20) ×
    // 3), or (22, 63).
    EXPECT_EQ(scaleThenMove.apply(Point{1, 1}), (Point{12, 23}));
    // translatedBy puts the move first: it is scaled.
    EXPECT_EQ(AffineTransform::scale(2, 3).translatedBy(10, 20).apply(Point{1, 1}), (Point{22, 63}));

    const AffineTransform turn = AffineTransform::rotation(std::numbers::pi / 2);
    const Point turned = turn.apply(Point{1, 0});
    EXPECT_NEAR(turned.x, 0, 1e-12);
    EXPECT_NEAR(turned.y, 1, 1e-12); // clockwise on a y-down screen

    const AffineTransform mixed = AffineTransform::rotation(0.3).scaledBy(2, 0.5).translatedBy(7, -4);
    const Point back = mixed.inverted().apply(mixed.apply(Point{3, 9}));
    EXPECT_NEAR(back.x, 3, 1e-9);
    EXPECT_NEAR(back.y, 9, 1e-9);

    // A zero x scale puts all points on one line, which nothing can undo. inverted() then returns
    // the transform unchanged, so only isInvertible() tells a caller that there was no inverse.
    const AffineTransform flat = AffineTransform::scale(0, 1);
    EXPECT_FALSE(flat.isInvertible());
    EXPECT_EQ(flat.inverted(), flat);
}

TEST(AffineTransform, ApplyToRectGivesTheBoundingBox)
{
    // The corners lie √2 from the origin, and an eighth of a turn brings them on to the axes, so
    // the box reaches from -√2 to √2.
    const Rect box = AffineTransform::rotation(std::numbers::pi / 4).apply(Rect(-1, -1, 2, 2));
    EXPECT_NEAR(box.width(), 2 * std::numbers::sqrt2, 1e-12);
    EXPECT_NEAR(box.minX(), -std::numbers::sqrt2, 1e-12);
}

TEST(Color, FromHexParsesTheUsualForms)
{
    struct Row {
        std::string text;
        std::optional<Color> expected;
    };
    // A short form doubles its digits, so the 8 of #F80 is 0x88 = 136. Lengths of five or seven
    // digits, a letter beyond F and a space are refused.
    const Row rows[] = {
        {"#FAAF3B", Color{250 / 255.0, 175 / 255.0, 59 / 255.0, 1}},
        {"faaf3b", Color{250 / 255.0, 175 / 255.0, 59 / 255.0, 1}},
        {"0xFAAF3B", Color{250 / 255.0, 175 / 255.0, 59 / 255.0, 1}},
        {"#FF000080", Color{1, 0, 0, 128 / 255.0}},
        {"#F80", Color{1, 136 / 255.0, 0, 1}},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#FAAF3", std::nullopt},
        {"#FAAF3G", std::nullopt},
        {"#FAAF3B0", std::nullopt},
        {"# FAAF3B", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<Color> color = Color::fromHex(row.text);
        // Stops the test on a mismatch, so row.expected surely holds a value where it is
        // dereferenced below.
        ASSERT_EQ(color.has_value(), row.expected.has_value());
        if (color) {
            EXPECT_TRUE(test::colorNear(*color, *row.expected, 1e-9));
        }
    }
}

TEST(Color, ComponentsAreLimitedToTheUnitRange)
{
    // A NaN compares false with both limits, so a plain clamp would let it through; it has to
    // become 0.
    EXPECT_EQ(Color::rgba(2, -1, 0.5, std::nan("")), (Color{1, 0, 0.5, 0}));
    EXPECT_EQ(Color::redColor().withAlpha(7).alpha, 1);
}

} // namespace
} // namespace ui
