#pragma once

#include <functional>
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
    // The category for recording while sound may play.
    static constexpr const char* kCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
    // The setting that holds the user's answer about the microphone: true
    // (or "YES", "true", "1") allowed, false (or "NO", "false", "0")
    // refused; without it the user has not been asked.
    static constexpr const char* kMicrophoneAllowedSetting = "media.microphoneAllowed";

    enum class RecordPermission { Undetermined, Denied, Granted };

    // The process's session, alive for the life of the process.
    static AudioSession& shared();

    // Each returns true on success; `error` (may be null) receives a
    // description otherwise.
    bool setCategory(const std::string& category, std::string* error);
    // `notifyOthersOnDeactivation` tells other apps they may resume.
    bool setActive(bool active, bool notifyOthersOnDeactivation, std::string* error);

    // Whether the app may record: the answer the user gave in this run, else
    // the setting above.
    [[nodiscard]] RecordPermission recordPermission() const;
    // Asks the user when the answer is not known yet; the user's answer is
    // the setting's (an allowance when it is not set) and holds for the
    // rest of the run. The response runs later on the main queue with
    // whether recording is allowed.
    void requestRecordPermission(std::function<void(bool granted)> response);
    // Forgets the answer given in this run. Tests only.
    void resetRecordPermissionForTesting();

    [[nodiscard]] std::string category() const;
    [[nodiscard]] bool isActive() const;

private:
    mutable std::mutex m_mutex;
    std::string m_category;
    bool m_active = false;
    RecordPermission m_answered = RecordPermission::Undetermined;
};

} // namespace media
