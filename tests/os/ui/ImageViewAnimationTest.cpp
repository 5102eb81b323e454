/*
 * Checks both kinds of animation an ImageView plays: a list of still images and the frames of a
 * GIF. The fixture installs a manual clock, so time moves only when a test advances it and the
 * instant just before and at a frame change can be checked exactly. Still images are compared as
 * the objects the view says it displays, GIF frames by the colour in the middle of a window
 * snapshot. The GIFs are built in memory with chosen delays and loop counts.
 */
#include "os/foundation/Clock.h"
#include "os/ui/AnimatedImage.h"
#include "os/ui/Automation.h"
#include "os/ui/ImageView.h"
#include "os/ui/Window.h"

#include "ImageTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace ui {
namespace {

using namespace std::chrono_literals;

using test::kRed;
using test::kBlue;
using test::kGreen;

class ImageViewAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&clock);
        window->setFrame(Rect(0, 0, 40, 40));
        window->addSubview(view);
    }
    // The global clock points to a member of this fixture, so it must be replaced before that
    // member is destroyed.
    void TearDown() override { foundation::setClock(nullptr); }

    // The colour in the middle of the view, read back from a PNG snapshot.
    Color shownColor() { return test::snapshotColorAt(*window, folder.file("snapshot.png"), 20, 20); }

    static std::shared_ptr<const Image> solid(const Color& color) { return Image::imageWithColor(color, { 2, 2 }); }

    foundation::ManualClock clock;
    test::TempFolder folder;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ImageView> view = std::make_shared<ImageView>(Rect(10, 10, 20, 20));
};

TEST_F(ImageViewAnimationTest, FrameAnimationStepsThroughItsImagesThenShowsTheImageAgain)
{
    view->setImage(solid(kGreen));
    view->setAnimationImages({ solid(kRed), solid(kBlue), solid(kGreen) });
    // Three images share 0.3 s, so each shows for 100 ms; a pass takes 300 ms and the two passes
    // end at 600 ms.
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(2);
    view->startAnimating();

    // Each image shows for a third of the duration; the second pass repeats
    // the first, and after it the view's own image is back.
    struct Row {
        std::chrono::milliseconds at;
        // Points at the view's own shared pointer rather than a copy, so the view's images must
        // not be replaced while the rows are in use.
        const std::shared_ptr<const Image>* expected;
        bool animating;
    };
    // The times lie on and just before the changes: 599 ms is 299 ms into the second pass, still
    // the third image, and at 600 ms the animation is over.
    const std::vector<Row> rows {
        { 0ms, &view->animationImages()[0], true },
        { 99ms, &view->animationImages()[0], true },
        { 100ms, &view->animationImages()[1], true },
        { 200ms, &view->animationImages()[2], true },
        { 300ms, &view->animationImages()[0], true },
        { 599ms, &view->animationImages()[2], true },
        { 600ms, &view->image(), false },
    };
    std::chrono::milliseconds now {};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.at.count() << " ms");
        // Advances by the difference from the previous row, so the rows must stay in ascending
        // order of time.
        clock.advance(row.at - now);
        now = row.at;
        EXPECT_EQ(view->displayedImage(), *row.expected);
        EXPECT_EQ(view->isAnimating(), row.animating);
    }
}

TEST_F(ImageViewAnimationTest, StoppingOrChangingTheImagesEndsTheAnimation)
{
    view->setImage(solid(kGreen));
    // Without animation images, starting has no effect, so isAnimating() need not be true after
    // startAnimating().
    view->startAnimating();
    EXPECT_FALSE(view->isAnimating()) << "nothing to animate";

    view->setAnimationImages({ solid(kRed), solid(kBlue) });
    view->startAnimating();
    // With no duration set, two images make a pass of 1/15 s. 40 ms lies between 33.3 and 66.7 ms,
    // in the second image.
    clock.advance(40ms); // past the first image's 1/30 s
    EXPECT_EQ(view->displayedImage(), view->animationImages()[1]);
    clock.advance(24h);
    EXPECT_TRUE(view->isAnimating()) << "repeats without end by default";
    view->stopAnimating();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), view->image());

    view->startAnimating();
    // Replacing the images of a running animation stops it, so a caller has to start the new ones
    // itself.
    view->setAnimationImages({ solid(kBlue) });
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(ImageViewAnimationTest, TwoFrameGifChangesFrameAtItsDelay)
{
    // Half a second of red, a fifth of blue, without end.
    view->setAnimatedImage(AnimatedImage::animatedImageWithGIFData(test::tinyGif({ 50, 20 }, 0)));
    ASSERT_TRUE(view->animatedImage());
    struct Row {
        std::chrono::milliseconds at;
        Color expected;
    };
    // The delays are hundredths of a second: 500 ms of red and 200 ms of blue make a pass of 700
    // ms. 1200 ms is thus 500 ms into the second pass, where blue begins.
    const Row rows[] = { { 0ms, kRed }, { 499ms, kRed }, { 500ms, kBlue }, { 699ms, kBlue }, { 700ms, kRed },
        { 1200ms, kBlue } };
    std::chrono::milliseconds now {};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.at.count() << " ms");
        Automation::advance(clock, row.at - now);
        now = row.at;
        EXPECT_TRUE(test::colorNear(shownColor(), row.expected));
    }
}

