#pragma once

#include "tools/standin-server/RequestLog.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/Server.h"

#include <cstdint>
#include <iostream>
#include <thread>

namespace standin::test {

// A Server on 127.0.0.1 at a free port, serving a router on its own thread
// from construction until destruction. Request lines are not logged.
class RunningServer {
public:
    explicit RunningServer(Router router)
        : m_router(std::move(router))
    {
        m_listenError = m_server.listen(0);
        if (!m_listenError)
            m_thread = std::thread([this] { m_server.run(); });
    }
    ~RunningServer()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    [[nodiscard]] bool listening() const { return !m_listenError; }
    [[nodiscard]] std::uint16_t port() const { return m_server.port(); }

private:
    Router m_router;
    RequestLog m_log{std::cerr, RequestLog::Verbosity::Quiet};
    Server m_server{m_router, m_log};
    std::error_code m_listenError;
    std::thread m_thread;
};

} // namespace standin::test
