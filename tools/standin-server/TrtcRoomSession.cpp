/*
 * Runs one WebSocket client link as a chain of asynchronous steps: the handshake leads into a read
 * loop, and each message is handed to the service before the next read starts. Replies and frames
 * delivered from other threads meet in one queue, written one frame at a time. The queue and the
 * flags have no lock, because the calls open to other threads post their work to the stream's
 * executor. Pending handlers hold shared pointers, so the session is destroyed once none remains.
 */
#include "tools/standin-server/TrtcRoomSession.h"

#include "tools/standin-server/TrtcRoomService.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include <nlohmann/json.hpp>

#include <utility>

namespace standin {

namespace websocket = boost::beast::websocket;

namespace {

// Sound frames waiting for a slow client beyond this are dropped, oldest
// first: late sound is worth nothing.
constexpr size_t kMaxQueuedSound = 50;

} // namespace

TrtcRoomSession::TrtcRoomSession(boost::beast::tcp_stream stream, std::shared_ptr<TrtcRoomService> service)
    : m_ws(std::move(stream))
    , m_service(std::move(service))
{
}

TrtcRoomSession::~TrtcRoomSession()
{
    // Also covers a link whose handshake failed. The service may already have heard of the end
    // from drop or onRead, so sessionEnded has to tolerate repeats.
    m_service->sessionEnded(*this);
}

void TrtcRoomSession::start(Request request)
{
    boost::beast::get_lowest_layer(m_ws).expires_never();
    m_ws.set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
    m_ws.async_accept(request, [self = shared_from_this()](boost::beast::error_code ec) { self->onAccept(ec); });
}

void TrtcRoomSession::deliver(const nlohmann::json& frame)
{
    // Serialised on the caller's thread, so the frame need not outlive the call. The replace
    // handler substitutes invalid UTF-8, where the default would throw.
    Outgoing outgoing { false, frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) };
    boost::asio::post(m_ws.get_executor(),
        [self = shared_from_this(), outgoing = std::move(outgoing)]() mutable { self->queueWrite(std::move(outgoing)); });
}

void TrtcRoomSession::deliverBinary(std::string data)
{
    boost::asio::post(m_ws.get_executor(), [self = shared_from_this(), data = std::move(data)]() mutable {
        self->queueWrite({ true, std::move(data) });
    });
}

void TrtcRoomSession::drop()
{
    boost::asio::post(m_ws.get_executor(), [self = shared_from_this()] {
        if (self->m_ended)
            return;
        self->m_ended = true;
        // The service forgets the link now; the read that fails next finds
        // nothing left to do.
        self->m_service->sessionEnded(*self);
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(self->m_ws).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        // Closing cancels the pending read, whose handler then releases its hold on the session.
        boost::beast::get_lowest_layer(self->m_ws).socket().close(ignored);
    });
}

void TrtcRoomSession::onAccept(boost::beast::error_code ec)
{
    if (ec)
        return;
    read();
}

void TrtcRoomSession::read()
{
    m_ws.async_read(m_buffer, [self = shared_from_this()](boost::beast::error_code ec, std::size_t) { self->onRead(ec); });
}

void TrtcRoomSession::onRead(boost::beast::error_code ec)
{
    if (ec) {
        m_ended = true;
        m_service->sessionEnded(*this);
        return;
    }
    const bool binary = m_ws.got_binary();
    std::string data = boost::beast::buffers_to_string(m_buffer.data());
    // The next read appends to this buffer, so the message just copied has to be removed first.
    m_buffer.consume(m_buffer.size());
    if (binary) {
        m_service->relayAudio(*this, data);
    } else {
        // With exceptions off, malformed text becomes a discarded value, which answer receives
        // like any request.
        const nlohmann::json request = nlohmann::json::parse(data, nullptr, false);
        nlohmann::json reply = m_service->answer(shared_from_this(), request);
        // Queued directly, so the reply goes ahead of frames that deliver posts to this session
        // during answer.
        if (!reply.is_null())
            queueWrite({ false, reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) });
    }
    read();
}

void TrtcRoomSession::queueWrite(Outgoing frame)
{
    if (m_ended)
        return;
    if (frame.binary) {
        size_t queued = 0;
        // Text frames are neither counted nor dropped. With 50 sound frames queued, the oldest one
        // not being written goes and the new one brings the count back to 50.
        for (const Outgoing& waiting : m_outgoing)
            queued += waiting.binary ? 1 : 0;
        // The frame being written (the front) stays.
        if (queued >= kMaxQueuedSound) {
            for (auto it = m_outgoing.begin() + (m_writing ? 1 : 0); it != m_outgoing.end(); ++it) {
                if (it->binary) {
                    m_outgoing.erase(it);
                    break;
                }
            }
        }
    }
    m_outgoing.push_back(std::move(frame));
    if (!m_writing)
        writeNext();
}

void TrtcRoomSession::writeNext()
{
    if (m_outgoing.empty()) {
        m_writing = false;
        return;
    }
    m_writing = true;
    // The flag applies to the next message written, so it is set for each frame.
    m_ws.binary(m_outgoing.front().binary);
    m_ws.async_write(boost::asio::buffer(m_outgoing.front().data),
        [self = shared_from_this()](boost::beast::error_code ec, std::size_t) { self->onWrite(ec); });
}

void TrtcRoomSession::onWrite(boost::beast::error_code ec)
{
    // The write's buffer pointed into the front element, which therefore stays queued until
    // completion.
    m_outgoing.pop_front();
    if (ec) {
        m_ended = true;
        m_outgoing.clear();
        m_writing = false;
        return;
    }
    writeNext();
}

} // namespace standin
