#include "os/ui/ViewContentCache.h"

#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/ScreenChanges.h"
#include "os/ui/ScreenCompositor.h"
#include "os/ui/VisualEffectView.h"
#include "os/ui/Window.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 100;
constexpr double kScale = 2;

// A game frame with every colour changing across the screen; `phase` makes
// another frame of the same game.
std::vector<uint8_t> gameFrame(int phase = 0)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            p[0] = static_cast<uint8_t>(x * 2 + phase);
            p[1] = static_cast<uint8_t>(y * 3 + phase * 7);
            p[2] = static_cast<uint8_t>(x + y);
            p[3] = 255;
        }
    }
    return rgba;
}

// How many bytes differ, and the first that does.
::testing::AssertionResult sameScreen(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
{
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i] && differing++ == 0)
            first = i;
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " bytes differ; first at pixel (" << first / 4 % kWidth << ", "
                                         << first / 4 / kWidth << ") channel " << first % 4 << ": "
                                         << int(actual[first]) << " instead of " << int(expected[first]);
}

// A label that counts how often it draws its text.
class CountingLabel : public Label {
public:
    void draw(cairo_t* cr, const Rect& rect) override
    {
        ++draws;
        Label::draw(cr, rect);
    }
    int draws = 0;
};

// A small page: a rounded, clipping card holding a label, a button and a
// template image (which takes the card's tint), over a window.
struct Page {
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect { 0, 0, kWidth / kScale, kHeight / kScale });
    std::shared_ptr<View> card = std::make_shared<View>(Rect { 6, 5, 60, 40 });
    std::shared_ptr<CountingLabel> label = std::make_shared<CountingLabel>();
    std::shared_ptr<Button> button = std::make_shared<Button>();
    std::shared_ptr<ImageView> image = std::make_shared<ImageView>();

    Page()
    {
        window->setBackgroundColor(Color::clearColor());
        card->setBackgroundColor(Color::rgba(0.1, 0.2, 0.3, 0.8));
        card->setCornerRadius(6);
        card->setClipsToBounds(true);
        label->setFrame({ 3, 2, 50, 12 });
        label->setText("待领取 12");
        label->setFont(Font::systemFont(9));
        label->setTextColor(Color::whiteColor());
        button->setFrame({ 3, 16, 30, 12 });
        button->setTitle("领取");
        button->setTitleFont(Font::systemFont(8));
        button->setTitleColor(Color::rgba(1, 0.8, 0.2, 1));
        image->setFrame({ 40, 16, 12, 12 });
        image->setImage(Image::imageWithColor(Color::blackColor(), { 6, 6 }, 2)->imageWithRenderingMode(
            ImageRenderingMode::AlwaysTemplate));
        card->addSubview(label);
        card->addSubview(button);
        card->addSubview(image);
        window->addSubview(card);
        window->setHidden(false);
    }
    ~Page() { window->setHidden(true); }
};

// The screen the compositor gives for the page over that game frame.
std::vector<uint8_t> composited(ScreenCompositor& compositor, int phase = 0)
{
    std::vector<uint8_t> screen = gameFrame(phase);
    compositor.composite(screen.data(), kWidth, kHeight, kScale);
    return screen;
}

// The same screen with every view's content drawn afresh (the pictures kept
// stay, unused, for the next frames).
std::vector<uint8_t> drawnAfresh(int phase = 0)
{
    ViewContentCache::setEnabled(false);
    ScreenCompositor fresh;
    std::vector<uint8_t> screen = composited(fresh, phase);
    ViewContentCache::setEnabled(true);
    return screen;
}

class ViewContentCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ViewContentCache::clear(); }
    void TearDown() override
    {
        ViewContentCache::setEnabled(true);
        ViewContentCache::clear();
    }
};

