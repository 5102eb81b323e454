#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sockaddr;

namespace foundation {

class RunLoop;
class Timer;

// How a target address can be reached, as a set of bits. The values are the
// ones the platform's reachability service uses, so code that prints or
// stores flags sees the same numbers.
using ReachabilityFlags = uint32_t;

constexpr ReachabilityFlags kReachabilityTransientConnection = 1u << 0;
constexpr ReachabilityFlags kReachabilityReachable = 1u << 1;
constexpr ReachabilityFlags kReachabilityConnectionRequired = 1u << 2;
constexpr ReachabilityFlags kReachabilityConnectionOnTraffic = 1u << 3;
constexpr ReachabilityFlags kReachabilityInterventionRequired = 1u << 4;
constexpr ReachabilityFlags kReachabilityConnectionOnDemand = 1u << 5;
constexpr ReachabilityFlags kReachabilityIsLocalAddress = 1u << 16;
constexpr ReachabilityFlags kReachabilityIsDirect = 1u << 17;
constexpr ReachabilityFlags kReachabilityIsWWAN = 1u << 18;

// One address of one network interface, as the system lists it.
struct NetworkInterfaceAddress {
    std::string name;
    // Administratively up and with a carrier.
    bool up = false;
    bool loopback = false;
    // An IPv4 address, or an IPv6 address that is not link-local: one that
    // can carry traffic beyond the local link.
    bool routable = false;
};

// Where the device's network state comes from. Linux has no cellular radio
// and no per-route reachability, so there is one state for every target: the
// default route's. By default it is detected from the system's interfaces;
// tests and the headless host fix it with setFlags. Every method is callable
// from any thread.
class ReachabilitySource {
public:
    using Listener = std::function<void(ReachabilityFlags flags)>;

    // The process's source, which lives as long as the process.
    static ReachabilitySource& shared();

    ReachabilitySource() = default;
    ReachabilitySource(const ReachabilitySource&) = delete;
    ReachabilitySource& operator=(const ReachabilitySource&) = delete;

    // The current flags. While detecting, the system is asked again now (and a
    // change found is announced); none when the system cannot be asked.
    std::optional<ReachabilityFlags> currentFlags();
    // Fixes the flags until detectFromSystem is called; a change is announced.
    void setFlags(ReachabilityFlags flags);
    // Goes back to detecting from the system and asks it at once.
    void detectFromSystem();
    bool isDetecting() const;
    // Asks the system again while detecting; does nothing while fixed. A
    // failed query keeps the last known flags.
    void refresh();

    // The flags the system's interfaces give: reachable (counted as Wi-Fi)
    // when some interface other than loopback is up with a routable address,
    // otherwise none.
    static ReachabilityFlags flagsForInterfaces(const std::vector<NetworkInterfaceAddress>& interfaces);

    // Listeners hear every change of the flags, in order, on the thread that
    // made it, with the source's lock held: they must only hand the flags on
    // (post them to a run loop) and never call back into the source. Once
    // removeListener has returned the listener is not called again.
    uint64_t addListener(Listener listener);
    void removeListener(uint64_t id);

private:
    // Asks the system and applies its answer while still detecting; returns
    // the answer (none when the system cannot be asked), or the fixed flags
    // when they were fixed meanwhile.
    std::optional<ReachabilityFlags> detectAndApply();
    // Stores the flags and tells the listeners when they differ from the last.
    void applyLocked(ReachabilityFlags flags);

    mutable std::mutex m_mutex;
    bool m_detecting = true;
    std::optional<ReachabilityFlags> m_flags;
    std::map<uint64_t, Listener> m_listeners;
    uint64_t m_nextListenerId = 1;
};

// A reachability reference: watches whether one target address can be
// reached and calls its callback on a run loop when that changes. On Linux
// every address answers with the default route's state from the shared
// ReachabilitySource.
//
// A reference is used on the thread of the run loop it is scheduled on (or on
// any one thread while unscheduled). Callbacks run on that run loop, never
// inside setFlags; a change announced before the reference is unscheduled or
// destroyed but not yet delivered is dropped.
class Reachability {
public:
    using Callback = std::function<void(ReachabilityFlags flags)>;
    using Duration = std::chrono::nanoseconds;

    // How often a scheduled reference asks the system again while the source
    // is detecting.
    static constexpr Duration kSystemPollInterval = std::chrono::seconds(2);

    // A reference for an IPv4 or IPv6 socket address; none for a null address
    // or another family. The caller owns the result.
    static std::unique_ptr<Reachability> createWithAddress(const sockaddr* address);
    // A reference for a host name (with or without a port); none for an
    // empty name. The name is not resolved: like every target, it answers
    // with the default route's state.
    static std::unique_ptr<Reachability> createWithName(const std::string& hostName);
    // A reference for the internet at large: the all-zero IPv4 address,
    // which stands for the default route.
    static std::unique_ptr<Reachability> createForInternetAddress();

    // Unschedules the reference.
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // The current flags; none when they cannot be determined.
    std::optional<ReachabilityFlags> flags() const;
    // Replaces the function called with the new flags on each change; an
    // empty function stops the calls.
    void setCallback(Callback callback);
    // Starts delivering changes on the run loop, which must outlive the
    // schedule. False when already scheduled.
    bool scheduleWithRunLoop(RunLoop& runLoop);
    // Stops delivering changes, including those already posted. Does nothing
    // when not scheduled.
    void unscheduleFromRunLoop();

private:
    struct State;
    Reachability();
    static void deliver(const std::weak_ptr<State>& weakState, uint64_t schedule, ReachabilityFlags flags);

    std::shared_ptr<State> m_state;
    uint64_t m_listenerId = 0;
    std::shared_ptr<Timer> m_pollTimer;
};

// The three network states an app tells apart, with the numbers the
// reachability monitors of the SDKs report: none, Wi-Fi (any connection that
// needs no cellular radio) and cellular.
enum class NetworkReachabilityStatus {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

// The state the flags describe. A connection that must first be set up counts
// as reachable only when it comes up by itself (on demand or on traffic)
// without the person's help.
NetworkReachabilityStatus networkReachabilityStatus(ReachabilityFlags flags);
// The state of the shared source now; NotReachable when it cannot be asked.
NetworkReachabilityStatus currentNetworkReachabilityStatus();

} // namespace foundation
