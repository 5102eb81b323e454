// The system's alert sounds: the tones of their own that three ids play,
// and the transcript line of every call.

#include "os/foundation/Transcript.h"
#include "os/media/SystemSound.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The pitch of the samples' first sounding stretch, from its zero crossings.
double firstNoteFrequency(const std::vector<int16_t>& samples)
{
    // The stretch ends at the first two zero samples in a row, or at the end of the samples. A
    // single zero, at the start or on a crossing, does not stop it.
    size_t end = 0;
    while (end < samples.size() && !(samples[end] == 0 && end > 0 && samples[end - 1] == 0))
        ++end;
    int crossings = 0;
    for (size_t i = 1; i < end; ++i) {
        // Zero counts as positive here, so a wave that passes through an exact zero gives one
        // crossing and not two.
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    // A wave crosses zero twice in each cycle: 132 crossings in 0.05 s are 66 cycles, or 1320 Hz.
    // The samples must not be empty, as 0 / 0 gives no number; the test asserts that first.
    return crossings / 2.0 / (static_cast<double>(end) / media::SystemSound::kSampleRate);
}

TEST(SystemSoundTest, ThreeIdsHaveShortQuietTonesOfTheirOwnPitch)
{
    struct Row {
        uint32_t soundId;
        double frequency;
    };
    for (const Row& row : { Row { 1007, 1318.5 }, Row { 1009, 659.3 }, Row { 1103, 1568.0 } }) {
        SCOPED_TRACE(row.soundId);
        const std::vector<int16_t> tone = media::SystemSound::toneFor(row.soundId);
        ASSERT_FALSE(tone.empty());
        EXPECT_LT(tone.size(), static_cast<size_t>(media::SystemSound::kSampleRate / 4));
        EXPECT_NEAR(firstNoteFrequency(tone), row.frequency, row.frequency * 0.05);
        // It starts and ends without a click and never clips.
        EXPECT_LT(std::abs(tone.front()), 200);
        EXPECT_LT(std::abs(tone.back()), 200);
        const auto [low, high] = std::minmax_element(tone.begin(), tone.end());
        // Both peaks are compared as int, where the negation of -32768 fits.
        EXPECT_LT(std::max(-static_cast<int>(*low), static_cast<int>(*high)), 16000);
    }
    for (const uint32_t silent : { media::SystemSound::kVibrate, 1022u, 0u })
        EXPECT_TRUE(media::SystemSound::toneFor(silent).empty()) << silent;
}

TEST(SystemSoundTest, EveryCallWritesItsIdAndTheVibrationSaysSo)
{
    testsupport::ScopedTempDir home { "system-sound" };
    const std::filesystem::path path = std::filesystem::path(home.path()) / "transcript.jsonl";
    ASSERT_TRUE(foundation::Transcript::shared().open(path.string()));
    media::SystemSound::play(1103);
    media::SystemSound::play(media::SystemSound::kVibrate);
    media::SystemSound::play(1022);
    // The transcript is closed before the test reads the file, so that all three lines are in it.
    foundation::Transcript::shared().close();

    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json entry = nlohmann::json::parse(line);
        EXPECT_EQ(entry["kind"], "systemSound");
        entry.erase("kind");
        // The value of "t" is not compared; it is taken out so that the rest can be matched
        // exactly.
        entry.erase("t");
        lines.push_back(entry);
    }
    // An id without a tone, 1022, still gets its line; only the vibration carries the extra key.
    EXPECT_EQ(lines, (std::vector<nlohmann::json> { { { "soundId", 1103 } }, { { "soundId", 4095 }, { "vibrate", true } },
                         { { "soundId", 1022 } } }));
}

} // namespace
