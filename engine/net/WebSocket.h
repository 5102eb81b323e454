#pragma once

#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptRefs.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace foundation {
class SerialQueue;
}

namespace ostrel {

class ScriptValue;
class WebSocketImpl;

// The engine's WebSocket, the native object of the script class
// "WebSocket". It keeps the script's callback object (protected while set)
// and the connection state; the connection itself belongs to the platform
// socket behind a WebSocketImpl bridge, whose events come back here as task
// completions.
//
// Thread: main (script) thread only, handlers included.
class WebSocket final : public ScriptObject {
public:
    enum State : int32_t { kStateNew = 0, kStateOpen = 1, kStateClosing = 2, kStateClosed = 3 };

    // `queue` is the runtime's serial queue that the connection's events
    // arrive on; null when no runtime is running (open then connects
    // nothing). The runtime keeps the queue until its scripts' objects are
    // gone.
    explicit WebSocket(foundation::SerialQueue* queue) : m_queue(queue) {}
    // Lets go of the bridge (closing the platform socket, whose later events
    // are dropped) and of the callback object. Calls no script.
    ~WebSocket() override;

    // Keeps `callbackObject` (null forgets the old one). The first call also
    // normalises the URL's scheme separator to "://" and connects through the
    // runtime's serial queue; later calls only replace the callback object.
    void open(const std::string& url, ScriptObject* callbackObject);
    // A text value is sent as a text message, a typed array or ArrayBuffer as
    // a binary message of its bytes; anything else is ignored, as is a send
    // before open. Sends before the connection opens or after it closed are
    // the platform socket's to ignore.
    void send(const ScriptValue& value);
    // State 2 and the close handshake; nothing when closing or closed.
    void close();

    // Event handlers, run by the bridge's completions.
    void onOpen();
    void onMessageText(const std::string& text);
    void onMessageBinary(const uint8_t* bytes, size_t length);
    void onError(const std::string& message);
    void onClose();

    [[nodiscard]] int32_t state() const { return m_state; }
    [[nodiscard]] ScriptObject* callbackObject() const { return m_callback.get(); }

    // "ws:host", "ws:\\host" and "ws://host" all become "ws://host": the
    // first ':' (or position 0 without one) and the '/' and '\' characters
    // right after it are replaced by "://".
    [[nodiscard]] static std::string normaliseUrl(const std::string& url);
    // Percent-escapes the bytes that cannot stand in a URL (controls, space,
    // non-ASCII and "<>\"\\^`{|}"); '%' and everything else is kept.
    [[nodiscard]] static std::string escapeUrl(const std::string& url);

private:
    void dropImplementation();

    ScriptRef<ScriptObject> m_callback;
    WebSocketImpl* m_impl = nullptr; // one counted reference while set
    foundation::SerialQueue* m_queue = nullptr; // not owned
    int32_t m_state = kStateNew;
};

} // namespace ostrel
