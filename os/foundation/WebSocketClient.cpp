#include "os/foundation/WebSocketClient.h"

#include "os/foundation/SerialQueue.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Thread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

namespace foundation {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(30);
constexpr auto kHandshakeTimeout = std::chrono::seconds(30);
// How long the destructor waits for an open connection's close handshake.
constexpr auto kCloseWaitOnDestroy = std::chrono::milliseconds(500);
// When the server breaks the protocol (a bad frame, text that is not UTF-8,
// a message over the limit), the stream sends a close frame and waits for
// the server to drop the connection, with no time limit of its own. A watch
// that looks every kWatchInterval ends such a connection after
// kPeerCloseWait.
constexpr auto kWatchInterval = std::chrono::seconds(1);
constexpr auto kPeerCloseWait = std::chrono::seconds(3);

// A failure the next guarded step of any connection throws, set by tests.
std::mutex g_plannedFailureMutex;
std::optional<std::string> g_plannedFailure;

void throwPlannedFailure()
{
    std::optional<std::string> what;
    {
        std::lock_guard lock(g_plannedFailureMutex);
        what.swap(g_plannedFailure);
    }
    if (what)
        throw std::runtime_error(*what);
}

bool startsWithNoCase(const std::string& text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// The one TLS client context of every wss:// connection. Loading the
// system's certificate store reads and parses a few hundred certificates
// (well over 100 ms), so it happens once per process, on the first secure
// connection's I/O thread, never for ws:// and never on the caller's thread.
// An SSL context may be shared by connections on any number of threads once
// it is set up. Without the store no server verifies and every wss://
// connection fails, which is the safe outcome.
asio::ssl::context& sharedClientTlsContext()
{
    static asio::ssl::context context = [] {
        asio::ssl::context made { asio::ssl::context::tls_client };
        beast::error_code ignored;
        made.set_default_verify_paths(ignored);
        made.set_verify_mode(asio::ssl::verify_peer, ignored);
        return made;
    }();
    return context;
}

// The I/O threads of the clients: one for all ordinary clients, and one at a
// raised priority for the clients that carry live sound. A thread of its own
// for each client would cost the caller a thread's creation (stack,
// mappings) per socket, which for a game opening a few hundred sockets in one
// frame is most of the frame. Each is started with its first client and kept
// for the process's life.
class WebSocketIoThread {
public:
    static asio::io_context& context(WebSocketClient::IoThread kind)
    {
        // Never destroyed: clients may be let go during exit.
        if (kind == WebSocketClient::IoThread::RaisedPriority) {
            static WebSocketIoThread* raised = new WebSocketIoThread(true);
            return raised->m_io;
        }
        static WebSocketIoThread* shared = new WebSocketIoThread(false);
        return shared->m_io;
    }

private:
    explicit WebSocketIoThread(bool raised)
    {
        std::thread([this, raised] {
            setCurrentThreadName(raised ? "ws.io.raised" : "ws.io");
            // Without the right to a higher priority it runs at the ordinary
            // one, like the shared thread.
            if (raised)
                raiseCurrentThreadPriority();
            run();
        }).detach();
    }

    void run()
    {
        // Every step of a connection catches what it throws and fails its own
        // connection; this is the last resort for anything else, which is
        // dropped while the thread goes on.
        for (;;) {
            try {
                m_io.run();
                return;
            } catch (const std::exception& error) {
                systemLog(std::string("WebSocket: an I/O handler failed: ") + error.what());
            }
        }
    }

    asio::io_context m_io { 1 };
    asio::executor_work_guard<asio::io_context::executor_type> m_work = asio::make_work_guard(m_io);
};

bool isPort(const std::string& text)
{
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int value = std::stoi(text);
    return value >= 1 && value <= 65535;
}

struct Outgoing {
    bool text = true;
    std::string bytes;
};

// What a connection reports; the client's core implements it. Called on the
// I/O thread, each connection ending with exactly one failed() or closed().
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void opened() = 0;
    virtual void receivedText(std::string text) = 0;
    virtual void receivedBinary(std::vector<uint8_t> data) = 0;
    virtual void failed(std::string message) = 0;
    virtual void closed(int code, std::string reason, bool clean) = 0;
};

class ConnectionBase {
public:
    virtual ~ConnectionBase() = default;
    virtual void start() = 0;
    virtual void send(Outgoing message) = 0;
    virtual void close() = 0;
    // Ends the connection without reporting anything: its client is going
    // away. Handlers still pending then find it finished.
    virtual void abandon() = 0;
};

using PlainStream = websocket::stream<beast::tcp_stream>;
using SecureStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// One connection attempt and its life, run entirely on the I/O thread. The
// stream type decides whether a TLS handshake comes between the TCP connect
// and the WebSocket handshake.
template <class Stream>
class Connection final : public ConnectionBase, public std::enable_shared_from_this<Connection<Stream>> {
public:
    template <class... StreamArgs>
    Connection(asio::io_context& io, EventSink& sink, WebSocketUrl url, uint64_t maxMessageBytes,
        StreamArgs&&... streamArgs)
        : m_resolver(io)
        , m_ws(io, std::forward<StreamArgs>(streamArgs)...)
        , m_watch(io)
        , m_sink(sink)
        , m_url(std::move(url))
    {
        m_ws.read_message_max(static_cast<std::size_t>(maxMessageBytes));
    }

