#pragma once

#include <mutex>
#include <string>

namespace media {

// The process's audio session: how this app's sound mixes with other apps'
// and whether it is active. The desktop has no system-wide arbiter, so every
// request succeeds and is only recorded; interruptions (a call, an alarm)
// arrive as notifications on the default notification centre, posted by the
// host or by tests.
//
// Thread: any thread.
class AudioSession {
public:
    // Posted when an interruption begins or ends; the user info holds
    // kInterruptionTypeKey with kInterruptionBegan or kInterruptionEnded.
    static constexpr const char* kInterruptionNotification = "AVAudioSessionInterruptionNotification";
    static constexpr const char* kInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
    static constexpr int kInterruptionEnded = 0;
    static constexpr int kInterruptionBegan = 1;
    // The category that mixes with other audio and follows the silent switch.
    static constexpr const char* kCategoryAmbient = "AVAudioSessionCategoryAmbient";

    // The process's session, alive for the life of the process.
    static AudioSession& shared();

    // Each returns true on success; `error` (may be null) receives a
    // description otherwise.
    bool setCategory(const std::string& category, std::string* error);
    // `notifyOthersOnDeactivation` tells other apps they may resume.
    bool setActive(bool active, bool notifyOthersOnDeactivation, std::string* error);

    [[nodiscard]] std::string category() const;
    [[nodiscard]] bool isActive() const;

private:
    mutable std::mutex m_mutex;
    std::string m_category;
    bool m_active = false;
};

} // namespace media
