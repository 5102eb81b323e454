#pragma once

#include <mutex>

namespace ui {

enum class BatteryState { Unknown = 0, Unplugged = 1, Charging = 2, Full = 3 };

// The device's battery, as the platform reports it while monitoring is on.
// The readings are settings (this machine may have no battery); they start
// as a full battery on a charger. Callable from any thread.
class DeviceBattery {
public:
    // The process's battery, alive for the life of the process.
    static DeviceBattery& current();

    DeviceBattery() = default;
    DeviceBattery(const DeviceBattery&) = delete;
    DeviceBattery& operator=(const DeviceBattery&) = delete;

    // Off at start.
    bool isMonitoringEnabled() const;
    void setMonitoringEnabled(bool enabled);

    // While monitoring is off: Unknown and -1, as on the platform.
    BatteryState state() const;
    // 0 to 1, or -1 when unknown.
    float level() const;

    // The readings reported while monitoring is on.
    void setState(BatteryState state);
    void setLevel(float level);

private:
    mutable std::mutex m_mutex;
    bool m_monitoring = false;
    BatteryState m_state = BatteryState::Full;
    float m_level = 1.0f;
};

} // namespace ui