    void start() override
    {
        guarded([&] {
            m_resolver.async_resolve(m_url.host, m_url.port,
                [self = this->shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                    self->guarded([&] { self->onResolve(ec, results); });
                });
        });
    }

    void send(Outgoing message) override
    {
        guarded([&] {
            if (m_state != State::Open || m_closeRequested)
                return;
            m_writes.push_back(std::move(message));
            if (!m_writing)
                writeNext();
        });
    }

    void close() override
    {
        guarded([&] {
            if (m_state == State::Connecting) {
                // Nothing has been exchanged yet, so there is no handshake to run.
                finish([&] { m_sink.closed(WebSocketClient::kCloseAbnormal, {}, false); });
                return;
            }
            if (m_state != State::Open || m_closeRequested)
                return;
            m_closeRequested = true;
            if (!m_writing)
                startClose();
        });
    }

    void abandon() override
    {
        finish([] { });
    }

private:
    enum class State { Connecting, Open, Finished };

    // Runs one step of the connection. Asio and Beast report a few failures
    // (resources exhausted, memory) only by throwing; such a step fails this
    // connection, so its client hears of it, and the I/O thread serves the
    // others on.
    template <class Step>
    void guarded(Step&& step)
    {
        try {
            throwPlannedFailure();
            step();
        } catch (const std::exception& error) {
            const std::string message = std::string("I/O failure: ") + error.what();
            systemLog("WebSocket: " + message);
            try {
                finish([&] { m_sink.failed(message); });
            } catch (const std::exception&) {
                // Reporting needs memory too; the log line above is all there is.
            }
        }
    }

    void onResolve(beast::error_code ec, const tcp::resolver::results_type& results)
    {
        if (m_state != State::Connecting)
            return;
        if (ec)
            return fail(ec);
        beast::get_lowest_layer(m_ws).expires_after(kConnectTimeout);
        beast::get_lowest_layer(m_ws).async_connect(results,
            [self = this->shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
                self->guarded([&] { self->onConnect(ec); });
            });
    }

    void onConnect(beast::error_code ec)
    {
        if (m_state != State::Connecting)
            return;
        if (ec)
            return fail(ec);
        if constexpr (std::is_same_v<Stream, SecureStream>) {
            auto& tls = m_ws.next_layer();
            // The certificate must also name the host we meant to reach; a
            // valid chain for some other name is refused.
            tls.set_verify_mode(asio::ssl::verify_peer);
            tls.set_verify_callback(asio::ssl::host_name_verification(m_url.host));
            beast::error_code addressError;
            asio::ip::make_address(m_url.host, addressError);
            if (addressError)
                SSL_set_tlsext_host_name(tls.native_handle(), m_url.host.c_str());
            tls.async_handshake(asio::ssl::stream_base::client,
                [self = this->shared_from_this()](beast::error_code ec) {
                    self->guarded([&] { self->onTransportReady(ec); });
                });
        } else {
            onTransportReady({});
        }
    }

