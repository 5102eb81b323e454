#pragma once

#include "os/foundation/WebSocketClient.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace foundation {
class SerialQueue;
}

namespace ostrel {

class WebSocketImpl;

// The platform side of a script's WebSocket: owns the platform client, is its
// delegate, and passes the client's events (which arrive on the delegate
// queue) to the bridge. Holds one counted reference to the bridge from
// creation until the connection's last event.
//
// Threads: made, opened, closed and sent on by the main thread; the delegate
// methods run on the delegate queue. The client is kept under a mutex, since
// either side may drop it.
class OstrelWebSocketIOS final : public foundation::WebSocketClientDelegate,
                                 public std::enable_shared_from_this<OstrelWebSocketIOS> {
public:
    // Makes the client for the URL with this object as its delegate on
    // `queue` (not owned; it must outlive the client) and takes a reference
    // to `ws`. Main thread.
    [[nodiscard]] static std::shared_ptr<OstrelWebSocketIOS> initWithUrl(const std::string& url, WebSocketImpl* ws,
        foundation::SerialQueue* queue);

    // The largest message a socket takes in: the runtime option
    // "webSocket.maxMessageBytes" when it holds a positive number, else the
    // client's default (16 MiB). A longer message ends the connection with
    // an error that names the limit. Any thread.
    [[nodiscard]] static uint64_t maxMessageBytes();

    OstrelWebSocketIOS() = default;
    ~OstrelWebSocketIOS() override;

    void open();
    // Starts the client's close handshake; the close event follows.
    void close();
    // Closes and stops the client at once (waiting briefly for the close
    // handshake), without events, and gives up the reference to the bridge
    // when the connection had not ended yet. Afterwards nothing of this
    // socket reaches the delegate queue again, so the queue may go. Main
    // thread or delegate queue.
    void destroy();
    void sendMessage(const std::string& text);
    void sendData(std::vector<uint8_t> data);

    // The client, while there is one. The pointer is only for inspection.
    [[nodiscard]] foundation::WebSocketClient* websocket();
    void setWebsocket(std::unique_ptr<foundation::WebSocketClient> websocket);

    // foundation::WebSocketClientDelegate, on the delegate queue.
    void webSocketDidOpen() override;
    void webSocketDidReceiveText(const std::string& text) override;
    void webSocketDidReceiveBinary(const std::vector<uint8_t>& data) override;
    void webSocketDidFail(const std::string& message) override;
    void webSocketDidClose(int code, const std::string& reason, bool clean) override;

private:
    // Hands an event to the bridge, while this object still owes it its
    // last event. Delegate queue.
    template <class Event>
    void withBridge(Event event);
    // Stops the client's events, drops the client and gives up the bridge,
    // which the caller then hands the last event. Delegate queue.
    [[nodiscard]] WebSocketImpl* detach();

    std::mutex m_mutex; // guards both members
    WebSocketImpl* m_wsImpl = nullptr;
    std::unique_ptr<foundation::WebSocketClient> m_websocket;
};

} // namespace ostrel
