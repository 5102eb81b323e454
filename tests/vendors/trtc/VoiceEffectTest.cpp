// The voice effects on a tone, frame by frame as a room client runs them.

#include "TrtcTestSupport.h"

#include "vendors/trtc/TXAudioEffectManager.h"
#include "vendors/trtc/VoiceEffectChain.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

namespace {

using trtctest::peakOf;
using trtctest::powerAt;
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

// The tone's fundamental frequency from the lag at which the samples best
// match themselves (autocorrelation, normalised by the overlap), searched
// from 150 Hz to 1 kHz and refined between lags; harmonics and noise added
// by an effect leave it where the period is.
double pitchOf(const std::vector<int16_t>& samples)
{
    const int shortest = 48000 / 1000;
    const int longest = 48000 / 150;
    std::vector<double> score(static_cast<size_t>(longest + 2), 0);
    for (int lag = shortest - 1; lag <= longest + 1; ++lag) {
        double sum = 0;
        double energyA = 0;
        double energyB = 0;
        for (size_t i = 0; i + static_cast<size_t>(lag) < samples.size(); ++i) {
            const double a = samples[i];
            const double b = samples[i + static_cast<size_t>(lag)];
            sum += a * b;
            energyA += a * a;
            energyB += b * b;
        }
        score[static_cast<size_t>(lag)] = energyA > 0 && energyB > 0 ? sum / std::sqrt(energyA * energyB) : 0;
    }
    // The first lag that scores nearly as well as the best one: the period,
    // not a multiple of it.
    double best = 0;
    for (int lag = shortest; lag <= longest; ++lag)
        best = std::max(best, score[static_cast<size_t>(lag)]);
    for (int lag = shortest; lag <= longest; ++lag) {
        const double here = score[static_cast<size_t>(lag)];
        if (here < best * 0.9 || here < score[static_cast<size_t>(lag - 1)] || here < score[static_cast<size_t>(lag + 1)])
            continue;
        const double before = score[static_cast<size_t>(lag - 1)];
        const double after = score[static_cast<size_t>(lag + 1)];
        const double bend = before - 2 * here + after;
        const double shift = bend != 0 ? 0.5 * (before - after) / bend : 0;
        return 48000.0 / (lag + shift);
    }
    return 0;
}

// The loudness (RMS) of each stretch of one period of a tone of that
// frequency.
std::vector<double> envelopeOf(const std::vector<int16_t>& samples, double frequency = 440)
{
    const auto window = static_cast<size_t>(std::lround(48000 / frequency));
    std::vector<double> levels;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        levels.push_back(std::sqrt(sum / static_cast<double>(window)));
    }
    return levels;
}

// How far the loudness of a tone of that frequency swings: the loudest
// period over the quietest.
double swingOf(const std::vector<int16_t>& samples, double frequency)
{
    const std::vector<double> levels = envelopeOf(samples, frequency);
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    return *low > 0 ? *high / *low : 1e9;
}

