/*
 * Plays one clip through one OpenAL source. A short sound uses the clip's shared buffer; a long
 * one uses three buffers of the voice, which a stream thread refills from the file. start() sets
 * up the source and picks the form. Main thread and stream thread then talk through atomics:
 * m_position with m_positionPending carries seeks, m_stopped asks the thread to end, and
 * m_streamThreadFinished reports that it has. Teardown joins the thread before it touches the
 * source or the buffers.
 */
#include "engine/media/AudioVoice.h"

#include "engine/base/Log.h"
#include "engine/media/AudioClip.h"
#include "engine/media/OpenALAudioEngine.h"
#include "os/media/AudioDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ostrel {
namespace {

// Tolerance in seconds when two positions are compared.
constexpr float kEpsilon = 1e-7f;
// Shorter than one full stream buffer (100 ms), so a played buffer is noticed before the next has
// run out.
constexpr auto kRefillWait = std::chrono::milliseconds(75);
constexpr auto kHaltPoll = std::chrono::milliseconds(5);
// The stream thread advances the position by one buffer (0.1 s) per refill
// and reports a time update when it moved this far since the last one.
constexpr float kStreamBufferSeconds = 0.1f;
constexpr float kTimeUpdateStep = 0.3f;

} // namespace

AudioVoice::AudioVoice(OpenALAudioEngine* engine, NativeAudio* listener, uint32_t id)
    : m_engine(engine)
    , m_listener(listener)
    , m_id(id)
{
}

AudioVoice::~AudioVoice()
{
    // stopStreamThread() only waits, so the stop flag has to be set first. The join is needed
    // because destroying a joinable std::thread ends the program.
    m_stopped.store(true);
    stopStreamThread();
}

void AudioVoice::setVolume(float volume)
{
    // Kept even without a playing source; start() applies the stored value.
    m_volume = volume;
    if (m_started && m_source)
        alSourcef(m_source, AL_GAIN, volume);
}

bool AudioVoice::start()
{
    if (!m_clip || m_clip->state() != AudioClip::kStateReady) {
        logMessage(kLogError, "alBuffer isn't ready for playing!");
        return false;
    }
    if (!m_source)
        return false;
    // Detaches what an earlier sound left. OpenAL refuses to queue buffers on a source that still
    // holds a single static one.
    alSourcei(m_source, AL_BUFFER, 0);
    probeALError(1);
    alSourcef(m_source, AL_PITCH, 1.0f);
    probeALError(2);
    alSourcef(m_source, AL_GAIN, m_volume);
    probeALError(3);
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    probeALError(4);

    // Stays -1 when a seek is pending. The stream thread then fills and queues the buffers itself
    // from that position, and starts the source.
    int64_t startFrame = -1;
    if (m_clip->isStreamed() && !prepareStreamed(startFrame))
        return false;
    {
        std::lock_guard lock(m_startMutex);
        if (m_clip->isStreamed()) {
            if (startFrame >= 0) {
                // Names are read after the fill, because fillBuffer() may have replaced one by a
                // new buffer.
                ALuint names[3] = { m_streamBuffers[0].id(), m_streamBuffers[1].id(), m_streamBuffers[2].id() };
                alSourceQueueBuffers(m_source, 3, names);
                probeALError(5);
                launchStreamThread(startFrame);
                alSourcePlay(m_source);
            } else {
                ALint state = 0;
                alGetSourcei(m_source, AL_SOURCE_STATE, &state);
                if (state == AL_STOPPED) {
                    alSourceRewind(m_source);
                    probeALError(6);
                }
                launchStreamThread(-1);
            }
        } else if (!startMemory()) {
            return false;
        }
    }
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        logMessage(kLogError, "Audio:alSourcePlay error code:%x", static_cast<unsigned>(error));
        return false;
    }
    m_started = true;
    return true;
}

