#include "os/host/UiOverlay.h"

#include "HostTestSupport.h"
#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/gl/FrameSinkPng.h"
#include "os/ui/ActivityIndicator.h"
#include "os/ui/Animation.h"
#include "os/ui/Color.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace host {
namespace {

using namespace std::chrono_literals;
using test::pixelAt;

constexpr uint32_t kOpaqueBlack = 0x000000ffu;
constexpr uint32_t kOpaqueRed = 0xff0000ffu;
constexpr uint32_t kOpaqueBlue = 0x0000ffffu;

// A 40x30 screen at scale 1 with no game frame: everything shown comes from
// the view layer's windows, as before the game starts.
class UiOverlayTest : public ::testing::Test {
protected:
    UiOverlayTest()
    {
        auto output = std::make_unique<gl::FrameSinkPng>();
        m_output = output.get();
        m_presenter = std::make_unique<FramePresenter>(40, 30, std::move(output));
        m_presenter->setOverlay(&m_overlay);
        foundation::setClock(&m_clock);
    }
    ~UiOverlayTest() override
    {
        // Whatever a failed test left running ends before the real clock
        // comes back.
        for (int i = 0; i < 120; ++i)
            nextRefresh();
        foundation::setClock(nullptr);
    }

    // A shown window over the screen holding one 10x10 view at (5, 5).
    void showWindowWithSquare(const ui::Color& color)
    {
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 40, 30));
        square = std::make_shared<ui::View>(ui::Rect(5, 5, 10, 10));
        square->setBackgroundColor(color);
        window->addSubview(square);
        window->setHidden(false);
    }

    // One screen refresh: the clock moves a frame on, the run loop runs what
    // is due, then the host shows the screen if it must. True when it drew.
    bool nextRefresh()
    {
        m_clock.advance(16667us);
        foundation::RunLoop::main().runOnce(0ms);
        return m_presenter->showFrame();
    }

    uint32_t squarePixel() const { return pixelAt(m_output->lastFrame(), 10, 10); }

    foundation::ManualClock m_clock;
    UiOverlay m_overlay { 1.0 };
    gl::FrameSinkPng* m_output = nullptr;
    std::unique_ptr<FramePresenter> m_presenter;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> square;
};

TEST_F(UiOverlayTest, AChangedScreenIsDrawnOnceWithoutGameFramesAndAnIdleOneNotAgain)
{
    showWindowWithSquare(ui::Color::rgba(1, 0, 0));
    ASSERT_TRUE(nextRefresh()) << "a window that shows draws without any game frame";
    EXPECT_EQ(squarePixel(), kOpaqueRed);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(nextRefresh()) << "idle refresh " << i;

    // Each kind of change draws the screen once more, then it is idle again.
    struct Change {
        const char* what;
        std::function<void()> apply;
        uint32_t expected;
    };
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 20, 40, 10));
    auto front = std::make_shared<ui::Window>(ui::Rect(0, 0, 20, 20));
    front->setBackgroundColor(ui::Color::rgba(1, 0, 0));
    const Change changes[] = {
        { "background colour", [&] { square->setBackgroundColor(ui::Color::rgba(0, 0, 1)); }, kOpaqueBlue },
        { "moved away", [&] { square->setFrame(ui::Rect(25, 5, 10, 10)); }, kOpaqueBlack },
        { "moved back", [&] { square->setCenter(ui::Point { 10, 10 }); }, kOpaqueBlue },
        { "subview added", [&] { window->addSubview(label); }, kOpaqueBlue },
        { "label text", [&] { label->setText("notice"); }, kOpaqueBlue },
        { "hidden", [&] { square->setHidden(true); }, kOpaqueBlack },
        { "shown", [&] { square->setHidden(false); }, kOpaqueBlue },
        { "window in front", [&] { front->setHidden(false); }, kOpaqueRed },
        { "front window gone", [&] { front.reset(); }, kOpaqueBlue },
        { "removed", [&] { square->removeFromSuperview(); }, kOpaqueBlack },
    };
    for (const Change& change : changes) {
        change.apply();
        EXPECT_TRUE(nextRefresh()) << change.what;
        EXPECT_EQ(squarePixel(), change.expected) << change.what;
        EXPECT_FALSE(nextRefresh()) << change.what << ": idle after";
    }

    // A view outside every window changes nothing on screen.
    square->setBackgroundColor(ui::Color::rgba(1, 0, 0));
    EXPECT_FALSE(nextRefresh());
}

TEST_F(UiOverlayTest, AnAnimationDrawsEveryRefreshUntilItEnds)
{
    showWindowWithSquare(ui::Color::rgba(1, 0, 0));
    ASSERT_TRUE(nextRefresh());
    bool done = false;
    ui::animate(0.25, [&] { square->setAlpha(0); }, [&](bool) { done = true; });
    int drawn = 0;
    int refreshes = 0;
    while (!done && refreshes < 60) {
        drawn += nextRefresh() ? 1 : 0;
        ++refreshes;
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(drawn, refreshes) << "every refresh of the animation is drawn";
    EXPECT_GE(drawn, 14) << "a quarter second is about 15 refreshes";
    nextRefresh();
    EXPECT_EQ(squarePixel(), kOpaqueBlack) << "faded out";
    EXPECT_FALSE(nextRefresh()) << "idle once it ended";
}

TEST_F(UiOverlayTest, ASpinningIndicatorDrawsEveryRefreshOnlyWhileItSpinsOnScreen)
{
    showWindowWithSquare(ui::Color::clearColor());
    auto spinner = std::make_shared<ui::ActivityIndicator>();
    spinner->setFrame(ui::Rect(0, 0, 20, 20));
    square->addSubview(spinner);
    spinner->startAnimating();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(nextRefresh()) << "refresh " << i;

    // A spinner in a hidden part of the tree does not draw the screen.
    square->setHidden(true);
    EXPECT_TRUE(nextRefresh()) << "the view going away is drawn";
    EXPECT_FALSE(nextRefresh());
    square->setHidden(false);
    EXPECT_TRUE(nextRefresh());
    EXPECT_TRUE(nextRefresh());

    spinner->stopAnimating();
    EXPECT_TRUE(nextRefresh()) << "the stopped spinner is drawn once";
    EXPECT_FALSE(nextRefresh());
}

TEST_F(UiOverlayTest, AScreenShownWithoutPixelsCountsTheChangesAsDrawn)
{
    // A headless run that keeps no screen only counts frames; the changes are
    // not carried over to draw again at every later refresh.
    auto presenter = std::make_unique<FramePresenter>(40, 30, nullptr);
    presenter->setKeepsLastScreen(false);
    presenter->setOverlay(&m_overlay);
    m_presenter->setOverlay(nullptr);
    showWindowWithSquare(ui::Color::rgba(1, 0, 0));
    EXPECT_TRUE(presenter->showFrame());
    EXPECT_FALSE(presenter->showFrame());
    square->setAlpha(0.5);
    EXPECT_TRUE(presenter->showFrame());
    EXPECT_FALSE(presenter->showFrame());
}

} // namespace
} // namespace host
