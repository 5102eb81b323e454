#pragma once

#include "os/foundation/Reachability.h"

#include <functional>
#include <memory>

namespace foundation {
class RunLoop;
}

namespace ostrel {

// How the device reaches the network.
enum NetworkStatus : int {
    kNotReachable = 0,
    // Through the cellular network only.
    kReachableViaWWAN = 1,
    // Through Wi-Fi, or any connection that does not need the cellular network.
    kReachableViaWiFi = 2,
};

// The text the player gives the host app for a status: "NotReachable",
// "ReachableViaWWAN", "ReachableViaWiFi", or "Error" for any other value.
// Any thread.
const char* networkStatusText(int status);

// Watches the default route and keeps the network status. There is one
// process-wide monitor, made by each NetworkStateListener; it lives until a
// newer one replaces it. Main thread only.
class ReachabilityMonitor {
public:
    using Callback = std::function<void(int status)>;

    // The process-wide monitor; null before the first listener made one.
    static ReachabilityMonitor* shared();

    // Creates the reference for the IPv4 address 0.0.0.0, schedules it on the
    // run loop (which must outlive the monitor) and takes the current status,
    // 0 when the flags cannot be read. On the run loop's thread.
    explicit ReachabilityMonitor(foundation::RunLoop& runLoop);
    ~ReachabilityMonitor();
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    // The status of a set of flags. Each call writes the flags to the system
    // log as one "Reachability Flag Status: ..." line. Any thread.
    static int statusForFlags(foundation::ReachabilityFlags flags);

    // The last status computed.
    int status() const { return m_status; }
    // Replaces the function told each new status; it is not called with the
    // current one. An empty function stops the calls.
    void setCallback(Callback callback);

private:
    friend class NetworkStateListener;
    // Makes the monitor the process-wide one, destroying the one before.
    static void install(std::unique_ptr<ReachabilityMonitor> monitor);
    void reachabilityChanged(foundation::ReachabilityFlags flags);

    std::unique_ptr<foundation::Reachability> m_reachability;
    Callback m_callback;
    int m_status = kNotReachable;
};

// The player's handle on the network status; it holds nothing itself and
// reads the process-wide monitor. Main thread only.
class NetworkStateListener {
public:
    // Creates a monitor on the main run loop and makes it the process-wide one.
    NetworkStateListener();

    // The monitor's status; 0 when there is no monitor.
    int getStatus() const;
    // Replaces the monitor's callback (when there is a monitor). The current
    // status is not reported; the callback hears the next change, on the main
    // run loop.
    void setCallback(ReachabilityMonitor::Callback callback);
};

} // namespace ostrel
