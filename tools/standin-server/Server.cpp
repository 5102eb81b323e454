#include "tools/standin-server/Server.h"

#include "tools/standin-server/Session.h"

#include <boost/asio/ip/address_v4.hpp>

#include <memory>

namespace standin {

using boost::asio::ip::tcp;

Server::Server(const Router& router, RequestLog& log)
    : m_router(router)
    , m_log(log)
{
}

boost::system::error_code Server::listen(std::uint16_t port)
{
    const tcp::endpoint endpoint{boost::asio::ip::address_v4::loopback(), port};
    boost::system::error_code ec;
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        m_acceptor.bind(endpoint, ec);
    if (!ec)
        m_acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (!ec)
        m_port = m_acceptor.local_endpoint(ec).port();
    if (ec) {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        return ec;
    }
    accept();
    return {};
}

void Server::run()
{
    m_context.run();
}

void Server::stop()
{
    m_context.stop();
}

void Server::accept()
{
    m_acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == boost::asio::error::operation_aborted || !m_acceptor.is_open())
            return;
        if (!ec)
            std::make_shared<Session>(std::move(socket), m_router, m_log)->start();
        // A failed accept (a client that gave up, too many open files) ends
        // only that connection; the listener keeps going.
        accept();
    });
}

} // namespace standin