// Every kind of change to what the page shows, made after its pictures were
// kept: the next frames (the first after the change, and the ones after,
// once a moved view has settled) are the pixels drawing everything afresh
// gives.
TEST_F(ViewContentCacheTest, EveryChangeShowsAsIfDrawnAfresh)
{
    struct Change {
        const char* name;
        std::function<void(Page&)> apply;
    };
    const std::vector<Change> changes = {
        { "label text", [](Page& p) { p.label->setText("已领取 3"); } },
        { "label colour", [](Page& p) { p.label->setTextColor(Color::rgba(1, 0, 0, 1)); } },
        { "label font", [](Page& p) { p.label->setFont(Font::boldSystemFont(10)); } },
        { "label resized", [](Page& p) { p.label->setFrame({ 3, 2, 20, 12 }); } },
        { "label hidden", [](Page& p) { p.label->setHidden(true); } },
        { "label alpha", [](Page& p) { p.label->setAlpha(0.4); } },
        { "button title", [](Page& p) { p.button->setTitle("去使用"); } },
        { "button selected", [](Page& p) { p.button->setSelected(true); } },
        { "button disabled", [](Page& p) { p.button->setEnabled(false); } },
        { "image replaced", [](Page& p) { p.image->setImage(Image::imageWithColor(Color::rgba(0, 1, 0, 1), { 4, 8 }, 2)); } },
        { "image content mode", [](Page& p) { p.image->setContentMode(ContentMode::Center); } },
        { "tint of an ancestor", [](Page& p) { p.card->setTintColor(Color::rgba(1, 0, 1, 1)); } },
        { "card moved by part of a pixel", [](Page& p) { p.card->setFrame({ 6.25, 5.75, 60, 40 }); } },
        { "card moved by whole pixels", [](Page& p) { p.card->setFrame({ 16, 25, 60, 40 }); } },
        { "card scrolled", [](Page& p) { p.card->setBounds({ 0, 7, 60, 40 }); } },
        { "card turned", [](Page& p) { p.card->setTransform(AffineTransform::rotation(0.3)); } },
        { "card scaled", [](Page& p) { p.card->setTransform(AffineTransform::scale(1.5, 1.5)); } },
        { "card translucent", [](Page& p) { p.card->setAlpha(0.5); } },
        { "card background", [](Page& p) { p.card->setBackgroundColor(Color::rgba(0.9, 0.9, 0.2, 1)); } },
        { "card border", [](Page& p) { p.card->setBorderWidth(2); } },
        { "subview added", [](Page& p) {
             auto badge = std::make_shared<Label>(Rect { 20, 28, 30, 10 });
             badge->setText("新");
             p.card->addSubview(badge);
         } },
        { "subview removed", [](Page& p) { p.button->removeFromSuperview(); } },
        { "subviews reordered", [](Page& p) {
             p.image->setFrame({ 3, 16, 12, 12 });
             p.card->sendSubviewToBack(p.button.get());
         } },
        { "label moved to another superview", [](Page& p) { p.window->addSubview(p.label); } },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        ViewContentCache::clear();
        Page page;
        ScreenCompositor compositor;
        composited(compositor);
        composited(compositor, 1);
        change.apply(page);
        for (int frame = 2; frame < 5; ++frame) {
            const std::vector<uint8_t> shown = composited(compositor, frame);
            EXPECT_TRUE(sameScreen(shown, drawnAfresh(frame))) << "frame " << frame;
        }
    }
}

