#include "vendors/analytics/Analytics.h"

#include "os/foundation/Transcript.h"

#include <nlohmann/json.hpp>

namespace vendors::analytics {

Analytics& Analytics::shared()
{
    static Analytics analytics;
    return analytics;
}

void Analytics::start(const std::string& appKey, const std::string& channel)
{
    {
        std::lock_guard lock(m_mutex);
        m_starts.push_back({ appKey, channel });
    }
    // The application key identifies the app to the analytics service; it is
    // no secret, but the transcript has no use for it.
    foundation::Transcript::shared().record("analytics", { { "start", true }, { "channel", channel } });
}

void Analytics::recordEvent(const std::string& name, const Attributes& attributes)
{
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back({ name, attributes });
    }
    foundation::Transcript::shared().record("analytics", { { "event", name }, { "attributes", attributes } });
}

std::vector<Analytics::Start> Analytics::starts() const
{
    std::lock_guard lock(m_mutex);
    return m_starts;
}

std::vector<Analytics::Event> Analytics::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

void Analytics::reset()
{
    std::lock_guard lock(m_mutex);
    m_starts.clear();
    m_events.clear();
}

} // namespace vendors::analytics
