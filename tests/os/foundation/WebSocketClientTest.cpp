/*
 * Runs a WebSocketClient against servers living in the same process and compares the lines a
 * recording delegate collected with the sequence expected. The client does its network work on an
 * I/O thread of its own and hands events to a serial queue, where the delegate appends them under
 * a mutex. The test thread sleeps on a condition variable until enough have arrived. A test
 * creates the delegate before the client, opens the client, waits for a number of events and then
 * compares the list. The last test needs no connection and checks how URLs are split.
 */
#include "os/foundation/SerialQueue.h"
#include "os/foundation/WebSocketClient.h"

#include "support/InvalidTextWebSocketServer.h"
#include "tools/standin-server/RunningServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace foundation {
namespace {

using namespace std::chrono_literals;

// Long enough never to matter on a loaded machine; only a hang reaches it.
constexpr auto kPatience = 30s;

// Two lower-case digits per byte with nothing between them, so { 0x00, 0x01, 0x02, 0xff } becomes
// "000102ff". Empty data gives an empty string.
std::string hexOf(const std::vector<uint8_t>& data)
{
    std::string text;
    // Two digits and the terminating zero that snprintf writes.
    char byte[3];
    for (uint8_t value : data) {
        std::snprintf(byte, sizeof byte, "%02x", value);
        text += byte;
    }
    return text;
}

// Writes every event as one line, with the thread it arrived on.
class SocketRecordingDelegate : public WebSocketClientDelegate {
public:
    void webSocketDidOpen() override { record("open"); }
    void webSocketDidReceiveText(const std::string& text) override { record("text " + text); }
    void webSocketDidReceiveBinary(const std::vector<uint8_t>& data) override { record("binary " + hexOf(data)); }
    void webSocketDidFail(const std::string& message) override { record("fail " + message); }
    void webSocketDidClose(int code, const std::string& reason, bool clean) override
    {
        // The quotes keep an empty reason visible: a normal close reads "close 1000 '' clean".
        record("close " + std::to_string(code) + " '" + reason + "' " + (clean ? "clean" : "unclean"));
    }

    // Waits until `count` events have arrived; false on a hang.
    bool waitFor(size_t count)
    {
        // The count is the total since the recorder was made, not the number of new events. The
        // condition is tested before sleeping, so events that came before the call are counted
        // too. More than `count` may have arrived by the time this returns.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_events.size() >= count; });
    }
    std::vector<std::string> events()
    {
        // Returns a copy made under the lock, so a test can walk through it while the queue thread
        // goes on recording.
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    // Both lists grow under one lock, so entry i of m_threads is the thread that delivered entry i
    // of m_events.
    void record(std::string event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        m_threads.push_back(std::this_thread::get_id());
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::vector<std::thread::id> m_threads;
};

// Tests keep their client in a local variable, so it is destroyed before the delegate, queue and
// server held here.
class WebSocketClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.listening()); }

    std::string echoUrl() const { return "ws://127.0.0.1:" + std::to_string(m_server.port()) + "/ws/echo"; }

    // Hands over whatever `delegate` points to at this moment. A test that wants a fresh recorder
    // must replace the member before calling this. The client comes back unopened, leaving the
    // test to choose when events may start.
    std::unique_ptr<WebSocketClient> makeClient(const std::string& url)
    {
        auto client = std::make_unique<WebSocketClient>(url);
        client->setDelegate(delegate, &queue);
        return client;
    }

    // Serves two purposes: it tells which thread the queue runs on, and because sync() waits for
    // its turn in a serial queue, events queued earlier have been delivered when it returns.
    std::thread::id queueThread()
    {
        std::thread::id id;
        queue.sync([&] { id = std::this_thread::get_id(); });
        return id;
    }

    standin::test::RunningServer m_server{standin::Router{}};
    SerialQueue queue{"test.websocket"};
    std::shared_ptr<SocketRecordingDelegate> delegate = std::make_shared<SocketRecordingDelegate>();
};

