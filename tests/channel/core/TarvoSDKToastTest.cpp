/*
 * Exercises the message HUDs of the utils object in a headless window, where time moves only when
 * a test advances it. A toast puts the HUD held in processTarvoSDK into the given view and takes
 * it out after three seconds, but keeps the object for the next toast. The lasting toast changes
 * its suffix until the hide call, which also clears the pointer, so tests hold their own shared
 * pointer to look at the HUD afterwards. A plain test checks the checkmark images in the bundle.
 */
#include "channel/core/TarvoSDKUtils.h"

#include "ChannelTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/Automation.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The toasts in a window of the headless view layer, on the manual clock.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock goes in before anything is shown, so that the timers of the toasts run
        // on it from the start.
        foundation::setClock(&clock);
        window->addSubview(host);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The order matters: utils goes first, then whatever is still due within 700 s runs out on
        // this clock, and only then is the clock taken out. The fixture owns the clock, so it must
        // not stay installed once the test ends.
        utils.reset();
        ui::Automation::advance(clock, 700s);
        foundation::setClock(nullptr);
    }
    void advance(std::chrono::nanoseconds time) { ui::Automation::advance(clock, time); }
    bool hudIsIn(const ui::View& view) const
    {
        return utils->processTarvoSDK && utils->processTarvoSDK->superview() == &view;
    }

    // Declared first, so the bundle is in place before utils is built and is destroyed after it.
    channeltest::ChannelBundleScope bundle;
    foundation::ManualClock clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 400, 300));
    std::shared_ptr<ui::View> host = std::make_shared<ui::View>(ui::Rect(0, 0, 400, 300));
    std::unique_ptr<TarvoSDKUtils> utils = std::make_unique<TarvoSDKUtils>();
};

TEST_F(ToastTest, AToastShowsTheMessageWithTheCheckmarkAndLeavesAfterThreeSeconds)
{
    utils->showTarvoSDKToastMsg("复制成功", host);
    advance(100ms);
    ASSERT_TRUE(hudIsIn(*host));
    const std::shared_ptr<ui::ProgressHUD> hud = utils->processTarvoSDK;
    EXPECT_TRUE(ui::Automation::isTextShown("复制成功"));
    EXPECT_EQ(hud->mode(), ui::ProgressHUDMode::CustomView);
    auto checkmark = std::dynamic_pointer_cast<ui::ImageView>(hud->customView());
    ASSERT_TRUE(checkmark);
    EXPECT_TRUE(checkmark->image()) << "the drawn checkmark is in the bundle";

    // Together with the 100 ms above this makes 2.9 s, just short of the limit; the second added
    // afterwards makes 3.9 s.
    advance(2800ms);
    EXPECT_TRUE(hudIsIn(*host)) << "still up before 3 s";
    advance(1s);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_FALSE(ui::Automation::isTextShown("复制成功"));
    // The HUD is kept for the next toast.
    EXPECT_EQ(utils->processTarvoSDK, hud);
    utils->showTarvoSDKToastMsg("again", host);
    advance(100ms);
    EXPECT_EQ(utils->processTarvoSDK, hud);
    EXPECT_TRUE(hudIsIn(*host));
}

TEST(ToastCheckmark, TheBundleHoldsAWhiteTickAtBothScales)
{
    for (int scale : { 2, 3 }) {
        SCOPED_TRACE(scale);
        auto image = ui::Image::imageWithContentsOfFile(std::string(OSTREL_BUNDLE_DIR) + "/TarvoSDK.bundle/TarvoSDKCheckmark@"
            + std::to_string(scale) + "x.png");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size().width, 37);
        // The size in points is 37 at both scales, while the pixels grow with it: 74 at scale 2
        // and 111 at scale 3.
        EXPECT_EQ(image->pixelWidth(), 37 * scale);
        // Opaque pixels are white; the corners are clear.
        size_t opaque = 0;
        const std::vector<uint8_t>& rgba = image->rgba();
        // Four bytes make a pixel, with alpha last. Partly transparent pixels, such as smoothed
        // edges, are left out of the colour check.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            if (rgba[i + 3] == 255) {
                ++opaque;
                EXPECT_EQ(rgba[i] + rgba[i + 1] + rgba[i + 2], 3 * 255);
            }
        }
        // The bound grows with the area, 80 pixels at scale 2 and 180 at scale 3, so an image
        // without a drawn tick fails.
        EXPECT_GT(opaque, static_cast<size_t>(20 * scale * scale));
        EXPECT_EQ(rgba[3], 0);
    }
}

TEST_F(ToastTest, TheLastingToastCyclesItsSixSuffixesEveryHalfSecondUntilHidden)
{
    utils->showTarvoSDKNetAccessToastMsg("加载中", host);
    // This 1 ms places each reading just after a change of suffix: beat 3 is read at 1501 ms, not
    // on the boundary itself.
    advance(1ms);
    const std::shared_ptr<ui::ProgressHUD> hud = utils->processTarvoSDK;
    ASSERT_TRUE(hud);
    // Eight beats run past the end of the cycle: beats 0 to 5 take suffixes 1 to 6, then beat 6
    // gives 6 % 6 + 1 = 1 again and beat 7 gives 2.
    for (int beat = 0; beat <= 7; ++beat) {
        const std::string expected = "加载中" + tarvoSDKStr("TarvoSDKPoint" + std::to_string(beat % 6 + 1));
        EXPECT_EQ(hud->labelText(), expected) << "beat " << beat;
        advance(500ms);
    }
    utils->hideTarvoSDKNetAccessToastMsg();
    EXPECT_EQ(utils->processTarvoSDK, nullptr);
    EXPECT_EQ(hud->superview(), nullptr);
    const std::string last = hud->labelText();
    // Long enough for four more beats, had the timer gone on.
    advance(2s);
    EXPECT_EQ(hud->labelText(), last) << "the suffix beat stops with the hide";
}

TEST_F(ToastTest, AToastWhileTheLastingToastIsUpReusesItsHUD)
{
    utils->showTarvoSDKNetAccessToastMsg("加载中", host);
    advance(1ms);
    const std::shared_ptr<ui::ProgressHUD> hud = utils->processTarvoSDK;
    utils->showTarvoSDKToastMsg("提示", host);
    advance(100ms);
    EXPECT_EQ(utils->processTarvoSDK, hud);
    // The short toast's time, 3.6 s by now, takes the shared HUD out of the view even though the
    // lasting toast was not hidden.
    advance(3500ms);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(utils->processTarvoSDK, hud) << "kept until the lasting toast is hidden";
    utils->hideTarvoSDKNetAccessToastMsg();
    EXPECT_EQ(utils->processTarvoSDK, nullptr);
}

TEST_F(ToastTest, WithoutAViewNothingShowsAndTheLogSaysSo)
{
    foundation::SystemLogCapture log;
    utils->showTarvoSDKToastMsg("提示", nullptr);
    utils->showTarvoSDKNetAccessToastMsg("加载中", nullptr);
    advance(100ms);
    // A null view must not even create a HUD, so both calls leave the pointer empty.
    EXPECT_EQ(utils->processTarvoSDK, nullptr);
    EXPECT_FALSE(ui::Automation::isTextShown("提示"));
    EXPECT_TRUE(log.contains("TarvoSDK view =================== NULL"));
}

} // namespace
