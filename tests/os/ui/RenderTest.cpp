/*
 * Draws small view trees into pixel surfaces and checks colours at chosen points. The shared
 * fixture supplies a window and a helper that adds coloured views to it; a test then sets up the
 * drawing property it is about, takes a snapshot and compares single pixels or counts the
 * differing ones in a rectangle. A snapshot is taken anew after a change before pixels are read
 * again. Sample points mostly sit just inside or just outside an expected edge, so a shift of a
 * pixel or two shows up as a wrong colour.
 */
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/View.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <vector>

namespace ui {
namespace {

// A 100 × 100 window on a white background, drawn at scale 1 unless a test
// says otherwise.
class RenderTest : public ::testing::Test {
protected:
    // The white ground is what the tests compare against to prove that nothing was drawn at a
    // place, so a test that needs transparency has to replace it.
    RenderTest()
    {
        window->setBackgroundColor(Color::whiteColor());
    }

    // The frame is in the parent's coordinates, and without a parent the view goes straight into
    // the window. Views added later lie over earlier siblings, so the order of calls matters where
    // frames overlap.
    std::shared_ptr<View> addView(const Rect& frame, const Color& color, View* parent = nullptr)
    {
        auto view = std::make_shared<View>(frame);
        view->setBackgroundColor(color);
        (parent ? parent : window.get())->addSubview(view);
        return view;
    }

    // How many pixels in the rectangle differ from the colour.
    static int pixelsOtherThan(const Surface& surface, const Rect& rect, const Color& color)
    {
        // Edges are cut to whole pixels and the far ones are left out: {10, 30, 80, 30} covers x
        // 10 to 89 and y 30 to 59. The tolerance of 0.1 keeps slight blending or rounding from
        // being counted, and an empty rectangle gives 0.
        int count = 0;
        for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y)
            for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x)
                count += test::colorNear(surface.pixelAt(x, y), color, 0.1) ? 0 : 1;
        return count;
    }

    // Declared before the window, so it is constructed first and destroyed last; swapping the two
    // members would build the window outside this screen's scope.
    test::ScreenScope screen{{100, 100}, 1};
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect{0, 0, 100, 100});
};

TEST_F(RenderTest, ViewFillsItsFrameWithItsBackground)
{
    addView({10, 20, 30, 40}, Color::redColor());
    const Surface surface = window->snapshot(1);
    ASSERT_EQ(surface.width(), 100);
    // The frame covers x 10 to 39 and y 20 to 59. The first and last pixels inside must be red,
    // their neighbours outside white.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(10, 20), Color::redColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(39, 59), Color::redColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(40, 59), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(9, 20), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(39, 60), Color::whiteColor()));
}

TEST_F(RenderTest, GradientFillsTheBackgroundAlongItsLine)
{
    auto view = addView({0, 0, 100, 100}, Color::greenColor());
    // The line's ends are fractions of the bounds, here from the middle of the left edge to the
    // middle of the right. The empty second list places no stops, so the two colours spread
    // evenly.
    view->setBackgroundGradient(LinearGradient{{Color::redColor(), Color::blueColor()}, {}, {0, 0.5}, {1, 0.5}});
    Surface surface = window->snapshot(1);
    EXPECT_TRUE(test::colorNear(surface.pixelAt(0, 50), Color::redColor(), 0.03));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(99, 50), Color::blueColor(), 0.03));
    // The line is horizontal, so the row does not matter: y 10 shows the same mix as y 50 would.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(50, 10), Color::rgba(0.5, 0, 0.5), 0.03)) << "halfway along the line";

    // Placed stops hold the first colour up to their location.
    view->setBackgroundGradient(LinearGradient{{Color::redColor(), Color::blueColor()}, {0.5, 1}, {0.5, 0}, {0.5, 1}});
    surface = window->snapshot(1);
    // Row 40 lies about 0.4 of the way down, before the first stop at 0.5, so it is still pure
    // red.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(50, 40), Color::redColor(), 0.03));

    // No colours, no gradient: the background colour shows again.
    view->setBackgroundGradient(LinearGradient{});
    // An empty gradient reads back as none, so callers can clear it this way.
    EXPECT_FALSE(view->backgroundGradient());
    EXPECT_TRUE(test::colorNear(window->snapshot(1).pixelAt(50, 50), Color::greenColor()));
}