    void onTransportReady(beast::error_code ec)
    {
        if (m_state != State::Connecting)
            return;
        if (ec)
            return fail(ec);
        beast::get_lowest_layer(m_ws).expires_never();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = kHandshakeTimeout;
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        m_ws.set_option(timeouts);
        m_ws.async_handshake(m_url.hostHeader, m_url.target,
            [self = this->shared_from_this()](beast::error_code ec) {
                self->guarded([&] { self->onHandshake(ec); });
            });
    }

    void onHandshake(beast::error_code ec)
    {
        if (m_state != State::Connecting)
            return;
        if (ec)
            return fail(ec);
        m_state = State::Open;
        m_sink.opened();
        read();
        watch();
    }

    // Notices a connection that the stream fails on its own (it is no longer
    // open though nobody asked to close it) and ends it once the server has
    // had kPeerCloseWait to drop it.
    void watch()
    {
        m_watch.expires_after(kWatchInterval);
        m_watch.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            self->guarded([&] { self->onWatch(ec); });
        });
    }

    void onWatch(beast::error_code ec)
    {
        if (ec || m_state != State::Open)
            return;
        if (m_ws.is_open() || m_closeRequested) {
            m_failingSince.reset();
        } else if (!m_failingSince) {
            m_failingSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - *m_failingSince >= kPeerCloseWait) {
            const std::string message = "protocol error: the server sent what WebSocket does not allow and kept the connection";
            return finish([&] { m_sink.failed(message); });
        }
        watch();
    }

    void read()
    {
        m_ws.async_read(m_readBuffer,
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                self->guarded([&] { self->onRead(ec); });
            });
    }

    void onRead(beast::error_code ec)
    {
        if (m_state != State::Open)
            return;
        if (ec == websocket::error::closed)
            return finishClosed();
        if (ec) {
            // Our own close handshake cancels the read; its completion reports.
            if (m_closeRequested && ec == asio::error::operation_aborted)
                return;
            return fail(ec);
        }
        const auto data = m_readBuffer.data();
        if (m_ws.got_text()) {
            m_sink.receivedText(beast::buffers_to_string(data));
        } else {
            const auto* begin = static_cast<const uint8_t*>(data.data());
            m_sink.receivedBinary(std::vector<uint8_t>(begin, begin + data.size()));
        }
        m_readBuffer.consume(m_readBuffer.size());
        read();
    }

    void writeNext()
    {
        m_writing = true;
        Outgoing& message = m_writes.front();
        m_ws.text(message.text);
        m_ws.async_write(asio::buffer(message.bytes),
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                self->guarded([&] { self->onWrite(ec); });
            });
    }

    void onWrite(beast::error_code ec)
    {
        m_writing = false;
        if (m_state != State::Open)
            return;
        if (ec)
            return fail(ec);
        m_writes.pop_front();
        if (!m_writes.empty())
            writeNext();
        else if (m_closeRequested)
            startClose();
    }

    void startClose()
    {
        m_ws.async_close(websocket::close_code::normal,
            [self = this->shared_from_this()](beast::error_code ec) {
                self->guarded([&] { self->onClose(ec); });
            });
    }

    void onClose(beast::error_code ec)
    {
        if (m_state != State::Open)
            return;
        if (ec && ec != websocket::error::closed)
            return fail(ec);
        finishClosed();
    }

    void finishClosed()
    {
        const websocket::close_reason& reason = m_ws.reason();
        const int code = reason.code == websocket::close_code::none ? 1005 : static_cast<int>(reason.code);
        const std::string text(reason.reason.data(), reason.reason.size());
        finish([&] { m_sink.closed(code, text, true); });
    }

    void fail(beast::error_code ec)
    {
        const std::string message = ec == websocket::error::message_too_big ? WebSocketClient::kMessageTooBig : ec.message();
        finish([&] { m_sink.failed(message); });
    }

    template <class Report>
    void finish(Report report)
    {
        if (m_state == State::Finished)
            return;
        m_state = State::Finished;
        m_writes.clear();
        beast::error_code ignored;
        m_watch.cancel();
        m_resolver.cancel();
        beast::get_lowest_layer(m_ws).socket().close(ignored);
        report();
    }

    tcp::resolver m_resolver;
    Stream m_ws;
    asio::steady_timer m_watch;
    std::optional<std::chrono::steady_clock::time_point> m_failingSince;
    beast::flat_buffer m_readBuffer;
    std::deque<Outgoing> m_writes;
    EventSink& m_sink;
    WebSocketUrl m_url;
    State m_state = State::Connecting;
    bool m_writing = false;
    bool m_closeRequested = false;
};

} // namespace

