// The voice effects on a tone, frame by frame as a room client runs them.

#include "TrtcTestSupport.h"

#include "vendors/trtc/TXAudioEffectManager.h"
#include "vendors/trtc/VoiceEffectChain.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using trtctest::dominantFrequency;
using trtctest::peakOf;
using trtctest::ToneSource;
using vendors::trtc::TXAudioEffectManager;
using vendors::trtc::VoiceEffectChain;

constexpr int kFrame = 960;

// Runs `frames` frames of a 440 Hz half-scale tone, then `silentFrames` of
// silence, through the manager; the processed samples.
std::vector<int16_t> runTone(TXAudioEffectManager& effects, int frames, int silentFrames)
{
    ToneSource tone(440, 0.5);
    std::vector<int16_t> out;
    std::vector<int16_t> frame(kFrame);
    for (int i = 0; i < frames + silentFrames; ++i) {
        if (i < frames)
            tone.read(frame.data(), kFrame, 48000, 1);
        else
            std::fill(frame.begin(), frame.end(), int16_t { 0 });
        effects.process(frame.data(), kFrame);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

double energy(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

TEST(VoiceEffectTest, TypeZeroAndOutOfRangeTypesLeaveTheSamplesAsTheyWere)
{
    TXAudioEffectManager effects;
    ToneSource reference(440, 0.5);
    std::vector<int16_t> expected(kFrame * 20);
    reference.read(expected.data(), kFrame * 20, 48000, 1);
    for (int type : { 0, -1, 12, 99 }) {
        effects.setVoiceChangerType(type);
        effects.setVoiceReverbType(type == 12 ? 8 : type);
        EXPECT_EQ(effects.voiceChangerType(), 0) << type;
        EXPECT_EQ(effects.voiceReverbType(), 0) << type;
        EXPECT_EQ(runTone(effects, 20, 0), expected) << type;
    }
}

TEST(VoiceEffectTest, EveryTypeHasAChainThatSoundsAndStaysInRange)
{
    for (int type = 1; type < TXAudioEffectManager::kVoiceChangerTypes; ++type) {
        TXAudioEffectManager effects;
        effects.setVoiceChangerType(type);
        EXPECT_EQ(effects.voiceChangerType(), type);
        ASSERT_NE(VoiceEffectChain::forVoiceChanger(type), nullptr) << "changer " << type;
        const std::vector<int16_t> out = runTone(effects, 25, 0);
        EXPECT_GT(peakOf(out), 1000) << "changer " << type;
    }
    for (int type = 1; type < TXAudioEffectManager::kVoiceReverbTypes; ++type) {
        TXAudioEffectManager effects;
        effects.setVoiceReverbType(type);
        ASSERT_NE(VoiceEffectChain::forReverb(type), nullptr) << "reverb " << type;
        EXPECT_GT(peakOf(runTone(effects, 25, 0)), 1000) << "reverb " << type;
    }
}

TEST(VoiceEffectTest, PitchChangersMoveTheDominantFrequency)
{
    struct Case {
        int type;
        double low;
        double high;
    };
    // Child and girl up; uncle and beast down.
    for (const Case& entry : { Case { 1, 440 * 1.45, 440 * 1.75 }, Case { 2, 440 * 1.25, 440 * 1.55 },
             Case { 3, 440 * 0.65, 440 * 0.85 }, Case { 7, 440 * 0.5, 440 * 0.7 } }) {
        TXAudioEffectManager effects;
        effects.setVoiceChangerType(entry.type);
        const std::vector<int16_t> out = runTone(effects, 50, 0);
        // The last half second, past the shifter's start-up.
        const std::vector<int16_t> tail(out.end() - 24000, out.end());
        const double frequency = dominantFrequency(tail);
        EXPECT_GT(frequency, entry.low) << "changer " << entry.type;
        EXPECT_LT(frequency, entry.high) << "changer " << entry.type;
    }
}

TEST(VoiceEffectTest, AReverbLeavesSoundAfterTheToneStops)
{
    TXAudioEffectManager dry;
    const std::vector<int16_t> plain = runTone(dry, 25, 25);
    EXPECT_EQ(energy(plain, 25 * kFrame, plain.size()), 0);

    TXAudioEffectManager hall;
    hall.setVoiceReverbType(3);
    const std::vector<int16_t> out = runTone(hall, 25, 25);
    // The first 100 ms after the tone still ring.
    EXPECT_GT(energy(out, 25 * kFrame, 30 * kFrame), 1e9);
}

} // namespace
