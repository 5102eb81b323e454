#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace foundation {

class SerialQueue;

// Receives a WebSocketClient's events, one at a time, on the delegate queue
// that was given with it. Methods must not throw.
class WebSocketClientDelegate {
public:
    virtual ~WebSocketClientDelegate() = default;

    // The opening handshake has completed; messages may flow.
    virtual void webSocketDidOpen() = 0;
    virtual void webSocketDidReceiveText(const std::string& text) = 0;
    virtual void webSocketDidReceiveBinary(const std::vector<uint8_t>& data) = 0;
    // The connection could not be made or broke off (refused, name not found,
    // a certificate that does not verify, a reset). No close event follows a
    // failure: it is the client's last event.
    virtual void webSocketDidFail(const std::string& message) = 0;
    // The connection has ended with a close handshake (clean) or was closed by
    // this side before it opened (code 1006, not clean). The client's last
    // event.
    virtual void webSocketDidClose(int code, const std::string& reason, bool clean) = 0;
};

// A WebSocket client for ws:// and wss:// URLs. Connections run on one I/O
// thread that all clients share, or, for a client made with
// IoThread::RaisedPriority, on a second one that only such clients share and
// that runs at a raised priority (see raiseCurrentThreadPriority): a link that
// carries live sound is then neither read nor written behind the other
// sockets' work, nor behind the ordinary threads of a busy machine. Events
// reach the delegate on the serial queue named with setDelegate, in the order
// they happened.
//
// wss:// connections verify the server: its certificate chain must lead to a
// certificate authority of the system's store and the certificate must name
// the URL's host. A server that fails either check is refused with a failure
// event; there is no way to switch the checks off.
//
// Methods may be called from any thread. Sending before the connection has
// opened or after it has closed is ignored. Messages sent before close() are
// written before the close frame; messages that arrive once the close frame
// has gone out are discarded while the client waits for the server's close.
class WebSocketClient {
public:
    // Close code sent by close() and the code reported when the connection is
    // closed before it opened.
    static constexpr int kCloseNormal = 1000;
    static constexpr int kCloseAbnormal = 1006;
    // The largest incoming message by default, and the failure message of a
    // connection that a larger one ended.
    static constexpr uint64_t kDefaultMaxMessageBytes = uint64_t { 16 } * 1024 * 1024;
    static constexpr const char* kMessageTooBig = "message too big";

    // The I/O thread a client's connections run on.
    enum class IoThread { Shared, RaisedPriority };

    // Parses nothing and connects nowhere yet; the URL is checked by open().
    explicit WebSocketClient(std::string url, IoThread ioThread = IoThread::Shared);
    // Stops delivering events, closes an open connection (waiting briefly for
    // the server's answer) and lets the connection go on the I/O thread,
    // waiting for that. After it returns no delegate method is called and
    // nothing more is queued on the delegate queue. May run on the delegate
    // queue, even inside a delegate method of this client; never on the
    // clients' I/O thread.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // The delegate is held weakly: a delegate that is gone receives nothing.
    // The queue is not owned and must outlive the client. An empty delegate
    // stops event delivery; events already queued check the delegate again
    // when they run.
    void setDelegate(std::weak_ptr<WebSocketClientDelegate> delegate, SerialQueue* queue);

    // The largest message the client takes in, in bytes (0: the default). A
    // longer message ends the connection with the failure kMessageTooBig.
    // Before open(); any thread.
    void setMaxMessageBytes(uint64_t bytes);

    // Starts connecting. A URL that is not ws:// or wss:// with a host, or a
    // second call, reports a failure (the second call: nothing). Any thread.
    void open();
    // Starts the close handshake (code 1000); before the connection is open
    // it abandons the attempt and reports a close with code 1006. Nothing once
    // closing or closed. Any thread.
    void close();
    // Queues a text frame (UTF-8) or a binary frame. Any thread.
    void sendText(std::string text);
    void sendBinary(std::vector<uint8_t> data);

    [[nodiscard]] const std::string& url() const { return m_url; }

    // Tests: the next step any connection runs on the I/O thread throws
    // `what`, as Asio does when the system runs out of resources.
    static void failNextIoStepForTesting(std::string what);

private:
    class Core;

    std::string m_url;
    std::shared_ptr<Core> m_core;
};

// The parts of a ws:// or wss:// URL the client connects with.
struct WebSocketUrl {
    bool secure = false;
    std::string host;   // without brackets for an IPv6 literal
    std::string port;   // "80" / "443" when the URL gives none
    std::string target; // path and query, "/" at least
    std::string hostHeader;
};

// Splits a WebSocket URL; false for any other scheme, a missing host or a
// port that is not a number from 1 to 65535. The scheme is matched without
// regard to case.
[[nodiscard]] bool parseWebSocketUrl(const std::string& url, WebSocketUrl& parts);

} // namespace foundation
