/*
 * Mounting keeps the table sorted by falling prefix length, so routing can simply take the first
 * prefix that matches.
 */
#include "tools/standin-server/Router.h"

#include <algorithm>

namespace standin {

bool Router::mount(std::string prefix, std::unique_ptr<Service> service)
{
    if (!service || prefix.empty() || prefix.front() != '/' || prefix.back() != '/')
        return false;
    // A second mount with the same prefix would sort behind the first and never be reached.
    const auto taken = std::any_of(m_mounts.begin(), m_mounts.end(), [&](const Mount& mount) { return mount.prefix == prefix; });
    if (taken)
        return false;
    m_mounts.push_back({std::move(prefix), std::move(service)});
    std::stable_sort(m_mounts.begin(), m_mounts.end(),
        [](const Mount& a, const Mount& b) { return a.prefix.size() > b.prefix.size(); });
    return true;
}

Response Router::route(const Request& request) const
{
    const std::string_view path = targetPath(request);
    for (const Mount& mount : m_mounts) {
        // Under "/game/", the target "/game/a.png" reaches its service as "a.png".
        if (path.starts_with(mount.prefix))
            return mount.service->handle(request, path.substr(mount.prefix.size()));
    }
    // Absolute-form and asterisk targets never reach a service either.
    return makeStatusResponse(request, http::status::not_found);
}

} // namespace standin
