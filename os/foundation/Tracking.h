#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace foundation {

// The answers the app-tracking permission can have, with the platform's
// numbers.
enum class TrackingAuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
};

// The advertising identifier and the app-tracking permission. Linux has
// neither, so this stand-in keeps them as settings: the status, the
// identifier, the older system-wide "limit ad tracking" switch and the answer
// the person gives when the prompt is shown. By default tracking is refused:
// the status is not determined, the prompt is answered Denied and the switch
// is off. Every method is callable from any thread.
class Tracking {
public:
    using Completion = std::function<void(TrackingAuthorizationStatus status)>;

    // The all-zero identifier handed out without permission.
    static constexpr const char* kZeroIdentifier = "00000000-0000-0000-0000-000000000000";

    // The process's tracking state, which lives as long as the process.
    static Tracking& shared();

    Tracking() = default;
    Tracking(const Tracking&) = delete;
    Tracking& operator=(const Tracking&) = delete;

    TrackingAuthorizationStatus trackingAuthorizationStatus() const;
    void setTrackingAuthorizationStatus(TrackingAuthorizationStatus status);
    // While the status is not determined, records the prompt as shown and
    // takes the set answer as the new status; otherwise the status stays. The
    // completion gets the status on the main run loop, as the platform calls
    // it on a queue of its own choosing.
    void requestTrackingAuthorization(Completion completion);
    // The answer a shown prompt gets (Denied by default).
    void setPromptAnswer(TrackingAuthorizationStatus answer);
    // How many prompts were shown.
    int promptsShown() const;

    // The older switch of systems without the prompt.
    bool isAdvertisingTrackingEnabled() const;
    void setAdvertisingTrackingEnabled(bool enabled);

    // The advertising identifier: the device's when tracking is authorised,
    // or when the status is not determined and the older switch is on (a
    // system without the prompt); the zero identifier otherwise.
    std::string advertisingIdentifier() const;
    void setDeviceAdvertisingIdentifier(std::string identifier);

private:
    mutable std::mutex m_mutex;
    TrackingAuthorizationStatus m_status = TrackingAuthorizationStatus::NotDetermined;
    TrackingAuthorizationStatus m_promptAnswer = TrackingAuthorizationStatus::Denied;
    int m_promptsShown = 0;
    bool m_trackingEnabled = false;
    std::string m_identifier = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
};

} // namespace foundation