// The label's text is laid out and drawn once while nothing about it
// changes, however often the screen is drawn around it; a change of its own
// or of its placement draws it again.
TEST_F(ViewContentCacheTest, AKeptPictureSpareDrawingUntilTheViewChanges)
{
    Page page;
    ScreenCompositor compositor;
    composited(compositor);
    EXPECT_EQ(page.label->draws, 1);
    // Something else on the page changes: the screen is drawn again, the
    // label's text is not.
    page.card->setBackgroundColor(Color::rgba(0.3, 0.1, 0.1, 1));
    composited(compositor, 1);
    page.button->setTitle("领取中");
    composited(compositor, 2);
    EXPECT_EQ(page.label->draws, 1);
    EXPECT_GE(ViewContentCache::keptCount(), 3u);

    page.label->setText("已领取");
    composited(compositor, 3);
    EXPECT_EQ(page.label->draws, 2);

    // Moved by whole device pixels, the kept picture moves with it.
    page.card->setCenter({ page.card->center().x + 0.5, page.card->center().y + 3 });
    const std::vector<uint8_t> moved = composited(compositor, 4);
    EXPECT_EQ(page.label->draws, 2);
    EXPECT_TRUE(sameScreen(moved, drawnAfresh(4)));
    EXPECT_EQ(page.label->draws, 3) << "only the fresh drawing to compare with drew it";

    // Between device pixels a kept picture would blend its edges apart from
    // what lies under them: there the label draws every time.
    page.card->setCenter({ page.card->center().x + 0.25, page.card->center().y });
    for (int frame = 5; frame < 8; ++frame) {
        page.card->setBackgroundColor(Color::rgba(0.1 * (frame - 4), 0.3, 0.3, 1));
        composited(compositor, frame);
    }
    EXPECT_EQ(page.label->draws, 6);

    // With keeping turned off, the label draws every time.
    page.card->setCenter({ page.card->center().x + 0.25, page.card->center().y });
    ViewContentCache::setEnabled(false);
    page.card->setBackgroundColor(Color::rgba(0.2, 0.3, 0.3, 1));
    composited(compositor, 8);
    EXPECT_EQ(page.label->draws, 7);
}

// While the windows report no change, the compositor lays the picture it
// kept over each new game frame without drawing them again; a change, a
// running animation (and the frame after it ends) or a blur over the game
// makes it draw again.
TEST_F(ViewContentCacheTest, TheCompositorLaysItsKeptPictureOverNewFramesUntilSomethingChanges)
{
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    Page page;
    ScreenCompositor compositor;
    composited(compositor);
    ViewContentCache::setEnabled(false);
    const int before = page.label->draws;
    for (int frame = 1; frame < 4; ++frame) {
        EXPECT_TRUE(sameScreen(composited(compositor, frame), drawnAfresh(frame)));
        EXPECT_TRUE(compositor.lastCompositeReusedPicture());
    }
    // drawnAfresh draws the label once a frame; the compositor never did.
    EXPECT_EQ(page.label->draws, before + 3);

    page.label->setText("已领取");
    composited(compositor, 4);
    EXPECT_FALSE(compositor.lastCompositeReusedPicture());
    composited(compositor, 5);
    EXPECT_TRUE(compositor.lastCompositeReusedPicture());

    // An animation (with a delay, during which nothing changes yet): every
    // frame is drawn while it runs.
    AnimationOptions options;
    options.delay = 0.05;
    animate(0.1, options, [&] { page.card->setAlpha(0.2); });
    int frame = 6;
    for (; hasRunningAnimations(); ++frame) {
        ASSERT_LT(frame, 40);
        composited(compositor, frame);
        EXPECT_FALSE(compositor.lastCompositeReusedPicture()) << "frame " << frame;
        clock.advance(std::chrono::milliseconds(20));
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
    }
    EXPECT_TRUE(sameScreen(composited(compositor, 12), drawnAfresh(12)));
    EXPECT_TRUE(sameScreen(composited(compositor, 12), drawnAfresh(12)));
    EXPECT_TRUE(compositor.lastCompositeReusedPicture());

    // A blur shows the game's frame under it, so every frame is drawn.
    auto blur = std::make_shared<VisualEffectView>(BlurEffectStyle::Dark, Rect { 40, 10, 30, 30 });
    page.window->addSubview(blur);
    for (int frame = 13; frame < 16; ++frame) {
        EXPECT_TRUE(sameScreen(composited(compositor, frame), drawnAfresh(frame))) << "frame " << frame;
        EXPECT_FALSE(compositor.lastCompositeReusedPicture()) << "frame " << frame;
    }
    blur->removeFromSuperview();
    composited(compositor, 16);
    composited(compositor, 17);
    EXPECT_TRUE(compositor.lastCompositeReusedPicture());
    foundation::setClock(nullptr);
}

} // namespace
} // namespace ui
