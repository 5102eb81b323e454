#pragma once

#include "tools/standin-server/Service.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// A mount of a service that a test or the program also keeps, to read what
// it received.
class SharedServiceMount final : public Service {
public:
    explicit SharedServiceMount(std::shared_ptr<Service> service)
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

// The bytes of standard padded Base64 text; nullopt for text that is not.
[[nodiscard]] std::optional<std::string> decodeBase64Text(std::string_view text);

// The SHA-256 digest of text in lower-case hex, as signatures and kept
// digests are written.
[[nodiscard]] std::string sha256Hex(std::string_view text);

} // namespace standin
