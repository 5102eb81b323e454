// The voice-effect presets of a room view model over the owner's own room
// client: what the lists hold, what a pick sends to the audio kit, and what
// happens once the room view model is gone.

#include "VoiceEffectTestSupport.h"

#include "platform/voice_rooms/HVVoiceEffectViewModel.h"

#include "vendors/trtc/TXAudioEffectManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using voiceeffecttest::VoiceEffectTest;

class HVVoiceEffectViewModelTest : public VoiceEffectTest { };

std::vector<std::string> presetTitlesOf(const HVAudioEffectList& list)
{
    std::vector<std::string> titles;
    for (const auto& entry : list)
        titles.push_back(entry->title);
    return titles;
}

std::vector<int64_t> selectedPresetsOf(const HVAudioEffectList& list)
{
    std::vector<int64_t> selected;
    for (const auto& entry : list) {
        if (entry->isSelected())
            selected.push_back(entry->actionID);
    }
    return selected;
}

TEST_F(HVVoiceEffectViewModelTest, AFreshModelSelectsTheFirstPresetsAndSendsNothing)
{
    // Whatever the kit holds stays until the user picks a preset.
    kit().setVoiceChangerType(5);
    kit().setVoiceReverbType(4);
    const auto effects = model->effectViewModel();
    ASSERT_TRUE(effects);
    EXPECT_EQ(model->effectViewModel(), effects);
    EXPECT_EQ(effects->viewModel().lock(), model);

    const auto changers = effects->voiceChangeDataSource();
    const auto reverbs = effects->reverbDataSource();
    EXPECT_EQ(effects->voiceChangeDataSource(), changers);
    EXPECT_EQ(presetTitlesOf(*changers),
        (std::vector<std::string> { "原声", "熊孩子", "萝莉", "大叔", "重金属", "感冒", "外国人", "困兽", "肥宅",
            "强电流", "重机械", "空灵" }));
    EXPECT_EQ(presetTitlesOf(*reverbs),
        (std::vector<std::string> { "无效果", "KTV", "小房间", "大会堂", "低沉", "洪亮", "金属声", "磁性" }));
    EXPECT_EQ(selectedPresetsOf(*changers), std::vector<int64_t> { 0 });
    EXPECT_EQ(selectedPresetsOf(*reverbs), std::vector<int64_t> { 0 });
    for (const auto* list : { changers.get(), reverbs.get() }) {
        for (size_t i = 0; i < list->size(); ++i) {
            const auto& entry = *(*list)[i];
            EXPECT_EQ(entry.actionID, static_cast<int64_t>(i)) << entry.title;
            // Both pictures of every preset are in the bundle, and differ.
            ASSERT_TRUE(entry.icon) << entry.title;
            ASSERT_TRUE(entry.selectIcon) << entry.title;
            EXPECT_NE(entry.icon->rgba(), entry.selectIcon->rgba()) << entry.title;
        }
    }
    // The two shared pictures are the same file in both lists.
    EXPECT_EQ((*changers)[0]->icon->rgba(), (*reverbs)[0]->icon->rgba());
    EXPECT_EQ((*changers)[4]->selectIcon->rgba(), (*reverbs)[6]->selectIcon->rgba());

    EXPECT_EQ(effects->currentChangerType(), 0);
    EXPECT_EQ(effects->currentReverb(), 0);
    EXPECT_EQ(kit().voiceChangerType(), 5);
    EXPECT_EQ(kit().voiceReverbType(), 4);
}

TEST_F(HVVoiceEffectViewModelTest, APickedPresetSendsItsTypeToTheRoomClientsKit)
{
    const auto effects = model->effectViewModel();
    const auto& changers = *effects->voiceChangeDataSource();
    const auto& reverbs = *effects->reverbDataSource();
    const struct {
        const HVAudioEffectList* list;
        size_t index;
        int changer;
        int reverb;
    } picks[] = {
        { &changers, 7, 7, 0 },  // 困兽
        { &reverbs, 7, 7, 7 },   // 磁性
        { &changers, 11, 11, 7 }, // 空灵
        { &changers, 0, 0, 7 },  // 原声 takes the changer back off
        { &reverbs, 1, 0, 1 },   // KTV
    };
    for (const auto& pick : picks) {
        const auto& entry = *(*pick.list)[pick.index];
        ASSERT_TRUE(entry.action) << entry.title;
        entry.action();
        EXPECT_EQ(kit().voiceChangerType(), pick.changer) << entry.title;
        EXPECT_EQ(kit().voiceReverbType(), pick.reverb) << entry.title;
        EXPECT_EQ(effects->currentChangerType(), pick.changer) << entry.title;
        EXPECT_EQ(effects->currentReverb(), pick.reverb) << entry.title;
    }
    // The action only sends: moving the mark is the panel's job.
    EXPECT_EQ(selectedPresetsOf(changers), std::vector<int64_t> { 0 });

    const struct {
        int64_t index;
        int64_t changer;
        int64_t reverb;
    } mapping[] = { { -1, 0, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, { 7, 7, 7 }, { 8, 8, 0 }, { 11, 11, 0 }, { 12, 0, 0 } };
    for (const auto& row : mapping) {
        EXPECT_EQ(effects->switchToVoiceChangeType(row.index), row.changer) << row.index;
        EXPECT_EQ(effects->switchToVoiceReverbType(row.index), row.reverb) << row.index;
    }
}

TEST_F(HVVoiceEffectViewModelTest, OnceTheRoomModelIsGoneAPickOnlyRecordsTheType)
{
    std::shared_ptr<HVVoiceEffectViewModel> effects = model->effectViewModel();
    const std::shared_ptr<HVAudioEffectList> changers = effects->voiceChangeDataSource();
    const std::shared_ptr<HVAudioEffectList> reverbs = effects->reverbDataSource();
    model.reset();
    EXPECT_EQ(effects->manager(), nullptr);
    (*changers)[7]->action();
    (*reverbs)[3]->action();
    EXPECT_EQ(effects->currentChangerType(), 7);
    EXPECT_EQ(effects->currentReverb(), 3);
    EXPECT_EQ(kit().voiceChangerType(), 0);
    EXPECT_EQ(kit().voiceReverbType(), 0);

    // With the effect model gone as well an action does nothing at all.
    const std::function<void()> action = (*changers)[2]->action;
    const std::weak_ptr<HVVoiceEffectViewModel> weakEffects = effects;
    effects.reset();
    EXPECT_TRUE(weakEffects.expired());
    action();
    EXPECT_EQ(kit().voiceChangerType(), 0);
}

} // namespace
