/*
 * Plays voices on a fixed pool of OpenAL sources and shares one decoded clip between the voices
 * that use the same absolute path. A play request takes a source, then starts the voice or leaves
 * it waiting on a clip that is not ready. The per-frame update collects ended voices and due time
 * updates, frees the ended voices' sources, runs posted tasks such as decoding, and only then
 * calls listeners. Pausing halts the active voices before the context is suspended, and resuming
 * reverses this in the opposite order. Voices are held as raw pointers, so their owner must call
 * destroyVoice before freeing one.
 */
#include "engine/media/OpenALAudioEngine.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioVoice.h"
#include "engine/media/NativeAudio.h"
#include "engine/media/OstrelAudioEngineSessionHandler.h"
#include "os/media/AudioSession.h"

#include <limits>

namespace ostrel {
namespace {

// Shared by every engine in the process, so a new voice gets a different id even when it reuses a
// freed voice's address.
std::atomic<uint32_t> g_nextVoiceId { 1 };

} // namespace

// Reading the error also clears it, so the next probe reports only newer errors. For example,
// AL_INVALID_VALUE at site 12 logs "AP:12 alError 0xA003".
void probeALError(int site)
{
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        logMessage(kLogError, "AP:%d alError 0x%04X\n", site, static_cast<unsigned>(error));
}

OpenALAudioEngine::OpenALAudioEngine(int runtimeMode, std::unique_ptr<AudioDevice> device)
    : m_runtimeMode(runtimeMode)
    , m_device(std::move(device))
{
    setUpAudioSession();
    if (m_device) {
        alcMakeContextCurrent(m_device->context());
        generateSources();
        // One buffer made and deleted at once, so that OpenAL sets up its
        // buffer storage before the first sound is decoded.
        ALBuffer warmUp;
        (void)warmUp.generate();
        // Without the extension no static upload function is looked up, and attachPcm uses the
        // copying alBufferData.
        if (alIsExtensionPresent("AL_EXT_STATIC_BUFFER"))
            m_bufferDataStatic = reinterpret_cast<BufferDataStatic>(alGetProcAddress("alBufferDataStatic"));
    }
    m_sessionHandler = std::make_unique<OstrelAudioEngineSessionHandler>(*this);
}

OpenALAudioEngine::~OpenALAudioEngine()
{
    // A paused engine has no context current; releasing voices needs it.
    if (m_device)
        alcMakeContextCurrent(m_device->context());
    // Voices belong to their NativeAudio and can outlive the engine. Detaching them stops a later
    // destroyVoice or play from calling into a freed engine.
    for (AudioVoice* voice : m_voices) {
        voice->release();
        voice->detachEngine();
    }
    m_voices.clear();
    m_active.clear();
    if (m_device) {
        // Undoes the suspension that pauseAll may have left on the context.
        alcProcessContext(m_device->context());
        if (m_sourceZeroSeen) {
            const ALuint zero = 0;
            alDeleteSources(1, &zero);
        }
        for (int i = 0; i < m_sourceCount; ++i)
            alDeleteSources(1, &m_sources[i].id);
    }
    // Clips go after the sources, because OpenAL refuses to delete a buffer that is still attached
    // to a source. The device goes after both, since deleting them needs its context.
    m_clips.clear();
    m_device.reset();
    m_sessionHandler.reset();
}

void OpenALAudioEngine::generateSources()
{
    // Clears any older error, so the first check below concerns alGenSources alone.
    alGetError();
    for (int i = 0; i < kSourceCount; ++i) {
        ALuint id = 0;
        alGenSources(1, &id);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            logMessage(kLogError, "Audio:alGenSources FAILED! error = %x.", static_cast<unsigned>(error));
            // Sources made so far stay usable: a failure at i = 20 leaves a pool of 20.
            return;
        }
        if (id == 0) {
            // Id 0 is the null source to OpenAL; keep it aside and try again.
            m_sourceZeroSeen = true;
            // Cancels the loop's increment so that the same slot is filled next: at i = 5 this
            // gives 4, and the loop returns to 5.
            --i;
            continue;
        }
        m_sources[i] = { id, false };
        m_sourceCount = i + 1;
    }
}

// Failures are only logged, and the engine goes on. resumeAll calls this again because pauseAll
// deactivates the session.
void OpenALAudioEngine::setUpAudioSession()
{
    std::string error;
    media::AudioSession& session = media::AudioSession::shared();
    if (!session.setCategory(media::AudioSession::kCategoryAmbient, &error))
        logMessage(kLogError, "Audio:setCategory %s", error.c_str());
    if (!session.setActive(true, false, &error))
        logMessage(kLogError, "Audio:setActive %s", error.c_str());
}

std::unique_ptr<AudioVoice> OpenALAudioEngine::createVoice(NativeAudio* listener)
{
    auto voice = std::make_unique<AudioVoice>(this, listener, g_nextVoiceId.fetch_add(1));
    m_voices.insert(voice.get());
    return voice;
}

void OpenALAudioEngine::destroyVoice(AudioVoice* voice)
{
    if (!voice)
        return;
    voice->release();
    m_voices.erase(voice);
    m_active.erase(voice);
}

