/*
 * Plays a small generated video and checks what a player view controller draws and how its buttons
 * and time label follow the player. The fixture waits for a first picture before it builds any
 * window, so a test can present the controller and read pixels straight away. Presenting opens a
 * second window in front of the root one, and the pixel checks snapshot that window. Time comes
 * from a manual clock, so playback moves on when a test advances it and then lets the run loop
 * turn.
 */
#include "os/ui/PlayerViewController.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/media/Player.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"
#include "support/ScopedTempDir.h"
#include "support/TestVideo.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace ui {
namespace {

using namespace std::chrono_literals;

Color frameColor(int index)
{
    const testsupport::TestColor c = testsupport::testVideoColor(index);
    return Color::rgba(c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

// Depth first, the root before its children; the first match wins and null means no view has the
// identifier. The pointer is borrowed from the view tree.
View* findById(View& root, const std::string& identifier)
{
    if (root.accessibilityIdentifier() == identifier)
        return &root;
    for (const auto& child : root.subviews()) {
        if (View* found = findById(*child, identifier))
            return found;
    }
    return nullptr;
}

class PlayerViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        // 64 × 48 pictures on a 400 × 240 screen: fitted whole they are
        // 320 × 240, with black bars of 40 points left and right.
        ASSERT_TRUE(testsupport::writeTestVideo(m_video));
        m_item = media::PlayerItem::create(m_video);
        m_player = std::make_shared<media::Player>(m_item);
        // The tests compare colours and read currentFrame()->time without a null check, so a
        // picture must be there first.
        ASSERT_TRUE(runUntil([&] { return m_player->currentFrame() != nullptr; }));

        m_root = std::make_shared<ViewController>();
        m_rootWindow = std::make_shared<Window>();
        m_rootWindow->addSubview(m_root->view());
        m_rootWindow->makeKeyAndVisible();
        m_controller = std::make_shared<PlayerViewController>();
        m_controller->setPlayer(m_player);
    }
    void TearDown() override
    {
        // The controller and player go while the manual clock is still installed. The clock is a
        // member of the fixture, so the global pointer to it must be cleared before the fixture is
        // destroyed.
        m_controller.reset();
        m_player.reset();
        foundation::setClock(nullptr);
    }

    static bool runUntil(const std::function<bool()>& done)
    {
        return foundation::RunLoop::main().runUntil(done, 30s);
    }
    // The window the controller is presented in: the frontmost one.
    std::shared_ptr<Window> presentationWindow() const
    {
        const auto windows = Application::shared().windows();
        return windows.empty() ? nullptr : windows.back();
    }

    // Members are destroyed in reverse order, so the screen outlives the windows declared below
    // it.
    test::ScreenScope m_screen { { 400, 240 }, 1 };
    foundation::ManualClock m_clock;
    testsupport::ScopedTempDir m_dir { "player-ui" };
    std::string m_video = m_dir / "colors.mkv";
    std::shared_ptr<media::PlayerItem> m_item;
    std::shared_ptr<media::Player> m_player;
    std::shared_ptr<ViewController> m_root;
    std::shared_ptr<Window> m_rootWindow;
    std::shared_ptr<PlayerViewController> m_controller;
};

TEST_F(PlayerViewControllerTest, ShowsThePictureFittedByTheGravityAndDoneDismissesIt)
{
    m_controller->setShowsPlaybackControls(false);
    ASSERT_TRUE(m_root->presentViewController(m_controller, true));
    const std::shared_ptr<Window> window = presentationWindow();
    ASSERT_TRUE(window);
    ASSERT_NE(window, m_rootWindow);

    struct Case {
        VideoGravity gravity;
        Color atSide; // at (20, 120), beside a picture fitted whole
        Color atTop;  // at (200, 5)
    };
    // ResizeAspect scales by the smaller of 400/64 = 6.25 and 240/48 = 5, so the picture covers x
    // from 40 to 360 and (20, 120) is black. Resize stretches it to 400 × 240. ResizeAspectFill
    // scales by 6.25 to 400 × 300 and loses 30 points at the top and bottom, so both points show
    // the picture.
    const Case cases[] = {
        { VideoGravity::ResizeAspect, Color::blackColor(), frameColor(0) },
        { VideoGravity::Resize, frameColor(0), frameColor(0) },
        { VideoGravity::ResizeAspectFill, frameColor(0), frameColor(0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.gravity));
        m_controller->setVideoGravity(c.gravity);
        const Surface snapshot = window->snapshot(1);
        ASSERT_EQ(snapshot.width(), 400);
        EXPECT_TRUE(test::colorNear(snapshot.pixelAt(200, 120), frameColor(0), 14.0 / 255));
        EXPECT_TRUE(test::colorNear(snapshot.pixelAt(20, 120), c.atSide, 14.0 / 255));
        EXPECT_TRUE(test::colorNear(snapshot.pixelAt(200, 5), c.atTop, 14.0 / 255));
    }

    // A new picture shows on the next drawing.
    m_controller->setVideoGravity(VideoGravity::ResizeAspect);
    // Picture 3 is expected at 0.3 s, so pictures are 0.1 s apart. Waiting for a time above 0.25
    // rules out picture 2 at 0.2 without comparing for an exact time.
    m_player->seek(0.3);
    ASSERT_TRUE(runUntil([&] { return m_player->currentFrame()->time > 0.25; }));
    EXPECT_TRUE(test::colorNear(window->snapshot(1).pixelAt(200, 120), frameColor(3), 14.0 / 255));

    auto* done = dynamic_cast<Button*>(m_controller->doneButton().get());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->accessibilityIdentifier(), "PlayerDoneButton");
    // Runs the button's action directly, with no touch. The clock does not move before the checks,
    // so the links and the window must be settled when the call returns.
    done->sendTouchUpInside();
    EXPECT_EQ(m_root->presentedViewController(), nullptr);
    EXPECT_EQ(m_controller->presentingViewController(), nullptr);
    EXPECT_TRUE(window->isHidden());
}

