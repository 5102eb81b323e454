/*
 * Sound leaves here through one OpenAL source fed from a fixed set of buffers, which move between
 * a free list and the source's queue. A caller takes back played buffers with freeBuffers(), fills
 * them with queue() and starts the source with play(); flush() returns every buffer at once. The
 * OpenAL work runs while this output's context is current on the calling thread, and the thread's
 * previous one comes back afterwards. A device that open() could build only part way is undone by
 * its destructor.
 */
#include "os/media/AudioOutput.h"

#include "os/foundation/SystemLog.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <string>
#include <vector>

namespace media {
namespace {

// Also the most queue() calls that can be outstanding: with 1024 frames each at 48000 Hz, eight
// buffers hold 8192 frames, about 171 ms.
constexpr int kBufferCount = 8;

using SetThreadContext = ALCboolean(ALC_APIENTRY*)(ALCcontext*);
using GetThreadContext = ALCcontext*(ALC_APIENTRY*)();

// Makes a context current on this thread only, for one scope, and puts back
// the thread's previous one.
class ThreadContextScope {
public:
    // The previous context is read in the initializer list, before the body sets the new one; read
    // afterwards, it would be this very context and the destructor would restore nothing.
    ThreadContextScope(SetThreadContext set, GetThreadContext get, ALCcontext* context)
        : m_set(set)
        , m_previous(get())
    {
        m_set(context);
    }
    ~ThreadContextScope() { m_set(m_previous); }
    ThreadContextScope(const ThreadContextScope&) = delete;
    ThreadContextScope& operator=(const ThreadContextScope&) = delete;

private:
    SetThreadContext m_set;
    ALCcontext* m_previous;
};

} // namespace

struct AudioOutput::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    SetThreadContext setThreadContext = nullptr;
    GetThreadContext getThreadContext = nullptr;
    ALuint source = 0;
    std::vector<ALuint> buffers;
    // Buffers not queued on the source.
    std::vector<ALuint> free;

    ThreadContextScope scope() const { return ThreadContextScope(setThreadContext, getThreadContext, context); }

    // Copes with a partly built device, since open() drops it at whichever step fails. The source
    // goes before the buffers because OpenAL refuses to delete a buffer still attached to a
    // source.
    ~Device()
    {
        if (context) {
            {
                ThreadContextScope current = scope();
                if (source) {
                    alSourceStop(source);
                    alSourcei(source, AL_BUFFER, 0);
                    alDeleteSources(1, &source);
                }
                if (!buffers.empty())
                    alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
            }
            // The inner scope has ended by now, so the thread has its previous context back when
            // this one is destroyed.
            alcDestroyContext(context);
        }
        if (device)
            alcCloseDevice(device);
    }
};

std::unique_ptr<AudioOutput> AudioOutput::open(int channels, int sampleRate)
{
    if ((channels != 1 && channels != 2) || sampleRate <= 0)
        return nullptr;
    if (!alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
        foundation::systemLog("Player: OpenAL lacks thread-local contexts; playing without sound");
        return nullptr;
    }
    auto device = std::make_unique<Device>();
    device->setThreadContext = reinterpret_cast<SetThreadContext>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    device->getThreadContext = reinterpret_cast<GetThreadContext>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
    if (!device->setThreadContext || !device->getThreadContext) {
        foundation::systemLog("Player: OpenAL lacks thread-local contexts; playing without sound");
        return nullptr;
    }
    device->device = alcOpenDevice(nullptr);
    if (!device->device) {
        foundation::systemLog("Player: no sound device; playing without sound");
        return nullptr;
    }
    device->context = alcCreateContext(device->device, nullptr);
    if (!device->context) {
        foundation::systemLog("Player: no sound context; playing without sound");
        return nullptr;
    }
    {
        ThreadContextScope current = device->scope();
        // Clears an older error, so that the check below speaks only for the calls that make the
        // source and buffers.
        alGetError();
        alGenSources(1, &device->source);
        device->buffers.resize(kBufferCount);
        alGenBuffers(kBufferCount, device->buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            // Zeroed names make the destructor skip the deletes for objects that may not exist.
            device->source = 0;
            device->buffers.clear();
            foundation::systemLog("Player: no sound source; playing without sound");
            return nullptr;
        }
        device->free = device->buffers;
    }
    return std::unique_ptr<AudioOutput>(new AudioOutput(std::move(device), channels, sampleRate));
}

AudioOutput::AudioOutput(std::unique_ptr<Device> device, int channels, int sampleRate)
    : m_device(std::move(device))
    , m_channels(channels)
    , m_sampleRate(sampleRate)
{
}

AudioOutput::~AudioOutput() = default;

int AudioOutput::freeBuffers()
{
    Device& device = *m_device;
    ThreadContextScope current = device.scope();
    ALint processed = 0;
    alGetSourcei(device.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(device.source, 1, &buffer);
        device.free.push_back(buffer);
    }
    return static_cast<int>(device.free.size());
}

int AudioOutput::bufferCount() const
{
    return static_cast<int>(m_device->buffers.size());
}

bool AudioOutput::queue(const int16_t* samples, int64_t frames)
{
    Device& device = *m_device;
    // Only freeBuffers() and flush() refill this list; played buffers not yet reclaimed count as
    // taken here.
    if (device.free.empty() || frames <= 0)
        return false;
    ThreadContextScope current = device.scope();
    const ALuint buffer = device.free.back();
    // For example, 1024 stereo frames are 1024 × 2 × 2 = 4096 bytes. alBufferData copies them, so
    // the caller may reuse its memory after the call.
    const auto bytes = static_cast<ALsizei>(frames * m_channels * static_cast<int64_t>(sizeof(int16_t)));
    alBufferData(buffer, m_channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples, bytes, m_sampleRate);
    alSourceQueueBuffers(device.source, 1, &buffer);
    device.free.pop_back();
    return true;
}

void AudioOutput::play()
{
    Device& device = *m_device;
    ThreadContextScope current = device.scope();
    ALint state = AL_INITIAL;
    ALint queued = 0;
    alGetSourcei(device.source, AL_SOURCE_STATE, &state);
    alGetSourcei(device.source, AL_BUFFERS_QUEUED, &queued);
    // Playing a source that already plays would restart it from the head of its queue, hence the
    // state check. A paused source goes on; one that ran dry starts at the head, so reclaim played
    // buffers first or they sound again.
    if (state != AL_PLAYING && queued > 0)
        alSourcePlay(device.source);
}

void AudioOutput::pause()
{
    Device& device = *m_device;
    ThreadContextScope current = device.scope();
    alSourcePause(device.source);
}

void AudioOutput::flush()
{
    Device& device = *m_device;
    ThreadContextScope current = device.scope();
    // The buffers can be detached only from a source that is neither playing nor paused, so the
    // stop comes first.
    alSourceStop(device.source);
    // Detaching the buffer list unqueues every buffer of a stopped source.
    alSourcei(device.source, AL_BUFFER, 0);
    device.free = device.buffers;
}

void AudioOutput::setGain(float gain)
{
    Device& device = *m_device;
    ThreadContextScope current = device.scope();
    alSourcef(device.source, AL_GAIN, gain);
}

} // namespace media
