// The voice-effect panel in a window, driven by touches: the owner's room
// view model over its own room client in a room on the loopback services.

#include "VoiceEffectTestSupport.h"

#include "platform/core/HVFont.h"
#include "platform/voice_rooms/HVAudioEffectCollectionCell.h"
#include "platform/voice_rooms/HVVoiceEffectScrollCell.h"
#include "platform/voice_rooms/HVVoiceEffectSliderCell.h"
#include "platform/voice_rooms/HVVoiceEffectSwitchCell.h"
#include "platform/voice_rooms/HVVoiceEffectView.h"
#include "platform/voice_rooms/HVVoiceEffectViewModel.h"

#include "os/ui/Automation.h"
#include "os/ui/CollectionView.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/Slider.h"
#include "os/ui/Switch.h"
#include "os/ui/Window.h"
#include "vendors/trtc/TXAudioEffectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using voiceeffecttest::VoiceEffectTest;

// Gives each test a window, so that panels are laid out and touched as on the screen. Panels work
// on the room model from the base fixture; a test changes a control and then looks at the model,
// the audio kit or a newly opened panel.
class HVVoiceEffectViewTest : public VoiceEffectTest {
protected:
    void SetUp() override
    {
        VoiceEffectTest::SetUp();
        m_window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
        m_window->setHidden(false);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the window lets go of its panels before the base fixture takes
        // down what their model works on.
        m_window->setHidden(true);
        m_window.reset();
        VoiceEffectTest::TearDown();
    }

    // A panel at the bottom of the screen, as the room screen shows it.
    std::shared_ptr<HVVoiceEffectView> openPanel(std::shared_ptr<HVVoiceRoomViewModel> viewModel)
    {
        auto panel = std::make_shared<HVVoiceEffectView>();
        // The model is set before the panel is added and laid out, so the first rows are already
        // built from it. It may be null, which gives a panel without a room.
        panel->setViewModel(std::move(viewModel));
        const ui::Size screen = ui::Screen::mainScreen().bounds().size;
        panel->setFrame({ 0, screen.height - dp(200), 375, dp(200) });
        // A panel still in the window stays beneath the new one; remove it first if it should be
        // gone.
        m_window->addSubview(panel);
        m_window->layoutIfNeeded();
        return panel;
    }

    // The row's cell, scrolled into sight.
    template<class Cell>
    std::shared_ptr<Cell> row(HVVoiceEffectView& panel, size_t index)
    {
        // The panel is too low to show all its rows, and a row out of sight may have no cell. For
        // the same reason, fetch a row again after another one has been scrolled to, rather than
        // keep using the old cell.
        panel.tableView()->scrollToRowAtIndexPath({ 0, index }, ui::TableViewScrollPosition::Top, false);
        m_window->layoutIfNeeded();
        return std::dynamic_pointer_cast<Cell>(panel.tableView()->cellForRowAtIndexPath({ 0, index }));
    }

    // Drags the slider's thumb from where it stands to the value.
    static void dragSlider(ui::Slider& slider, float value)
    {
        const ui::Rect thumb = slider.thumbRect();
        const ui::Rect track = slider.trackRect();
        // For 37.6 on a range of 0 to 100 this is 0.376, so the touch ends at that share of the
        // track's width. The range must not be empty, or this divides by zero.
        const double fraction = (value - slider.minimumValue()) / (slider.maximumValue() - slider.minimumValue());
        const double y = thumb.origin.y + thumb.size.height / 2;
        // The touch has to begin on the thumb, so it starts at the thumb's middle. Without a
        // target view the points are converted to window coordinates.
        const ui::Point from = slider.convertPoint({ thumb.origin.x + thumb.size.width / 2, y }, nullptr);
        const ui::Point to = slider.convertPoint({ track.origin.x + fraction * track.size.width, y }, nullptr);
        ui::Automation::swipe(from, to, 4);
    }

    // The presets that show as selected: the selected picture and blue text.
    static std::vector<std::string> shownSelectedPresets(HVVoiceEffectScrollCell& cell)
    {
        std::vector<std::string> shown;
        // Brings the visible items up to date with a pick or scroll made just before. A selected
        // preset that is out of sight is not reported.
        cell.collectionView()->layoutIfNeeded();
        for (const ui::IndexPath& path : cell.collectionView()->indexPathsForVisibleItems()) {
            auto item = std::dynamic_pointer_cast<HVAudioEffectCollectionCell>(
                cell.collectionView()->cellForItemAtIndexPath(path));
            // Both signs must agree: an item with only the picture or only the text colour changed
            // does not count as selected.
            if (item && item->imageView()->image() == item->model()->selectIcon
                && item->textLabel()->textColor() == ui::Color::systemBlueColor())
                shown.push_back(item->textLabel()->text());
        }
        return shown;
    }

