#pragma once

#include "tools/standin-server/Response.h"

#include <string_view>

namespace standin {

// One stand-in service mounted on the router under a path prefix.
//
// handle() is called on the server's thread, one request at a time per
// connection (services shared by several connections must therefore tolerate
// being called for different connections in turn, never concurrently). It
// must not throw: a service answers every failure with a status response.
class Service {
public:
    virtual ~Service() = default;

    // subPath is the part of the target path after the mount prefix, still
    // percent-encoded, without query; it never starts with '/'.
    [[nodiscard]] virtual Response handle(const Request& request, std::string_view subPath) = 0;
};

} // namespace standin
