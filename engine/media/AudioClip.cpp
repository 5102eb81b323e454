/*
 * Decodes one sound file once and tells the voices that wait for it when it is ready or has
 * failed. decode() runs decodeFile(), which chooses by PCM size between one whole OpenAL buffer
 * and three opening blocks of PCM for streaming, then posts notifyLoaded() to the main thread.
 * Voices queue through addPlayWaiter() and addLoadWaiter(). A voice that comes after decoding gets
 * its answer from a newly posted notifyLoaded(), not from inside the add call, so callers see the
 * same order either way. m_state carries the result between these steps.
 */
#include "engine/media/AudioClip.h"

#include "engine/base/Log.h"
#include "engine/media/AudioVoice.h"
#include "engine/media/NativeAudio.h"
#include "engine/media/OpenALAudioEngine.h"
#include "os/media/AudioDecoder.h"

#include <AL/alc.h>

#include <algorithm>

namespace ostrel {
namespace {

// Makes the engine's context current for the buffer work of a decode (the
// engine may be paused with no context current) and puts the previous one
// back afterwards.
class ContextScope {
public:
    // The previous context is read in the initializer, before the engine's own is made current,
    // and may be null. Restoring null leaves no context current, as it was.
    explicit ContextScope(OpenALAudioEngine& engine)
        : m_previous(alcGetCurrentContext())
    {
        engine.makeContextCurrent();
    }
    ~ContextScope()
    {
        if (alcGetCurrentContext() != m_previous)
            alcMakeContextCurrent(m_previous);
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ALCcontext* m_previous;
};

} // namespace

AudioClip::AudioClip(OpenALAudioEngine& engine, std::string path, uint32_t id)
    : m_engine(engine)
    , m_path(std::move(path))
    , m_id(id)
{
}

AudioClip::~AudioClip() = default;

void AudioClip::decode()
{
    // m_buffer may only be generated, filled or deleted with the engine's context current, so the
    // failure cleanup sits inside the scope too. The notification is posted after the old context
    // is back.
    m_state = kStateDecoding;
    {
        ContextScope scope(m_engine);
        if (decodeFile())
            m_state = kStateReady;
        // Set on failure as well: it tells that decoding is over, while m_state tells how it went.
        m_decoded = true;
        if (m_state != kStateReady) {
            m_state = kStateFailed;
            m_buffer.reset();
            m_pcm.clear();
        }
    }
    postNotification();
}

// Reads the file's format and length and decodes it in the form its size
// calls for. False, with the reason logged, on any failure.
bool AudioClip::decodeFile()
{
    media::AudioDecoderResult opened = media::AudioDecoder::openFile(m_path);
    if (!opened.decoder) {
        logMessage(kLogError, "Audio:AC Open FAILED, Error = %ld", static_cast<long>(opened.errorCode));
        return false;
    }
    media::AudioDecoder& decoder = *opened.decoder;
    const media::AudioFileInfo& info = decoder.info();
    if (info.channels > 2) {
        logMessage(kLogError, "Audio:Unsupported Format, channel count is greater than stereo");
        return false;
    }
    if (!decoder.setOutputFormat(info.channels, info.sampleRate)) {
        logMessage(kLogError, "Audio:SetProperty FAILED, Error = %ld", -1L);
        return false;
    }
    // An empty or unknown length fails here, so the code below can count on at least one frame.
    if (info.frames <= 0) {
        logMessage(kLogError, "Audio:GetProperty(FileLengthFrames) FAILED, Error = %ld", 0L);
        return false;
    }
    m_channels = info.channels;
    m_sampleRate = info.sampleRate;
    // Samples are 16-bit, so a frame takes 2 bytes in mono and 4 in stereo. A stereo file at 44100
    // Hz stays in memory up to 262144 frames (1048576 / 4), about 5.9 s; one more frame makes it
    // streamed.
    m_bytesPerFrame = 2 * m_channels;
    // Computed in 64 bits: a 32-bit product wraps for long files and would
    // send them to memory.
    m_pcmSize = info.frames * m_bytesPerFrame;
    m_format = m_channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    m_duration = static_cast<float>(static_cast<double>(info.frames) / m_sampleRate);
    if (m_pcmSize <= kMaxMemoryPcmBytes)
        return loadIntoMemory(decoder);
    m_streamed = true;
    return loadStreamBuffers(decoder);
}

bool AudioClip::loadIntoMemory(media::AudioDecoder& decoder)
{
    // The zero fill is what becomes the silence when the decoder delivers fewer frames than the
    // file's length promised.
    m_pcm.assign(static_cast<size_t>(m_pcmSize), 0);
    if (!m_buffer.generate()) {
        logMessage(kLogError, "Audio:Attaching audio to buffer FAILED: %x", static_cast<unsigned>(AL_INVALID_OPERATION));
        return false;
    }
    // Read in steps of at most 0.3 s until the block is full; a sound that
    // ends early leaves silence in the rest of the block.
    const int64_t step = std::max<int64_t>(static_cast<int64_t>(m_sampleRate * 0.1) * 3, 1);
    // At 44100 Hz the step is 4410 * 3 = 13230 frames. The lower bound of 1 matters for rates
    // under 10 Hz, where the product is 0 and the loop would ask for nothing.
    const int64_t totalFrames = m_pcmSize / m_bytesPerFrame;
    int64_t framesRead = 0;
    while (framesRead < totalFrames) {
        auto* out = reinterpret_cast<int16_t*>(m_pcm.data() + framesRead * m_bytesPerFrame);
        const int64_t count = decoder.read(out, std::min(step, totalFrames - framesRead));
        if (count <= 0)
            break;
        framesRead += count;
    }
    // Clears any older error, so that a stale one isn't taken for a failed attach.
    alGetError();
    const bool keepBlock = m_engine.attachPcm(m_buffer.id(), m_format, m_pcm.data(), m_pcmSize, m_sampleRate);
    const ALenum error = alGetError();
    // The swap gives the memory back; clear() would keep the vector's capacity. When attachPcm()
    // returns true the block has to stay at its address as long as the buffer uses it.
    if (!keepBlock)
        std::vector<uint8_t>().swap(m_pcm);
    if (error != AL_NO_ERROR) {
        logMessage(kLogError, "Audio:Attaching audio to buffer FAILED: %x", static_cast<unsigned>(error));
        return false;
    }
    return true;
}

bool AudioClip::loadStreamBuffers(media::AudioDecoder& decoder)
{
    // A tenth of a second per buffer: at 44100 Hz 4410 frames, which is 17640 bytes in stereo.
    // Rates under 10 Hz give 0 frames and fail.
    m_framesPerStreamBuffer = static_cast<int>(m_sampleRate * 0.1);
    if (m_framesPerStreamBuffer <= 0)
        return false;
    m_bytesPerStreamBuffer = m_framesPerStreamBuffer * m_bytesPerFrame;
    for (int i = 0; i < kStreamBufferCount; ++i) {
        m_streamBuffers[i].assign(static_cast<size_t>(m_bytesPerStreamBuffer), 0);
        const int64_t count = decoder.read(reinterpret_cast<int16_t*>(m_streamBuffers[i].data()), m_framesPerStreamBuffer);
        // Keeps the length really read, with a decoder error counted as 0, so a voice uploads no
        // padding from a short block.
        m_streamBufferBytes[i] = static_cast<int>(std::max<int64_t>(count, 0) * m_bytesPerFrame);
    }
    return true;
}

void AudioClip::addPlayWaiter(AudioVoice* voice)
{
    addWaiter(m_playWaiters, voice, "Audio:PlayCB Invalid state: %d");
}

void AudioClip::addLoadWaiter(AudioVoice* voice)
{
    addWaiter(m_loadWaiters, voice, "Audio:LoadCB Invalid state: %d");
}

void AudioClip::addWaiter(std::vector<AudioVoice*>& list, AudioVoice* voice, const char* invalidStateMessage)
{
    // While the clip is created or decoding, queuing is enough, because decode() posts the
    // notification at its end. After that a new one must be posted, or the voice would wait for
    // ever.
    list.push_back(voice);
    switch (m_state) {
    case kStateCreated:
    case kStateDecoding:
        return;
    case kStateReady:
    case kStateFailed:
        postNotification();
        return;
    }
    logMessage(kLogError, invalidStateMessage, static_cast<int>(m_state));
}

void AudioClip::removeWaiter(AudioVoice* voice)
{
    std::erase(m_playWaiters, voice);
    std::erase(m_loadWaiters, voice);
}

void AudioClip::postNotification()
{
    // One posted task serves all voices queued before it runs. The task holds a bare pointer to
    // the clip, so the clip must outlive it.
    if (m_notificationPosted)
        return;
    m_notificationPosted = true;
    m_engine.postToMainThread([this] { notifyLoaded(); });
}

void AudioClip::notifyLoaded()
{
    // Cleared before any listener runs, so that a voice queued from inside a callback can post the
    // next notification.
    m_notificationPosted = false;
    if (m_state != kStateReady && m_state != kStateFailed) {
        logMessage(kLogError, "Audio:LoadCB Invalid state: %d", static_cast<int>(m_state));
        return;
    }
    const int result = m_state == kStateReady ? 0 : 2;
    // The list is emptied on failure too: play waiters of a failed clip are dropped without a
    // start.
    const std::vector<AudioVoice*> playWaiters = std::exchange(m_playWaiters, {});
    if (m_state == kStateReady) {
        for (AudioVoice* voice : playWaiters)
            (void)voice->start();
    }
    // A listener may load again or destroy voices while it hears the result,
    // which changes the list: only voices still waiting are told.
    const std::vector<AudioVoice*> loadWaiters = std::exchange(m_loadWaiters, {});
    for (AudioVoice* voice : loadWaiters) {
        // hasVoice() must come first, since the pointer may belong to a voice destroyed by an
        // earlier listener. The clip test skips voices that have moved on to another sound.
        if (!m_engine.hasVoice(voice) || voice->clip() != this)
            continue;
        if (NativeAudio* listener = voice->listener())
            listener->onPlayerEvent(voice, result);
    }
}

} // namespace ostrel
