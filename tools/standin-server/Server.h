#pragma once

#include <cstdint>
#include <memory>
#include <system_error>

namespace boost::asio {
class io_context;
}

namespace standin {

class RequestLog;
class Router;

// The server core: listens on 127.0.0.1 only and gives every connection a
// Session on a single I/O thread (the thread that calls run()). Its sockets
// live in the source file, so the many programs and tests that run a server
// compile none of Asio.
//
// The router and the log are borrowed and must outlive the server.
class Server {
public:
    Server(const Router& router, RequestLog& log);
    ~Server();

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1:port; port 0 lets the system pick a free port, which
    // port() then reports. Call once, before run().
    [[nodiscard]] std::error_code listen(std::uint16_t port);
    [[nodiscard]] std::uint16_t port() const;

    // Serves until stop(). Call from one thread.
    void run();

    // Ends run() promptly, dropping open connections. Safe from any thread,
    // and before run() has started (run() then returns at once).
    void stop();

    // For handlers that belong on the server's thread, such as signals.
    [[nodiscard]] boost::asio::io_context& context();

private:
    struct Listener;
    std::unique_ptr<Listener> m_listener;
};

} // namespace standin
