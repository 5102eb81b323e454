#include "engine/base/MemoryUsageInfo.h"

#include "os/foundation/SystemLog.h"

#include <fstream>
#include <unistd.h>

namespace ostrel {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double residentMemoryMiB()
{
    // The second field of statm is the resident set in pages.
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? static_cast<double>(resident) * static_cast<double>(pageSize) / kMiB : 0;
}

} // namespace

MemoryUsageInfo::MemoryUsageInfo()
    : MemoryUsageInfo(getTotalMemorySize(), residentMemoryMiB)
{
}

MemoryUsageInfo::MemoryUsageInfo(double totalMemoryMiB, UsedMemoryReader usedMemory)
    : m_totalMemory(totalMemoryMiB)
    , m_usedMemory(std::move(usedMemory))
{
    m_observer = foundation::NotificationCenter::defaultCenter().addObserver(kMemoryWarningNotification,
        [this](const foundation::Notification&) { handleMemoryWarning(); });
}

MemoryUsageInfo::~MemoryUsageInfo()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_observer);
}

double MemoryUsageInfo::getTotalMemorySize()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<double>(pages) * static_cast<double>(pageSize) / kMiB;
}

double MemoryUsageInfo::usedMemory() const
{
    return m_usedMemory ? m_usedMemory() : 0;
}

bool MemoryUsageInfo::lowMemory()
{
    if (!m_lowMemory && m_didReceiveMemoryWarning) {
        m_lowMemory = true;
        foundation::systemLog("_lowMemory = true;");
        m_didReceiveMemoryWarning = false;
    } else if (m_lowMemory && m_didReceiveMemoryWarning) {
        // A warning that arrives while low keeps the state low for this check
        // and is then spent; were it left pending, the state could never
        // recover and the texture cache would stay starved for good.
        m_didReceiveMemoryWarning = false;
    } else if (m_lowMemory && usedMemory() < kRecoveryShare * m_totalMemory) {
        m_lowMemory = false;
        foundation::systemLog("_lowMemory = false;");
    }
    return m_lowMemory;
}

} // namespace ostrel
