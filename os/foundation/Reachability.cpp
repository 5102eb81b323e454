/*
 * Keeps one shared set of network flags and tells scheduled references when it changes. The flags
 * come from the system's interface list while detecting, or from setFlags, which ends detection
 * until detectFromSystem is called. A change passes through applyLocked to the listeners, each of
 * which posts it to its reference's run loop, where deliver drops it if that schedule has ended.
 */
#include "os/foundation/Reachability.h"

#include "os/foundation/RunLoop.h"

#include <atomic>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace foundation {
namespace {

bool isRoutableAddress(const sockaddr* address)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET)
        return true;
    if (address->sa_family == AF_INET6) {
        const auto* ipv6 = reinterpret_cast<const sockaddr_in6*>(address);
        // An interface can have a link-local address with no router in reach, so such an address
        // proves no connection beyond the link.
        return !IN6_IS_ADDR_LINKLOCAL(&ipv6->sin6_addr);
    }
    return false;
}

// The system's interface addresses; none when the system cannot list them.
std::optional<std::vector<NetworkInterfaceAddress>> systemInterfaces()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<NetworkInterfaceAddress> interfaces;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // The list has one entry per address, so an interface can appear several times; the name
        // is copied because the list is freed below.
        interfaces.push_back({
            entry->ifa_name ? entry->ifa_name : "",
            (flags & IFF_UP) && (flags & IFF_RUNNING),
            (flags & IFF_LOOPBACK) != 0,
            isRoutableAddress(entry->ifa_addr),
        });
    }
    ::freeifaddrs(list);
    return interfaces;
}

std::optional<ReachabilityFlags> detectSystemFlags()
{
    auto interfaces = systemInterfaces();
    if (!interfaces)
        return std::nullopt;
    return ReachabilitySource::flagsForInterfaces(*interfaces);
}

// Starts at 1 because 0 means unscheduled; shared by all references, so a new schedule never
// reuses the number of an ended one.
std::atomic<uint64_t> s_nextSchedule { 1 };

} // namespace

ReachabilitySource& ReachabilitySource::shared()
{
    // Leaked on purpose: references held by other static objects unregister
    // from it while the process exits.
    static auto* source = new ReachabilitySource;
    return *source;
}

std::optional<ReachabilityFlags> ReachabilitySource::currentFlags()
{
    // isDetecting releases the lock before detectAndApply takes it, as m_mutex is not recursive;
    // if setFlags gets in between, detectAndApply returns the fixed flags.
    if (isDetecting())
        return detectAndApply();
    std::lock_guard lock(m_mutex);
    return m_flags;
}

void ReachabilitySource::setFlags(ReachabilityFlags flags)
{
    std::lock_guard lock(m_mutex);
    // Cleared under the same lock that applies the flags, so a query already running finds
    // detection off and cannot overwrite them.
    m_detecting = false;
    applyLocked(flags);
}

void ReachabilitySource::detectFromSystem()
{
    {
        std::lock_guard lock(m_mutex);
        m_detecting = true;
    }
    detectAndApply();
}

bool ReachabilitySource::isDetecting() const
{
    std::lock_guard lock(m_mutex);
    return m_detecting;
}

void ReachabilitySource::refresh()
{
    if (isDetecting())
        detectAndApply();
}

std::optional<ReachabilityFlags> ReachabilitySource::detectAndApply()
{
    // The query runs without the lock; its answer is dropped when the flags
    // were fixed meanwhile.
    auto flags = detectSystemFlags();
    std::lock_guard lock(m_mutex);
    if (!m_detecting)
        return m_flags;
    if (flags)
        applyLocked(*flags);
    return flags;
}

ReachabilityFlags ReachabilitySource::flagsForInterfaces(const std::vector<NetworkInterfaceAddress>& interfaces)
{
    // One match is enough. Loopback plus an interface that is up with only a link-local IPv6
    // address gives 0; an IPv4 address on that interface turns the answer into
    // kReachabilityReachable.
    for (const auto& interface : interfaces) {
        if (interface.up && !interface.loopback && interface.routable)
            return kReachabilityReachable;
    }
    return 0;
}

