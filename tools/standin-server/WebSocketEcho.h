#pragma once

#include "tools/standin-server/Response.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <memory>
#include <string_view>

namespace standin {

// The path of the echo endpoint that the WebSocket tests connect to.
inline constexpr std::string_view kWebSocketEchoPath = "/ws/echo";

class Router;

// Takes over a connection whose request asks for a WebSocket upgrade to an
// endpoint this server offers (the echo, and the router's IM service when it
// has one), answers the handshake and serves the endpoint on the server's
// thread. Returns false, touching nothing, when the
// request is no upgrade or names no WebSocket endpoint; the caller then
// answers it as an ordinary request.
[[nodiscard]] bool handOverWebSocketUpgrade(boost::beast::tcp_stream& stream, Request& request, const Router& router);

// One echo connection: every text or binary message comes back unchanged and
// of the same kind; a close frame is answered with the same code. Lives as
// long as one of its asynchronous operations is pending, all of them on the
// server's thread.
class WebSocketEchoSession : public std::enable_shared_from_this<WebSocketEchoSession> {
public:
    explicit WebSocketEchoSession(boost::beast::tcp_stream stream);

    // Completes the handshake for the upgrade request, then echoes.
    void start(Request request);

private:
    void onAccept(boost::beast::error_code ec);
    void read();
    void onRead(boost::beast::error_code ec);
    void onWrite(boost::beast::error_code ec);

    boost::beast::websocket::stream<boost::beast::tcp_stream> m_ws;
    boost::beast::flat_buffer m_buffer;
};

} // namespace standin
