/*
 * Exercises the server's WebSocket echo over real sockets: a blocking client connects to a
 * RunningServer, sends messages and compares what returns. The handshake's error is kept rather
 * than thrown, so one client class serves both the accepted and the declined target.
 */
#include "HttpTestClient.h"
#include "RunningServer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace standin::test {
namespace {

namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// A blocking WebSocket client on 127.0.0.1 for checking what the server
// sends back.
class EchoClient {
public:
    // A failed connect throws out of the constructor, while a failed handshake only fills m_error;
    // check handshakeError() before sending.
    EchoClient(std::uint16_t port, const std::string& target)
    {
        tcp::resolver resolver(m_io);
        boost::asio::connect(m_ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
        m_ws.handshake("127.0.0.1:" + std::to_string(port), target, m_error);
    }

    // Sends one message and reads one back: {text flag, payload}.
    std::pair<bool, std::string> roundTrip(bool text, const std::string& payload)
    {
        // The kind is a setting of the stream that stays until changed, so it is set before each
        // write.
        m_ws.text(text);
        m_ws.write(boost::asio::buffer(payload));
        boost::beast::flat_buffer buffer;
        m_ws.read(buffer);
        return {m_ws.got_text(), boost::beast::buffers_to_string(buffer.data())};
    }

    // Closes with `code` and reads until the server's close arrives.
    websocket::close_reason closeWith(websocket::close_code code)
    {
        // Performs the closing handshake; afterwards reason() holds the code from the server's
        // close frame, not the one sent here.
        m_ws.close(code);
        return m_ws.reason();
    }

    boost::beast::error_code handshakeError() const { return m_error; }

private:
    // Declared before m_ws, whose socket uses it, so it is built first and destroyed last.
    boost::asio::io_context m_io;
    websocket::stream<tcp::socket> m_ws{m_io};
    boost::beast::error_code m_error;
};

TEST(WebSocketEchoTest, EchoesEachMessageWithItsKindAndAnswersTheClose)
{
    RunningServer server{Router{}};
    ASSERT_TRUE(server.listening());
    EchoClient client(server.port(), "/ws/echo");
    ASSERT_FALSE(client.handshakeError()) << client.handshakeError().message();

    // The binary row gives its length because its first byte is zero and would otherwise end the
    // string at once.
    const struct {
        bool text;
        std::string payload;
    } cases[] = {
        {true, "hello"},
        {false, std::string("\x00\x01\xfe\xff", 4)},
        {true, ""},
        {false, std::string(70000, 'x')}, // longer than a 16-bit frame length
    };
    for (const auto& row : cases) {
        SCOPED_TRACE((row.text ? "text of " : "binary of ") + std::to_string(row.payload.size()) + " bytes");
        const auto [text, payload] = client.roundTrip(row.text, row.payload);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(payload, row.payload);
    }
    EXPECT_EQ(client.closeWith(websocket::close_code::going_away).code, websocket::close_code::going_away);
}

TEST(WebSocketEchoTest, OtherTargetsAndPlainRequestsAreAnsweredAsHttp)
{
    RunningServer server{Router{}};
    ASSERT_TRUE(server.listening());

    // The constructor returns normally here, since the server's plain HTTP answer to the upgrade
    // becomes upgrade_declined.
    EchoClient elsewhere(server.port(), "/ws/other");
    EXPECT_EQ(elsewhere.handshakeError(), websocket::error::upgrade_declined);

    HttpTestClient http(server.port());
    EXPECT_EQ(http.get("/ws/echo").result_int(), 404u);
}

} // namespace
} // namespace standin::test
