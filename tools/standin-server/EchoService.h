#pragma once

#include "tools/standin-server/Service.h"

#include <string_view>

namespace standin {

// The prefix under which the server mounts its echo service.
inline constexpr std::string_view kEchoPrefix = "/echo/";

// Answers every method but GET and HEAD (POST, PUT, DELETE, PATCH, OPTIONS and
// methods of the client's own) with the request's own body and content type,
// and the method as it arrived in the header "X-Echo-Method", so that clients
// can check what they sent. GET and HEAD get 405.
class EchoService final : public Service {
public:
    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override;
};

} // namespace standin