bool AudioVoice::prepareStreamed(int64_t& startFrame)
{
    // The buffers are made at the first streamed start and reused until release().
    if (!m_streamBuffersCreated) {
        for (ALBuffer& buffer : m_streamBuffers)
            (void)buffer.generate();
        m_streamBuffersCreated = true;
    }
    m_streaming = true;
    startFrame = -1;
    // The clip's preloaded blocks hold only the beginning of the sound, so they are no use for a
    // start elsewhere.
    if (m_positionPending.load())
        return true;
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        logMessage(kLogError, "Audio:alGenBuffers error code:%x", static_cast<unsigned>(error));
        return false;
    }
    // The preloaded PCM lets the sound begin before the thread has opened the file. At 44100 Hz
    // the three blocks cover frames 0 to 13229, and the thread goes on at 3 * 4410 = 13230.
    for (int i = 0; i < AudioClip::kStreamBufferCount; ++i) {
        if (!fillBuffer(i, m_clip->format(), m_clip->streamBuffer(i).data(), m_clip->streamBufferBytes(i), m_clip->sampleRate(), 10 + i))
            return false;
    }
    // The thread reads on right behind the three buffers.
    startFrame = static_cast<int64_t>(AudioClip::kStreamBufferCount) * m_clip->framesPerStreamBuffer();
    return true;
}

// Uploads PCM into one of the voice's buffers, which must not be queued at that time. On an error
// it tries once more with a newly made buffer. `site` only marks the caller in the log: 10 to 12
// for a start from the beginning, 20 to 22 for one from a stored position.
bool AudioVoice::fillBuffer(int index, ALenum format, const void* data, int bytes, int sampleRate, int site)
{
    alGetError();
    alBufferData(m_streamBuffers[index].id(), format, data, bytes, sampleRate);
    if (alGetError() == AL_NO_ERROR)
        return true;
    (void)m_streamBuffers[index].generate();
    alBufferData(m_streamBuffers[index].id(), format, data, bytes, sampleRate);
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return true;
    logMessage(kLogError, "AP:%d alError 0x%04X\n", site, static_cast<unsigned>(error));
    return false;
}

bool AudioVoice::startMemory()
{
    alSourcei(m_source, AL_BUFFER, static_cast<ALint>(m_clip->buffer()));
    // Taking the flag uses up the seek, even when the position is refused. With a duration of 2 s,
    // position 2.0 is refused (0 >= -1e-7) and 1.9 is accepted.
    if (m_positionPending.exchange(false)) {
        const float position = m_position.load();
        if (position - m_clip->duration() >= -kEpsilon) {
            logMessage(kLogError, "Audio:time >= duration, time:%.2f", position);
            return false;
        }
        alGetError();
        // Set before the play call: OpenAL keeps the offset of a source that isn't playing and
        // applies it when it starts.
        alSourcef(m_source, AL_SEC_OFFSET, position);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            logMessage(kLogError, "Audio:Set AL_SEC_OFFSET error code:%x", static_cast<unsigned>(error));
            return false;
        }
    }
    // Errors of the play call are left for start() to report.
    alSourcePlay(m_source);
    return true;
}

void AudioVoice::launchStreamThread(int64_t startFrame)
{
    // m_stopped is raised just for the join, so that a loop still running ends, and then gets its
    // old value back; left raised, it would end the new thread at once.
    if (m_streamThread) {
        // A thread that ended on its own (end of file) is joined first.
        const bool stopped = m_stopped.exchange(true);
        stopStreamThread();
        m_stopped.store(stopped);
    }
    // The thread works on these copies, as the clip may be used on the main thread only.
    StreamParams params;
    params.path = m_clip->path();
    params.source = m_source;
    params.format = m_clip->format();
    params.channels = m_clip->channels();
    params.sampleRate = m_clip->sampleRate();
    params.bytesPerFrame = m_clip->bytesPerFrame();
    params.framesPerBuffer = m_clip->framesPerStreamBuffer();
    params.duration = m_clip->duration();
    // Must come before the thread is made. Stored later, it could overwrite the `true` of a thread
    // that ended quickly, and stopStreamThread() would wait for ever.
    m_streamThreadFinished.store(false);
    m_streamThread = std::make_unique<std::thread>(&AudioVoice::streamThread, this, std::move(params), startFrame);
}

