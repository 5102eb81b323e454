#pragma once

// A loopback WebSocket server for tests that breaks the protocol: it greets
// every connection with one text message whose bytes are not UTF-8. Then it
// either takes part in the close the client starts (Behaviour::AnswersClose)
// or keeps the connection without reading a frame until the client drops it
// (Behaviour::KeepsConnection).

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace testsupport {

class InvalidTextWebSocketServer {
public:
    enum class Behaviour { AnswersClose, KeepsConnection };

    // The text frame's bytes: "ok" and three bytes that no UTF-8 text holds.
    static constexpr const char* kPayload = "ok\xff\xfe\xc3";

    explicit InvalidTextWebSocketServer(Behaviour behaviour)
        : m_behaviour(behaviour)
    {
        accept();
        m_thread = std::thread([this] { m_io.run(); });
    }
    ~InvalidTextWebSocketServer()
    {
        m_io.stop();
        m_thread.join();
    }
    InvalidTextWebSocketServer(const InvalidTextWebSocketServer&) = delete;
    InvalidTextWebSocketServer& operator=(const InvalidTextWebSocketServer&) = delete;

    std::uint16_t port() const { return m_acceptor.local_endpoint().port(); }

private:
    using Socket = boost::asio::ip::tcp::socket;
    using Stream = boost::beast::websocket::stream<Socket>;

    // One connection; kept alive by the handlers it has pending.
    struct Session : std::enable_shared_from_this<Session> {
        Session(Socket socket, Behaviour behaviour)
            : ws(std::move(socket))
            , behaviour(behaviour)
        {
        }

        void start()
        {
            ws.async_accept([self = shared_from_this()](boost::system::error_code ec) {
                if (ec)
                    return;
                self->ws.text(true);
                self->ws.async_write(boost::asio::buffer(std::string(kPayload)),
                    [self](boost::system::error_code ec, std::size_t) {
                        if (!ec)
                            self->afterGreeting();
                    });
            });
        }

        void afterGreeting()
        {
            if (behaviour == Behaviour::AnswersClose) {
                ws.async_read(buffer, [self = shared_from_this()](boost::system::error_code, std::size_t) {});
                return;
            }
            ws.next_layer().async_read_some(boost::asio::buffer(raw),
                [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                    if (!ec)
                        self->afterGreeting();
                });
        }

        Stream ws;
        Behaviour behaviour;
        boost::beast::flat_buffer buffer;
        std::array<char, 4096> raw {};
    };

    void accept()
    {
        m_acceptor.async_accept([this](boost::system::error_code ec, Socket socket) {
            if (ec)
                return;
            std::make_shared<Session>(std::move(socket), m_behaviour)->start();
            accept();
        });
    }

    Behaviour m_behaviour;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor { m_io, { boost::asio::ip::address_v4::loopback(), 0 } };
    std::thread m_thread;
};

} // namespace testsupport
