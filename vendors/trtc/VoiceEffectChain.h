#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vendors::trtc {

// One step of an effect chain: a pitch shift (Rubber Band, real-time mode)
// or one of SoX's effects by name and arguments.
struct VoiceEffectStep {
    double pitchScale = 1.0;
    std::string soxEffect;
    std::vector<std::string> soxArguments;
};

// A chain of effects over a stream of 48 kHz mono 16-bit sound, fed one
// frame at a time. Each step keeps its state between frames, so a reverb's
// tail and a pitch shifter's window carry over; what a step has not given
// out yet (its latency) comes later, preceded by silence.
class VoiceEffectChain {
public:
    static constexpr int kSampleRate = 48000;

    // The chain of a voice changer type (1-11) or of a reverb type (1-7);
    // null for 0 and numbers without effects.
    [[nodiscard]] static std::unique_ptr<VoiceEffectChain> forVoiceChanger(int type);
    [[nodiscard]] static std::unique_ptr<VoiceEffectChain> forReverb(int type);
    // A chain of the steps; null (with a system-log line) when SoX does not
    // know an effect or refuses its arguments.
    [[nodiscard]] static std::unique_ptr<VoiceEffectChain> make(const std::vector<VoiceEffectStep>& steps);

    ~VoiceEffectChain();
    VoiceEffectChain(const VoiceEffectChain&) = delete;
    VoiceEffectChain& operator=(const VoiceEffectChain&) = delete;

    // Replaces the frame with the chain's next `count` samples.
    void process(int16_t* samples, int count);

    class Stage;

private:
    VoiceEffectChain() = default;

    std::vector<std::unique_ptr<Stage>> m_stages;
};

} // namespace vendors::trtc
