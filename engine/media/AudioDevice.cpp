/*
 * Opens an OpenAL device with one context, either for the system's output or as a loopback whose
 * mix is pulled by hand. Both factories leave their context current and hand the pair to the
 * private constructor. The render function pointer is set only for loopback and is what tells the
 * two kinds apart.
 */
#include "engine/media/AudioDevice.h"

#include <AL/alext.h>

namespace ostrel {

AudioDevice::AudioDevice(ALCdevice* device, ALCcontext* context, RenderSamples render, int channels)
    : m_device(device)
    , m_context(context)
    , m_renderSamples(render)
    , m_channels(channels)
{
}

std::unique_ptr<AudioDevice> AudioDevice::openDefault()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
        return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        // Nothing owns the device yet, so it has to be closed by hand on this path.
        alcCloseDevice(device);
        return nullptr;
    }
    alcMakeContextCurrent(context);
    return std::unique_ptr<AudioDevice>(new AudioDevice(device, context, nullptr, 2));
}

std::unique_ptr<AudioDevice> AudioDevice::openLoopback(int sampleRate, int channels)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || sampleRate <= 0 || channels < 1 || channels > 2)
        return nullptr;
    // The loopback calls belong to an extension, so they are looked up by name instead of being
    // linked.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render)
        return nullptr;
    ALCdevice* device = open(nullptr);
    if (!device)
        return nullptr;
    // Pairs of name and value, ended by a single 0.
    const ALCint attributes[] = {
        ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
        ALC_FORMAT_CHANNELS_SOFT, channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
        ALC_FREQUENCY, sampleRate,
        0,
    };
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    alcMakeContextCurrent(context);
    return std::unique_ptr<AudioDevice>(new AudioDevice(device, context, render, channels));
}

AudioDevice::~AudioDevice()
{
    // A context shouldn't be destroyed while current, nor a device closed while it still has a
    // context, which fixes the order of these steps. Another owner's current context is left
    // alone.
    if (alcGetCurrentContext() == m_context)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);
}

void AudioDevice::renderSamples(int16_t* out, int frames)
{
    if (m_renderSamples && frames > 0)
        m_renderSamples(m_device, out, frames);
}

} // namespace ostrel
