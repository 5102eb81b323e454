#pragma once

#include "os/foundation/NotificationCenter.h"

#include <functional>

namespace ostrel {

// Watches the process's memory: a system memory warning makes the state low;
// it returns to normal once no warning is pending and the resident size is
// below 40% of physical memory.
//
// Thread: main thread only (the warning notification is posted there).
class MemoryUsageInfo {
public:
    // The notification the system posts when memory runs short.
    static constexpr const char* kMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
    // The share of physical memory below which a low state ends.
    static constexpr double kRecoveryShare = 0.4;

    // Reads the resident size in MiB; 0 when it cannot be read.
    using UsedMemoryReader = std::function<double()>;

    // Observes the warning notification; reads the system's memory.
    MemoryUsageInfo();
    // The same with a given physical memory (MiB) and resident-size reader,
    // for tests.
    MemoryUsageInfo(double totalMemoryMiB, UsedMemoryReader usedMemory);
    ~MemoryUsageInfo();
    MemoryUsageInfo(const MemoryUsageInfo&) = delete;
    MemoryUsageInfo& operator=(const MemoryUsageInfo&) = delete;

    void handleMemoryWarning() { m_didReceiveMemoryWarning = true; }
    // Physical memory in MiB.
    static double getTotalMemorySize();
    // The process's resident size in MiB; 0 when the query fails.
    double usedMemory() const;
    // Moves the state (see the class comment) and returns whether it is low.
    // A warning that arrives while low keeps it low for one more check.
    bool lowMemory();

    double totalMemory() const { return m_totalMemory; }
    bool didReceiveMemoryWarning() const { return m_didReceiveMemoryWarning; }

private:
    bool m_didReceiveMemoryWarning = false;
    bool m_lowMemory = false;
    double m_totalMemory = 0;
    UsedMemoryReader m_usedMemory;
    foundation::ObserverToken m_observer;
};

} // namespace ostrel
