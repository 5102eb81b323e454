#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>

namespace standin {

class RequestLog;
class Router;

// The server core: listens on 127.0.0.1 only and gives every connection a
// Session on a single I/O thread (the thread that calls run()).
//
// The router and the log are borrowed and must outlive the server.
class Server {
public:
    Server(const Router& router, RequestLog& log);

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1:port; port 0 lets the system pick a free port, which
    // port() then reports. Call once, before run().
    [[nodiscard]] boost::system::error_code listen(std::uint16_t port);
    [[nodiscard]] std::uint16_t port() const { return m_port; }

    // Serves until stop(). Call from one thread.
    void run();

    // Ends run() promptly, dropping open connections. Safe from any thread,
    // and before run() has started (run() then returns at once).
    void stop();

    // For handlers that belong on the server's thread, such as signals.
    [[nodiscard]] boost::asio::io_context& context() { return m_context; }

private:
    void accept();

    // Declared first so that it is destroyed last: pending sessions are
    // destroyed with it and must still find the sockets' services.
    boost::asio::io_context m_context{1};
    boost::asio::ip::tcp::acceptor m_acceptor{m_context};
    const Router& m_router;
    RequestLog& m_log;
    std::uint16_t m_port = 0;
};

} // namespace standin