// Each voice changer as it sounds on a steady 440 Hz tone, measured on the
// last half second of one second (past the pitch shifter's start-up): the
// pitch it moves the tone to; for the changers that do more than move the
// pitch, how far the loudness swings (a tremolo) and how much sound lies on
// the second and third harmonics of the pitch heard against the pitch itself
// (distortion: a clean shift leaves at most some 1e-5 there). A bound of 0
// is not checked.
TEST(VoiceEffectTest, EachVoiceChangerDoesWhatItsNameSays)
{
    struct Case {
        int type;
        const char* name;
        double pitch;
        double leastSwing;
        double mostSwing;
        double leastDistortion;
        double mostDistortion;
    };
    const Case cases[] = {
        { 0, "原声", 440, 0, 1.01, 0, 1e-6 },
        { 1, "熊孩子", 440 * 1.6, 0, 0, 0, 0 },
        { 2, "萝莉", 440 * 1.4, 0, 0, 0, 0 },
        { 3, "大叔", 440 * 0.75, 0, 0, 0, 0 },
        // Overdrive and echo on the tone as it is.
        { 4, "重金属", 440, 0, 0, 0.03, 0 },
        // Muffled, with a slow quarter-deep tremolo.
        { 5, "感冒", 440, 1.2, 1.5, 0, 1e-6 },
        { 6, "外国人", 440 * 1.12, 0, 0, 0, 0 },
        { 7, "困兽", 440 * 0.6, 0, 0, 6e-5, 0 },
        { 8, "肥宅", 440 * 0.82, 0, 0, 0, 0 },
        // A fast, deep tremolo, overdriven.
        { 9, "强电流", 440, 2.5, 0, 3e-4, 0 },
        { 10, "重机械", 440 * 0.7, 0, 0, 0, 0 },
        { 11, "空灵", 440 * 1.2, 0, 0, 0, 0 },
    };
    for (const Case& entry : cases) {
        TXAudioEffectManager effects;
        effects.setVoiceChangerType(entry.type);
        const std::vector<int16_t> out = runTone(effects, 50, 0);
        const std::vector<int16_t> tail(out.end() - 24000, out.end());
        const double pitch = pitchOf(tail);
        EXPECT_NEAR(pitch, entry.pitch, entry.pitch * 0.03) << entry.name;
        const double swing = swingOf(tail, pitch);
        const double distortion = (powerAt(tail, 2 * pitch) + powerAt(tail, 3 * pitch)) / powerAt(tail, pitch);
        if (entry.leastSwing > 0) {
            EXPECT_GE(swing, entry.leastSwing) << entry.name;
        }
        if (entry.mostSwing > 0) {
            EXPECT_LE(swing, entry.mostSwing) << entry.name;
        }
        if (entry.leastDistortion > 0) {
            EXPECT_GT(distortion, entry.leastDistortion) << entry.name;
        }
        if (entry.mostDistortion > 0) {
            EXPECT_LT(distortion, entry.mostDistortion) << entry.name;
        }
    }
}

// How long the sound rings on after the tone stops: the time until the
// loudness falls below 1/1000 of the tone's (60 dB down).
double ringOf(const std::vector<int16_t>& out, size_t toneSamples)
{
    const std::vector<int16_t> tone(out.begin() + static_cast<std::ptrdiff_t>(toneSamples / 2),
        out.begin() + static_cast<std::ptrdiff_t>(toneSamples));
    const std::vector<double> toneLevels = envelopeOf(tone);
    const double toneLevel = *std::max_element(toneLevels.begin(), toneLevels.end());
    const std::vector<double> after
        = envelopeOf(std::vector<int16_t>(out.begin() + static_cast<std::ptrdiff_t>(toneSamples), out.end()));
    size_t last = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] > toneLevel / 1000)
            last = i + 1;
    }
    return last * 109 / 48.0;
}

// Each reverb on half a second of the tone: how long it rings on after the
// tone stops, in milliseconds, against what its room is. A dry tone stops
// at once.
TEST(VoiceEffectTest, EachReverbRingsOnAsLongAsItsRoom)
{
    struct Case {
        int type;
        const char* name;
        double leastMs;
        double mostMs;
    };
    const Case cases[] = {
        { 0, "无效果", 0, 0 },
        { 1, "KTV", 500, 1800 },
        { 2, "小房间", 100, 450 },
        { 3, "大会堂", 1500, 1e9 },
        { 4, "低沉", 300, 1200 },
        { 5, "洪亮", 500, 1800 },
        { 6, "金属声", 200, 900 },
        { 7, "磁性", 180, 750 },
    };
    std::map<int, double> rings;
    for (const Case& entry : cases) {
        TXAudioEffectManager effects;
        effects.setVoiceReverbType(entry.type);
        const std::vector<int16_t> out = runTone(effects, 25, 100);
        const double ring = ringOf(out, 25 * kFrame);
        rings[entry.type] = ring;
        EXPECT_GE(ring, entry.leastMs) << entry.name;
        EXPECT_LE(ring, entry.mostMs) << entry.name;
    }
    // The great hall rings longest, the small room shortest of the rooms.
    EXPECT_GT(rings[3], rings[1]);
    EXPECT_GT(rings[1], rings[2]);
}

} // namespace
