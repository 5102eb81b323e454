#include "os/media/AudioSession.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"

#include <algorithm>
#include <cctype>

namespace media {

namespace {

// The user's answer as the setting holds it: a boolean in the settings
// file, or text from a command line ("YES", "NO", "true", "false", "1",
// "0", in any case). Anything else is no answer.
AudioSession::RecordPermission permissionFromSetting(const nlohmann::json& allowed)
{
    using RecordPermission = AudioSession::RecordPermission;
    if (allowed.is_boolean())
        return allowed.get<bool>() ? RecordPermission::Granted : RecordPermission::Denied;
    if (allowed.is_number_integer() && (allowed == 0 || allowed == 1))
        return allowed == 1 ? RecordPermission::Granted : RecordPermission::Denied;
    if (!allowed.is_string())
        return RecordPermission::Undetermined;
    std::string text = allowed.get<std::string>();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "yes" || text == "true" || text == "1")
        return RecordPermission::Granted;
    if (text == "no" || text == "false" || text == "0")
        return RecordPermission::Denied;
    return RecordPermission::Undetermined;
}

} // namespace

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
    return permissionFromSetting(foundation::Settings::shared().objectForKey(kMicrophoneAllowedSetting));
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
