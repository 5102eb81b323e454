/*
 * Connects a script's socket object to a counted bridge and turns the bridge's events into calls
 * on the script's callback object. Opening cleans the URL and creates the bridge; sends and closes
 * pass through it. The state decides which events still reach the script, and both ways of ending,
 * destruction and a reported close, detach the owner before giving up the bridge reference.
 */
#include "engine/net/WebSocket.h"

#include "engine/base/Log.h"
#include "engine/net/WebSocketImpl.h"
#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptValue.h"

#include <cstring>

namespace ostrel {

WebSocket::~WebSocket()
{
    if (m_impl) {
        // The connection is closed and its socket stopped here rather than
        // when the close would be reported: the runtime may destroy the queue
        // the events arrive on right after the scripts' objects are gone.
        m_impl->detachOwner();
        // Runs after the detach, so completions already posted find no owner, and before the drop,
        // because the bridge must still be referenced during this call.
        m_impl->destroyPlatform();
        dropImplementation();
    }
    m_callback.reset();
}

std::string WebSocket::normaliseUrl(const std::string& url)
{
    // For "ws:\\host" the colon is at 2 and the scan moves end from 3 to 5, giving "ws" + "://" +
    // "host"; without a colon, "host" becomes "://host".
    const size_t colon = url.find(':');
    const size_t start = colon == std::string::npos ? 0 : colon;
    size_t end = colon == std::string::npos ? 0 : colon + 1;
    while (end < url.size() && (url[end] == '/' || url[end] == '\\'))
        ++end;
    return url.substr(0, start) + "://" + url.substr(end);
}

std::string WebSocket::escapeUrl(const std::string& url)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(url.size());
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // A space (0x20) becomes "%20". '%' is not in the set, so a URL that is already escaped is
        // not escaped twice.
        if (byte <= 0x20 || byte >= 0x7f || std::strchr("<>\"\\^`{|}", c)) {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0f];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void WebSocket::open(const std::string& url, ScriptObject* callbackObject)
{
    m_callback.reset(callbackObject);
    if (m_impl)
        return;
    foundation::SerialQueue* queue = m_queue;
    if (!queue) {
        // Without a running runtime there is no queue to deliver events on.
        logMessage(kLogWarning, "WebSocket: no runtime is running, %s is not opened", url.c_str());
        return;
    }
    m_impl = new WebSocketImpl(this);
    m_impl->connect(escapeUrl(normaliseUrl(url)), queue);
}

void WebSocket::send(const ScriptValue& value)
{
    if (!m_impl)
        return;
    if (value.tag() == ScriptValueType::String)
        m_impl->sendText(std::string(value.text() ? value.text() : "", value.count()));
    else if (isTypedArrayType(value.tag()))
        m_impl->sendBinary(static_cast<const uint8_t*>(value.data()), value.byteLength());
}

void WebSocket::close()
{
    if (m_state == kStateClosing || m_state == kStateClosed)
        return;
    m_state = kStateClosing;
    if (m_impl)
        m_impl->close();
}

void WebSocket::onOpen()
{
    // A close() made before the connection opened has already moved the state to closing, and a
    // late open event must not undo that.
    if (m_state != kStateNew)
        return;
    m_state = kStateOpen;
    if (m_callback)
        m_callback->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnOpen, 0, nullptr);
}

void WebSocket::onMessageText(const std::string& text)
{
    // Messages are still delivered while closing, since they can arrive until the close itself is
    // reported.
    if ((m_state != kStateOpen && m_state != kStateClosing) || !m_callback)
        return;
    ScriptValue argument = ScriptValue::fromString(text);
    m_callback->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnMsg, 1, &argument);
}

void WebSocket::onMessageBinary(const uint8_t* bytes, size_t length)
{
    if ((m_state != kStateOpen && m_state != kStateClosing) || !m_callback)
        return;
    ScriptValue argument = ScriptValue::fromTypedArray(ScriptValueType::ArrayBuffer, const_cast<uint8_t*>(bytes), length);
    m_callback->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnMsg, 1, &argument);
}

void WebSocket::onError(const std::string& message)
{
    // Errors are also passed on before the socket has opened, so a failed connection is heard; the
    // state is left for onClose to change.
    if (m_state == kStateClosed || !m_callback)
        return;
    ScriptValue argument = ScriptValue::fromString(message);
    m_callback->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnError, 1, &argument);
}

void WebSocket::onClose()
{
    if (m_state == kStateClosed)
        return;
    // Set before the handler runs, so a close() called from inside it returns at once.
    m_state = kStateClosed;
    if (m_impl) {
        // Posted completions may keep the bridge alive after this object's reference is gone;
        // without an owner they do nothing.
        m_impl->detachOwner();
        dropImplementation();
    }
    if (m_callback) {
        // Keep the object alive through its own handler, then let it go.
        ScriptRef<ScriptObject> callback = std::move(m_callback);
        callback->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnClose, 0, nullptr);
    }
}

void WebSocket::dropImplementation()
{
    // Callers make sure a bridge is set. The member is cleared first because release() may delete
    // the bridge.
    WebSocketImpl* impl = m_impl;
    m_impl = nullptr;
    impl->release();
}

} // namespace ostrel
