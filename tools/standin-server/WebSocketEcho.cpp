#include "tools/standin-server/WebSocketEcho.h"

#include "tools/standin-server/ImService.h"
#include "tools/standin-server/ImSession.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/TrtcRoomService.h"
#include "tools/standin-server/TrtcRoomSession.h"

#include <boost/beast/websocket/rfc6455.hpp>

#include <chrono>
#include <utility>

namespace standin {

namespace websocket = boost::beast::websocket;

bool handOverWebSocketUpgrade(boost::beast::tcp_stream& stream, Request& request, const Router& router)
{
    if (!websocket::is_upgrade(request))
        return false;
    const std::string_view path = targetPath(request);
    if (path == kWebSocketEchoPath) {
        std::make_shared<WebSocketEchoSession>(std::move(stream))->start(std::move(request));
        return true;
    }
    if (path == kImWebSocketPath && router.imService()) {
        std::make_shared<ImSession>(std::move(stream), router.imService())->start(std::move(request));
        return true;
    }
    if (path == kTrtcWebSocketPath && router.trtcService()) {
        std::make_shared<TrtcRoomSession>(std::move(stream), router.trtcService())->start(std::move(request));
        return true;
    }
    return false;
}

WebSocketEchoSession::WebSocketEchoSession(boost::beast::tcp_stream stream)
    : m_ws(std::move(stream))
{
}

void WebSocketEchoSession::start(Request request)
{
    // The HTTP session's time limit no longer applies; the WebSocket's own
    // timeouts (handshake and close) take over, and an idle echo connection
    // stays open until the client closes it.
    boost::beast::get_lowest_layer(m_ws).expires_never();
    m_ws.set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
    m_ws.async_accept(request, [self = shared_from_this()](boost::beast::error_code ec) { self->onAccept(ec); });
}

void WebSocketEchoSession::onAccept(boost::beast::error_code ec)
{
    // A failed handshake has already been answered (or the peer is gone).
    if (ec)
        return;
    read();
}

void WebSocketEchoSession::read()
{
    m_ws.async_read(m_buffer, [self = shared_from_this()](boost::beast::error_code ec, std::size_t) { self->onRead(ec); });
}

void WebSocketEchoSession::onRead(boost::beast::error_code ec)
{
    // A close frame (answered by the stream itself), a reset or the server
    // stopping all end the connection.
    if (ec)
        return;
    m_ws.text(m_ws.got_text());
    m_ws.async_write(m_buffer.data(), [self = shared_from_this()](boost::beast::error_code ec, std::size_t) { self->onWrite(ec); });
}

void WebSocketEchoSession::onWrite(boost::beast::error_code ec)
{
    if (ec)
        return;
    m_buffer.consume(m_buffer.size());
    read();
}

} // namespace standin