TEST_F(WebSocketClientTest, EchoesTextAndBinaryMessagesInOrderOnTheDelegateQueue)
{
    auto client = makeClient(echoUrl());
    client->open();
    ASSERT_TRUE(delegate->waitFor(1));
    client->sendText("hello");
    client->sendBinary({0x00, 0x01, 0x02, 0xff});
    // Two characters of three UTF-8 bytes each, to show that text beyond ASCII comes back byte for
    // byte.
    client->sendText("\xe4\xbd\xa0\xe5\xa5\xbd");
    // An empty message is still a message: it must come back as an event of its own, recorded as
    // "text " with nothing after the space.
    client->sendText("");
    // Echoes that arrive after our close frame went out are discarded by
    // the close handshake, so the close waits for them.
    ASSERT_TRUE(delegate->waitFor(5)) << ::testing::PrintToString(delegate->events());
    client->close();
    ASSERT_TRUE(delegate->waitFor(6)) << ::testing::PrintToString(delegate->events());

    const std::vector<std::string> expected = {
        "open", "text hello", "binary 000102ff", "text \xe4\xbd\xa0\xe5\xa5\xbd", "text ", "close 1000 '' clean",
    };
    EXPECT_EQ(delegate->events(), expected);
    // Delivery must happen on the queue's thread, not on the I/O thread or the one that called
    // open().
    const std::thread::id queueId = queueThread();
    for (const std::thread::id& id : delegate->threads())
        EXPECT_EQ(id, queueId);
}

// The limit itself is still allowed: with 1000 set, the text of 1000 bytes comes back whole, while
// the binary message of 1001 bytes ends the connection. The failure is the third event, after the
// echo.
TEST_F(WebSocketClientTest, AMessageOverTheLimitEndsTheConnectionWithItsOwnFailure)
{
    auto client = makeClient(echoUrl());
    client->setMaxMessageBytes(1000);
    client->open();
    ASSERT_TRUE(delegate->waitFor(1));
    client->sendText(std::string(1000, 'a'));
    client->sendBinary(std::vector<uint8_t>(1001, 7));
    ASSERT_TRUE(delegate->waitFor(3)) << ::testing::PrintToString(delegate->events());
    const std::vector<std::string> expected = { "open", "text " + std::string(1000, 'a'), "fail message too big" };
    EXPECT_EQ(delegate->events(), expected);
}

// A step that throws on the shared I/O thread (as Asio does when the system
// runs out of resources) fails its own connection, which hears it as a
// failure; the thread serves the next client on.
TEST_F(WebSocketClientTest, AStepThatThrowsFailsItsConnectionAndTheIoThreadGoesOn)
{
    auto client = makeClient(echoUrl());
    client->open();
    ASSERT_TRUE(delegate->waitFor(1));
    // The call names no client and so applies to the next step of the shared thread. Waiting for
    // "open" first keeps the connection's own set-up from using it up; the send below then
    // provides the step that throws.
    WebSocketClient::failNextIoStepForTesting("out of descriptors");
    client->sendText("lost");
    ASSERT_TRUE(delegate->waitFor(2)) << ::testing::PrintToString(delegate->events());
    EXPECT_EQ(delegate->events(), (std::vector<std::string> { "open", "fail I/O failure: out of descriptors" }));

    // A recorder of its own keeps the second connection's events apart from those of the first
    // client, which still exists.
    auto next = std::make_shared<SocketRecordingDelegate>();
    WebSocketClient second(echoUrl());
    second.setDelegate(next, &queue);
    second.open();
    ASSERT_TRUE(next->waitFor(1));
    second.sendText("heard");
    ASSERT_TRUE(next->waitFor(2)) << ::testing::PrintToString(next->events());
    EXPECT_EQ(next->events(), (std::vector<std::string> { "open", "text heard" }));
}

