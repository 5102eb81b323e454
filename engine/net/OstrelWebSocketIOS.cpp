#include "engine/net/OstrelWebSocketIOS.h"

#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/net/WebSocketImpl.h"

#include <cstdlib>
#include <utility>

namespace ostrel {

uint64_t OstrelWebSocketIOS::maxMessageBytes()
{
    const std::string option = getOptionString("webSocket.maxMessageBytes");
    const long long limit = std::strtoll(option.c_str(), nullptr, 10);
    return limit > 0 ? static_cast<uint64_t>(limit) : foundation::WebSocketClient::kDefaultMaxMessageBytes;
}

std::shared_ptr<OstrelWebSocketIOS> OstrelWebSocketIOS::initWithUrl(const std::string& url, WebSocketImpl* ws,
    foundation::SerialQueue* queue)
{
    auto platform = std::make_shared<OstrelWebSocketIOS>();
    auto client = std::make_unique<foundation::WebSocketClient>(url);
    client->setMaxMessageBytes(maxMessageBytes());
    client->setDelegate(platform, queue);
    platform->setWebsocket(std::move(client));
    platform->m_wsImpl = ws;
    ws->addRef();
    return platform;
}

OstrelWebSocketIOS::~OstrelWebSocketIOS()
{
    // The bridge is gone by now (it holds this object until its own end),
    // so only the client is left to stop.
    std::unique_ptr<foundation::WebSocketClient> client;
    {
        std::lock_guard lock(m_mutex);
        client = std::move(m_websocket);
    }
}

void OstrelWebSocketIOS::open()
{
    std::lock_guard lock(m_mutex);
    if (m_websocket)
        m_websocket->open();
}

void OstrelWebSocketIOS::close()
{
    std::lock_guard lock(m_mutex);
    if (m_websocket)
        m_websocket->close();
}

void OstrelWebSocketIOS::sendMessage(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    if (m_websocket)
        m_websocket->sendText(text);
}

void OstrelWebSocketIOS::sendData(std::vector<uint8_t> data)
{
    std::lock_guard lock(m_mutex);
    if (m_websocket)
        m_websocket->sendBinary(std::move(data));
}

void OstrelWebSocketIOS::destroy()
{
    if (WebSocketImpl* ws = detach())
        ws->release();
}

foundation::WebSocketClient* OstrelWebSocketIOS::websocket()
{
    std::lock_guard lock(m_mutex);
    return m_websocket.get();
}

void OstrelWebSocketIOS::setWebsocket(std::unique_ptr<foundation::WebSocketClient> websocket)
{
    std::unique_ptr<foundation::WebSocketClient> old;
    std::lock_guard lock(m_mutex);
    old = std::exchange(m_websocket, std::move(websocket));
}

template <class Event>
void OstrelWebSocketIOS::withBridge(Event event)
{
    WebSocketImpl* ws = nullptr;
    {
        std::lock_guard lock(m_mutex);
        ws = m_wsImpl;
        if (ws)
            ws->addRef();
    }
    // The reference covers the call: the main thread may destroy this
    // object's connection (and with it the platform side's reference) while
    // the event is being handed over.
    if (ws) {
        event(*ws);
        ws->release();
    }
}

WebSocketImpl* OstrelWebSocketIOS::detach()
{
    std::unique_ptr<foundation::WebSocketClient> client;
    WebSocketImpl* ws = nullptr;
    {
        std::lock_guard lock(m_mutex);
        client = std::move(m_websocket);
        ws = std::exchange(m_wsImpl, nullptr);
    }
    // Dropped outside the lock: the client joins its I/O thread.
    if (client)
        client->setDelegate({}, nullptr);
    return ws;
}

void OstrelWebSocketIOS::webSocketDidOpen()
{
    withBridge([](WebSocketImpl& ws) { ws.didOpen(); });
}

void OstrelWebSocketIOS::webSocketDidReceiveText(const std::string& text)
{
    withBridge([&](WebSocketImpl& ws) { ws.didReceiveText(text); });
}

void OstrelWebSocketIOS::webSocketDidReceiveBinary(const std::vector<uint8_t>& data)
{
    withBridge([&](WebSocketImpl& ws) { ws.didReceiveBinary(data.data(), data.size()); });
}

void OstrelWebSocketIOS::webSocketDidFail(const std::string& message)
{
    // A failure is the client's last event; the script still hears a close,
    // with the code of a connection that ended without a close handshake.
    std::string reported = message;
    if (message == foundation::WebSocketClient::kMessageTooBig) {
        reported = "a message over the limit webSocket.maxMessageBytes (" + std::to_string(maxMessageBytes()) +
            " bytes) ended the connection";
        logMessage(kLogWarning, "WebSocket: %s.", reported.c_str());
    }
    if (WebSocketImpl* ws = detach()) {
        ws->didFail(reported);
        ws->didClose(foundation::WebSocketClient::kCloseAbnormal, {});
    }
}

void OstrelWebSocketIOS::webSocketDidClose(int code, const std::string& reason, bool)
{
    if (WebSocketImpl* ws = detach())
        ws->didClose(code, reason);
}

} // namespace ostrel
