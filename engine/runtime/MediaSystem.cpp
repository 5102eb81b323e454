/*
 * Makes the audio engine once, through a replaceable factory, and passes frame updates, pauses and
 * resumes on to it. The factory is read only in start(), so one installed later leaves an engine
 * already made as it is. Events from the engine leave through the sink that start() gives it,
 * which forwards them to sendGlobalEvent.
 */
#include "engine/runtime/MediaSystem.h"

#include "engine/media/AudioDevice.h"
#include "engine/media/OpenALAudioEngine.h"
#include "engine/runtime/ExternalInterface.h"
#include "engine/runtime/NativeContext.h"

#include <utility>

namespace ostrel {
namespace {

MediaSystem::AudioEngineFactory& audioEngineFactory()
{
    // The OpenAL engine unless a test or host installs another.
    // The OpenAL engine on the default device, for the runtime's mode.
    static MediaSystem::AudioEngineFactory factory = [](NativeContext& context) -> std::unique_ptr<AudioEngine> {
        return std::make_unique<OpenALAudioEngine>(context.getRuntimeMode(), AudioDevice::openDefault());
    };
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
    // Set before the factory runs, so a factory that gives null is not asked again by a later
    // start().
    m_started = true;
    if (const AudioEngineFactory& factory = audioEngineFactory())
        m_audioEngine = factory(m_context);
    if (m_audioEngine)
        m_audioEngine->setGlobalEventSink([](std::string_view command, std::string_view data) {
            sendGlobalEvent(command, data);
        });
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
