#include "engine/media/NativeAudio.h"

#include "engine/media/AudioClip.h"
#include "engine/media/AudioVoice.h"
#include "engine/media/OpenALAudioEngine.h"
#include "engine/net/ResourceCache.h"
#include "engine/script/ScriptValue.h"
#include "engine/storage/FileSystem.h"

namespace ostrel {
namespace {

constexpr const char* kEventNames[] = {
    "onCanplay", "onEnd", "onError", "onTimeUpdate", "onPlay",
    "onPause", "onStop", "onWaiting", "onSeeking", "onSeeked",
};

} // namespace

const char* NativeAudio::eventName(int event)
{
    return event >= 0 && event < static_cast<int>(std::size(kEventNames)) ? kEventNames[event] : nullptr;
}

NativeAudio::NativeAudio(OpenALAudioEngine* engine, ResourceCache* cache)
    : m_engine(engine)
    , m_cache(cache)
{
}

NativeAudio::~NativeAudio()
{
    destroy();
    m_callback.reset();
}

void NativeAudio::destroyVoice()
{
    if (!m_voice)
        return;
    if (OpenALAudioEngine* engine = m_voice->engine())
        engine->destroyVoice(m_voice.get());
    m_voice.reset();
}

void NativeAudio::load(const std::string& path)
{
    if (m_voice) {
        destroyVoice();
        m_playPending = false;
        m_loadState = 0;
        m_playing = false;
    }
    OpenALAudioEngine* engine = m_engine;
    if (!engine)
        return; // No audio engine in this runtime: nothing can load or play.
    m_voice = engine->createVoice(this);
    const std::string file = filePathFor(path, engine->runtimeMode());
    m_voice->setPath(file);
    m_voice->setClip(engine->loadClip(file, m_voice.get()));
    m_voice->setStopped(false);
}

// In the mini-game modes a sound may sit in a mounted zip package or in the
// game's own folders ("user://…"); the decoder needs a real file, so a
// package entry is extracted and its disk path used (empty when that fails,
// which then fails the load). A file the resource cache downloaded is a real
// file already.
std::string NativeAudio::filePathFor(const std::string& path, int runtimeMode) const
{
    if (runtimeMode != 1 && runtimeMode != 2)
        return path;
    ResourceCache* cache = m_cache;
    ResourceCache::Entry entry;
    if (cache && cache->lookup(path, entry)) {
        if (entry.state == ResourceCache::kStatePackage)
            return FileSystem::resolvePath(path);
        return path;
    }
    // Without an entry URL (mode 1) the cache knows no relative path: the
    // file system finds the package entry or the folder file itself.
    const std::string disk = FileSystem::toDiskPath(path);
    return disk.empty() ? path : disk;
}

void NativeAudio::onPlayerEvent(AudioVoice* voice, int event)
{
    if (voice != m_voice.get())
        return;
    // The script may drop its last reference while it handles the event.
    ObjectRef<NativeAudio> hold(this);
    auto call = [this](int number) {
        if (m_callback)
            m_callback->callMethod(ScriptValueType::Undefined, eventName(number), 0, nullptr);
    };
    switch (event) {
    case kEventTimeUpdate:
        if (m_timeUpdateRequests >= 1 && m_playing)
            call(event);
        return;
    case kEventEnd:
        m_playing = false;
        call(event);
        if (m_loop)
            startPlayback();
        return;
    default:
        if (!eventName(event))
            return;
        call(event);
        if (event != kEventCanplay)
            return;
        m_loadState = 2;
        if (m_autoplay)
            play();
        else if (m_playPending)
            startPlayback();
    }
}

void NativeAudio::play()
{
    if (m_playing)
        return;
    OpenALAudioEngine* engine = m_engine;
    if (engine && engine->isPaused() && engine->runtimeMode() == 1)
        return;
    if (m_loadState == 3)
        return;
    if (m_loadState != 2) {
        report(kEventWaiting);
        m_playPending = true;
        return;
    }
    if (!m_voice)
        return;
    report(kEventPlay);
    m_playing = true;
    if (!m_voice)
        return; // The script destroyed the sound while it heard "onPlay".
    m_voice->seek(m_pendingPosition);
    if (m_pendingPosition > 0)
        m_pendingPosition = 0;
    if (m_volume >= 0)
        m_voice->setVolume(m_volume);
    if (OpenALAudioEngine* voiceEngine = m_voice->engine())
        voiceEngine->play(m_voice.get(), false);
}

void NativeAudio::startPlayback()
{
    if (m_playing || !m_voice)
        return;
    m_playing = true;
    m_voice->seek(m_pendingPosition);
    if (OpenALAudioEngine* engine = m_voice->engine())
        engine->play(m_voice.get(), false);
}

void NativeAudio::pause()
{
    if (!m_playing)
        return;
    m_playing = false;
    m_playPending = false;
    if (m_voice) {
        m_pendingPosition = m_voice->currentTime();
        if (OpenALAudioEngine* engine = m_voice->engine())
            engine->stopVoice(m_voice.get(), false);
    } else {
        m_pendingPosition = 0;
    }
    report(kEventPause);
}

void NativeAudio::stop()
{
    if (!m_playing)
        return;
    m_playing = false;
    m_playPending = false;
    if (m_voice && !m_voice->isFinished()) {
        if (OpenALAudioEngine* engine = m_voice->engine())
            engine->stopVoice(m_voice.get(), false);
    }
    report(kEventStop);
    setCurrentTime(0);
    m_pendingPosition = 0;
    report(kEventCanplay);
}

void NativeAudio::setCurrentTime(float seconds)
{
    if (!m_voice) {
        m_pendingPosition = seconds;
        return;
    }
    report(kEventSeeking);
    if (m_playing)
        report(kEventWaiting);
    if (m_voice && !m_voice->seek(seconds))
        m_pendingPosition = seconds;
    report(kEventSeeked);
    if (m_playing && m_loadState == 2)
        report(kEventCanplay);
}

void NativeAudio::setVolume(float volume)
{
    if (m_voice)
        m_voice->setVolume(volume);
    else
        m_volume = volume;
}

void NativeAudio::onLoadError()
{
    m_loadState = 3;
    report(kEventError);
}

void NativeAudio::setCallbackObject(ScriptObject* object)
{
    m_callback.reset(object);
}

void NativeAudio::setTimeCallback(bool on)
{
    m_timeUpdateRequests += on ? 1 : -1;
}

void NativeAudio::destroy()
{
    if (!m_voice)
        return;
    m_callback.reset();
    destroyVoice();
}

float NativeAudio::duration() const
{
    if (!m_voice)
        return 0;
    // A voice that ended or stopped has let go of its clip; the engine still
    // knows it by path.
    const AudioClip* clip = m_voice->clip();
    if (!clip && m_voice->engine())
        clip = m_voice->engine()->findClip(m_voice->path());
    return clip ? clip->duration() : 0;
}

float NativeAudio::currentTime() const
{
    return m_voice ? m_voice->currentTime() : 0;
}

float NativeAudio::volume() const
{
    return m_voice ? m_voice->volume() : 1.0f;
}

} // namespace ostrel
