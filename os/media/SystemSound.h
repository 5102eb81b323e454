#pragma once

#include <cstdint>
#include <vector>

namespace media {

// The system's short alert sounds by id. Three have tones of our own, each a
// fraction of a second: 1007 (two short high beeps), 1009 (a rising pair)
// and 1103 (one soft tick); the vibration id stands for the device's
// vibration, which a desktop has not. Every call writes a "systemSound"
// transcript line with the id, so a run shows what a person would have heard
// or felt. Other ids are written and play nothing.
//
// The tones go to a sound output of their own, opened on the first tone and
// kept; without a sound device they are only written. Main thread.
class SystemSound {
public:
    static constexpr uint32_t kVibrate = 4095;

    static void play(uint32_t soundId);
    // The 48 kHz mono samples of the id's tone; empty for an id without one.
    static std::vector<int16_t> toneFor(uint32_t soundId);

    static constexpr int kSampleRate = 48000;
};

} // namespace media
