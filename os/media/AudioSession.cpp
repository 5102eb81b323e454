#include "os/media/AudioSession.h"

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

} // namespace media