// Text that is not UTF-8 breaks the protocol: the connection fails at once
// when the server answers the close that follows, and after a short wait
// when it keeps the connection without a word.
TEST_F(WebSocketClientTest, TextThatIsNotUtf8FailsTheConnectionWhetherOrNotTheServerAnswersTheClose)
{
    using Behaviour = testsupport::InvalidTextWebSocketServer::Behaviour;
    const struct {
        Behaviour behaviour;
        const char* failure;
    } cases[] = {
        { Behaviour::AnswersClose, "fail The WebSocket frame payload was not valid utf8" },
        { Behaviour::KeepsConnection, "fail protocol error: the server sent what WebSocket does not allow" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.failure);
        testsupport::InvalidTextWebSocketServer server(row.behaviour);
        // A fresh recorder for each row, so that waitFor(2) doesn't count the events of the row
        // before.
        delegate = std::make_shared<SocketRecordingDelegate>();
        auto client = makeClient("ws://127.0.0.1:" + std::to_string(server.port()) + "/");
        client->open();
        ASSERT_TRUE(delegate->waitFor(2)) << ::testing::PrintToString(delegate->events());
        const std::vector<std::string> events = delegate->events();
        ASSERT_EQ(events.size(), 2u) << ::testing::PrintToString(events);
        EXPECT_EQ(events[0], "open");
        // rfind() with position 0 can match at the start alone, which makes this a test for a
        // prefix; what follows in the message is left open.
        EXPECT_EQ(events[1].rfind(row.failure, 0), 0u) << events[1];
    }
}

TEST_F(WebSocketClientTest, ConnectionsThatCannotBeMadeFailWithoutACloseEvent)
{
    // A port that was free a moment ago and has nothing listening now.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::address_v4::loopback(), 0});
    // The number has to be read while the acceptor is open, since a closed one has no local
    // endpoint to ask.
    const std::string closedPort = std::to_string(probe.local_endpoint().port());
    probe.close();

    const std::string port = std::to_string(m_server.port());
    const struct {
        std::string url;
        std::string why;
    } cases[] = {
        {"ws://127.0.0.1:" + closedPort + "/ws/echo", "nothing listens"},
        {"ws://127.0.0.1:" + port + "/no-such-endpoint", "the server refuses the upgrade"},
        {"http://127.0.0.1:" + port + "/ws/echo", "not a WebSocket URL"},
        {"ws://:80/", "no host"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.url + " (" + row.why + ")");
        delegate = std::make_shared<SocketRecordingDelegate>();
        auto client = makeClient(row.url);
        client->open();
        ASSERT_TRUE(delegate->waitFor(1));
        client.reset();
        queueThread(); // lets anything still queued arrive
        const auto events = delegate->events();
        // Exactly one event means that the failure was not followed by a close.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].rfind("fail ", 0), 0u) << events[0];
    }
}

// close() overtakes the connection attempt, so "open" is never heard and the text sent afterwards
// leaves no trace. The single event carries 1006, the code WebSocket reserves for a connection
// that ended without a close handshake.
TEST_F(WebSocketClientTest, ClosingBeforeTheConnectionOpensReportsAnAbnormalClose)
{
    auto client = makeClient(echoUrl());
    client->open();
    client->close();
    client->sendText("never sent");
    ASSERT_TRUE(delegate->waitFor(1));
    client.reset();
    queueThread();
    EXPECT_EQ(delegate->events(), (std::vector<std::string>{"close 1006 '' unclean"}));
}

TEST_F(WebSocketClientTest, NothingIsDeliveredOnceTheClientIsDestroyed)
{
    auto client = makeClient(echoUrl());
    client->open();
    ASSERT_TRUE(delegate->waitFor(1));
    // Enough messages that echoes are likely to be under way when the client goes.
    for (int i = 0; i < 50; ++i)
        client->sendText("message " + std::to_string(i));
    client.reset();
    // Counted after the destructor has returned: echoes recorded up to then are fine, but draining
    // the queue must add none.
    const size_t countAtDestruction = delegate->events().size();
    queueThread();
    EXPECT_EQ(delegate->events().size(), countAtDestruction);
}

TEST_F(WebSocketClientTest, ADelegateThatIsGoneHearsNothing)
{
    auto client = makeClient(echoUrl());
    // Observes the recorder without keeping it alive. The fixture's reference is dropped before
    // open(), so there is nobody left to hear the events that follow, and no list to compare at
    // the end.
    std::weak_ptr<SocketRecordingDelegate> watch = delegate;
    delegate.reset();
    client->open();
    client->close();
    client.reset();
    queueThread();
    EXPECT_TRUE(watch.expired());
}

