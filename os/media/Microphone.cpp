#include "os/media/Microphone.h"

#include "os/foundation/Settings.h"
#include "os/foundation/SystemLog.h"
#include "os/media/AudioDecoder.h"
#include "os/media/AudioSession.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// The hardware behind a capture device.
struct AudioInputCaptureDevice::Device {
    virtual ~Device() = default;
    // As AudioInputCaptureDevice::read, into a frame already silent.
    virtual void read(int16_t* out, int64_t frames, int sampleRate, int channels) = 0;
};

namespace {

// The sound card's microphone through OpenAL's capture extension.
class OpenALCaptureDevice final : public AudioInputCaptureDevice::Device {
public:
    ~OpenALCaptureDevice() override { close(); }

    bool reopen(int rate, int channelCount)
    {
        close();
        const ALCenum format = channelCount == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        // A second of sound: the reader takes it at least every few frames.
        m_device = alcCaptureOpenDevice(nullptr, static_cast<ALCuint>(rate), format, rate);
        if (!m_device)
            return false;
        m_sampleRate = rate;
        m_channels = channelCount;
        alcCaptureStart(m_device);
        return true;
    }

    void read(int16_t* out, int64_t frames, int sampleRate, int channels) override
    {
        if (m_sampleRate != sampleRate || m_channels != channels || !m_device) {
            if (!reopen(sampleRate, channels))
                return;
        }
        ALCint available = 0;
        alcGetIntegerv(m_device, ALC_CAPTURE_SAMPLES, 1, &available);
        const int64_t take = std::min<int64_t>(frames, available);
        if (take <= 0)
            return;
        // The newest samples go at the end of the frame; what the device has
        // not delivered yet is the silence before them.
        alcCaptureSamples(m_device, out + (frames - take) * channels, static_cast<ALCsizei>(take));
    }

private:
    void close()
    {
        if (m_device) {
            alcCaptureStop(m_device);
            alcCaptureCloseDevice(m_device);
            m_device = nullptr;
        }
    }

    ALCdevice* m_device = nullptr;
    int m_sampleRate = 0;
    int m_channels = 0;
};

// A microphone wired to a stream of raw samples (16-bit, native order, in
// whatever rate and channels each read asks for): a machine without a sound
// card's microphone, as the test machines are, is given one through
// AudioInputCaptureDevice::kStreamEnvironment. Opening it waits as a
// device's open does, until the stream's writer comes when it is a pipe;
// what the writer has not delivered by the time of a read is silence.
class StreamCaptureDevice final : public AudioInputCaptureDevice::Device {
public:
    static std::unique_ptr<StreamCaptureDevice> open(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        // From now on a read takes what is there and never waits.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        return std::unique_ptr<StreamCaptureDevice>(new StreamCaptureDevice(fd));
    }
    ~StreamCaptureDevice() override { ::close(m_fd); }

    void read(int16_t* out, int64_t frames, int, int channels) override
    {
        const size_t wanted = static_cast<size_t>(frames * channels) * sizeof(int16_t);
        while (m_pending.size() < wanted) {
            char chunk[8192];
            const ssize_t got = ::read(m_fd, chunk, std::min(sizeof chunk, wanted - m_pending.size()));
            if (got <= 0)
                break;
            m_pending.append(chunk, static_cast<size_t>(got));
        }
        const size_t samples = m_pending.size() / sizeof(int16_t);
        const size_t whole = samples - samples % static_cast<size_t>(channels);
        // As a sound card's: the newest samples at the end of the frame.
        std::memcpy(out + (static_cast<size_t>(frames * channels) - whole), m_pending.data(), whole * sizeof(int16_t));
        m_pending.erase(0, whole * sizeof(int16_t));
    }

private:
    explicit StreamCaptureDevice(int fd)
        : m_fd(fd)
    {
    }

    int m_fd;
    // Bytes read and not yet given out: at most part of a sample.
    std::string m_pending;
};

} // namespace

std::unique_ptr<AudioInputCaptureDevice> AudioInputCaptureDevice::open()
{
    if (const char* stream = std::getenv(kStreamEnvironment); stream && *stream) {
        std::unique_ptr<StreamCaptureDevice> device = StreamCaptureDevice::open(stream);
        if (!device)
            return nullptr;
        return std::unique_ptr<AudioInputCaptureDevice>(new AudioInputCaptureDevice(std::move(device)));
    }
    auto device = std::make_unique<OpenALCaptureDevice>();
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
    m_device->read(out, frames, sampleRate, channels);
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
    bool deviceOpening = false;
    std::shared_ptr<AudioInputSource> silence = std::make_shared<AudioInputSilence>();
    std::string lastReason;
};

MicrophoneChoice& choice()
{
    static MicrophoneChoice* state = new MicrophoneChoice();
    return *state;
}

} // namespace

std::shared_ptr<AudioInputSource> Microphone::source(DeviceOpening opening)
{
    MicrophoneChoice& state = choice();
    const std::string path = foundation::Settings::shared().stringForKey(kFileSetting);
    const AudioSession::RecordPermission permission = AudioSession::shared().recordPermission();
    std::unique_lock lock(state.mutex);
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
    const bool waits = opening == DeviceOpening::Wait;
    std::string reason;
    if (permission == AudioSession::RecordPermission::Granted) {
        if (!state.deviceTried) {
            if (!waits)
                return nullptr;
            // Opening a device can take seconds (or never end): nobody else
            // waits for it meanwhile.
            state.deviceTried = true;
            state.deviceOpening = true;
            lock.unlock();
            std::shared_ptr<AudioInputSource> opened = AudioInputCaptureDevice::open();
            lock.lock();
            state.device = std::move(opened);
            state.deviceOpening = false;
        } else if (state.deviceOpening) {
            // Another thread is opening it: nothing heard yet, and nothing
            // to say about it.
            return waits ? state.silence : nullptr;
        }
        if (state.device)
            return heard(state.device);
        reason = "no capture device";
    } else if (permission == AudioSession::RecordPermission::Undetermined && !waits) {
        // The user is still to be asked.
        return nullptr;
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