    // Taps the preset, first scrolling the row so it stands in sight.
    bool tapPreset(HVVoiceEffectScrollCell& cell, size_t index)
    {
        ui::CollectionView& scroller = *cell.collectionView();
        const ui::Rect item = scroller.rectForItem({ 0, index });
        const double left = scroller.contentOffset().x;
        // An item that is only partly in sight counts as out of sight, so that the tap does not
        // land beyond the row's edge.
        if (item.origin.x < left || item.origin.x + item.size.width > left + scroller.bounds().size.width) {
            // Moves the item to the left edge, or as near as the row's end allows: the last
            // presets stop at the maximum offset.
            scroller.setContentOffset({ std::clamp(item.origin.x, 0.0, scroller.maximumContentOffset().x), 0 });
            m_window->layoutIfNeeded();
        }
        auto shown = scroller.cellForItemAtIndexPath({ 0, index });
        // False when the item has no cell as well as when the tap fails, so callers assert the
        // result.
        return shown && ui::Automation::tap(*shown);
    }

    std::shared_ptr<ui::Window> m_window;
};

TEST_F(HVVoiceEffectViewTest, ThePanelShowsTheRoomAudioAndWritesEveryChangeBack)
{
    // The helper's own assertions would leave only the helper; this ends the test as well.
    ASSERT_NO_FATAL_FAILURE(ownerInRoom());
    auto panel = openPanel(model);
    EXPECT_EQ(panel->titleLabel()->text(), "音效设置");
    const struct {
        size_t row;
        const char* title;
        bool on;
    } switches[] = { { 0, "麦克风", true }, { 1, "静音", false }, { 2, "耳返", false } };
    for (const auto& expected : switches) {
        auto cell = row<HVVoiceEffectSwitchCell>(*panel, expected.row);
        ASSERT_TRUE(cell) << expected.title;
        EXPECT_EQ(cell->titleLabel()->text(), expected.title);
        EXPECT_EQ(cell->onSwitch()->isOn(), expected.on) << expected.title;
    }
    auto volume = row<HVVoiceEffectSliderCell>(*panel, 3);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->titleLabel()->text(), "音量");
    EXPECT_EQ(volume->progressLabel()->text(), "100");

    // The label shows the nearest whole number, the volume is cut.
    dragSlider(*volume->slider(), 37.6f);
    EXPECT_NEAR(volume->slider()->value(), 37.6, 0.001);
    EXPECT_EQ(volume->progressLabel()->text(), "38");
    EXPECT_EQ(model->captureVolume(), 37);
    EXPECT_EQ(owner->trtc.getAudioCaptureVolume(), 37);

    // With the ear monitor on the owner hears its own capture.
    EXPECT_EQ(playedPeak(10), 0);
    // Nothing was played before this tap, so the sound awaited below comes from the ear monitor.
    auto ear = row<HVVoiceEffectSwitchCell>(*panel, 2);
    ASSERT_TRUE(ear && ui::Automation::tap(*ear->onSwitch()));
    EXPECT_TRUE(model->voiceEarMonitor());
    EXPECT_TRUE(kit().isVoiceEarMonitorEnabled());
    std::vector<int16_t> heard;
    ASSERT_TRUE(trtctest::waitForSound(clock, *owner->sound, 960 * 10, heard));
    EXPECT_NEAR(trtctest::medianFrameFrequency(heard), 440, 10);

    auto silence = row<HVVoiceEffectSwitchCell>(*panel, 1);
    ASSERT_TRUE(silence && ui::Automation::tap(*silence->onSwitch()));
    EXPECT_TRUE(model->allRemoteAudioMute());
    auto microphone = row<HVVoiceEffectSwitchCell>(*panel, 0);
    ASSERT_TRUE(microphone && ui::Automation::tap(*microphone->onSwitch()));
    EXPECT_FALSE(model->voiceMicorphone());
    // Turning the microphone off must not change the ear monitor setting.
    EXPECT_TRUE(model->voiceEarMonitor());

    // A panel opened again shows what the model holds now.
    auto again = openPanel(model);
    // The state after the three taps above: microphone off, silence on, ear monitor on.
    const bool expected[] = { false, true, true };
    for (size_t i = 0; i < 3; ++i) {
        auto cell = row<HVVoiceEffectSwitchCell>(*again, i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->onSwitch()->isOn(), expected[i]) << i;
    }
    // The model kept the cut value, so this label reads 37 where the first panel showed 38 for the
    // same drag.
    EXPECT_EQ(row<HVVoiceEffectSliderCell>(*again, 3)->progressLabel()->text(), "37");
}

