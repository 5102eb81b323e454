#pragma once

#include "tools/standin-server/Response.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <memory>

namespace standin {

class RequestLog;
class Router;

// One client connection: reads a request, lets the router answer it, writes
// the answer, and reads the next one while the client keeps the connection
// alive. Lives as long as one of its asynchronous operations is pending; all
// of them run on the server's thread. The router and the log must outlive
// the server's I/O context.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(boost::asio::ip::tcp::socket socket, const Router& router, RequestLog& log);

    void start();

private:
    void readRequest();
    void onRead(boost::beast::error_code ec);
    // Writes the answer, after the delay its service asked for (if any).
    void writeAfterDelay();
    void writeResponse();
    void onWrite(boost::beast::error_code ec);
    void close();

    boost::beast::tcp_stream m_stream;
    boost::beast::flat_buffer m_buffer;
    Request m_request;
    Response m_response; // kept here while it is being written
    boost::asio::steady_timer m_delay;
    const Router& m_router;
    RequestLog& m_log;
};

} // namespace standin
