#include "tools/standin-server/Session.h"

#include "tools/standin-server/HttpDate.h"
#include "tools/standin-server/RequestLog.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/WebSocketEcho.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <charconv>
#include <chrono>
#include <ctime>
#include <utility>

namespace standin {

Session::Session(boost::asio::ip::tcp::socket socket, const Router& router, RequestLog& log)
    : m_stream(std::move(socket))
    , m_delay(m_stream.get_executor())
    , m_router(router)
    , m_log(log)
{
}

void Session::start()
{
    readRequest();
}

void Session::readRequest()
{
    m_request = {};
    http::async_read(m_stream, m_buffer, m_request,
        [self = shared_from_this()](boost::beast::error_code ec, std::size_t) { self->onRead(ec); });
}

void Session::onRead(boost::beast::error_code ec)
{
    // The client closing between requests is the normal end of a
    // connection; a malformed request or a reset ends it as well, since
    // nothing after an unreadable request can be trusted to line up.
    if (ec) {
        close();
        return;
    }
    // A WebSocket endpoint takes the connection over; this session ends.
    if (handOverWebSocketUpgrade(m_stream, m_request, m_router))
        return;
    m_response = m_router.route(m_request);
    m_log.record({m_request.method_string().data(), m_request.method_string().size()}, targetPath(m_request),
        statusOf(m_response));
    writeAfterDelay();
}

void Session::writeAfterDelay()
{
    auto* message = std::get_if<StringResponse>(&m_response);
    const auto field = message ? message->find(kDelayField) : http::fields::const_iterator {};
    if (!message || field == message->end()) {
        writeResponse();
        return;
    }
    unsigned long milliseconds = 0;
    const std::string_view text(field->value().data(), field->value().size());
    std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    message->erase(field);
    // A timer instead of a sleep: the server's one thread goes on serving
    // the other connections meanwhile.
    m_delay.expires_after(std::chrono::milliseconds(milliseconds));
    m_delay.async_wait([self = shared_from_this()](boost::beast::error_code ec) {
        if (ec) {
            self->close();
            return;
        }
        self->writeResponse();
    });
}

void Session::writeResponse()
{
    std::visit(
        [this](auto& message) {
            message.set(http::field::date, formatHttpDate(std::time(nullptr)));
            http::async_write(m_stream, message,
                [self = shared_from_this()](boost::beast::error_code ec, std::size_t) { self->onWrite(ec); });
        },
        m_response);
}

void Session::onWrite(boost::beast::error_code ec)
{
    const bool lastOne = std::visit([](const auto& message) { return message.need_eof(); }, m_response);
    // Drop the answer now: a file answer holds the file open.
    m_response = StringResponse{};
    if (ec || lastOne) {
        close();
        return;
    }
    readRequest();
}

void Session::close()
{
    boost::beast::error_code ignored;
    m_stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    m_stream.socket().close(ignored);
}

} // namespace standin
