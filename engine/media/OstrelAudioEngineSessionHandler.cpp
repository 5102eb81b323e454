/*
 * Turns three notifications into onInterruption calls on the engine. Two flags link the callbacks:
 * m_appActive tells whether an interruption's end may resume sound now, and m_resumeWhenActive
 * holds an end that came while the app was inactive until the next activation.
 */
#include "engine/media/OstrelAudioEngineSessionHandler.h"

#include "engine/media/OpenALAudioEngine.h"
#include "os/media/AudioSession.h"

namespace ostrel {

OstrelAudioEngineSessionHandler::OstrelAudioEngineSessionHandler(OpenALAudioEngine& engine)
    : m_engine(engine)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_interruptionObserver = center.addObserver(media::AudioSession::kInterruptionNotification,
        [this](const foundation::Notification& notification) { onInterruption(notification); });
    m_becomeActiveObserver = center.addObserver(kDidBecomeActiveNotification,
        [this](const foundation::Notification&) { onDidBecomeActive(); });
    m_resignActiveObserver = center.addObserver(kWillResignActiveNotification,
        [this](const foundation::Notification&) { m_appActive = false; });
}

OstrelAudioEngineSessionHandler::~OstrelAudioEngineSessionHandler()
{
    // The callbacks capture this, so they must be unregistered before the handler's memory goes.
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.removeObserver(m_interruptionObserver);
    center.removeObserver(m_becomeActiveObserver);
    center.removeObserver(m_resignActiveObserver);
}

void OstrelAudioEngineSessionHandler::onInterruption(const foundation::Notification& notification)
{
    const auto& info = notification.userInfo;
    const auto type = info.is_object() ? info.find(media::AudioSession::kInterruptionTypeKey) : info.end();
    if (!info.is_object() || type == info.end() || !type->is_number_integer())
        return; // Not an interruption report this handler understands.
    // Any integer other than kInterruptionBegan counts as an end.
    if (type->get<int>() == media::AudioSession::kInterruptionBegan) {
        // Drops a resume still owed from an earlier interruption; otherwise the next activation
        // would restart sound during this one.
        m_resumeWhenActive = false;
        m_engine.onInterruption(true);
    } else if (m_appActive) {
        m_engine.onInterruption(false);
    } else {
        m_resumeWhenActive = true;
    }
}

void OstrelAudioEngineSessionHandler::onDidBecomeActive()
{
    m_appActive = true;
    if (!m_resumeWhenActive)
        return;
    // Cleared so that one deferred end resumes once: began, resign, ended, active, active calls
    // onInterruption(false) only at the first activation.
    m_resumeWhenActive = false;
    m_engine.onInterruption(false);
}

} // namespace ostrel
