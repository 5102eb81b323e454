/*
 * Keeps one set of battery readings behind a mutex. The setters store a reading whether or not
 * monitoring is on, and the getters check the switch under the same lock, so a reading set while
 * it is off shows once it is turned on.
 */
#include "os/ui/DeviceBattery.h"

namespace ui {

DeviceBattery& DeviceBattery::current()
{
    static DeviceBattery battery;
    return battery;
}

bool DeviceBattery::isMonitoringEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_monitoring;
}

void DeviceBattery::setMonitoringEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_monitoring = enabled;
}

BatteryState DeviceBattery::state() const
{
    std::lock_guard lock(m_mutex);
    return m_monitoring ? m_state : BatteryState::Unknown;
}

float DeviceBattery::level() const
{
    std::lock_guard lock(m_mutex);
    return m_monitoring ? m_level : -1.0f;
}

void DeviceBattery::setState(BatteryState state)
{
    std::lock_guard lock(m_mutex);
    m_state = state;
}

void DeviceBattery::setLevel(float level)
{
    std::lock_guard lock(m_mutex);
    m_level = level;
}

} // namespace ui
