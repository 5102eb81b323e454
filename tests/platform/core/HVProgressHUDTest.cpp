/*
 * Checks which window a HUD lands on, how long it stays and when its completion runs. Time comes
 * from a manual clock that moves only through settle, so the 1.5-second limits can be tested from
 * both sides to within 10 ms. The fixture offers a visible game window and a panel window that
 * stays hidden until a test shows it, and huds lists what is attached to either.
 */
#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVProgressHUD.h"

#include "PlatformCoreTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

class HVProgressHUDTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        m_game = std::make_shared<ui::Window>();
        m_game->makeKeyAndVisible();
        m_panel = std::make_shared<ui::Window>();
        // The level and tag are those of the SDK's own interface window, which lets the panel
        // stand in for it in the search for the top window.
        m_panel->setWindowLevel(HVConfigure::interfaceWindowLevel());
        m_panel->setTag(static_cast<int>(HVConfigure::interfaceWindowTag()));
    }
    void TearDown() override
    {
        m_panel.reset();
        m_game.reset();
        // Two seconds outlast the 1.5 seconds of a toast, so its pending timers run out here, on
        // this clock, and not in the next test.
        settle(2s);
        foundation::setClock(nullptr);
    }

    // Runs the main run loop while the clock moves on in steps of 10 ms.
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(m_clock, duration); }

    // Looks at direct subviews only. The returned pointers share ownership, so a test can still
    // examine a HUD after it has left its window.
    static std::vector<std::shared_ptr<ui::ProgressHUD>> huds(const ui::View& host)
    {
        std::vector<std::shared_ptr<ui::ProgressHUD>> found;
        for (const auto& subview : host.subviews()) {
            if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(subview))
                found.push_back(hud);
        }
        return found;
    }

    foundation::ManualClock m_clock;
    std::shared_ptr<ui::Window> m_game;
    std::shared_ptr<ui::Window> m_panel;
};

TEST_F(HVProgressHUDTest, ANewToastReplacesTheOldAndHidesItselfAfterOneAndAHalfSeconds)
{
    HVProgressHUD::hv_showWarn("first", nullptr);
    settle(500ms);
    HVProgressHUD::hv_showWarn("second", nullptr);
    // At once: no frame shows the two texts fading over each other.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const auto now = huds(*m_game);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0]->labelText(), "second");
        EXPECT_EQ(now[0]->alpha(), 1);
        settle(10ms);
    }
    // Together with the three steps of 10 ms this makes 500 ms since the second call.
    settle(470ms);
    auto shown = huds(*m_game);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->labelText(), "second");
    EXPECT_EQ(shown[0]->mode(), ui::ProgressHUDMode::CustomView);
    EXPECT_EQ(shown[0]->customView()->accessibilityIdentifier(), "hv_hud_warning");
    EXPECT_EQ(shown[0]->contentColor(), hv_themeColor());

    // Now 1490 ms after the second call. The first toast's own 1.5 seconds ended 1000 ms after
    // that call, so its timer must not have taken the second one down.
    settle(990ms);
    EXPECT_EQ(shown[0]->alpha(), 1) << "1.49 s after its call it has not begun to fade";
    settle(400ms);
    EXPECT_TRUE(huds(*m_game).empty());
}

TEST_F(HVProgressHUDTest, CompletionsRunOneAndAHalfSecondsAfterTheCallEvenWhenReplaced)
{
    std::vector<std::string> ran;
    HVProgressHUD::hv_showSuccess("saved", nullptr, [&] { ran.push_back("success"); });
    HVProgressHUD::hv_showLoading("loading", nullptr);
    auto shown = huds(*m_game);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back()->mode(), ui::ProgressHUDMode::Indeterminate);
    EXPECT_EQ(shown.back()->labelText(), "loading");
    // Checked at 1490 ms and again at 1510 ms, on both sides of the limit. The success toast was
    // replaced at once, yet its completion still runs.
    settle(1490ms);
    EXPECT_TRUE(ran.empty());
    settle(20ms);
    EXPECT_EQ(ran, std::vector<std::string> { "success" });
    EXPECT_TRUE(shown.back()->isShowing()) << "a loading HUD stays until hidden";

    // Every kind with a completion keeps the same time.
    HVProgressHUD::hv_showError("e", nullptr, [&] { ran.push_back("error"); });
    settle(500ms);
    HVProgressHUD::hv_showInfo("i", nullptr, [&] { ran.push_back("info"); });
    settle(500ms);
    HVProgressHUD::hv_show("c", "hv_hud_info", m_game.get(), [&] { ran.push_back("custom"); });
    // Counted from the error call, this is 1520 ms. The error was due at 1500, while the info,
    // called at 500, is due at 2000 and the custom one, called at 1000, at 2500. Another 1000 ms
    // passes both.
    settle(520ms);
    EXPECT_EQ(ran, (std::vector<std::string> { "success", "error" }));
    settle(1000ms);
    EXPECT_EQ(ran, (std::vector<std::string> { "success", "error", "info", "custom" }));
}

TEST_F(HVProgressHUDTest, ToastsGoOnThePanelWhileItIsShown)
{
    m_panel->setHidden(false);
    EXPECT_EQ(HVInterfaceHelper::hv_topVisibleWindow(), m_panel);
    HVProgressHUD::hv_showLoading("on the panel", nullptr);
    ASSERT_EQ(huds(*m_panel).size(), 1u);

    // Once the panel is hidden the top visible window is the game's, so
    // hv_hide leaves the panel's loading HUD where it is.
    m_panel->setHidden(true);
    EXPECT_EQ(HVInterfaceHelper::hv_topVisibleWindow(), m_game);
    HVProgressHUD::hv_hide();
    // Leaves time for a fade to finish, so a HUD still present was not told to hide.
    settle(500ms);
    ASSERT_EQ(huds(*m_panel).size(), 1u);
    HVProgressHUD::hv_showInfo("on the game", nullptr);
    EXPECT_EQ(huds(*m_game).size(), 1u);

    // Naming the view reaches the panel although it is hidden and no longer the top window.
    HVProgressHUD::hv_hideForView(m_panel.get());
    settle(500ms);
    EXPECT_TRUE(huds(*m_panel).empty());
}

} // namespace