bool parseWebSocketUrl(const std::string& url, WebSocketUrl& parts)
{
    std::string rest;
    if (startsWithNoCase(url, "ws://")) {
        parts.secure = false;
        rest = url.substr(5);
    } else if (startsWithNoCase(url, "wss://")) {
        parts.secure = true;
        rest = url.substr(6);
    } else {
        return false;
    }
    const size_t pathStart = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, pathStart);
    std::string target = pathStart == std::string::npos ? std::string() : rest.substr(pathStart);
    target = target.substr(0, target.find('#'));
    if (target.empty() || target.front() == '?')
        target.insert(0, "/");
    if (authority.find('@') != std::string::npos)
        return false;
    std::string host = authority;
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return false;
            port = after.substr(1);
        }
    } else if (const size_t colon = authority.rfind(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty() || (!port.empty() && !isPort(port)) || (port.empty() && authority.back() == ':'))
        return false;
    parts.host = host;
    parts.port = port.empty() ? (parts.secure ? "443" : "80") : port;
    parts.target = target;
    parts.hostHeader = authority;
    return true;
}

// The client's shared state: the I/O thread and its context, the current
// connection, and the delegate with its queue. Events queued for the
// delegate hold the core, so it may outlive the client by a few blocks.
class WebSocketClient::Core final : public EventSink, public std::enable_shared_from_this<Core> {
public:
    Core(std::string url, IoThread ioThread)
        : m_url(std::move(url))
        , m_io(WebSocketIoThread::context(ioThread))
    {
    }

    ~Core() override = default;

    void setDelegate(std::weak_ptr<WebSocketClientDelegate> delegate, SerialQueue* queue)
    {
        std::lock_guard lock(m_mutex);
        m_delegate = std::move(delegate);
        m_queue = queue;
    }

    void setMaxMessageBytes(uint64_t bytes)
    {
        m_maxMessageBytes = bytes ? bytes : kDefaultMaxMessageBytes;
    }

    void open()
    {
        asio::post(m_io, [self = shared_from_this()] { self->openOnIo(); });
    }

    void close()
    {
        asio::post(m_io, [self = shared_from_this()] {
            if (self->m_connection)
                self->m_connection->close();
        });
    }

    void send(Outgoing message)
    {
        asio::post(m_io, [self = shared_from_this(), message = std::move(message)]() mutable {
            if (self->m_connection)
                self->m_connection->send(std::move(message));
        });
    }

    // Detaches the delegate, closes the connection and lets it go on the I/O
    // thread; once it returns no handler of this client runs any more.
    void shutdown()
    {
        {
            std::lock_guard lock(m_mutex);
            m_detached = true;
        }
        close();
        {
            std::unique_lock lock(m_endMutex);
            m_endChanged.wait_for(lock, kCloseWaitOnDestroy, [this] { return m_ended || !m_opened; });
        }
        std::promise<void> released;
        asio::post(m_io, [self = shared_from_this(), &released] {
            if (self->m_connection)
                self->m_connection->abandon();
            self->m_connection.reset();
            released.set_value();
        });
        released.get_future().wait();
    }

