#pragma once

#include "platform/voice_rooms/HVAudioEffectModel.h"

#include <cstdint>
#include <memory>

namespace vendors::trtc {
class TXAudioEffectManager;
}

class HVVoiceRoomViewModel;

// The voice-effect presets of one voice room: the 12 voice changers and 8
// reverbs, each list built on its first read with its first entry selected,
// and the kit types applied last. Picking an entry (running its action)
// sends that entry's type to the room client's audio effect manager;
// building the lists sends nothing, so the kit keeps whatever it had until
// the user picks a preset.
//
// The room view model owns it (HVVoiceRoomViewModel::effectViewModel) and is
// held weakly: once the room view model is gone an action still records the
// type but reaches no kit. Main thread.
class HVVoiceEffectViewModel : public std::enable_shared_from_this<HVVoiceEffectViewModel> {
public:
    static constexpr int64_t kVoiceChangerCount = 12;
    static constexpr int64_t kReverbCount = 8;

    explicit HVVoiceEffectViewModel(std::weak_ptr<HVVoiceRoomViewModel> viewModel);
    // The owner made with std::make_shared.
    static std::shared_ptr<HVVoiceEffectViewModel> initWithViewModel(const std::shared_ptr<HVVoiceRoomViewModel>& viewModel);

    std::weak_ptr<HVVoiceRoomViewModel> viewModel() const { return m_viewModel; }
    void setViewModel(std::weak_ptr<HVVoiceRoomViewModel> viewModel) { m_viewModel = std::move(viewModel); }

    // The lists, built on first read; the same list object on every read.
    const std::shared_ptr<HVAudioEffectList>& voiceChangeDataSource();
    const std::shared_ptr<HVAudioEffectList>& reverbDataSource();
    void setVoiceChangeDataSource(std::shared_ptr<HVAudioEffectList> list) { m_voiceChangeDataSource = std::move(list); }
    void setReverbDataSource(std::shared_ptr<HVAudioEffectList> list) { m_reverbDataSource = std::move(list); }

    int64_t currentChangerType() const { return m_currentChangerType; }
    void setCurrentChangerType(int64_t type) { m_currentChangerType = type; }
    int64_t currentReverb() const { return m_currentReverb; }
    void setCurrentReverb(int64_t type) { m_currentReverb = type; }

    // An entry's index to the kit's type: 1…11 (reverb 1…7) stay as they
    // are, anything else is 0, no effect.
    int64_t switchToVoiceChangeType(int64_t index) const;
    int64_t switchToVoiceReverbType(int64_t index) const;

    // The room client's effect manager; null once the room view model is
    // gone.
    vendors::trtc::TXAudioEffectManager* manager() const;

private:
    enum class Kind { VoiceChanger, Reverb };
    std::shared_ptr<HVAudioEffectList> buildList(Kind kind);
    void apply(Kind kind, int64_t index);

    std::weak_ptr<HVVoiceRoomViewModel> m_viewModel;
    std::shared_ptr<HVAudioEffectList> m_voiceChangeDataSource;
    std::shared_ptr<HVAudioEffectList> m_reverbDataSource;
    int64_t m_currentChangerType = 0;
    int64_t m_currentReverb = 0;
};
