/*
 * Tests how game frames travel through a FramePresenter to an output. Presenting or taking a frame
 * only stores it. A later showFrame composes the stored frame and the overlay into a screen, hands
 * that to the sink and reports whether there was anything new to show. The fixture starts each
 * test with a 4x2 presenter and keeps a pointer to its PNG sink, so tests can compare what was
 * presented with what arrived.
 */
#include "os/host/FramePresenter.h"

#include "HostTestSupport.h"
#include "os/gl/FrameSinkPng.h"
#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <memory>

namespace host {
namespace {

using test::pixelAt;
using test::solidImage;

class FramePresenterTest : public ::testing::Test {
protected:
    FramePresenterTest()
    {
        auto output = std::make_unique<gl::FrameSinkPng>();
        // The raw pointer has to be read before the move below empties the unique_ptr. The
        // presenter then owns the sink, so m_output must not be used after m_presenter is
        // destroyed.
        m_output = output.get();
        m_presenter = std::make_unique<FramePresenter>(4, 2, std::move(output));
    }

    gl::FrameSinkPng* m_output = nullptr;
    std::unique_ptr<FramePresenter> m_presenter;
};

// Paints the left half of the screen with a colour, marking it stale when
// asked.
class HalfOverlay : public OverlayCompositor {
public:
    bool needsComposite() const override { return dirty; }
    void composite(gl::RgbaImage& screen) override
    {
        ++composites;
        // Clearing the flag makes one change cost one redraw. Left set, it would keep asking for
        // composition and showFrame would not settle back to false.
        dirty = false;
        for (int y = 0; y < screen.height; ++y) {
            for (int x = 0; x < screen.width / 2; ++x) {
                // Rows are packed with four bytes per pixel: on a 4-wide screen, pixel (1, 1)
                // starts at byte (1 * 4 + 1) * 4 = 20.
                uint8_t* p = &screen.pixels[(size_t(y) * screen.width + x) * 4];
                p[0] = 0;
                p[1] = 0;
                p[2] = 255;
                p[3] = 255;
            }
        }
    }
    bool dirty = false;
    int composites = 0;
};

TEST_F(FramePresenterTest, ShowsEachPresentedFrameOnceAtTheRefresh)
{
    EXPECT_FALSE(m_presenter->showFrame()) << "nothing presented yet";
    ASSERT_TRUE(m_presenter->presentFrame(solidImage(4, 2, 255, 0, 0)));
    // Replaces the red frame before any refresh, so red is never output and the count below is 1,
    // not 2.
    ASSERT_TRUE(m_presenter->presentFrame(solidImage(4, 2, 0, 255, 0)));
    EXPECT_EQ(m_output->frameCount(), 0u) << "frames reach the output only at a refresh";
    EXPECT_TRUE(m_presenter->showFrame());
    EXPECT_FALSE(m_presenter->showFrame()) << "no new frame, nothing to show";
    EXPECT_EQ(m_output->frameCount(), 1u);
    // pixelAt packs red, green, blue, alpha from the high byte down, so opaque green reads 00 ff
    // 00 ff.
    EXPECT_EQ(pixelAt(m_output->lastFrame(), 3, 1), 0x00ff00ffu);
    EXPECT_EQ(m_presenter->shownFrameCount(), 1u);
}

TEST_F(FramePresenterTest, RefusesInconsistentFrames)
{
    gl::RgbaImage bad = solidImage(4, 2, 1, 2, 3);
    // A 4x2 image needs 4 * 2 * 4 = 32 bytes; dropping one leaves 31, which no longer matches its
    // stated size.
    bad.pixels.pop_back();
    EXPECT_FALSE(m_presenter->presentFrame(bad));
    EXPECT_FALSE(m_presenter->presentFrame(gl::RgbaImage {}));
    EXPECT_FALSE(m_presenter->showFrame());
}

TEST_F(FramePresenterTest, SmallerGameFrameSitsAtItsOriginOnBlack)
{
    // The frame is as large as the screen, so this offset pushes its last column and row off the
    // edge. Only x 1 to 3 of row 1 show the game.
    m_presenter->setGameFrameOrigin(1, 1);
    ASSERT_TRUE(m_presenter->presentFrame(solidImage(4, 2, 255, 255, 255)));
    ASSERT_TRUE(m_presenter->showFrame());
    const gl::RgbaImage& screen = m_presenter->lastShownFrame();
    ASSERT_EQ(screen.width, 4);
    ASSERT_EQ(screen.height, 2);
    EXPECT_EQ(pixelAt(screen, 0, 0), 0x000000ffu);
    EXPECT_EQ(pixelAt(screen, 3, 0), 0x000000ffu);
    EXPECT_EQ(pixelAt(screen, 0, 1), 0x000000ffu);
    EXPECT_EQ(pixelAt(screen, 1, 1), 0xffffffffu);
    EXPECT_EQ(pixelAt(screen, 3, 1), 0xffffffffu);
}

TEST_F(FramePresenterTest, OverlayDrawsOverTheGameAndRedrawsWithoutANewFrame)
{
    HalfOverlay overlay;
    m_presenter->setOverlay(&overlay);
    ASSERT_TRUE(m_presenter->presentFrame(solidImage(4, 2, 255, 0, 0)));
    ASSERT_TRUE(m_presenter->showFrame());
    EXPECT_EQ(pixelAt(m_output->lastFrame(), 0, 0), 0x0000ffffu);
    EXPECT_EQ(pixelAt(m_output->lastFrame(), 3, 0), 0xff0000ffu);
    EXPECT_FALSE(m_presenter->showFrame());

    overlay.dirty = true;
    EXPECT_TRUE(m_presenter->showFrame()) << "a changed overlay must reach the screen";
    // One composite came with the new frame, the other from the dirty flag alone.
    EXPECT_EQ(overlay.composites, 2);
    EXPECT_EQ(pixelAt(m_output->lastFrame(), 3, 1), 0xff0000ffu) << "the game frame is kept under the overlay";
}

TEST_F(FramePresenterTest, ResizeRedrawsAtTheNewSize)
{
    ASSERT_TRUE(m_presenter->presentFrame(solidImage(4, 2, 9, 9, 9)));
    ASSERT_TRUE(m_presenter->showFrame());
    // The assertions below still read m_output, so they rely on the first sink staying in use when
    // null is passed here.
    m_presenter->resizeScreen(2, 4, nullptr);
    EXPECT_TRUE(m_presenter->showFrame());
    EXPECT_EQ(m_output->lastFrame().width, 2);
    EXPECT_EQ(m_output->lastFrame().height, 4);
    // The frame is cropped, not scaled: its two rows fill rows 0 and 1 of the new screen, and rows
    // 2 and 3 stay black.
    EXPECT_EQ(pixelAt(m_output->lastFrame(), 1, 1), 0x090909ffu);
    EXPECT_EQ(pixelAt(m_output->lastFrame(), 1, 3), 0x000000ffu);
}

TEST_F(FramePresenterTest, SnapshotHoldsTheLastShownScreen)
{
    test::ScopedTempDir dir;
    EXPECT_FALSE(m_presenter->writeSnapshot(dir / "none.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));

    ASSERT_TRUE(m_presenter->presentFrame(solidImage(4, 2, 10, 20, 30)));
    ASSERT_TRUE(m_presenter->showFrame());
    // Presented but never shown at a refresh: not on screen, not in the snapshot.
    ASSERT_TRUE(m_presenter->presentFrame(solidImage(4, 2, 99, 99, 99)));
    ASSERT_TRUE(m_presenter->writeSnapshot(dir / "shot.png"));
    auto image = gl::readPngFile(dir / "shot.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    // 10, 20, 30 is 0a 14 1e in hex; the frame of 99s would read 63 in each colour.
    EXPECT_EQ(pixelAt(*image, 2, 1), 0x0a141effu);
    EXPECT_FALSE(m_presenter->writeSnapshot(dir / "missing-folder/shot.png"));
}

TEST_F(FramePresenterTest, ATakenFrameChangesPlacesWithThePreviousOne)
{
    gl::RgbaImage frame = solidImage(4, 2, 1, 2, 3);
    ASSERT_TRUE(m_presenter->takeFrame(frame));
    EXPECT_TRUE(frame.pixels.empty()) << "nothing was presented before";
    frame = solidImage(4, 2, 7, 8, 9);
    // The swap happens on taking, not on showing: the first frame comes back although no refresh
    // displayed it.
    ASSERT_TRUE(m_presenter->takeFrame(frame));
    EXPECT_EQ(pixelAt(frame, 0, 0), 0x010203ffu) << "the previous frame comes back for reuse";
    ASSERT_TRUE(m_presenter->showFrame());
    EXPECT_EQ(pixelAt(m_output->lastFrame(), 3, 1), 0x070809ffu);

    gl::RgbaImage bad = solidImage(4, 2, 0, 0, 0);
    bad.pixels.pop_back();
    EXPECT_FALSE(m_presenter->takeFrame(bad));
    EXPECT_EQ(bad.pixels.size(), 31u) << "a refused frame is left alone";
}

TEST_F(FramePresenterTest, PixelsAreWantedOnlyWhereTheyAreShownOrKept)
{
    struct Row {
        bool withOutput;
        bool keepsLastScreen;
        bool wanted;
    };
    // Pixels are wanted when either consumer exists, so only the row with neither expects false.
    const Row rows[] = { { false, false, false }, { false, true, true }, { true, false, true }, { true, true, true } };
    for (const Row& row : rows) {
        FramePresenter presenter(4, 2, row.withOutput ? std::make_unique<gl::FrameSinkPng>() : nullptr);
        presenter.setKeepsLastScreen(row.keepsLastScreen);
        EXPECT_EQ(presenter.wantsPixels(), row.wanted) << "output " << row.withOutput << ", kept " << row.keepsLastScreen;
    }
}

TEST_F(FramePresenterTest, FramesWithoutPixelsAreCountedButNotComposed)
{
    FramePresenter presenter(4, 2, nullptr);
    // With no output and no kept screen, wantsPixels is false, which is the case
    // presentFrameWithoutPixels serves.
    presenter.setKeepsLastScreen(false);
    HalfOverlay overlay;
    presenter.setOverlay(&overlay);
    // A zero width is refused and leaves nothing pending, so the shown count below comes from the
    // 4x2 frame alone.
    EXPECT_FALSE(presenter.presentFrameWithoutPixels(0, 2));
    ASSERT_TRUE(presenter.presentFrameWithoutPixels(4, 2));
    EXPECT_TRUE(presenter.showFrame());
    EXPECT_FALSE(presenter.showFrame()) << "one frame, shown once";
    EXPECT_EQ(presenter.shownFrameCount(), 1u);
    EXPECT_EQ(overlay.composites, 0) << "no one sees the screen";
    EXPECT_TRUE(presenter.lastShownFrame().pixels.empty());
    test::ScopedTempDir dir;
    EXPECT_FALSE(presenter.writeSnapshot(dir / "shot.png"));
}

} // namespace
} // namespace host
