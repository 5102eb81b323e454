/*
 * Simulates the tracking permission as plain state behind one mutex. A request settles an
 * undetermined status from the preset answer, and advertisingIdentifier then decides by that
 * status which identifier to give out. Completions go through the main run loop, never straight
 * from the request.
 */
#include "os/foundation/Tracking.h"

#include "os/foundation/RunLoop.h"

namespace foundation {

Tracking& Tracking::shared()
{
    // Leaked on purpose: it may be used until the process ends.
    static auto* tracking = new Tracking;
    return *tracking;
}

TrackingAuthorizationStatus Tracking::trackingAuthorizationStatus() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

void Tracking::setTrackingAuthorizationStatus(TrackingAuthorizationStatus status)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
}

void Tracking::requestTrackingAuthorization(Completion completion)
{
    TrackingAuthorizationStatus status;
    {
        std::lock_guard lock(m_mutex);
        // With the defaults, the first request counts one prompt and turns the status to Denied; a
        // second finds it determined and counts none.
        if (m_status == TrackingAuthorizationStatus::NotDetermined) {
            ++m_promptsShown;
            m_status = m_promptAnswer;
        }
        status = m_status;
    }
    // Posted after the lock is released, with the status copied, so the completion sees this
    // request's outcome even if the status changes before it runs.
    if (completion)
        RunLoop::main().post([completion = std::move(completion), status] { completion(status); });
}

void Tracking::setPromptAnswer(TrackingAuthorizationStatus answer)
{
    std::lock_guard lock(m_mutex);
    m_promptAnswer = answer;
}

int Tracking::promptsShown() const
{
    std::lock_guard lock(m_mutex);
    return m_promptsShown;
}

bool Tracking::isAdvertisingTrackingEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_trackingEnabled;
}

void Tracking::setAdvertisingTrackingEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_trackingEnabled = enabled;
}

std::string Tracking::advertisingIdentifier() const
{
    std::lock_guard lock(m_mutex);
    // Once the status is determined, the older switch no longer counts: Denied gives the zero
    // identifier even with the switch on.
    const bool allowed = m_status == TrackingAuthorizationStatus::Authorized
        || (m_status == TrackingAuthorizationStatus::NotDetermined && m_trackingEnabled);
    return allowed ? m_identifier : kZeroIdentifier;
}

void Tracking::setDeviceAdvertisingIdentifier(std::string identifier)
{
    std::lock_guard lock(m_mutex);
    m_identifier = std::move(identifier);
}

} // namespace foundation