TEST_F(RenderTest, NamedLinesDrawAboveTheSubviewsUnlessHidden)
{
    auto cell = addView({0, 0, 100, 100}, Color::whiteColor());
    addView({0, 0, 100, 100}, Color::greenColor(), cell.get());
    cell->setLineLayer({"separator", {{0, 99.5}, {100, 99.5}}, Color::redColor(), 1});
    cell->setLineLayer({"edge", {{0.5, 0}, {0.5, 100}}, Color::blueColor(), 1});
    Surface surface = window->snapshot(1);
    EXPECT_TRUE(test::colorNear(surface.pixelAt(50, 99), Color::redColor())) << "over the green subview";
    EXPECT_TRUE(test::colorNear(surface.pixelAt(0, 50), Color::blueColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(50, 50), Color::greenColor()));

    // Lines are found by name; setting a name again replaces that line.
    ASSERT_EQ(cell->lineLayers().size(), 2u);
    EXPECT_EQ(cell->lineLayers()[1].name, "edge");
    // The lookup gives access to the stored line itself, so hiding it needs no second call to set
    // it. A hidden line still counts among the layers.
    cell->lineLayer("separator")->hidden = true;
    cell->setLineLayer({"edge", {{10.5, 0}, {10.5, 100}}, Color::blueColor(), 1});
    EXPECT_EQ(cell->lineLayers().size(), 2u);
    EXPECT_EQ(cell->lineLayer("missing"), nullptr);
    surface = window->snapshot(1);
    EXPECT_TRUE(test::colorNear(surface.pixelAt(50, 99), Color::greenColor()));
    // The replaced line moved from column 0 to column 10, so column 0 shows the subview again.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(0, 50), Color::greenColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(10, 50), Color::blueColor()));
    cell->removeLineLayer("edge");
    EXPECT_EQ(cell->lineLayers().size(), 1u);
}

TEST_F(RenderTest, BadgeShowsAtItsOffsetFromTheTopRightAndHides)
{
    auto button = addView({20, 40, 50, 30}, Color::greenColor());
    button->setClipsToBounds(true);
    button->setBadge(Badge{"12", {-4, 3}});
    const Rect badge = button->badgeFrame();
    // The offset counts from the top right corner of the 50-wide button: 50 - 4 = 46 across and 0
    // + 3 = 3 down.
    EXPECT_EQ(badge.center(), (Point{46, 3}));
    EXPECT_EQ(badge.height(), 16);
    EXPECT_GT(badge.width(), badge.height()) << "two digits make a pill";
    Surface surface = window->snapshot(1);
    // Red around the text, also above the view where clipping would cut.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(20 + static_cast<int>(badge.minX()) + 2, 43), Color::rgba(1, 0.23, 0.19), 0.05));
    // With height 16 around y 3, the badge runs from -5 to 11 in the button, which is 35 to 51 in
    // the window. Row 36 is therefore above the button's top edge at 40, and column 66 is the
    // badge's middle.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(66, 36), Color::rgba(1, 0.23, 0.19), 0.05));
    // The rectangle is inset by 4 at the sides and 3 at the top and bottom, which keeps the pill's
    // round ends out of the count, so what differs from red is the text.
    EXPECT_GT(pixelsOtherThan(surface, {20 + badge.minX() + 4, 40 + badge.minY() + 3, badge.width() - 8, 10},
                  Color::rgba(1, 0.23, 0.19)), 0) << "the text is drawn";

    // Empty text is a dot; hiding takes it away.
    button->setBadge(Badge{"", {0, 0}});
    // The dot is 8 across and centred on the corner (50, 0), hence its origin at (46, -4).
    EXPECT_EQ(button->badgeFrame(), (Rect{46, -4, 8, 8}));
    button->setBadge(Badge{"12", {-4, 3}, true});
    EXPECT_TRUE(button->badgeFrame().isEmpty());
    EXPECT_TRUE(test::colorNear(window->snapshot(1).pixelAt(66, 36), Color::whiteColor()));
}