bool OpenALAudioEngine::hasVoice(const AudioVoice* voice) const
{
    // Compares the address only and does not read the voice.
    return m_voices.count(const_cast<AudioVoice*>(voice)) != 0;
}

std::string OpenALAudioEngine::absolutePath(const std::string& path)
{
    // "snd/a.mp3" becomes the bundle path plus "/snd/a.mp3", while "/tmp/a.mp3" stays as it is.
    // loadClip and findClip both use this form as the key, so either spelling finds the same clip.
    return !path.empty() && path[0] == '/' ? path : getBundleResourcePath() + "/" + path;
}

AudioClip* OpenALAudioEngine::findClip(const std::string& path) const
{
    const auto it = m_clips.find(absolutePath(path));
    return it == m_clips.end() ? nullptr : it->second.get();
}

AudioClip* OpenALAudioEngine::loadClip(const std::string& path, AudioVoice* voice)
{
    if (!voice)
        return nullptr;
    const std::string absolute = absolutePath(path);
    auto it = m_clips.find(absolute);
    if (it == m_clips.end()) {
        it = m_clips.emplace(absolute, std::make_unique<AudioClip>(*this, absolute, m_nextClipId++)).first;
        AudioClip* clip = it->second.get();
        // Decoding waits for runPostedTasks, so the voice is already on the waiter list when it
        // runs. The captured pointer survives later insertions, since the map holds the clip
        // through a unique_ptr.
        postToMainThread([clip] { clip->decode(); });
    }
    it->second->addLoadWaiter(voice);
    return it->second.get();
}

void OpenALAudioEngine::postToMainThread(std::function<void()> task)
{
    std::lock_guard lock(m_tasksMutex);
    m_tasks.push_back(std::move(task));
}

void OpenALAudioEngine::runPostedTasks()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_tasksMutex);
        // Tasks run outside the lock, so a task may post another one; that one waits for the next
        // call.
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks)
        task();
}

bool OpenALAudioEngine::takeSource(AudioVoice* voice)
{
    for (int i = 0; i < m_sourceCount; ++i) {
        if (!m_sources[i].inUse) {
            m_sources[i].inUse = true;
            voice->setSource(m_sources[i].id);
            return true;
        }
    }
    return false;
}

void OpenALAudioEngine::freeSource(ALuint source)
{
    for (int i = 0; i < m_sourceCount; ++i) {
        if (m_sources[i].id == source)
            m_sources[i].inUse = false;
    }
}

// With `resume` the voice is already in the active set and continues from its stored position;
// otherwise it is added to the set.
void OpenALAudioEngine::play(AudioVoice* voice, bool resume)
{
    if (!m_device || !voice)
        return;
    voice->setPausedByEngine(m_paused);
    voice->setStopped(false);
    // While paused the voice takes no source. It joins the active set marked as paused by the
    // engine, which is what resumeAll looks for.
    if (m_paused) {
        m_active.insert(voice);
        return;
    }
    // Every source busy: the request is dropped without a report.
    if (!voice->source() && !takeSource(voice))
        return;
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        logMessage(kLogError, "Audio:play. Error code : %x.", static_cast<unsigned>(error));
    if (!voice->clip()) {
        AudioClip* clip = findClip(voice->path());
        if (!clip)
            return;
        voice->setClip(clip);
    }
    if (resume)
        voice->setPositionPending();
    else
        m_active.insert(voice);
    if (voice->clip()->state() == AudioClip::kStateReady)
        (void)voice->start();
    else
        voice->clip()->addPlayWaiter(voice);
}

void OpenALAudioEngine::stopVoice(AudioVoice* voice, bool keepForResume)
{
    if (!voice)
        return;
    voice->setPausedByEngine(keepForResume);
    if (!voice->source() || !voice->clip() || !voice->clip()->isDecoded())
        return;
    // The position must be saved first, because releasing the source also halts the voice and
    // unbinds its clip.
    voice->setPosition(voice->currentTime());
    voice->releaseSource();
    if (!keepForResume)
        m_active.erase(voice);
}

void OpenALAudioEngine::pauseAll()
{
    if (m_paused)
        return;
    // Set before any listener runs, so a play request made from a pause callback is queued by play
    // instead of started.
    m_paused = true;
    // Pausing may remove voices from the active set: visit a copy.
    const std::vector<AudioVoice*> voices(m_active.begin(), m_active.end());
    for (AudioVoice* voice : voices) {
        if (m_runtimeMode == 1) {
            // An earlier listener's script may have stopped or destroyed this voice, so membership
            // is checked before the pointer is used.
            if (m_active.count(voice) && voice->listener()) {
                voice->listener()->pause();
                m_pauseEventsPending = true;
            }
        } else {
            stopVoice(voice, true);
        }
    }
    if (m_device) {
        // Comes after the loop, because halting voices needs a current context.
        alcSuspendContext(m_device->context());
        alcMakeContextCurrent(nullptr);
        std::string error;
        if (!media::AudioSession::shared().setActive(false, true, &error))
            logMessage(kLogError, "Audio:setActive %s", error.c_str());
    }
}

