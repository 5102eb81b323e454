#include "os/media/AudioSession.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"

namespace media {

AudioSession& AudioSession::shared()
{
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(const std::string& category, std::string* error)
{
    if (category.empty()) {
        if (error)
            *error = "The category is empty.";
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_category = category;
    return true;
}

bool AudioSession::setActive(bool active, bool, std::string*)
{
    std::lock_guard lock(m_mutex);
    m_active = active;
    return true;
}

std::string AudioSession::category() const
{
    std::lock_guard lock(m_mutex);
    return m_category;
}

bool AudioSession::isActive() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}

AudioSession::RecordPermission AudioSession::recordPermission() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_answered != RecordPermission::Undetermined)
            return m_answered;
    }
    const nlohmann::json allowed = foundation::Settings::shared().objectForKey(kMicrophoneAllowedSetting);
    if (!allowed.is_boolean())
        return RecordPermission::Undetermined;
    return allowed.get<bool>() ? RecordPermission::Granted : RecordPermission::Denied;
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> response)
{
    RecordPermission permission = recordPermission();
    if (permission == RecordPermission::Undetermined) {
        // Nobody is asked on this desktop: the setting stands for the user,
        // and a user who was never asked says yes.
        permission = RecordPermission::Granted;
        std::lock_guard lock(m_mutex);
        m_answered = permission;
    }
    if (!response)
        return;
    foundation::dispatchMainAsync(
        [response = std::move(response), permission] { response(permission == RecordPermission::Granted); });
}

void AudioSession::resetRecordPermissionForTesting()
{
    std::lock_guard lock(m_mutex);
    m_answered = RecordPermission::Undetermined;
}

} // namespace media
