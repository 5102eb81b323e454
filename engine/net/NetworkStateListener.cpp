#include "engine/net/NetworkStateListener.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"

#include <cstdio>

namespace ostrel {
namespace {

std::unique_ptr<ReachabilityMonitor>& sharedMonitor()
{
    static std::unique_ptr<ReachabilityMonitor> monitor;
    return monitor;
}

char flagChar(foundation::ReachabilityFlags flags, foundation::ReachabilityFlags flag, char set)
{
    return (flags & flag) ? set : '-';
}

void logFlags(foundation::ReachabilityFlags flags)
{
    using namespace foundation;
    char line[64];
    // The system log ends every entry itself, so the line has no newline.
    std::snprintf(line, sizeof line, "Reachability Flag Status: %c%c %c%c%c%c%c%c%c",
        flagChar(flags, kReachabilityIsWWAN, 'W'),
        flagChar(flags, kReachabilityReachable, 'R'),
        flagChar(flags, kReachabilityTransientConnection, 't'),
        flagChar(flags, kReachabilityConnectionRequired, 'c'),
        flagChar(flags, kReachabilityConnectionOnTraffic, 'C'),
        flagChar(flags, kReachabilityInterventionRequired, 'i'),
        flagChar(flags, kReachabilityConnectionOnDemand, 'D'),
        flagChar(flags, kReachabilityIsLocalAddress, 'l'),
        flagChar(flags, kReachabilityIsDirect, 'd'));
    systemLog(line);
}

} // namespace

const char* networkStatusText(int status)
{
    switch (status) {
    case kNotReachable:
        return "NotReachable";
    case kReachableViaWWAN:
        return "ReachableViaWWAN";
    case kReachableViaWiFi:
        return "ReachableViaWiFi";
    default:
        return "Error";
    }
}

ReachabilityMonitor* ReachabilityMonitor::shared()
{
    return sharedMonitor().get();
}

void ReachabilityMonitor::install(std::unique_ptr<ReachabilityMonitor> monitor)
{
    // The old monitor is destroyed on return, after the new one is in place;
    // its reference is unscheduled with it, so its callback is not called
    // again.
    sharedMonitor().swap(monitor);
}

ReachabilityMonitor::ReachabilityMonitor(foundation::RunLoop& runLoop)
{
    m_reachability = foundation::Reachability::createForInternetAddress();
    m_reachability->setCallback([this](foundation::ReachabilityFlags flags) { reachabilityChanged(flags); });
    m_reachability->scheduleWithRunLoop(runLoop);
    if (auto flags = m_reachability->flags())
        m_status = statusForFlags(*flags);
}

ReachabilityMonitor::~ReachabilityMonitor() = default;

int ReachabilityMonitor::statusForFlags(foundation::ReachabilityFlags flags)
{
    using namespace foundation;
    logFlags(flags);
    if (!(flags & kReachabilityReachable))
        return kNotReachable;
    if (flags & kReachabilityIsWWAN)
        return kReachableViaWWAN;
    // A connection that comes up by itself when traffic or a request needs
    // it counts as there, unless the user has to do something first.
    if (!(flags & kReachabilityInterventionRequired)
        && (flags & (kReachabilityConnectionOnDemand | kReachabilityConnectionOnTraffic)))
        return kReachableViaWiFi;
    return (flags & kReachabilityConnectionRequired) ? kNotReachable : kReachableViaWiFi;
}

void ReachabilityMonitor::setCallback(Callback callback)
{
    m_callback = std::move(callback);
}

void ReachabilityMonitor::reachabilityChanged(foundation::ReachabilityFlags flags)
{
    int status = statusForFlags(flags);
    if (status == m_status)
        return;
    m_status = status;
    if (!m_callback)
        return;
    // Called through a copy and with no member touched afterwards: the
    // callback may replace itself or make a new listener, which destroys
    // this monitor.
    Callback callback = m_callback;
    callback(status);
}

NetworkStateListener::NetworkStateListener()
{
    ReachabilityMonitor::install(std::make_unique<ReachabilityMonitor>(foundation::RunLoop::main()));
}

int NetworkStateListener::getStatus() const
{
    auto* monitor = ReachabilityMonitor::shared();
    return monitor ? monitor->status() : kNotReachable;
}

void NetworkStateListener::setCallback(ReachabilityMonitor::Callback callback)
{
    if (auto* monitor = ReachabilityMonitor::shared())
        monitor->setCallback(std::move(callback));
}

} // namespace ostrel
