#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vendors::trtc {

class VoiceEffectChain;

// The voice effects of a room client: a voice changer (types 0-11) and a
// reverb (types 0-7) applied to the own capture before it is sent (and so
// to the ear monitor), and the ear monitor itself. Type 0 of each leaves the
// sound as it is; other numbers count as 0.
//
// Thread: the setters and getters on the main thread; process() on the
// room client's sound thread, which a change of effect never holds up for
// longer than the swap of one chain for another.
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
    // Any thread.
    bool isVoiceEarMonitorEnabled() const { return m_earMonitor; }

    // Runs one frame of the own capture (48 kHz mono) through the chosen
    // effects, in place.
    void process(int16_t* samples, int count);

private:
    int m_changerType = 0;
    int m_reverbType = 0;
    std::atomic<bool> m_earMonitor { false };
    // Guards the chains, which process() runs.
    std::mutex m_mutex;
    std::unique_ptr<VoiceEffectChain> m_changer;
    std::unique_ptr<VoiceEffectChain> m_reverb;
};

} // namespace vendors::trtc