// A TLS server on 127.0.0.1 whose certificate is signed by itself: valid for
// the address, but vouched for by no authority the system trusts.
class SelfSignedTlsServer {
public:
    // The accept is set up before the thread starts, because run() returns at once when it has
    // nothing to wait for. One connection is accepted and no further accept follows. Certificate
    // or key files that cannot be loaded make the constructor throw.
    SelfSignedTlsServer()
    {
        const std::string data = OSTREL_TEST_DATA_DIR;
        m_tls.use_certificate_chain_file(data + "/self-signed-127.0.0.1.crt");
        m_tls.use_private_key_file(data + "/self-signed-127.0.0.1.key", boost::asio::ssl::context::pem);
        m_acceptor.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
            if (ec)
                return;
            m_stream = std::make_unique<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>>(std::move(socket), m_tls);
            m_stream->async_handshake(boost::asio::ssl::stream_base::server,
                [this](boost::system::error_code ec) { m_handshakeSucceeded = !ec; });
        });
        m_thread = std::thread([this] { m_io.run(); });
    }
    ~SelfSignedTlsServer()
    {
        // Stopping comes before joining: if no client ever connected, run() would still be waiting
        // on the accept and the join would hang. The join in turn must end before the members the
        // thread uses are destroyed.
        m_io.stop();
        m_thread.join();
    }
    std::uint16_t port() const { return m_acceptor.local_endpoint().port(); }
    bool handshakeSucceeded() const { return m_handshakeSucceeded; }

private:
    boost::asio::io_context m_io;
    // Declared before m_stream, which refers to it, and so destroyed after it.
    boost::asio::ssl::context m_tls{boost::asio::ssl::context::tls_server};
    boost::asio::ip::tcp::acceptor m_acceptor{m_io, {boost::asio::ip::address_v4::loopback(), 0}};
    std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>> m_stream;
    // Written on the server's thread and read by the test, hence atomic. It stays false until a
    // handshake ends without an error.
    std::atomic<bool> m_handshakeSucceeded{false};
    std::thread m_thread;
};

TEST_F(WebSocketClientTest, SecureConnectionToAServerWithAnUntrustedCertificateIsRefused)
{
    SelfSignedTlsServer server;
    auto client = makeClient("wss://127.0.0.1:" + std::to_string(server.port()) + "/ws/echo");
    client->open();
    ASSERT_TRUE(delegate->waitFor(1));
    const auto events = delegate->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("fail "), std::string::npos) << events[0];
    EXPECT_NE(events[0].find("certificate verify failed"), std::string::npos) << events[0];
    EXPECT_FALSE(server.handshakeSucceeded());
}

TEST(WebSocketUrlTest, SplitsWebSocketUrls)
{
    // The defaults let a refused row give just the URL and false. The accepted rows show the
    // rules: the scheme may be in capitals, a missing port becomes 80 or 443, a missing path
    // becomes "/", and the fragment is dropped. The brackets of an IPv6 address stay in the Host
    // header but not in the host, and a port left to its default is not repeated in that header.
    const struct {
        const char* url;
        bool ok;
        bool secure = false;
        const char* host = "";
        const char* port = "";
        const char* target = "";
        const char* hostHeader = "";
    } cases[] = {
        {"ws://127.0.0.1:8080/ws/echo?a=1", true, false, "127.0.0.1", "8080", "/ws/echo?a=1", "127.0.0.1:8080"},
        {"WSS://example.com", true, true, "example.com", "443", "/", "example.com"},
        {"ws://example.com?x#frag", true, false, "example.com", "80", "/?x", "example.com"},
        {"ws://[::1]:9000/p", true, false, "::1", "9000", "/p", "[::1]:9000"},
        {"ws://host:0/", false},
        {"ws://host:70000/", false},
        {"ws://host:/", false},
        {"ws://user@host/", false},
        {"ws:///path", false},
        {"http://host/", false},
        {"ws:host", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.url);
        WebSocketUrl parts;
        ASSERT_EQ(parseWebSocketUrl(row.url, parts), row.ok);
        if (!row.ok)
            continue;
        EXPECT_EQ(parts.secure, row.secure);
        EXPECT_EQ(parts.host, row.host);
        EXPECT_EQ(parts.port, row.port);
        EXPECT_EQ(parts.target, row.target);
        EXPECT_EQ(parts.hostHeader, row.hostHeader);
    }
}

} // namespace
} // namespace foundation