TEST_F(RenderTest, ScaleMultipliesThePixels)
{
    addView({10, 20, 30, 40}, Color::redColor());
    const Surface surface = window->snapshot(2);
    ASSERT_EQ(surface.width(), 200);
    // Points double into pixels: x 10 to 40 becomes 20 to 79 and y 20 to 60 becomes 40 to 119.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(20, 40), Color::redColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(79, 119), Color::redColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(80, 119), Color::whiteColor()));
}

TEST_F(RenderTest, AlphaBlendsTheViewAsOnePicture)
{
    auto half = addView({0, 0, 50, 50}, Color::redColor());
    half->setAlpha(0.5);
    // A child covering its parent: with group opacity the overlap is as
    // faint as the rest, not darker.
    addView({0, 0, 25, 50}, Color::blueColor(), half.get());
    addView({50, 0, 50, 50}, Color::redColor().withAlpha(0.5));
    const Surface surface = window->snapshot(1);
    EXPECT_TRUE(test::colorNear(surface.pixelAt(40, 10), Color::rgba(1, 0.5, 0.5), 0.01));
    // The child's opaque blue first covers the red, and the result is then halved over white:
    // (0.5, 0.5, 1). Fading the two views separately would let red through and give (0.5, 0.25,
    // 0.75).
    EXPECT_TRUE(test::colorNear(surface.pixelAt(10, 10), Color::rgba(0.5, 0.5, 1), 0.01));
    // For a view without children, a half transparent colour looks the same as a half transparent
    // view.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(75, 10), Color::rgba(1, 0.5, 0.5), 0.01));
}

TEST_F(RenderTest, HiddenAndTransparentViewsDrawNothingWithTheirSubviews)
{
    auto hidden = addView({0, 0, 50, 50}, Color::redColor());
    addView({10, 10, 10, 10}, Color::blueColor(), hidden.get());
    hidden->setHidden(true);
    auto clear = addView({50, 0, 50, 50}, Color::redColor());
    addView({10, 10, 10, 10}, Color::blueColor(), clear.get());
    clear->setAlpha(0);
    // The children are opaque and have no setting of their own, so one blue pixel here would mean
    // a parent's hidden flag or zero alpha did not reach its subviews.
    EXPECT_EQ(pixelsOtherThan(window->snapshot(1), {0, 0, 100, 100}, Color::whiteColor()), 0);
}

TEST_F(RenderTest, CornerRadiusRoundsTheBackgroundAndTheClip)
{
    auto rounded = addView({0, 0, 60, 60}, Color::redColor());
    rounded->setCornerRadius(20);
    // Unclipped, a child spills over the rounded corner.
    addView({-10, -10, 20, 20}, Color::blueColor(), rounded.get());
    auto clipped = addView({0, 0, 20, 20}, Color::redColor());
    clipped->setFrame({70, 0, 30, 30});
    // A radius of 15 on a 30 × 30 view makes a full circle around window point (85, 15). The
    // corner pixels tested below lie about 19 from that centre, so they are cut off.
    clipped->setCornerRadius(15);
    clipped->setClipsToBounds(true);
    addView({0, 0, 30, 30}, Color::blueColor(), clipped.get());

    const Surface surface = window->snapshot(1);
    EXPECT_TRUE(test::colorNear(surface.pixelAt(30, 30), Color::redColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(1, 59), Color::whiteColor())) << "rounded corner";
    // This pixel is outside the parent's rounded corner, so its blue can only come from the child,
    // which covers window x and y 0 to 9.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(1, 1), Color::blueColor())) << "child is not clipped";
    EXPECT_TRUE(test::colorNear(surface.pixelAt(85, 15), Color::blueColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(71, 1), Color::whiteColor())) << "clipped to the round";
    EXPECT_TRUE(test::colorNear(surface.pixelAt(98, 28), Color::whiteColor()));
}

TEST_F(RenderTest, BorderDrawsInsideTheBoundsAboveSubviews)
{
    auto framed = addView({10, 10, 40, 40}, Color::whiteColor());
    framed->setBorderWidth(4);
    framed->setBorderColor(Color::blackColor());
    addView({0, 0, 40, 40}, Color::redColor(), framed.get());
    const Surface surface = window->snapshot(1);
    // The border takes the outer 4 pixels of the frame, columns 10 to 13 and 46 to 49. The red
    // child fills the whole bounds, so black here shows that the border is drawn after it.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(11, 30), Color::blackColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(48, 30), Color::blackColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(30, 30), Color::redColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(9, 30), Color::whiteColor()));
}

