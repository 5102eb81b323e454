#pragma once

#include "os/foundation/NotificationCenter.h"

namespace ostrel {

class OpenALAudioEngine;

// Follows the audio session for the engine: an interruption's beginning
// pauses the engine at once; its end resumes the engine when the app is
// active, or else when the app next becomes active.
//
// Owned by the engine; observes the default notification centre from
// construction to destruction. Thread: main thread (the notifications are
// posted there).
class OstrelAudioEngineSessionHandler {
public:
    static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";

    // The engine is not owned and must outlive the handler. The app counts as
    // active until it resigns.
    explicit OstrelAudioEngineSessionHandler(OpenALAudioEngine& engine);
    ~OstrelAudioEngineSessionHandler();
    OstrelAudioEngineSessionHandler(const OstrelAudioEngineSessionHandler&) = delete;
    OstrelAudioEngineSessionHandler& operator=(const OstrelAudioEngineSessionHandler&) = delete;

    [[nodiscard]] bool resumesWhenActive() const { return m_resumeWhenActive; }

private:
    void onInterruption(const foundation::Notification& notification);
    void onDidBecomeActive();

    OpenALAudioEngine& m_engine;
    bool m_resumeWhenActive = false;
    bool m_appActive = true;
    foundation::ObserverToken m_interruptionObserver;
    foundation::ObserverToken m_becomeActiveObserver;
    foundation::ObserverToken m_resignActiveObserver;
};

} // namespace ostrel