TEST_F(ImageViewAnimationTest, GifLoopCountFromTheFileOrTheView)
{
    struct Row {
        const char* name;
        std::optional<uint16_t> fileLoops;
        std::optional<uint64_t> viewLoops;
        std::chrono::milliseconds at;
        Color expected;
    };
    // Each pass is 0.1 s red then 0.1 s blue.
    const Row rows[] = {
        { "no loop extension plays once and keeps the last frame", std::nullopt, std::nullopt, 1s, kBlue },
        { "two loops", 2, std::nullopt, 300ms, kBlue },
        { "two loops, after the end", 2, std::nullopt, 400ms, kBlue },
        { "endless", 0, std::nullopt, 400ms, kRed },
        { "the view's count wins", 2, 0, 400ms, kRed },
        { "the view's count wins, once", 0, 1, 200ms, kBlue },
    };
    // At 400 ms two passes of 200 ms are over: a count of 2 has stopped on the last frame, blue,
    // while endless play is back at red. In the last row endless play would show red at 200 ms, so
    // blue proves that the view's count of 1 applied.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto image = AnimatedImage::animatedImageWithGIFData(test::tinyGif({ 10, 10 }, row.fileLoops));
        ASSERT_TRUE(image);
        // The view is shared by the rows, so an empty count also clears the one an earlier row
        // set.
        view->setAnimatedImageLoopCount(row.viewLoops);
        // The clock is not set back between rows. The expected colours hold because a newly set
        // image starts from its first frame at the current time.
        view->setAnimatedImage(image);
        clock.advance(row.at);
        EXPECT_TRUE(test::colorNear(shownColor(), row.expected));
    }
}

TEST_F(ImageViewAnimationTest, GifDecodingKeepsFramesDelaysAndRefusesBrokenBytes)
{
    // At scale 2 the single pixel measures 0.5 × 0.5 points. Delays of 0 and 1 hundredths are
    // replaced, while 25 is kept as 250 ms.
    auto image = AnimatedImage::animatedImageWithGIFData(test::tinyGif({ 0, 1, 25 }, 3), 2);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->frames().size(), 3u);
    // Delays too short to mean anything become a tenth of a second.
    EXPECT_EQ(image->frames()[0].duration, 100ms);
    EXPECT_EQ(image->frames()[1].duration, 100ms);
    EXPECT_EQ(image->frames()[2].duration, 250ms);
    EXPECT_EQ(image->loopCount(), 3u);
    EXPECT_EQ(image->size(), (Size { 0.5, 0.5 }));

    std::vector<uint8_t> truncated = test::tinyGif({ 10, 10 }, 0);
    // The header takes 13 bytes and the two colours 6, so 20 bytes end one byte into the loop
    // extension, before a frame begins.
    truncated.resize(20);
    const std::vector<uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    EXPECT_FALSE(AnimatedImage::animatedImageWithGIFData(truncated));
    EXPECT_FALSE(AnimatedImage::animatedImageWithGIFData(png));
    EXPECT_FALSE(AnimatedImage::animatedImageWithGIFData({}));
}

TEST_F(ImageViewAnimationTest, ANewImageReplacesTheAnimatedOne)
{
    view->setAnimatedImage(AnimatedImage::animatedImageWithGIFData(test::tinyGif({ 10, 10 }, 0)));
    // Setting a still image must also drop the animated one, or its frames would go on covering
    // the new picture.
    view->setImage(solid(kGreen));
    EXPECT_FALSE(view->animatedImage());
    EXPECT_TRUE(test::colorNear(shownColor(), kGreen));
}

} // namespace
} // namespace ui
