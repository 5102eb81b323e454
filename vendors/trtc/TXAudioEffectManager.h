#pragma once

#include <cstdint>
#include <memory>

namespace vendors::trtc {

class VoiceEffectChain;

// The voice effects of a room client: a voice changer (types 0-11) and a
// reverb (types 0-7) applied to the own capture before it is sent (and so
// to the ear monitor), and the ear monitor itself. Type 0 of each leaves the
// sound as it is; other numbers count as 0.
//
// Thread: main thread.
class TXAudioEffectManager {
public:
    static constexpr int kVoiceChangerTypes = 12;
    static constexpr int kVoiceReverbTypes = 8;

    TXAudioEffectManager();
    ~TXAudioEffectManager();
    TXAudioEffectManager(const TXAudioEffectManager&) = delete;
    TXAudioEffectManager& operator=(const TXAudioEffectManager&) = delete;

    void setVoiceChangerType(int type);
    void setVoiceReverbType(int type);
    void enableVoiceEarMonitor(bool enable);

    int voiceChangerType() const { return m_changerType; }
    int voiceReverbType() const { return m_reverbType; }
    bool isVoiceEarMonitorEnabled() const { return m_earMonitor; }

    // Runs one frame of the own capture (48 kHz mono) through the chosen
    // effects, in place.
    void process(int16_t* samples, int count);

private:
    int m_changerType = 0;
    int m_reverbType = 0;
    bool m_earMonitor = false;
    std::unique_ptr<VoiceEffectChain> m_changer;
    std::unique_ptr<VoiceEffectChain> m_reverb;
};

} // namespace vendors::trtc
