#include "os/host/DisplayRefresh.h"

#include "os/host/DisplayLink.h"

#include <algorithm>

namespace host {

DisplayRefresh& DisplayRefresh::main()
{
    static DisplayRefresh mainRefresh;
    return mainRefresh;
}

void DisplayRefresh::add(std::shared_ptr<DisplayLink> link)
{
    m_links.push_back(std::move(link));
}

void DisplayRefresh::refresh(std::chrono::steady_clock::time_point timestamp)
{
    std::erase_if(m_links, [](const auto& link) { return !link->isValid(); });
    // A callback may add links (they start with the next refresh) or drop
    // the last reference to its own link, so fire from a copy.
    auto links = m_links;
    for (auto& link : links)
        link->refresh(timestamp);
}

size_t DisplayRefresh::linkCount() const
{
    return std::count_if(m_links.begin(), m_links.end(), [](const auto& link) { return link->isValid(); });
}

} // namespace host
