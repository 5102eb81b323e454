#pragma once

// Helpers of the audio tests: an engine on OpenAL's loopback device, whose
// mixer the test steps by hand, and measurements of what it mixed.

#include "engine/media/AudioDevice.h"
#include "engine/media/AudioVoice.h"
#include "engine/media/OpenALAudioEngine.h"
#include "os/media/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace ostrel::testing {

constexpr int kMixRate = 44100;

// An engine on a stereo loopback device at kMixRate; null (with the test
// skipped by the caller) when OpenAL has no loopback device.
inline std::unique_ptr<OpenALAudioEngine> makeLoopbackEngine(int runtimeMode = 0)
{
    auto device = AudioDevice::openLoopback(kMixRate, 2);
    if (!device)
        return nullptr;
    return std::make_unique<OpenALAudioEngine>(runtimeMode, std::move(device));
}

// Root mean square of samples.
inline double rmsOf(const std::vector<int16_t>& samples)
{
    double sum = 0;
    for (int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// Mixes `seconds` of output in steps of `step` seconds and returns the RMS
// of each step. Between steps the stream threads refill what was played, as
// a real device's pace lets them; the helper waits for that (the bound only
// ends a wait that would never end).
inline std::vector<double> mix(OpenALAudioEngine& engine, double seconds, double step = 0.05)
{
    std::vector<double> levels;
    const int frames = static_cast<int>(kMixRate * step);
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    for (double done = 0; done < seconds - 1e-9; done += step) {
        engine.device()->renderSamples(out.data(), frames);
        levels.push_back(rmsOf(out));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (engine.isStreamRefillPending() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return levels;
}

// The loudest of the levels.
inline double peakOf(const std::vector<double>& levels)
{
    double peak = 0;
    for (double level : levels)
        peak = std::max(peak, level);
    return peak;
}

} // namespace ostrel::testing
