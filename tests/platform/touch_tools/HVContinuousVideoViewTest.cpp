/*
 * Plays the empty state's tutorial clip with a real player and follows the view through its
 * states: not started, playing, paused and ended. The fixture fetches a settings record with the
 * wanted video, puts the view on a page and loads it. Tests then tap the play button or call its
 * events, and compare the view's state and button image with the player's rate and time, since the
 * two can differ.
 */
#include "TouchToolsTestSupport.h"

#include "platform/core/HVBaseView.h"
#include "platform/core/HVPlayerViewController.h"
#include "platform/touch_tools/HVContinuousVideoView.h"
#include "platform/core/HVTouchDownButton.h"

#include "os/media/Player.h"
#include "os/ui/Automation.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;
using nlohmann::json;

// The empty state on a panel page, armed after the settings with this video
// record were fetched from the stand-in that serves the tutorial clip.
class HVContinuousVideoViewTest : public TouchToolsMediaTest {
protected:
    std::shared_ptr<HVContinuousVideoView> open(const json& video)
    {
        // loadVideo takes no address of its own, so the record has to be fetched before it is
        // called.
        if (!fetchRecordWithVideo(video))
            return nullptr;
        auto page = std::make_shared<HVBaseView>();
        controller->setRootView(page);
        auto view = std::make_shared<HVContinuousVideoView>();
        view->setFrame({ 0, 70, 360, 300 });
        page->addSubview(view);
        view->loadVideo();
        settle(100ms);
        panel->layoutIfNeeded();
        return view;
    }

    std::shared_ptr<media::Player> player(const HVContinuousVideoView& view) const
    {
        // Null when the view made no player controller, which is how the second test sees that an
        // address was not usable.
        return view.playerController() ? view.playerController()->player() : nullptr;
    }
};

TEST_F(HVContinuousVideoViewTest, PlayPausesResumesAndReplaysTheClipFromItsEnd)
{
    auto view = open({ { "url", std::string("http://{host}") + kClipPath }, { "cover", std::string("http://{host}") + kCoverPath } });
    ASSERT_TRUE(view);
    EXPECT_EQ(view->hintLabel()->text(), "暂未检测到有可用的连点器方案\n快创建新的点击方案吧");
    EXPECT_TRUE(settleUntil([&] { return view->videoCoverImageView()->image() != nullptr; }));
    EXPECT_EQ(view->videoState(), HVContinuousVideoView::NotStarted);
    // Taps on the video do nothing before the first play.
    view->controlViewTapEvent();
    EXPECT_FALSE(view->playButton()->isHidden());

    ASSERT_TRUE(ui::Automation::tap(*view->playButton()));
    EXPECT_EQ(view->videoState(), HVContinuousVideoView::Playing);
    EXPECT_TRUE(view->videoCoverImageView()->isHidden());
    EXPECT_TRUE(view->playButton()->isHidden());
    EXPECT_STREQ(view->playButtonImageName(), "video_pause");
    const auto played = player(*view);
    ASSERT_TRUE(played);
    // Playback must really have begun, or the rate of 0 after the pause below would prove nothing.
    ASSERT_TRUE(settleUntil([&] { return played->currentTime() > 0.4; }));

    // Leaving the page pauses the video but keeps its state; the next tap
    // then pauses again and moves to the paused state.
    view->pauseIfPlaying();
    EXPECT_EQ(played->rate(), 0);
    EXPECT_EQ(view->videoState(), HVContinuousVideoView::Playing);
    view->playButtonEvent();
    EXPECT_EQ(view->videoState(), HVContinuousVideoView::Paused);
    EXPECT_STREQ(view->playButtonImageName(), "video_play");
    // Resuming after leaving the page thus takes two taps: the first goes from Playing to Paused,
    // the second back to Playing with rate 1.
    view->playButtonEvent();
    EXPECT_EQ(view->videoState(), HVContinuousVideoView::Playing);
    EXPECT_EQ(played->rate(), 1);

    // A tap on the video shows the button for two seconds.
    view->controlViewTapEvent();
    EXPECT_FALSE(view->playButton()->isHidden());
    // The clip must still be running after this wait, because its end shows the button again.
    settle(2100ms);
    EXPECT_TRUE(view->playButton()->isHidden());

    ASSERT_TRUE(settleUntil([&] { return view->videoState() == HVContinuousVideoView::Ended; }));
    EXPECT_FALSE(view->playButton()->isHidden());
    EXPECT_STREQ(view->playButtonImageName(), "video_replay");
    ASSERT_TRUE(ui::Automation::tap(*view->playButton()));
    EXPECT_EQ(view->videoState(), HVContinuousVideoView::Playing);
    // A time near zero shows that replay went back to the start; without that the clip would stay
    // at its end.
    EXPECT_LT(played->currentTime(), 0.1);
    EXPECT_EQ(played->rate(), 1);
}

TEST_F(HVContinuousVideoViewTest, WithoutAUsableAddressTheCoverAndHintShowAndPlayDoesNothing)
{
    // No video at all, an empty address, and a text that is no address. The last two still name a
    // cover, so its image is awaited for them and not for the first.
    const json videos[] = { nullptr, { { "url", "" }, { "cover", std::string("http://{host}") + kCoverPath } },
        { { "url", "not an address" }, { "cover", std::string("http://{host}") + kCoverPath } } };
    for (const json& video : videos) {
        auto view = open(video);
        ASSERT_TRUE(view) << video.dump();
        EXPECT_FALSE(player(*view)) << video.dump();
        EXPECT_FALSE(view->hintLabel()->isHidden());
        EXPECT_FALSE(view->videoCoverImageView()->isHidden());
        if (!video.is_null()) {
            EXPECT_TRUE(settleUntil([&] { return view->videoCoverImageView()->image() != nullptr; })) << video.dump();
        }
        // The button is visible and takes the tap, but without a player the state must not move,
        // or the page would claim to play with nothing running.
        ASSERT_TRUE(ui::Automation::tap(*view->playButton()));
        EXPECT_EQ(view->videoState(), HVContinuousVideoView::NotStarted) << video.dump();
        EXPECT_FALSE(view->playButton()->isHidden());
    }
}

} // namespace