TEST_F(HVVoiceEffectViewTest, PickingAPresetSendsItOnceAndANewPanelShowsItAtTheLeftEdge)
{
    auto panel = openPanel(model);
    auto changers = row<HVVoiceEffectScrollCell>(*panel, 4);
    ASSERT_TRUE(changers);
    EXPECT_EQ(changers->titleLabel()->text(), "变声");
    // The row works on the very list the effect view model holds, not on a copy, so a mark set
    // here is still there for the next panel.
    EXPECT_EQ(changers->dataSource(), model->effectViewModel()->voiceChangeDataSource());
    EXPECT_EQ(shownSelectedPresets(*changers), std::vector<std::string> { "原声" });

    ASSERT_TRUE(tapPreset(*changers, 7));
    EXPECT_EQ(kit().voiceChangerType(), 7);
    EXPECT_EQ(changers->currentSelect(), 7);
    EXPECT_EQ(shownSelectedPresets(*changers), std::vector<std::string> { "困兽" });
    // A tap on the selected preset sends nothing.
    kit().setVoiceChangerType(2);
    // Type 2 was put into the kit past the panel; had the tap sent its preset again, the kit would
    // be back at 7.
    ASSERT_TRUE(tapPreset(*changers, 7));
    EXPECT_EQ(kit().voiceChangerType(), 2);

    auto reverbs = row<HVVoiceEffectScrollCell>(*panel, 5);
    ASSERT_TRUE(reverbs);
    EXPECT_EQ(reverbs->titleLabel()->text(), "混声");
    ASSERT_TRUE(tapPreset(*reverbs, 1));
    EXPECT_EQ(kit().voiceReverbType(), 1);
    EXPECT_EQ(shownSelectedPresets(*reverbs), std::vector<std::string> { "KTV" });
    // The first preset is sent like any other: its type 0 takes the reverb off again.
    ASSERT_TRUE(tapPreset(*reverbs, 0));
    EXPECT_EQ(kit().voiceReverbType(), 0);
    EXPECT_EQ(shownSelectedPresets(*reverbs), std::vector<std::string> { "无效果" });

    // The last preset, picked after scrolling the row to it.
    changers = row<HVVoiceEffectScrollCell>(*panel, 4);
    ASSERT_TRUE(changers);
    // Remembered now, because this panel is gone when the new one's offset is compared with it.
    const ui::Point end = changers->collectionView()->maximumContentOffset();
    ASSERT_TRUE(tapPreset(*changers, 11));
    EXPECT_EQ(kit().voiceChangerType(), 11);
    EXPECT_EQ(model->effectViewModel()->currentChangerType(), 11);
    panel->removeFromSuperview();

    // A new panel for the same room model scrolls the picks to the left
    // edge, as far as each row goes.
    auto next = openPanel(model);
    changers = row<HVVoiceEffectScrollCell>(*next, 4);
    ASSERT_TRUE(changers);
    // Lets the row's scrolling finish on the test clock before its offset is read.
    ui::Automation::advance(clock, 500ms);
    EXPECT_EQ(changers->currentSelect(), 11);
    EXPECT_EQ(shownSelectedPresets(*changers), std::vector<std::string> { "空灵" });
    // Preset 11 is too near the end to reach the left edge, so the row stops at its maximum
    // offset.
    EXPECT_EQ(changers->collectionView()->contentOffset().x, end.x);
    reverbs = row<HVVoiceEffectScrollCell>(*next, 5);
    ASSERT_TRUE(reverbs);
    EXPECT_EQ(reverbs->currentSelect(), 0);
    // The first preset's left edge, past the row's inset.
    EXPECT_EQ(reverbs->collectionView()->contentOffset().x, dp(10));

    // The marks are moved in the list itself, without a tap, to show that a new panel goes by
    // them. The old mark is cleared first, so that only one entry is selected.
    model->effectViewModel()->voiceChangeDataSource()->at(11)->selected = false;
    model->effectViewModel()->voiceChangeDataSource()->at(3)->selected = true;
    auto third = openPanel(model);
    changers = row<HVVoiceEffectScrollCell>(*third, 4);
    ASSERT_TRUE(changers);
    ui::Automation::advance(clock, 500ms);
    // The inset, then three presets of dp(40), each followed by a gap of dp(20): preset 3 lies
    // dp(10) + 3 * dp(60) from the start.
    EXPECT_EQ(changers->collectionView()->contentOffset().x, dp(10) + 3 * (dp(40) + dp(20)));
}

