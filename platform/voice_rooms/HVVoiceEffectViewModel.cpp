/*
 * Turns two fixed tables of presets into lists for the panel and applies the one the user picks.
 * buildList gives each entry an action that carries its kind and index; running it reaches apply,
 * which maps the index to a kit type, sends it if the room client can be reached, and records it.
 * The selected flags are set when a list is built and apply leaves them alone: the row showing the
 * list moves them.
 */
#include "platform/voice_rooms/HVVoiceEffectViewModel.h"

#include "platform/core/HVSDKResource.h"
#include "platform/voice_rooms/HVVoiceRoomViewModel.h"

#include "vendors/trtc/TXAudioEffectManager.h"
#include "vendors/voice_scenario/VoiceRoomClient.h"

#include <span>

namespace {

struct EffectPresetRow {
    const char* title;
    // Base name of two images, the plain one and, with "_sel" added, the selected one.
    const char* imageName;
};

// Row i applies the kit's type i of its kind.
constexpr EffectPresetRow kEffectVoiceChangers[] = {
    { "原声", "voice_setting_none" },
    { "熊孩子", "voice_setting_xionghaizi" },
    { "萝莉", "voice_setting_luoli" },
    { "大叔", "voice_setting_dashu" },
    { "重金属", "voice_setting_jinshu" },
    { "感冒", "voice_setting_ganmao" },
    { "外国人", "voice_setting_waiguoren" },
    { "困兽", "voice_setting_kunshou" },
    { "肥宅", "voice_setting_feizhai" },
    { "强电流", "voice_setting_dianliu" },
    { "重机械", "voice_setting_jixie" },
    { "空灵", "voice_setting_konglin" },
};

constexpr EffectPresetRow kEffectReverbs[] = {
    { "无效果", "voice_setting_none" },
    { "KTV", "voice_setting_KTV" },
    { "小房间", "voice_setting_xiaofangzi" },
    { "大会堂", "voice_setting_dafangzi" },
    { "低沉", "voice_setting_dicheng" },
    { "洪亮", "voice_setting_hongliang" },
    { "金属声", "voice_setting_jinshu" },
    { "磁性", "voice_setting_cixing" },
};

// The counts bound the index mapping below: if a thirteenth changer were let in without raising
// its count, picking it would apply type 0.
static_assert(std::size(kEffectVoiceChangers) == HVVoiceEffectViewModel::kVoiceChangerCount);
static_assert(std::size(kEffectReverbs) == HVVoiceEffectViewModel::kReverbCount);

} // namespace

HVVoiceEffectViewModel::HVVoiceEffectViewModel(std::weak_ptr<HVVoiceRoomViewModel> viewModel)
    : m_viewModel(std::move(viewModel))
{
}

std::shared_ptr<HVVoiceEffectViewModel> HVVoiceEffectViewModel::initWithViewModel(
    const std::shared_ptr<HVVoiceRoomViewModel>& viewModel)
{
    return std::make_shared<HVVoiceEffectViewModel>(viewModel);
}

const std::shared_ptr<HVAudioEffectList>& HVVoiceEffectViewModel::voiceChangeDataSource()
{
    // After the list has been set to null, the next read builds a fresh one with its first entry
    // selected, whatever type is recorded.
    if (!m_voiceChangeDataSource)
        m_voiceChangeDataSource = buildList(Kind::VoiceChanger);
    return m_voiceChangeDataSource;
}

const std::shared_ptr<HVAudioEffectList>& HVVoiceEffectViewModel::reverbDataSource()
{
    if (!m_reverbDataSource)
        m_reverbDataSource = buildList(Kind::Reverb);
    return m_reverbDataSource;
}

int64_t HVVoiceEffectViewModel::switchToVoiceChangeType(int64_t index) const
{
    // The count itself is out of range: 11 stays 11, 12 becomes 0.
    return index >= 1 && index < kVoiceChangerCount ? index : 0;
}

int64_t HVVoiceEffectViewModel::switchToVoiceReverbType(int64_t index) const
{
    return index >= 1 && index < kReverbCount ? index : 0;
}

vendors::trtc::TXAudioEffectManager* HVVoiceEffectViewModel::manager() const
{
    // The lock ends with this call and the plain pointer keeps nothing alive, so apply fetches it
    // afresh for each pick and doesn't store it.
    const std::shared_ptr<HVVoiceRoomViewModel> owner = m_viewModel.lock();
    return owner ? &owner->voiceRoom().getAudioEffectManager() : nullptr;
}

std::shared_ptr<HVAudioEffectList> HVVoiceEffectViewModel::buildList(Kind kind)
{
    const std::span<const EffectPresetRow> rows
        = kind == Kind::VoiceChanger ? std::span<const EffectPresetRow>(kEffectVoiceChangers) : std::span<const EffectPresetRow>(kEffectReverbs);
    auto list = std::make_shared<HVAudioEffectList>();
    // This object owns the lists and their entries own the actions, so a strong pointer in an
    // action would close a cycle and nothing in it would be freed. If no shared pointer owns this
    // object, the weak one is empty and the actions do nothing.
    const std::weak_ptr<HVVoiceEffectViewModel> weakSelf = weak_from_this();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto entry = std::make_shared<HVAudioEffectModel>();
        const auto index = static_cast<int64_t>(i);
        entry->title = rows[i].title;
        entry->actionID = index;
        entry->selected = i == 0;
        entry->icon = hv_imagePathForResource(rows[i].imageName);
        entry->selectIcon = hv_imagePathForResource(std::string(rows[i].imageName) + "_sel");
        entry->action = [weakSelf, kind, index] {
            if (auto self = weakSelf.lock())
                self->apply(kind, index);
        };
        list->push_back(std::move(entry));
    }
    return list;
}

void HVVoiceEffectViewModel::apply(Kind kind, int64_t index)
{
    vendors::trtc::TXAudioEffectManager* kit = manager();
    if (kind == Kind::VoiceChanger) {
        const int64_t type = switchToVoiceChangeType(index);
        if (kit)
            kit->setVoiceChangerType(static_cast<int>(type));
        m_currentChangerType = type;
    } else {
        const int64_t type = switchToVoiceReverbType(index);
        if (kit)
            kit->setVoiceReverbType(static_cast<int>(type));
        m_currentReverb = type;
    }
}

// The room view model's effect model, made on first use and kept for the
// room view model's life; it holds the room view model weakly.
const std::shared_ptr<HVVoiceEffectViewModel>& HVVoiceRoomViewModel::effectViewModel()
{
    // A weak pointer to itself is still empty inside a constructor, so the effect model is made
    // here, when the room view model already has its shared owner.
    if (!m_effectViewModel)
        m_effectViewModel = std::make_shared<HVVoiceEffectViewModel>(weak_from_this());
    return m_effectViewModel;
}
