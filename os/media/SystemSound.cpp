#include "os/media/SystemSound.h"

#include "os/foundation/Transcript.h"
#include "os/media/AudioOutput.h"

#include <cmath>
#include <memory>

namespace media {
namespace {

// One note of a tone: its pitch, and its length and the silence after it in
// milliseconds.
struct Note {
    double frequency = 0;
    int lengthMs = 0;
    int gapMs = 0;
};

std::vector<Note> notesFor(uint32_t soundId)
{
    switch (soundId) {
    case 1007:
        return { { 1318.5, 70, 50 }, { 1318.5, 70, 0 } };
    case 1009:
        return { { 659.3, 90, 20 }, { 987.8, 120, 0 } };
    case 1103:
        return { { 1568.0, 45, 0 } };
    default:
        return {};
    }
}

// Each note fades in and out over 5 ms so it starts and ends without a click.
void appendNote(std::vector<int16_t>& samples, const Note& note)
{
    constexpr double kAmplitude = 0.35 * 32767;
    const int rate = SystemSound::kSampleRate;
    const int length = note.lengthMs * rate / 1000;
    const int fade = 5 * rate / 1000;
    for (int i = 0; i < length; ++i) {
        const double envelope = std::min({ 1.0, static_cast<double>(i) / fade, static_cast<double>(length - i) / fade });
        samples.push_back(static_cast<int16_t>(
            std::lround(kAmplitude * envelope * std::sin(2 * M_PI * note.frequency * i / rate))));
    }
    samples.insert(samples.end(), static_cast<size_t>(note.gapMs * rate / 1000), 0);
}

// The output the tones share; null when the machine has no sound device.
AudioOutput* toneOutput()
{
    static bool opened = false;
    static std::unique_ptr<AudioOutput> output;
    if (!opened) {
        opened = true;
        output = AudioOutput::open(1, SystemSound::kSampleRate);
    }
    return output.get();
}

} // namespace

std::vector<int16_t> SystemSound::toneFor(uint32_t soundId)
{
    std::vector<int16_t> samples;
    for (const Note& note : notesFor(soundId))
        appendNote(samples, note);
    return samples;
}

void SystemSound::play(uint32_t soundId)
{
    foundation::Transcript& transcript = foundation::Transcript::shared();
    if (transcript.isOpen()) {
        nlohmann::json line = { { "soundId", soundId } };
        if (soundId == kVibrate)
            line["vibrate"] = true;
        transcript.record("systemSound", line);
    }
    const std::vector<int16_t> tone = toneFor(soundId);
    if (tone.empty())
        return;
    AudioOutput* output = toneOutput();
    // A tone that finds every buffer still queued is dropped: alerts that
    // come faster than they play would only pile up behind each other.
    if (output && output->freeBuffers() > 0 && output->queue(tone.data(), static_cast<int64_t>(tone.size())))
        output->play();
}

} // namespace media