TEST_F(HVVoiceEffectViewTest, APanelWithoutARoomModelShowsEmptyRowsThatCallNothing)
{
    // Off to begin with, so a tap that did reach this model would show as true below.
    model->setVoiceEarMonitor(false);
    auto panel = openPanel(nullptr);
    auto ear = row<HVVoiceEffectSwitchCell>(*panel, 2);
    ASSERT_TRUE(ear);
    EXPECT_EQ(ear->titleLabel()->text(), "耳返");
    EXPECT_FALSE(ear->onSwitch()->isOn());
    ASSERT_TRUE(ui::Automation::tap(*ear->onSwitch()));
    EXPECT_FALSE(model->voiceEarMonitor());
    auto volume = row<HVVoiceEffectSliderCell>(*panel, 3);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->progressLabel()->text(), "");
    auto changers = row<HVVoiceEffectScrollCell>(*panel, 4);
    ASSERT_TRUE(changers);
    EXPECT_EQ(changers->titleLabel()->text(), "变声");
    EXPECT_EQ(changers->collectionView()->numberOfItems(), 0u);
    // The marker for no selection is used here, as index 0 would stand for a picked first preset.
    EXPECT_EQ(changers->currentSelect(), HVVoiceEffectScrollCell::kNoSelection);
}

TEST_F(HVVoiceEffectViewTest, AListWithoutASelectedPresetStaysWhereItIsAndTakesTheFirstPick)
{
    auto list = std::make_shared<HVAudioEffectList>();
    std::vector<int64_t> ran;
    for (int64_t i = 0; i < 12; ++i) {
        auto entry = std::make_shared<HVAudioEffectModel>();
        entry->actionID = i;
        // No pictures are set on these entries, so in shownSelectedPresets the blue text is what
        // tells the picked one from the rest.
        entry->title = "效果" + std::to_string(i);
        // The index is captured by value, since the loop variable is gone by the time the action
        // runs.
        entry->action = [&ran, i] { ran.push_back(i); };
        list->push_back(entry);
    }
    auto cell = std::make_shared<HVVoiceEffectScrollCell>();
    cell->setFrame({ 0, 0, 375, dp(140) });
    m_window->addSubview(cell);
    m_window->layoutIfNeeded();
    // Moved away from the start before the list is set, so that any scrolling caused by the list
    // would show in the offset.
    cell->collectionView()->setContentOffset({ 100, 0 });
    cell->setDataSource(list);
    ui::Automation::advance(clock, 500ms);
    EXPECT_EQ(cell->currentSelect(), HVVoiceEffectScrollCell::kNoSelection);
    EXPECT_EQ(cell->collectionView()->contentOffset().x, 100);
    EXPECT_TRUE(shownSelectedPresets(*cell).empty());
    // There is no earlier selection to clear here; the pick must still run its action once and
    // mark its own entry.
    ASSERT_TRUE(tapPreset(*cell, 3));
    EXPECT_EQ(ran, std::vector<int64_t> { 3 });
    EXPECT_EQ(shownSelectedPresets(*cell), std::vector<std::string> { "效果3" });
}

TEST(HVVoiceEffectSliderCellTest, TheLabelShowsTwoDecimalsOnlyForTheUnitRange)
{
    // Two decimals appear only for the range -1 to 1. The others show a whole number: 0.75 on 0 to
    // 1 gives "1", and 0.5 on -1 to 2 gives "0", as a half goes to the even neighbour.
    const struct {
        float maximum;
        float minimum;
        float value;
        const char* label;
    } rows[] = {
        { 1, -1, 0.5f, "0.50" },
        { 1, -1, -0.333f, "-0.33" },
        { 100, 0, 37.6f, "38" },
        { 100, 0, 37.4f, "37" },
        { 1, 0, 0.75f, "1" },
        { 2, -1, 0.5f, "0" },
    };
    for (const auto& row : rows) {
        // A new cell for each row, so that no range or value carries over from the one before.
        HVVoiceEffectSliderCell cell;
        cell.setMaxValue(row.maximum, row.minimum, row.value);
        EXPECT_EQ(cell.progressLabel()->text(), row.label) << row.minimum << "…" << row.maximum << " " << row.value;
        // Rounding concerns the label alone; the slider keeps the value as given, such as 37.6
        // beside "38".
        EXPECT_FLOAT_EQ(cell.slider()->value(), row.value);
    }
}

} // namespace