    // EventSink, on the I/O thread.
    void opened() override { deliver([](WebSocketClientDelegate& d) { d.webSocketDidOpen(); }); }
    void receivedText(std::string text) override
    {
        deliver([text = std::move(text)](WebSocketClientDelegate& d) { d.webSocketDidReceiveText(text); });
    }
    void receivedBinary(std::vector<uint8_t> data) override
    {
        deliver([data = std::move(data)](WebSocketClientDelegate& d) { d.webSocketDidReceiveBinary(data); });
    }
    void failed(std::string message) override
    {
        deliver([message = std::move(message)](WebSocketClientDelegate& d) { d.webSocketDidFail(message); });
        markEnded();
    }
    void closed(int code, std::string reason, bool clean) override
    {
        deliver([code, reason = std::move(reason), clean](WebSocketClientDelegate& d) { d.webSocketDidClose(code, reason, clean); });
        markEnded();
    }

private:
    void openOnIo()
    {
        {
            std::lock_guard lock(m_endMutex);
            if (m_opened)
                return;
            m_opened = true;
        }
        WebSocketUrl parts;
        if (!parseWebSocketUrl(m_url, parts)) {
            failed("unsupported WebSocket URL");
            return;
        }
        const uint64_t maxMessageBytes = m_maxMessageBytes;
        if (parts.secure)
            m_connection = std::make_shared<Connection<SecureStream>>(m_io, *this, std::move(parts), maxMessageBytes,
                sharedClientTlsContext());
        else
            m_connection = std::make_shared<Connection<PlainStream>>(m_io, *this, std::move(parts), maxMessageBytes);
        m_connection->start();
    }

    void deliver(std::function<void(WebSocketClientDelegate&)> event)
    {
        std::lock_guard lock(m_mutex);
        if (m_detached || !m_queue || m_delegate.expired())
            return;
        m_queue->async([self = shared_from_this(), event = std::move(event)] {
            std::shared_ptr<WebSocketClientDelegate> delegate;
            {
                std::lock_guard lock(self->m_mutex);
                if (!self->m_detached)
                    delegate = self->m_delegate.lock();
            }
            if (delegate)
                event(*delegate);
        });
    }

    void markEnded()
    {
        std::lock_guard lock(m_endMutex);
        m_ended = true;
        m_endChanged.notify_all();
    }

    const std::string m_url;
    std::atomic<uint64_t> m_maxMessageBytes = kDefaultMaxMessageBytes;

    std::mutex m_mutex; // guards the delegate, the queue and m_detached
    std::weak_ptr<WebSocketClientDelegate> m_delegate;
    SerialQueue* m_queue = nullptr;
    bool m_detached = false;

    std::mutex m_endMutex; // guards m_opened and m_ended
    std::condition_variable m_endChanged;
    bool m_opened = false;
    bool m_ended = false;

    asio::io_context& m_io;
    std::shared_ptr<ConnectionBase> m_connection; // I/O thread only
};

void WebSocketClient::failNextIoStepForTesting(std::string what)
{
    std::lock_guard lock(g_plannedFailureMutex);
    g_plannedFailure = std::move(what);
}

WebSocketClient::WebSocketClient(std::string url, IoThread ioThread)
    : m_url(std::move(url))
    , m_core(std::make_shared<Core>(m_url, ioThread))
{
}

WebSocketClient::~WebSocketClient()
{
    m_core->shutdown();
}

void WebSocketClient::setDelegate(std::weak_ptr<WebSocketClientDelegate> delegate, SerialQueue* queue)
{
    m_core->setDelegate(std::move(delegate), queue);
}

void WebSocketClient::setMaxMessageBytes(uint64_t bytes)
{
    m_core->setMaxMessageBytes(bytes);
}

void WebSocketClient::open()
{
    m_core->open();
}

void WebSocketClient::close()
{
    m_core->close();
}

void WebSocketClient::sendText(std::string text)
{
    m_core->send({true, std::move(text)});
}

void WebSocketClient::sendBinary(std::vector<uint8_t> data)
{
    m_core->send({false, std::string(data.begin(), data.end())});
}

} // namespace foundation