uint64_t ReachabilitySource::addListener(Listener listener)
{
    std::lock_guard lock(m_mutex);
    uint64_t id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void ReachabilitySource::removeListener(uint64_t id)
{
    Listener removed;
    {
        // applyLocked calls listeners under this lock, so taking it waits for an announcement in
        // progress.
        std::lock_guard lock(m_mutex);
        auto it = m_listeners.find(id);
        if (it == m_listeners.end())
            return;
        removed = std::move(it->second);
        m_listeners.erase(it);
    }
    // What the listener captured is released here, outside the lock.
}

void ReachabilitySource::applyLocked(ReachabilityFlags flags)
{
    // m_flags starts empty, and an empty optional differs from any value, so the first answer is
    // announced even when it is 0.
    if (m_flags == flags)
        return;
    m_flags = flags;
    for (const auto& [id, listener] : m_listeners)
        listener(flags);
}

// Owned by the reference and held weakly by posted deliveries, which can thus outlive the
// reference and find it gone.
struct Reachability::State {
    Callback callback;
    // The number of the current schedule, 0 while unscheduled. Changes posted
    // under an older number are stale.
    uint64_t schedule = 0;
};

Reachability::Reachability()
    : m_state(std::make_shared<State>())
{
}

std::unique_ptr<Reachability> Reachability::createWithAddress(const sockaddr* address)
{
    if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
        return nullptr;
    return std::unique_ptr<Reachability>(new Reachability);
}

std::unique_ptr<Reachability> Reachability::createForInternetAddress()
{
    sockaddr_in zeroAddress {};
    zeroAddress.sin_family = AF_INET;
    return createWithAddress(reinterpret_cast<const sockaddr*>(&zeroAddress));
}

std::unique_ptr<Reachability> Reachability::createWithName(const std::string& hostName)
{
    if (hostName.empty())
        return nullptr;
    return std::unique_ptr<Reachability>(new Reachability);
}

Reachability::~Reachability()
{
    unscheduleFromRunLoop();
}

std::optional<ReachabilityFlags> Reachability::flags() const
{
    return ReachabilitySource::shared().currentFlags();
}

void Reachability::setCallback(Callback callback)
{
    m_state->callback = std::move(callback);
}

bool Reachability::scheduleWithRunLoop(RunLoop& runLoop)
{
    if (m_state->schedule != 0)
        return false;
    const uint64_t schedule = s_nextSchedule.fetch_add(1);
    m_state->schedule = schedule;
    std::weak_ptr<State> weakState = m_state;
    m_listenerId = ReachabilitySource::shared().addListener([&runLoop, weakState, schedule](ReachabilityFlags flags) {
        runLoop.post([weakState, schedule, flags] { deliver(weakState, schedule, flags); });
    });
    // The system has no change notification here, so it is asked again
    // regularly; while the flags are fixed the refresh does nothing.
    m_pollTimer = runLoop.scheduleTimer(kSystemPollInterval, TimerRepeat::Repeating,
        [](Timer&) { ReachabilitySource::shared().refresh(); });
    return true;
}

void Reachability::unscheduleFromRunLoop()
{
    if (m_state->schedule == 0)
        return;
    // Makes posted deliveries stale. If a change was posted under schedule 5 and the reference is
    // then scheduled again as 6, deliver compares 5 with 6 and drops it.
    m_state->schedule = 0;
    ReachabilitySource::shared().removeListener(m_listenerId);
    m_listenerId = 0;
    if (m_pollTimer)
        m_pollTimer->invalidate();
    m_pollTimer.reset();
}

void Reachability::deliver(const std::weak_ptr<State>& weakState, uint64_t schedule, ReachabilityFlags flags)
{
    auto state = weakState.lock();
    if (!state || state->schedule != schedule || !state->callback)
        return;
    // A copy, so that the callback may replace itself or destroy the
    // reference while it runs.
    Callback callback = state->callback;
    // Lets go of the state before the call, so that a callback that destroys the reference frees
    // the state with it.
    state.reset();
    callback(flags);
}

NetworkReachabilityStatus networkReachabilityStatus(ReachabilityFlags flags)
{
    if (!(flags & kReachabilityReachable))
        return NetworkReachabilityStatus::NotReachable;
    // Reachable with ConnectionRequired (2 + 4 = 6) is NotReachable; adding ConnectionOnDemand
    // (38) makes it ReachableViaWiFi, and adding InterventionRequired to that (54) makes it
    // NotReachable again.
    if (flags & kReachabilityConnectionRequired) {
        const bool automatic = flags & (kReachabilityConnectionOnDemand | kReachabilityConnectionOnTraffic);
        if (!automatic || (flags & kReachabilityInterventionRequired))
            return NetworkReachabilityStatus::NotReachable;
    }
    if (flags & kReachabilityIsWWAN)
        return NetworkReachabilityStatus::ReachableViaWWAN;
    return NetworkReachabilityStatus::ReachableViaWiFi;
}

NetworkReachabilityStatus currentNetworkReachabilityStatus()
{
    // While detecting, this lists the interfaces anew and may announce a change to the listeners.
    auto flags = ReachabilitySource::shared().currentFlags();
    return flags ? networkReachabilityStatus(*flags) : NetworkReachabilityStatus::NotReachable;
}

} // namespace foundation
