#pragma once

#include "tools/standin-server/Response.h"

#include <functional>
#include <string_view>
#include <utility>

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

// A mount that hands each request to a function: the way one service object
// answers under several prefixes, or answers one prefix with one of its
// entries. The function follows handle()'s rules.
class ServiceFunction final : public Service {
public:
    using Function = std::function<Response(const Request& request, std::string_view subPath)>;

    explicit ServiceFunction(Function function)
        : m_function(std::move(function))
    {
    }
    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override
    {
        return m_function(request, subPath);
    }

private:
    Function m_function;
};

} // namespace standin
