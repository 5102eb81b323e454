/*
 * Opens the settings page over a blank root view on the test panel and checks both directions of
 * its link to the touch record: the cards must show what was fetched, and taps must come out as
 * saves. The record holds `touch` (0 off, 1 running dots, 2 all dots) and `touchSize`, the index
 * of the selected size dot. Each test loads a scenario into the service, opens the page, and then
 * compares the controls, the shared HVTouchGlobalConfig and the bodies of the saves received.
 */
#include "TouchToolsTestSupport.h"

#include "platform/core/HVFont.h"
#include "platform/touch_tools/HVContinuousFeedbackView.h"
#include "platform/touch_tools/HVContinuousSettingView.h"

#include "os/ui/Button.h"
#include "os/ui/ScrollView.h"
#include "os/ui/Switch.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;
using nlohmann::json;

class HVContinuousSettingViewTest : public TouchToolsTest {
protected:
    // The settings centre over the panel, opened after the record `record`
    // was fetched (none fetched when null).
    std::shared_ptr<HVContinuousSettingView> open(const json& record)
    {
        // The scenario has to be loaded before the fetch that reads it. Both a fetch without an
        // answer and one that answers false give a null page, so callers assert on the result
        // before using it.
        if (!record.is_null()) {
            service->loadScenario(touchScenario(record));
            if (fetchConfig() != std::optional<bool>(true))
                return nullptr;
        }
        controller->setRootView(std::make_shared<HVBaseView>());
        auto page = std::make_shared<HVContinuousSettingView>();
        controller->pushView(page, false);
        settle(100ms);
        panel->layoutIfNeeded();
        return page;
    }

    // Size dots are found by view tag, 100 plus the index, so index 2 looks up tag 102. The index
    // must name an existing dot, because the found view is dereferenced to get a shared pointer
    // before the cast checks that it is a button.
    static std::shared_ptr<ui::Button> dot(HVContinuousSettingView& page, int index)
    {
        return std::dynamic_pointer_cast<ui::Button>(
            page.dotSizeView()->dotView()->viewWithTag(100 + index)->weak_from_this().lock());
    }

    // Waits for `count` saves, then for a fetch's round trip, and gives the
    // contents of all saves received.
    std::vector<json> savesAfter(size_t count)
    {
        // Waiting for `count` alone would not reveal a save too many. The fetch gives a surplus
        // save time to arrive, so comparing the whole list also shows that nothing more was sent.
        // The count runs over the whole test, not from the last call.
        EXPECT_TRUE(waitForRequests("v1/MouseClicker/configSave", count));
        EXPECT_TRUE(fetchConfig().has_value());
        return savedContents();
    }
};

TEST_F(HVContinuousSettingViewTest, TheCardsShowTheRecord)
{
    // `card` and `content` are heights before dp scaling. Switched off, the card hides its two
    // choice buttons and shrinks from 90 to 60, and the scroll content drops by the same 30, from
    // 480 to 450.
    const struct {
        int touch;
        bool on;
        bool runSelected;
        bool allSelected;
        double card;
        double content;
    } rows[] = {
        { 2, true, false, true, 90, 480 },
        { 1, true, true, false, 90, 480 },
        { 0, false, false, false, 60, 450 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.touch);
        auto page = open({ { "touch", row.touch }, { "touchSize", 2 } });
        ASSERT_TRUE(page);
        const auto& card = *page->dotShowView();
        EXPECT_EQ(card.showSwitch()->isOn(), row.on);
        EXPECT_EQ(card.runShowButton()->isHidden(), !row.on);
        EXPECT_EQ(card.allShowButton()->isHidden(), !row.on);
        EXPECT_EQ(card.runShowButton()->isSelected(), row.runSelected);
        EXPECT_EQ(card.allShowButton()->isSelected(), row.allSelected);
        EXPECT_EQ(page->dotShowViewHeight(), row.card);
        EXPECT_EQ(card.frame().size.height, dp(row.card));
        EXPECT_EQ(page->scrollView()->contentSize().height, dp(row.content));
        EXPECT_TRUE(dot(*page, 2)->isSelected());
        EXPECT_FALSE(dot(*page, 1)->isSelected());
        EXPECT_TRUE(ui::Automation::isTextShown("设置中心"));
    }
}

TEST_F(HVContinuousSettingViewTest, TheSwitchSavesTwiceAndChoosesTheRunningDots)
{
    auto page = open({ { "touch", 2 }, { "touchSize", 1 } });
    ASSERT_TRUE(page);
    const auto& card = *page->dotShowView();
    ASSERT_TRUE(ui::Automation::tap(*card.showSwitch()));
    settle(50ms);
    EXPECT_TRUE(card.runShowButton()->isHidden());
    EXPECT_EQ(page->dotShowViewHeight(), 60);
    // Size 1 makes the content 10 lower than size 2 does in the table above: 440 instead of 450
    // when off, 470 instead of 480 when on.
    EXPECT_EQ(page->scrollView()->contentSize().height, dp(440));
    const json off { { "touch", 0 }, { "touchSize", 1 } };
    // One tap on the switch sends two equal saves, so two are expected here and four after the
    // second tap.
    EXPECT_EQ(savesAfter(2), (std::vector<json> { off, off }));

    ASSERT_TRUE(ui::Automation::tap(*card.showSwitch()));
    settle(50ms);
    EXPECT_FALSE(card.runShowButton()->isHidden());
    // The record began with 2, all dots, yet switching back on gives 1: the earlier choice is not
    // restored.
    EXPECT_TRUE(card.runShowButton()->isSelected());
    EXPECT_FALSE(card.allShowButton()->isSelected());
    EXPECT_EQ(page->dotShowViewHeight(), 90);
    EXPECT_EQ(page->scrollView()->contentSize().height, dp(470));
    const json on { { "touch", 1 }, { "touchSize", 1 } };
    EXPECT_EQ(savesAfter(4), (std::vector<json> { off, off, on, on }));
}

