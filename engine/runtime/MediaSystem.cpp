#include "engine/runtime/MediaSystem.h"

#include "engine/media/OpenALAudioEngine.h"

#include <utility>

namespace ostrel {
namespace {

MediaSystem::AudioEngineFactory& audioEngineFactory()
{
    // The OpenAL engine unless a test or host installs another.
    static MediaSystem::AudioEngineFactory factory = &OpenALAudioEngine::create;
    return factory;
}

} // namespace

void MediaSystem::setAudioEngineFactory(AudioEngineFactory factory)
{
    audioEngineFactory() = std::move(factory);
}

MediaSystem::MediaSystem(NativeContext& context)
    : m_context(context)
{
}

MediaSystem::~MediaSystem() = default;

bool MediaSystem::start()
{
    if (m_started)
        return true;
    m_started = true;
    if (const AudioEngineFactory& factory = audioEngineFactory())
        m_audioEngine = factory(m_context);
    return true;
}

void MediaSystem::update(float dt)
{
    if (m_audioEngine)
        m_audioEngine->update(dt);
}

void MediaSystem::pause()
{
    if (m_audioEngine)
        m_audioEngine->pause();
}

void MediaSystem::resume()
{
    if (m_audioEngine)
        m_audioEngine->resume();
}

} // namespace ostrel
