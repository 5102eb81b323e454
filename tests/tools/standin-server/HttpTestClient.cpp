/*
 * Implements the blocking test client: the constructor connects, each send writes one request and
 * reads one reply on that same connection, and the destructor closes it. Errors are collected in
 * error codes and reported as test failures rather than thrown.
 */
#include "HttpTestClient.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <gtest/gtest.h>

namespace standin::test {

namespace http = boost::beast::http;
using boost::asio::ip::tcp;

HttpTestClient::HttpTestClient(std::uint16_t port)
{
    boost::beast::error_code ec;
    m_stream.socket().connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port), ec);
    if (ec)
        ADD_FAILURE() << "connect to 127.0.0.1:" << port << ": " << ec.message();
}

HttpTestClient::~HttpTestClient()
{
    // The error-code overload keeps close from throwing out of the destructor.
    boost::beast::error_code ignored;
    m_stream.socket().close(ignored);
}

Reply HttpTestClient::send(http::verb method, const std::string& target, const Headers& headers)
{
    http::request<http::empty_body> request{method, target, 11};
    request.set(http::field::host, "127.0.0.1");
    // set replaces a field, so a Host passed by the caller overrides the default one.
    for (const auto& [field, value] : headers)
        request.set(field, value);

    boost::beast::error_code ec;
    http::write(m_stream, request, ec);
    http::response_parser<http::string_body> parser;
    // A reply to HEAD announces a length but carries no body.
    parser.skip(method == http::verb::head);
    // The buffer is a member because a read may take in bytes beyond this reply, which the next
    // read needs.
    if (!ec)
        http::read(m_stream, m_buffer, parser, ec);
    if (ec) {
        ADD_FAILURE() << request.method_string() << " " << target << ": " << ec.message();
        return Reply{};
    }
    return parser.release();
}

bool HttpTestClient::serverClosed()
{
    char byte;
    boost::beast::error_code ec;
    // Blocks until the server sends or closes, and consumes a byte if one arrives.
    m_stream.socket().read_some(boost::asio::buffer(&byte, 1), ec);
    return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
}

std::string headerOf(const Reply& reply, http::field field)
{
    const auto value = reply[field];
    return std::string(value.data(), value.size());
}

} // namespace standin::test