TEST_F(PlayerViewControllerTest, ControlsPlayPauseAndShowTheTimes)
{
    ASSERT_TRUE(m_root->presentViewController(m_controller, true));
    View& root = *m_controller->view();
    auto* playPause = dynamic_cast<Button*>(m_controller->playPauseButton().get());
    auto* time = dynamic_cast<Label*>(findById(root, "PlayerTimeLabel"));
    ASSERT_NE(playPause, nullptr);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(findById(root, "PlayerPlayPauseButton"), playPause);
    EXPECT_EQ(findById(root, "PlayerDoneButton"), m_controller->doneButton().get());
    EXPECT_TRUE(root.backgroundColor() == Color::blackColor());

    EXPECT_EQ(playPause->title(), "Play");
    EXPECT_EQ(time->text(), "0:00 / 0:01");
    playPause->sendTouchUpInside();
    EXPECT_EQ(m_player->rate(), 1);
    EXPECT_EQ(playPause->title(), "Pause");

    // Played to the end: the controls follow without a tap.
    m_clock.advance(600ms);
    ASSERT_TRUE(runUntil([&] { return m_player->rate() == 0; }));
    // The rate can drop before the controls are refreshed, so they get another 300 ms and one turn
    // of the run loop to catch up.
    m_clock.advance(300ms);
    foundation::RunLoop::main().runOnce(10ms);
    EXPECT_EQ(playPause->title(), "Play");
    EXPECT_EQ(time->text(), "0:01 / 0:01");

    // The controls lie inside the view and hide together.
    root.layoutIfNeeded();
    // Their grounds show whole: over the black bar beside the picture as
    // over the picture.
    const std::shared_ptr<Window> window = presentationWindow();
    ASSERT_TRUE(window);
    const Surface shown = window->snapshot(1);
    for (View* control : { m_controller->doneButton().get(), static_cast<View*>(playPause) }) {
        const Rect frame = control->frame();
        ASSERT_LT(frame.minX() + 4, 40) << "the control must start over the bar";
        // Samples 4 points in from the control's left edge, at half its height. The bar is 40
        // points wide and black, so a colour that is not near black there must come from the
        // control's own ground.
        const Color overBar = shown.pixelAt(static_cast<int>(frame.minX() + 4), static_cast<int>(frame.midY()));
        EXPECT_FALSE(test::colorNear(overBar, Color::blackColor(), 30.0 / 255)) << control->accessibilityIdentifier();
    }
    EXPECT_LT(playPause->frame().origin.y + playPause->frame().size.height, 240);
    EXPECT_GT(playPause->frame().origin.y, 120);
    EXPECT_LT(m_controller->doneButton()->frame().origin.y, 60);
    m_controller->setShowsPlaybackControls(false);
    EXPECT_TRUE(playPause->isHidden());
    EXPECT_TRUE(time->isHidden());
    EXPECT_TRUE(m_controller->doneButton()->isHidden());
    m_controller->setShowsPlaybackControls(true);
    EXPECT_FALSE(time->isHidden());
}

} // namespace
} // namespace ui