// Body of the stream thread, with a decoder of its own. It either seeks behind the buffers start()
// queued or primes them itself, then looks for played buffers about every 75 ms until it is
// stopped or the file ends. Each way out sets m_streamThreadFinished, which stopStreamThread()
// polls.
void AudioVoice::streamThread(StreamParams params, int64_t startFrame)
{
    media::AudioDecoderResult opened = media::AudioDecoder::openFile(params.path);
    if (!opened.decoder || !opened.decoder->setOutputFormat(params.channels, params.sampleRate)) {
        logMessage(kLogError, "Audio:AP Open FAILED, Error = %ld", static_cast<long>(opened.errorCode));
        m_streamThreadFinished.store(true);
        return;
    }
    media::AudioDecoder& decoder = *opened.decoder;
    std::vector<int16_t> pcm(static_cast<size_t>(params.framesPerBuffer) * params.channels);
    bool running = startFrame >= 0 ? decoder.seek(startFrame) : primeStream(params, decoder, pcm);
    while (running && !m_stopped.load()) {
        ALint state = 0;
        alGetSourcei(params.source, AL_SOURCE_STATE, &state);
        // A paused source is left as it is; the thread just keeps waiting.
        if (state == AL_PLAYING) {
            ALint processed = 0;
            alGetSourcei(params.source, AL_BUFFERS_PROCESSED, &processed);
            for (ALint i = 0; i < processed && running; ++i)
                running = refillOne(params, decoder, pcm);
        }
        // The flag is tested again under the mutex that stopStreamThread() holds to notify, so no
        // wake-up can fall between the test and the wait. At the end of the file the thread leaves
        // and the source plays out its queue.
        std::unique_lock lock(m_waitMutex);
        if (m_stopped.load() || !running)
            break;
        m_wait.wait_for(lock, kRefillWait);
    }
    m_streamThreadFinished.store(true);
}

// Seeks to the stored position and queues three buffers of at most a third
// of the remaining sound each, then starts the source. False when nothing is
// left to play (the position returns to 0).
bool AudioVoice::primeStream(const StreamParams& params, media::AudioDecoder& decoder, std::vector<int16_t>& pcm)
{
    // Cleared before the position is read. seek() stores the position first and the flag second,
    // so a seek that arrives now raises the flag again and is applied by refillOne().
    m_positionPending.store(false);
    const float position = m_position.load();
    // Remaining sound in frames. More than 3 are needed so that each of the three buffers gets at
    // least one. With 0.1 s left at 44100 Hz, about 4410 frames remain and each buffer takes about
    // 1470; with 10 s left the limit of 4410 applies.
    const double remaining = static_cast<double>(params.sampleRate) * (params.duration - position);
    if (position >= params.duration || remaining <= 3) {
        m_position.store(0);
        return false;
    }
    (void)decoder.seek(static_cast<int64_t>(static_cast<double>(params.sampleRate) * position));
    const int64_t frames = std::min<int64_t>(static_cast<int64_t>(remaining / 3), params.framesPerBuffer);
    for (int i = 0; i < AudioClip::kStreamBufferCount; ++i) {
        const int64_t count = std::max<int64_t>(decoder.read(pcm.data(), frames), 0);
        (void)fillBuffer(i, params.format, pcm.data(), static_cast<int>(count * params.bytesPerFrame), params.sampleRate, 20 + i);
    }
    ALuint names[3] = { m_streamBuffers[0].id(), m_streamBuffers[1].id(), m_streamBuffers[2].id() };
    alSourceQueueBuffers(params.source, 3, names);
    alSourcePlay(params.source);
    return true;
}

// Refills one played buffer with the next frames of the file (after applying
// a pending position). False when the stream has ended.
bool AudioVoice::refillOne(const StreamParams& params, media::AudioDecoder& decoder, std::vector<int16_t>& pcm)
{
    // A seek replaces the usual advance. Buffers already queued still play first, so the jump is
    // heard after them.
    if (m_positionPending.exchange(false)) {
        const float position = m_position.load();
        if (params.duration <= position) {
            m_position.store(0);
            return false;
        }
        (void)decoder.seek(static_cast<int64_t>(static_cast<double>(params.sampleRate) * position));
    } else {
        // The last step is cut at the end of the sound: from 9.95 s of 10 s it goes to 10, not
        // 10.05.
        float previous = m_position.load();
        const float position = std::min(previous + kStreamBufferSeconds, params.duration);
        // A seek on the main thread between the load and this store wins.
        m_position.compare_exchange_strong(previous, position);
        if (std::fabs(position - m_reportedPosition) > kTimeUpdateStep) {
            m_reportedPosition = position;
            // Only a flag is raised here; no listener is called on the stream thread.
            m_timeUpdateDue.store(true);
        }
    }
    // Read before unqueuing, so at the end of the file the queue is left untouched.
    const int64_t count = decoder.read(pcm.data(), params.framesPerBuffer);
    if (count <= 0)
        return false;
    ALuint buffer = 0;
    // Needs a played buffer, which the caller's count ensures. OpenAL rejects new data for a
    // queued buffer, hence the order: unqueue, fill, queue again at the end.
    alSourceUnqueueBuffers(params.source, 1, &buffer);
    alBufferData(buffer, params.format, pcm.data(), static_cast<ALsizei>(count * params.bytesPerFrame), params.sampleRate);
    alSourceQueueBuffers(params.source, 1, &buffer);
    return true;
}

