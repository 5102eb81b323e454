#pragma once

#include "tools/standin-server/Service.h"

#include <memory>
#include <utility>

namespace standin {

// One mount of a service that several prefixes (or the router and a
// WebSocket endpoint) share.
class SharedMount final : public Service {
public:
    explicit SharedMount(std::shared_ptr<Service> service)
        : m_service(std::move(service))
    {
    }
    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override
    {
        return m_service->handle(request, subPath);
    }

private:
    std::shared_ptr<Service> m_service;
};

} // namespace standin