void OpenALAudioEngine::resumeAll()
{
    if (!m_paused)
        return;
    // Cleared first, since play would otherwise just queue each voice again.
    m_paused = false;
    if (m_device) {
        setUpAudioSession();
        alcMakeContextCurrent(m_device->context());
        alcProcessContext(m_device->context());
    }
    if (m_runtimeMode == 1) {
        // The script restarts its own sounds after "AudioInterruptionEnd".
        m_pauseEventsPending = false;
        return;
    }
    const std::vector<AudioVoice*> voices(m_active.begin(), m_active.end());
    for (AudioVoice* voice : voices) {
        if (m_active.count(voice) && voice->isPausedByEngine())
            play(voice, true);
    }
}

void OpenALAudioEngine::sendInterruptionEvent(std::string_view command)
{
    if (m_globalEvents)
        m_globalEvents(command, {});
}

void OpenALAudioEngine::onInterruption(bool began)
{
    if (began) {
        // Leaves m_interrupted false, so the matching end of the interruption is ignored too and
        // does not wake a paused runtime.
        if (m_paused)
            return; // In the background the runtime's pause already holds all sound.
        m_interrupted = true;
        pauseAll();
        if (m_pauseEventsPending)
            sendInterruptionEvent("AudioInterruptionBegin");
        return;
    }
    if (!m_interrupted)
        return;
    m_interrupted = false;
    // Copied now because resumeAll clears the flag in mode 1, which would lose the
    // "AudioInterruptionEnd" event.
    const bool announce = m_pauseEventsPending;
    if (m_paused)
        resumeAll();
    if (announce)
        sendInterruptionEvent("AudioInterruptionEnd");
    m_pauseEventsPending = false;
}

void OpenALAudioEngine::update(float)
{
    std::vector<PendingEvent> events;
    for (AudioVoice* voice : m_active) {
        // A voice without a source counts as finished, so the second test keeps voices halted by
        // pauseAll from being reported as ended. Events 1 and 3 are NativeAudio's kEventEnd and
        // kEventTimeUpdate.
        if (voice->isFinished() && !voice->isPausedByEngine()) {
            events.push_back({ voice, voice->id(), 1 });
        } else if (voice->takeTimeUpdateDue()) {
            events.push_back({ voice, voice->id(), 3 });
        }
    }
    // A separate pass, since erasing inside the loop above would invalidate its iterator. It must
    // precede deliver: a looping sound restarts in its end event, and erasing afterwards would
    // remove the restarted voice.
    for (const PendingEvent& event : events) {
        if (event.event == 1) {
            event.voice->releaseSource();
            m_active.erase(event.voice);
        }
    }
    runPostedTasks();
    deliver(events);
}

// A listener may destroy voices (its own or others) while handling an event,
// so each event is checked against the live voices first.
void OpenALAudioEngine::deliver(const std::vector<PendingEvent>& events)
{
    for (const PendingEvent& event : events) {
        // The id check catches a new voice created at the address of a destroyed one, which the
        // set lookup alone would accept.
        if (!m_voices.count(event.voice) || event.voice->id() != event.voiceId)
            continue;
        if (NativeAudio* listener = event.voice->listener())
            listener->onPlayerEvent(event.voice, event.event);
    }
}

size_t OpenALAudioEngine::memoryUsage() const
{
    // Counts the engine and voice objects themselves, not decoded audio, clips or other heap
    // memory.
    return sizeof(*this) + m_voices.size() * sizeof(AudioVoice);
}

// True means OpenAL plays directly from `data`, which must then stay alive as long as the buffer
// uses it. False means the data was copied, or that nothing was attached because `size` exceeds
// what ALsizei can hold.
bool OpenALAudioEngine::attachPcm(ALuint buffer, ALenum format, const void* data, int64_t size, int sampleRate)
{
    if (size > std::numeric_limits<ALsizei>::max())
        return false;
    if (m_bufferDataStatic) {
        m_bufferDataStatic(buffer, format, const_cast<void*>(data), static_cast<ALsizei>(size), sampleRate);
        return true;
    }
    alBufferData(buffer, format, data, static_cast<ALsizei>(size), sampleRate);
    return false;
}

void OpenALAudioEngine::makeContextCurrent()
{
    if (m_device && alcGetCurrentContext() != m_device->context())
        alcMakeContextCurrent(m_device->context());
}

bool OpenALAudioEngine::isStreamRefillPending()
{
    makeContextCurrent();
    for (AudioVoice* voice : m_active) {
        if (!voice->source() || !voice->isStreamThreadRunning())
            continue;
        ALint state = 0;
        ALint processed = 0;
        alGetSourcei(voice->source(), AL_SOURCE_STATE, &state);
        alGetSourcei(voice->source(), AL_BUFFERS_PROCESSED, &processed);
        // A processed buffer on a playing source has been played but not yet taken back by the
        // stream thread.
        if (state == AL_PLAYING && processed > 0)
            return true;
    }
    return false;
}

} // namespace ostrel