// Waits for the thread and joins it. It doesn't ask the thread to end: unless that has ended by
// itself, the caller must have set m_stopped, or this never returns.
void AudioVoice::stopStreamThread()
{
    if (!m_streamThread)
        return;
    // Notifies again every 5 ms, since a notification sent while the thread isn't waiting has no
    // effect.
    while (!m_streamThreadFinished.load()) {
        {
            std::lock_guard lock(m_waitMutex);
            m_wait.notify_all();
        }
        std::this_thread::sleep_for(kHaltPoll);
    }
    m_streamThread->join();
    m_streamThread.reset();
}

void AudioVoice::halt()
{
    // A second call does nothing, so release() may call this again after releaseSource().
    if (m_stopped.exchange(true))
        return;
    // Joined before the source is stopped; a running thread could still queue buffers or start the
    // source again.
    if (m_streaming)
        stopStreamThread();
    if (m_source) {
        // OpenAL doesn't let a playing source change its buffer, so the stop comes first. Setting
        // buffer 0 then drops the whole queue.
        alSourceStop(m_source);
        probeALError(30);
        alSourcei(m_source, AL_BUFFER, 0);
        probeALError(31);
    }
    // Without this the clip's next notification could start a voice that was halted. The clip
    // itself belongs to the engine and is only forgotten here.
    if (m_clip)
        m_clip->removeWaiter(this);
    m_clip = nullptr;
    m_started = false;
}

void AudioVoice::releaseSource()
{
    if (!m_source)
        return;
    alGetError();
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        logMessage(kLogError, "Audio:audio id = %p, error = %x", static_cast<void*>(this), static_cast<unsigned>(error));
    // The source goes back to the engine only once it is silent, without buffers and out of the
    // thread's reach.
    halt();
    if (m_engine)
        m_engine->freeSource(m_source);
    m_source = 0;
}

void AudioVoice::release()
{
    releaseSource();
    // Does the work for a voice without a source, where releaseSource() returns early.
    halt();
    if (m_streamBuffersCreated) {
        stopStreamThread();
        // OpenAL can't delete a buffer that is still attached to a source, so this follows the
        // halt.
        for (ALBuffer& buffer : m_streamBuffers)
            buffer.reset();
        m_streamBuffersCreated = false;
    }
}

float AudioVoice::currentTime()
{
    // For a streamed sound the source's offset counts from the start of its current queue, not of
    // the file, so the position kept by the stream thread is used.
    if (!m_started || m_streaming || !m_source)
        return m_position.load();
    alGetError();
    ALfloat seconds = 0;
    alGetSourcef(m_source, AL_SEC_OFFSET, &seconds);
    probeALError(40);
    return seconds;
}

// Moves the play position; negative values count as 0. Before the start the position is only
// stored for start() to use, and the result is false although it was kept.
bool AudioVoice::seek(float seconds)
{
    seconds = std::max(seconds, 0.0f);
    if (!m_started) {
        m_position.store(seconds);
        if (seconds > kEpsilon)
            m_positionPending.store(true);
        return false;
    }
    if (std::fabs(seconds - m_position.load()) > kEpsilon) {
        m_position.store(seconds);
        m_positionPending.store(true);
    }
    // A streamed voice is done here: its thread picks up the pending position at the next refill.
    if (m_streaming || !m_source)
        return true;
    const float duration = m_clip ? m_clip->duration() : 0;
    // Past the end the source is put at the end of the sound and the caller gets false.
    if (seconds > duration) {
        logMessage(kLogError, "Audio:AP time > duration, time:%.2f", seconds);
        alSourcef(m_source, AL_SEC_OFFSET, duration);
        return false;
    }
    alGetError();
    alSourcef(m_source, AL_SEC_OFFSET, seconds);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        logMessage(kLogError, "Audio:AP Set AL_SEC_OFFSET error code:%x", static_cast<unsigned>(error));
        return false;
    }
    return true;
}

// True without a source, false before a start. The end of a sound is reported once: m_started
// drops with it, so the next call returns false, and a caller has to act on the first true.
bool AudioVoice::isFinished()
{
    if (!m_source)
        return true;
    if (!m_started)
        return false;
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED)
        return false;
    m_started = false;
    m_position.store(0);
    return true;
}

} // namespace ostrel