TEST_F(RenderTest, TransformsMoveWhatIsDrawn)
{
    auto scaled = addView({40, 40, 20, 20}, Color::redColor());
    // Transforms act around the view's centre, here (50, 50), so the 20-point square grows evenly
    // to 40 on each side.
    scaled->setTransform(AffineTransform::scale(2, 2)); // 30..70
    auto turned = addView({0, 80, 40, 10}, Color::blueColor());
    turned->setTransform(AffineTransform::rotation(std::numbers::pi / 2)); // x 15..25, y 65..105
    const Surface surface = window->snapshot(1);
    EXPECT_TRUE(test::colorNear(surface.pixelAt(31, 31), Color::redColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(68, 68), Color::redColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(29, 50), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(surface.pixelAt(20, 70), Color::blueColor()));
    // This point is inside the frame the view had before turning about its centre (20, 85), so
    // white proves that nothing is left at the old place.
    EXPECT_TRUE(test::colorNear(surface.pixelAt(5, 85), Color::whiteColor()));
}

TEST_F(RenderTest, LabelTextMarksPixelsInsideItsFrameOnly)
{
    struct Row {
        const char* text;
        TextAlignment alignment;
    };
    const Row rows[] = {{"Hello", TextAlignment::Left}, {"你好世界", TextAlignment::Center}, {"FPS: 60", TextAlignment::Right}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto label = std::make_shared<Label>(Rect{10, 30, 80, 30});
        label->setText(row.text);
        label->setTextAlignment(row.alignment);
        label->setFont(Font::systemFont(16));
        label->setTextColor(Color::blackColor());
        window->addSubview(label);
        const Surface surface = window->snapshot(1);
        // More than 20 marked pixels rules out a blank label without depending on the exact glyph
        // shapes of the font in use.
        EXPECT_GT(pixelsOtherThan(surface, {10, 30, 80, 30}, Color::whiteColor()), 20);
        EXPECT_EQ(pixelsOtherThan(surface, {0, 0, 100, 30}, Color::whiteColor()), 0);
        EXPECT_EQ(pixelsOtherThan(surface, {0, 60, 100, 40}, Color::whiteColor()), 0);
        // The alignment decides which side of the label the text is on.
        const int leftInk = pixelsOtherThan(surface, {10, 30, 20, 30}, Color::whiteColor());
        // The strips are the label's outer 20 columns on each side. The centred row is not checked
        // against them.
        const int rightInk = pixelsOtherThan(surface, {70, 30, 20, 30}, Color::whiteColor());
        if (row.alignment == TextAlignment::Left) {
            EXPECT_GT(leftInk, 0);
            EXPECT_EQ(rightInk, 0);
        }
        if (row.alignment == TextAlignment::Right) {
            EXPECT_EQ(leftInk, 0);
            EXPECT_GT(rightInk, 0);
        }
        // The window outlives the loop's pass, so a label left in it would add its text to the
        // next row's counts.
        label->removeFromSuperview();
    }
}

TEST_F(RenderTest, AttributedRunsDrawInTheirColours)
{
    auto countInk = [](const Surface& surface, const Rect& rect, bool reddish) {
        int count = 0;
        for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y)
            for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x) {
                const Color c = surface.pixelAt(x, y);
                // White fails both tests because its red and blue are both full. Pale antialiased
                // edges fail too, so only solidly coloured glyph pixels count.
                count += reddish ? (c.red > 0.7 && c.blue < 0.3) : (c.blue > 0.7 && c.red < 0.3);
            }
        return count;
    };
    auto label = std::make_shared<Label>(Rect{0, 0, 100, 100});
    AttributedString text("MM", Color::redColor(), Font::systemFont(30));
    text.append("MM", std::nullopt, Font::systemFont(30)); // takes the label's colour
    label->setAttributedText(text);
    // Set after the attributed text, this colour must still reach the run that has none of its own
    // and leave the red run alone.
    label->setTextColor(Color::blueColor());
    window->addSubview(label);
    // Both runs hold the same letters in the same font, so once the label fits its text, the
    // colours change at half its width. The frame must be read after this call.
    label->sizeToFit();
    const Surface surface = window->snapshot(1);
    const Rect frame = label->frame();
    const Rect left{0, 0, frame.width() / 2, frame.height()};
    const Rect right{frame.width() / 2, 0, frame.width() / 2, frame.height()};
    EXPECT_GT(countInk(surface, left, true), 50);
    EXPECT_EQ(countInk(surface, left, false), 0);
    EXPECT_GT(countInk(surface, right, false), 50);
    EXPECT_EQ(countInk(surface, right, true), 0);
}

