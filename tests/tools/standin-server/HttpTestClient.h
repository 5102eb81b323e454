#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace standin::test {

using Reply = boost::beast::http::response<boost::beast::http::string_body>;
using Headers = std::vector<std::pair<boost::beast::http::field, std::string>>;

// A blocking HTTP/1.1 client on one keep-alive connection to 127.0.0.1:port.
// An I/O failure is reported as a test failure and gives a reply with
// status 0.
class HttpTestClient {
public:
    explicit HttpTestClient(std::uint16_t port);
    ~HttpTestClient();

    [[nodiscard]] Reply send(boost::beast::http::verb method, const std::string& target, const Headers& headers = {});
    [[nodiscard]] Reply get(const std::string& target, const Headers& headers = {})
    {
        return send(boost::beast::http::verb::get, target, headers);
    }

    // Whether the server has closed the connection (reading gives end of
    // stream).
    [[nodiscard]] bool serverClosed();

private:
    boost::asio::io_context m_context;
    boost::beast::tcp_stream m_stream{m_context};
    boost::beast::flat_buffer m_buffer;
};

// The header's value as a std::string ("" when absent).
[[nodiscard]] std::string headerOf(const Reply& reply, boost::beast::http::field field);

} // namespace standin::test
