#pragma once

#include "tools/standin-server/Response.h"
#include "tools/standin-server/Service.h"

#include <memory>
#include <string>
#include <vector>

namespace standin {

class ImService;
class TrtcRoomService;

// Hands each request to the service mounted under the longest prefix of its
// target path. Prefixes start and end with '/', so "/game/" matches
// "/game/a.png" but not "/gameplay". Requests no service takes get 404.
//
// Services are mounted before the server starts; route() is then read-only.
class Router {
public:
    // Mounts service under prefix. Returns false, mounting nothing, when the
    // prefix is malformed or already taken.
    [[nodiscard]] bool mount(std::string prefix, std::unique_ptr<Service> service);

    [[nodiscard]] Response route(const Request& request) const;

    // The IM service whose WebSocket endpoint the server offers; none by
    // default.
    void setImService(std::shared_ptr<ImService> service) { m_imService = std::move(service); }
    [[nodiscard]] const std::shared_ptr<ImService>& imService() const { return m_imService; }
    // The audio room service whose WebSocket endpoint the server offers.
    void setTrtcService(std::shared_ptr<TrtcRoomService> service) { m_trtcService = std::move(service); }
    [[nodiscard]] const std::shared_ptr<TrtcRoomService>& trtcService() const { return m_trtcService; }

private:
    struct Mount {
        std::string prefix;
        std::unique_ptr<Service> service;
    };

    std::vector<Mount> m_mounts; // longest prefix first
    std::shared_ptr<ImService> m_imService;
    std::shared_ptr<TrtcRoomService> m_trtcService;
};

} // namespace standin