TEST_F(RenderTest, ImageViewFitsItsImageByContentMode)
{
    // A 20 × 10 image: green on the left half, blue on the right.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            pixels.insert(pixels.end(), {0, static_cast<uint8_t>(x < 10 ? 255 : 0), static_cast<uint8_t>(x < 10 ? 0 : 255), 255});
    auto image = Image::imageWithPixels(20, 10, pixels);
    ASSERT_TRUE(image);
    struct Pixel {
        int x, y;
    };
    struct Row {
        ContentMode mode;
        // A negative x in white marks a mode whose image covers the whole view, leaving no
        // background pixel to test.
        Pixel green, blue, white;
    };
    // Fitting scales by the smaller ratio, 100 / 20 = 5, so the image fills y 25 to 75 and row 10
    // stays white. Filling uses the larger, 100 / 10 = 10, and the centred cut keeps the colour
    // change at x 50.
    const Row rows[] = {
        {ContentMode::ScaleToFill, {5, 5}, {95, 95}, {-1, -1}},
        {ContentMode::ScaleAspectFit, {5, 50}, {95, 50}, {50, 10}}, // 100 × 50, centred
        {ContentMode::ScaleAspectFill, {5, 5}, {95, 95}, {-1, -1}}, // 200 × 100, cut by the clip
        {ContentMode::Center, {45, 50}, {55, 50}, {10, 50}},        // 20 × 10 in the middle
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        auto view = std::make_shared<ImageView>(Rect{0, 0, 100, 100});
        view->setImage(image);
        view->setContentMode(row.mode);
        view->setClipsToBounds(true);
        window->addSubview(view);
        const Surface surface = window->snapshot(1);
        EXPECT_TRUE(test::colorNear(surface.pixelAt(row.green.x, row.green.y), Color::greenColor(), 0.05));
        EXPECT_TRUE(test::colorNear(surface.pixelAt(row.blue.x, row.blue.y), Color::blueColor(), 0.05));
        if (row.white.x >= 0) {
            EXPECT_TRUE(test::colorNear(surface.pixelAt(row.white.x, row.white.y), Color::whiteColor()));
        }
        // Taken out so the next mode's white pixel is not covered by this image.
        view->removeFromSuperview();
    }
}

TEST_F(RenderTest, StraightAndPremultipliedBuffersAgree)
{
    // Over an opaque ground the result would be opaque as well and the two formats could not
    // differ.
    window->setBackgroundColor(Color::clearColor());
    addView({0, 0, 10, 10}, Color::rgba(1, 0.5, 0, 0.5));
    const Surface surface = window->snapshot(1);
    const RgbaBuffer straight = surface.toRgba(AlphaFormat::Straight);
    const RgbaBuffer premultiplied = surface.toRgba(AlphaFormat::Premultiplied);
    ASSERT_TRUE(straight.isValid());
    // Straight bytes keep the colour as given, 255 and 128, beside an alpha of 128. Premultiplied
    // ones are scaled by that half alpha, giving 128 and 64; alpha itself is the same in both.
    EXPECT_NEAR(straight.bytes[0], 255, 1);
    EXPECT_NEAR(straight.bytes[1], 128, 2);
    EXPECT_NEAR(straight.bytes[3], 128, 1);
    EXPECT_NEAR(premultiplied.bytes[0], 128, 1);
    EXPECT_NEAR(premultiplied.bytes[1], 64, 1);
    EXPECT_EQ(premultiplied.bytes[3], straight.bytes[3]);
    // Outside the view nothing was drawn.
    const size_t outside = (50 * 100 + 50) * 4;
    // The index is that of pixel (50, 50) in rows of 100 pixels with 4 bytes each, and the added 3
    // picks its alpha.
    EXPECT_EQ(straight.bytes[outside + 3], 0);
}

} // namespace
} // namespace ui
