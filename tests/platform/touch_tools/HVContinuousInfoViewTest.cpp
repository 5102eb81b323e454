/*
 * Checks the play button of the tutorial section, from the fetched record's video address to the
 * player that the controller presents. One test plays the served clip to its end in half-second
 * steps of the manual clock; the other goes through addresses that must present nothing. The
 * record is fetched before the section is built, so every case opens a new section.
 */
#include "TouchToolsTestSupport.h"

#include "platform/core/HVBaseView.h"
#include "platform/core/HVPlayerViewController.h"
#include "platform/touch_tools/HVContinuousInfoView.h"

#include "os/media/Player.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"

#include <cmath>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;
using nlohmann::json;

// The tutorial section on the panel, with the stand-in serving the tutorial
// clip and cover.
class HVContinuousInfoViewTest : public TouchToolsMediaTest {
protected:
    void TearDown() override
    {
        // A player still on screen is dismissed while the controller exists, before the base
        // fixture takes its own parts down.
        if (controller && controller->presentedViewController())
            controller->dismissViewController(false);
        TouchToolsMediaTest::TearDown();
    }

    // The section built after a record with this video (none when null) was
    // fetched.
    std::shared_ptr<HVContinuousInfoView> open(const json& video)
    {
        if (!fetchRecordWithVideo(video))
            return nullptr;
        auto page = std::make_shared<HVBaseView>();
        controller->setRootView(page);
        auto info = std::make_shared<HVContinuousInfoView>();
        // The frame is set by hand because the plain page does not lay the section out; the button
        // needs a real area to be tapped.
        info->setFrame({ 20, 100, 350, 230 });
        page->addSubview(info);
        settle(100ms);
        panel->layoutIfNeeded();
        return info;
    }

    // Searches direct subviews in order and stops at the first match. The tests take the first
    // button as the play button, so another button added before it would be tapped instead.
    template<typename View> static std::shared_ptr<View> firstOf(const HVContinuousInfoView& info)
    {
        for (const auto& view : info.subviews()) {
            if (auto found = std::dynamic_pointer_cast<View>(view))
                return found;
        }
        return nullptr;
    }

    // Null covers both nothing presented and a controller of another type.
    std::shared_ptr<HVPlayerViewController> presentedPlayer() const
    {
        return std::dynamic_pointer_cast<HVPlayerViewController>(controller->presentedViewController());
    }
};

TEST_F(HVContinuousInfoViewTest, PlayPresentsThePlayerOnTheServedClipWhichPlaysToItsEnd)
{
    auto info = open({ { "url", std::string("http://{host}") + kClipPath },
        { "cover", std::string("http://{host}") + kCoverPath } });
    ASSERT_NE(info, nullptr);
    // The cover comes from the same host.
    auto cover = firstOf<ui::ImageView>(*info);
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(settleUntil([&] { return cover->image() != nullptr; }));

    auto play = firstOf<ui::Button>(*info);
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(ui::Automation::tap(*play));
    auto shown = presentedPlayer();
    ASSERT_NE(shown, nullptr);
    const auto player = shown->player();
    ASSERT_NE(player, nullptr);
    const auto item = player->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->url(), "http://127.0.0.1:" + std::to_string(server->port()) + kClipPath);
    EXPECT_EQ(player->rate(), 1);

    std::vector<double> heard;
    player->addPeriodicTimeObserver(0.5, [&](double time) { heard.push_back(time); });
    int ends = 0;
    item->addObserver(media::PlayerItem::Event::DidPlayToEndTime, [&] { ++ends; });
    // The item loads in the background, so its status has to leave Unknown before the duration can
    // be trusted.
    ASSERT_TRUE(waitFor([&] { return item->status() != media::PlayerItemStatus::Unknown; }));
    ASSERT_EQ(item->status(), media::PlayerItemStatus::ReadyToPlay) << item->errorMessage();
    const double duration = item->duration();
    EXPECT_NEAR(duration, 3, 0.05);
    // The first step of playing reports the start; each half second of the
    // clock then reports the next step, up to the end.
    ASSERT_TRUE(waitFor([&] { return heard.size() == 1; }));
    std::vector<double> expected { 0 };
    // The loop ends with the end event, and the limit of ten steps stops it should that event
    // never come.
    for (int step = 1; ends == 0 && step <= 10; ++step) {
        m_clock.advance(500ms);
        // The last report is capped at the clip's length: for a clip of 2.98 s, step 6 gives 2.98
        // and not 3.0.
        expected.push_back(std::min(step * 0.5, duration));
        // Each report is awaited before the clock moves again, so every step has one entry and the
        // lists can be compared exactly.
        ASSERT_TRUE(waitFor([&] { return heard.size() == expected.size(); })) << step;
        if (expected.back() >= duration) {
            ASSERT_TRUE(waitFor([&] { return ends == 1; }));
        }
    }
    EXPECT_EQ(heard, expected);
    // For a clip of exactly 3 s this is 6 + 1 = 7 reports: 0, 0.5 and so on up to 3. A length
    // slightly over 3 s needs one step more.
    EXPECT_EQ(expected.size(), static_cast<size_t>(std::ceil(duration / 0.5)) + 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_DOUBLE_EQ(player->currentTime(), duration);
    EXPECT_NE(player->currentFrame(), nullptr);
}

TEST_F(HVContinuousInfoViewTest, PlayWithoutAUsableAddressPresentsNothing)
{
    // In order: no video at all, an empty address, text without a scheme, a scheme other than
    // http, http without a host, and an otherwise good address with spaces in it.
    const json videos[] = {
        nullptr,
        { { "url", "" } },
        { { "url", "not an address" } },
        { { "url", std::string("ftp://{host}") + kClipPath } },
        { { "url", "http://" } },
        { { "url", std::string("http://{host}") + kClipPath + " with words" } },
    };
    for (const json& video : videos) {
        SCOPED_TRACE(video.dump());
        auto info = open(video);
        ASSERT_NE(info, nullptr);
        auto play = firstOf<ui::Button>(*info);
        ASSERT_NE(play, nullptr);
        ASSERT_TRUE(ui::Automation::tap(*play));
        // Leaves room for a player presented with a delay, so the null below is not just an early
        // look.
        settle(100ms);
        EXPECT_EQ(controller->presentedViewController(), nullptr);
    }
    // Before any record is fetched there is no address either.
    HVTouchGlobalConfig::shared().setConfig(nullptr);
    // This section is never put on the panel, so the button's handler is called directly instead
    // of being tapped.
    auto info = std::make_shared<HVContinuousInfoView>();
    info->playButtonEvent();
    EXPECT_EQ(controller->presentedViewController(), nullptr);
}

} // namespace
