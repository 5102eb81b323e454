#include "os/media/Microphone.h"

#include "os/foundation/Settings.h"
#include "os/foundation/SystemLog.h"
#include "os/media/AudioDecoder.h"
#include "os/media/AudioSession.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace media {

void AudioInputSilence::read(int16_t* out, int64_t frames, int, int channels)
{
    std::fill(out, out + frames * channels, int16_t { 0 });
}

// ---- a sound file in a loop ----

struct AudioInputFile::State {
    std::string path;
    std::unique_ptr<AudioDecoder> decoder;
};

AudioInputFile::AudioInputFile(std::string path)
    : m_state(std::make_unique<State>())
{
    m_state->path = std::move(path);
    AudioDecoderResult opened = AudioDecoder::openFile(m_state->path);
    m_state->decoder = std::move(opened.decoder);
    if (!m_state->decoder)
        foundation::systemLog("Microphone: cannot read the sound file " + m_state->path + ": " + opened.errorMessage);
}

AudioInputFile::~AudioInputFile() = default;

bool AudioInputFile::isReadable() const
{
    return m_state->decoder != nullptr;
}

void AudioInputFile::read(int16_t* out, int64_t frames, int sampleRate, int channels)
{
    std::fill(out, out + frames * channels, int16_t { 0 });
    AudioDecoder* decoder = m_state->decoder.get();
    if (!decoder)
        return;
    if (decoder->outputChannels() != channels || decoder->outputSampleRate() != sampleRate) {
        if (!decoder->setOutputFormat(channels, sampleRate))
            return;
    }
    int64_t filled = 0;
    bool rewound = false;
    while (filled < frames) {
        const int64_t got = decoder->read(out + filled * channels, frames - filled);
        if (got > 0) {
            filled += got;
            rewound = false;
            continue;
        }
        // The end (or a broken stretch): start over, once per empty read so
        // that a file without a single sample cannot spin.
        if (rewound || !decoder->seek(0))
            return;
        rewound = true;
    }
}

// ---- the capture device ----

struct AudioInputCaptureDevice::Device {
    ALCdevice* device = nullptr;
    int sampleRate = 0;
    int channels = 0;

    ~Device() { close(); }

    void close()
    {
        if (device) {
            alcCaptureStop(device);
            alcCaptureCloseDevice(device);
            device = nullptr;
        }
    }

    bool reopen(int rate, int channelCount)
    {
        close();
        const ALCenum format = channelCount == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        // A second of sound: the reader takes it at least every few frames.
        device = alcCaptureOpenDevice(nullptr, static_cast<ALCuint>(rate), format, rate);
        if (!device)
            return false;
        sampleRate = rate;
        channels = channelCount;
        alcCaptureStart(device);
        return true;
    }
};

std::unique_ptr<AudioInputCaptureDevice> AudioInputCaptureDevice::open()
{
    auto device = std::make_unique<Device>();
    if (!device->reopen(48000, 1))
        return nullptr;
    return std::unique_ptr<AudioInputCaptureDevice>(new AudioInputCaptureDevice(std::move(device)));
}

AudioInputCaptureDevice::AudioInputCaptureDevice(std::unique_ptr<Device> device)
    : m_device(std::move(device))
{
}

AudioInputCaptureDevice::~AudioInputCaptureDevice() = default;

void AudioInputCaptureDevice::read(int16_t* out, int64_t frames, int sampleRate, int channels)
{
    std::fill(out, out + frames * channels, int16_t { 0 });
    Device& device = *m_device;
    if (device.sampleRate != sampleRate || device.channels != channels || !device.device) {
        if (!device.reopen(sampleRate, channels))
            return;
    }
    ALCint available = 0;
    alcGetIntegerv(device.device, ALC_CAPTURE_SAMPLES, 1, &available);
    const int64_t take = std::min<int64_t>(frames, available);
    if (take <= 0)
        return;
    // The newest samples go at the end of the frame; what the device has not
    // delivered yet is the silence before them.
    alcCaptureSamples(device.device, out + (frames - take) * channels, static_cast<ALCsizei>(take));
}

// ---- the process's choice ----

namespace {

struct MicrophoneChoice {
    std::mutex mutex;
    std::shared_ptr<AudioInputSource> injected;
    std::string filePath;
    std::shared_ptr<AudioInputFile> file;
    std::shared_ptr<AudioInputSource> device;
    bool deviceTried = false;
    std::shared_ptr<AudioInputSource> silence = std::make_shared<AudioInputSilence>();
    std::string lastReason;
};

MicrophoneChoice& choice()
{
    static MicrophoneChoice* state = new MicrophoneChoice();
    return *state;
}

} // namespace

std::shared_ptr<AudioInputSource> Microphone::source()
{
    MicrophoneChoice& state = choice();
    const std::string path = foundation::Settings::shared().stringForKey(kFileSetting);
    const bool allowed = AudioSession::shared().recordPermission() == AudioSession::RecordPermission::Granted;
    std::lock_guard lock(state.mutex);
    // A source that hears something ends a stretch of silence, so the next
    // fall back to silence says why again.
    const auto heard = [&state](const std::shared_ptr<AudioInputSource>& source) {
        state.lastReason.clear();
        return source;
    };
    if (state.injected)
        return heard(state.injected);
    if (!path.empty()) {
        if (path != state.filePath) {
            state.filePath = path;
            state.file = std::make_shared<AudioInputFile>(path);
        }
        if (state.file->isReadable())
            return heard(state.file);
    }
    std::string reason;
    if (allowed) {
        if (!state.deviceTried) {
            state.deviceTried = true;
            state.device = AudioInputCaptureDevice::open();
        }
        if (state.device)
            return heard(state.device);
        reason = "no capture device";
    } else {
        reason = "the microphone is not allowed";
    }
    if (reason != state.lastReason) {
        state.lastReason = reason;
        foundation::systemLog("Microphone: " + reason + "; recording silence");
    }
    return state.silence;
}

void Microphone::setInjectedSource(std::shared_ptr<AudioInputSource> source)
{
    MicrophoneChoice& state = choice();
    std::lock_guard lock(state.mutex);
    state.injected = std::move(source);
}

} // namespace media
