#include "tools/standin-server/Server.h"

#include "tools/standin-server/Session.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <memory>

namespace standin {

using boost::asio::ip::tcp;

struct Server::Listener {
    Listener(const Router& router, RequestLog& log)
        : router(router)
        , log(log)
    {
    }

    void accept()
    {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec == boost::asio::error::operation_aborted || !acceptor.is_open())
                return;
            if (!ec)
                std::make_shared<Session>(std::move(socket), router, log)->start();
            // A failed accept (a client that gave up, too many open files)
            // ends only that connection; the listener keeps going.
            accept();
        });
    }

    // Declared first so that it is destroyed last: pending sessions are
    // destroyed with it and must still find the sockets' services.
    boost::asio::io_context context{1};
    tcp::acceptor acceptor{context};
    const Router& router;
    RequestLog& log;
    std::uint16_t port = 0;
};

Server::Server(const Router& router, RequestLog& log)
    : m_listener(std::make_unique<Listener>(router, log))
{
}

Server::~Server() = default;

std::error_code Server::listen(std::uint16_t port)
{
    tcp::acceptor& acceptor = m_listener->acceptor;
    const tcp::endpoint endpoint{boost::asio::ip::address_v4::loopback(), port};
    boost::system::error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (!ec)
        m_listener->port = acceptor.local_endpoint(ec).port();
    if (ec) {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        return ec;
    }
    m_listener->accept();
    return {};
}

std::uint16_t Server::port() const
{
    return m_listener->port;
}

void Server::run()
{
    m_listener->context.run();
}

void Server::stop()
{
    m_listener->context.stop();
}

boost::asio::io_context& Server::context()
{
    return m_listener->context;
}

} // namespace standin
