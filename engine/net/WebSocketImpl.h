#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace foundation {
class SerialQueue;
}

namespace ostrel {

class OstrelWebSocketIOS;
class WebSocket;

// The bridge between a script's WebSocket (main thread) and the platform
// socket whose events arrive on the runtime's serial queue. Shared by both
// sides with an atomic count and deleted by whichever side lets go last, so
// an event that arrives after the script object is gone is dropped safely.
//
// Counting: created with 1 (the WebSocket's); the platform object adds one
// when it is made and gives it up with the connection's last event (or when
// the owner destroys the platform socket); every posted completion and every
// event being handed over holds one while it lasts.
class WebSocketImpl {
public:
    // Owner: the WebSocket that creates the bridge. Main thread.
    explicit WebSocketImpl(WebSocket* owner);
    WebSocketImpl(const WebSocketImpl&) = delete;
    WebSocketImpl& operator=(const WebSocketImpl&) = delete;

    void addRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the bridge when the count drops to 0. Any thread.
    void release();

    // Makes the platform socket for the URL with `queue` as its delegate
    // queue and opens it. Nothing when a platform socket exists already or
    // the queue is null (no runtime is running). Main thread.
    void connect(const std::string& url, foundation::SerialQueue* queue);
    // Forwarded to the platform socket, when there is one. Main thread.
    void close();
    void sendText(const std::string& text);
    void sendBinary(const uint8_t* bytes, size_t length);

    // Forgets the owner (the script side has let go). Main thread.
    void detachOwner();
    // Closes and stops the platform socket for good: its pending and later
    // events are dropped and the platform side's reference is given up now,
    // not when the close would have been reported. For an owner that goes
    // away while connected, so that no socket thread outlives the runtime's
    // queue. Main thread; the caller must hold a reference.
    void destroyPlatform();

    // Events from the platform socket, on the serial queue. Each one posts a
    // completion that calls the owner's handler on the main thread when the
    // bridge still has an owner then; without an owner it is dropped.
    void didOpen();
    void didReceiveText(std::string text);
    void didReceiveBinary(const uint8_t* bytes, size_t length);
    void didFail(std::string message);
    // The platform side's last event: releases the platform side's reference
    // (at once without an owner, else after the owner has heard the close).
    void didClose(int code, const std::string& reason);

private:
    // Deletes through release() only: the platform socket is sent destroy
    // and let go here.
    ~WebSocketImpl();

    // Posts `handler` for the main thread with a counted reference; it runs
    // with the owner when the bridge still has one. Serial queue.
    template <class Handler>
    void postToOwner(Handler handler);
    [[nodiscard]] WebSocket* owner();

    std::mutex m_mutex; // guards m_owner
    WebSocket* m_owner = nullptr;
    std::atomic<int32_t> m_refCount{1};
    // Made and dropped on the main thread; its events hold it themselves.
    std::shared_ptr<OstrelWebSocketIOS> m_platform;
};

} // namespace ostrel
