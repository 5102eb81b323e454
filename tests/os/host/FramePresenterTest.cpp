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
        dirty = false;
        for (int y = 0; y < screen.height; ++y) {
            for (int x = 0; x < screen.width / 2; ++x) {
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
    ASSERT_TRUE(m_presenter->presentFrame(solidImage(4, 2, 0, 255, 0)));
    EXPECT_EQ(m_output->frameCount(), 0u) << "frames reach the output only at a refresh";
    EXPECT_TRUE(m_presenter->showFrame());
    EXPECT_FALSE(m_presenter->showFrame()) << "no new frame, nothing to show";
    EXPECT_EQ(m_output->frameCount(), 1u);
    EXPECT_EQ(pixelAt(m_output->lastFrame(), 3, 1), 0x00ff00ffu);
    EXPECT_EQ(m_presenter->shownFrameCount(), 1u);
}

TEST_F(FramePresenterTest, RefusesInconsistentFrames)
{
    gl::RgbaImage bad = solidImage(4, 2, 1, 2, 3);
    bad.pixels.pop_back();
    EXPECT_FALSE(m_presenter->presentFrame(bad));
    EXPECT_FALSE(m_presenter->presentFrame(gl::RgbaImage {}));
    EXPECT_FALSE(m_presenter->showFrame());
}

TEST_F(FramePresenterTest, SmallerGameFrameSitsAtItsOriginOnBlack)
{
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
    EXPECT_EQ(overlay.composites, 2);
    EXPECT_EQ(pixelAt(m_output->lastFrame(), 3, 1), 0xff0000ffu) << "the game frame is kept under the overlay";
}

TEST_F(FramePresenterTest, ResizeRedrawsAtTheNewSize)
{
    ASSERT_TRUE(m_presenter->presentFrame(solidImage(4, 2, 9, 9, 9)));
    ASSERT_TRUE(m_presenter->showFrame());
    m_presenter->resizeScreen(2, 4, nullptr);
    EXPECT_TRUE(m_presenter->showFrame());
    EXPECT_EQ(m_output->lastFrame().width, 2);
    EXPECT_EQ(m_output->lastFrame().height, 4);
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
    EXPECT_EQ(pixelAt(*image, 2, 1), 0x0a141effu);
    EXPECT_FALSE(m_presenter->writeSnapshot(dir / "missing-folder/shot.png"));
}

} // namespace
} // namespace host
