#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <memory>

namespace ostrel {

// One OpenAL output device with its one context. The default device plays on
// the system's output (OpenAL Soft's backend, chosen by ALSOFT_DRIVERS: the
// null or wave driver in tests). A loopback device plays nowhere: its owner
// pulls the mixed samples with renderSamples, which lets tests step the mixer
// by hand and inspect what was played.
//
// Destruction makes no context current when this one is, then destroys the
// context and closes the device. Thread: main thread.
class AudioDevice {
public:
    // The default device with a context made current; null when the device
    // or the context cannot be made.
    [[nodiscard]] static std::unique_ptr<AudioDevice> openDefault();
    // A loopback device mixing 16-bit samples at the rate and channel count
    // (1 or 2), its context made current; null without the loopback
    // extension.
    [[nodiscard]] static std::unique_ptr<AudioDevice> openLoopback(int sampleRate, int channels);

    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    [[nodiscard]] ALCdevice* device() const { return m_device; }
    [[nodiscard]] ALCcontext* context() const { return m_context; }
    [[nodiscard]] bool isLoopback() const { return m_renderSamples != nullptr; }
    [[nodiscard]] int channels() const { return m_channels; }

    // Loopback only: mixes `frames` frames into `out` (frames × channels
    // samples), advancing every playing source. Nothing for other devices.
    void renderSamples(int16_t* out, int frames);

private:
    using RenderSamples = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
    AudioDevice(ALCdevice* device, ALCcontext* context, RenderSamples render, int channels);

    ALCdevice* m_device;
    ALCcontext* m_context;
    RenderSamples m_renderSamples;
    int m_channels;
};

} // namespace ostrel