TEST_F(HVContinuousSettingViewTest, ADisplayChoiceSavesOnEveryTapAndASizeOnlyWhenItChanges)
{
    auto page = open({ { "touch", 1 }, { "touchSize", 0 } });
    ASSERT_TRUE(page);
    const auto& card = *page->dotShowView();
    ASSERT_TRUE(tapText("所有触点"));
    settle(50ms);
    EXPECT_TRUE(card.allShowButton()->isSelected());
    EXPECT_FALSE(card.runShowButton()->isSelected());
    ASSERT_TRUE(tapText("所有触点"));
    const json all { { "touch", 2 }, { "touchSize", 0 } };
    EXPECT_EQ(savesAfter(2), (std::vector<json> { all, all }));

    // The size starts at 0, so the first tap hits the selected dot and the second one changes it.
    // The total goes from two saves to three.
    ASSERT_TRUE(ui::Automation::tap(*dot(*page, 0)));
    ASSERT_TRUE(ui::Automation::tap(*dot(*page, 2)));
    settle(50ms);
    EXPECT_TRUE(dot(*page, 2)->isSelected());
    EXPECT_FALSE(dot(*page, 0)->isSelected());
    EXPECT_EQ(HVTouchGlobalConfig::shared().touchSize(), 2);
    // The tap on the size already selected sent nothing.
    EXPECT_EQ(savesAfter(3), (std::vector<json> { all, all, { { "touch", 2 }, { "touchSize", 2 } } }));
}

TEST_F(HVContinuousSettingViewTest, WithoutARecordThePageFetchesOneFirstAndSavesNothingUntilThen)
{
    // The page's own fetch gets a reply with code 500. Its message on screen marks the end of that
    // attempt, so the checks after the wait see the page in its settled state.
    service->loadScenario(
        touchScenario(nullptr, { { "v1/MouseClicker/config", json::array({ { { "json", { { "code", 500 }, { "msg", "服务繁忙" } } } } }) } }));
    auto page = open(nullptr);
    ASSERT_TRUE(page);
    ASSERT_TRUE(settleUntil([&] {
        return ui::Automation::isTextShown("服务繁忙");
    }));
    const auto& card = *page->dotShowView();
    EXPECT_FALSE(card.showSwitch()->isOn());
    EXPECT_FALSE(card.showSwitch()->isEnabled());
    EXPECT_TRUE(dot(*page, 0)->isSelected());
    EXPECT_FALSE(dot(*page, 1)->isEnabled());
    // Both controls are disabled, so the results of these taps are not checked; what counts is
    // that the shared config still has no record.
    ui::Automation::tap(*card.showSwitch());
    ui::Automation::tap(*dot(*page, 1));
    EXPECT_FALSE(HVTouchGlobalConfig::shared().config());

    // Opened again with the server answering, the cards follow the record
    // once it arrives.
    controller->popViewAnimated(false);
    // This scenario must be in place before the second page is pushed, because the page fetches
    // the record itself and the test makes no fetch here.
    service->loadScenario(touchScenario({ { "touch", 2 }, { "touchSize", 1 } }));
    auto again = std::make_shared<HVContinuousSettingView>();
    controller->pushView(again, false);
    ASSERT_TRUE(settleUntil([&] { return again->dotShowView()->showSwitch()->isEnabled(); }));
    EXPECT_TRUE(again->dotShowView()->showSwitch()->isOn());
    EXPECT_TRUE(again->dotShowView()->allShowButton()->isSelected());
    EXPECT_TRUE(dot(*again, 1)->isSelected());
    // Filling the cards from the arriving record must not be taken for a user's choice, so no save
    // may go out.
    EXPECT_TRUE(requestsTo("v1/MouseClicker/configSave").empty());
}

TEST_F(HVContinuousSettingViewTest, TheFeedbackButtonOpensFeedbackAndItsBackReturns)
{
    auto page = open({ { "touch", 0 }, { "touchSize", 0 } });
    ASSERT_TRUE(page);
    ASSERT_TRUE(ui::Automation::tap(*page->feedbackButton()));
    settle(1s);
    auto feedback = topAs<HVContinuousFeedbackView>();
    ASSERT_TRUE(feedback);
    panel->layoutIfNeeded();
    ASSERT_TRUE(ui::Automation::tap(*feedback->backButton()));
    settle(1s);
    // Back has to reveal the same page object that was open before, not a new one, with its switch
    // still off.
    EXPECT_EQ(topAs<HVContinuousSettingView>(), page);
    EXPECT_FALSE(page->dotShowView()->showSwitch()->isOn());
}

} // namespace
