#pragma once

#include "os/foundation/WebSocketClient.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace foundation {
class SerialQueue;
}

namespace vendors::im {

// How long a link may stay silent (see ImTransport); zero is no bound.
struct ImLinkBounds {
    std::chrono::milliseconds reply { 0 };
    std::chrono::milliseconds keepAlive { 0 };
};

// The IM client's link to the IM service: one WebSocket, JSON text frames.
// A request gets an "id" and its completion runs with the reply frame that
// repeats it; frames with an "event" go to the event handler. The socket
// opens with the first request; requests made meanwhile wait for it. When
// the socket fails or closes, every waiting completion runs with a network
// failure {"code": kNetworkFailure, "desc"} (the reason goes with the
// connection event) and the next request opens a new socket.
//
// The socket reports on a serial queue of its own; the transport hands every
// frame from there to the main queue, so completions and events run on the
// main thread. Make it with std::make_shared; use it on the main thread.
class ImTransport : public std::enable_shared_from_this<ImTransport> {
public:
    using Completion = std::function<void(const nlohmann::json& reply)>;
    using EventHandler = std::function<void(const nlohmann::json& event)>;

    // The IM SDK's code for a request that never reached the service.
    static constexpr int kNetworkFailure = 6002;
    // The socket's states, handed to the event handler as {"event":
    // "connection", "state", "desc"}: opening (after the request that opens
    // it), open, failed to open (with the reason), and lost after it was
    // open (with the reason; not after close()).
    static constexpr int kConnected = 0;
    static constexpr int kConnecting = 1;
    static constexpr int kConnectFailed = 2;
    static constexpr int kConnectionLost = 3;
    // The IM SDK's code for a request the service did not answer in time.
    static constexpr int kRequestTimedOut = 6012;

    using Bounds = ImLinkBounds;

    explicit ImTransport(std::string url, Bounds bounds = {});
    ~ImTransport();
    ImTransport(const ImTransport&) = delete;
    ImTransport& operator=(const ImTransport&) = delete;

    const std::string& url() const { return m_url; }
    void setEventHandler(EventHandler handler) { m_eventHandler = std::move(handler); }

    // Sends the request object (its "id" is set here); the completion runs
    // once, on the main queue.
    void request(nlohmann::json frame, Completion completion);
    // Closes the socket; waiting completions fail.
    void close();

private:
    class Link;
    enum class State { Closed, Opening, Open };

    void openSocket();
    // Main thread, handed over by the link of the socket of that generation.
    void didOpen(uint64_t generation);
    void didReceive(uint64_t generation, const std::string& text);
    void didEnd(uint64_t generation, const std::string& why);
    // Ends the link of the current socket: the socket goes, waiting
    // completions fail and the handler hears state.
    void endLink(int state, const std::string& why);
    void failPending();
    void reportConnection(int state, const std::string& why);
    void expireRequest(int64_t id);
    // One keep-alive period of the open link of that generation has passed.
    void keepAliveTick(uint64_t generation);
    // Ends the link of that generation when nothing came since its ping.
    void judgeSilence(uint64_t generation);
    void scheduleKeepAlive();

    std::string m_url;
    Bounds m_bounds;
    std::unique_ptr<foundation::SerialQueue> m_queue;
    std::shared_ptr<Link> m_link;
    std::unique_ptr<foundation::WebSocketClient> m_socket;
    State m_state = State::Closed;
    // Counts sockets, so that a late report of an old socket is ignored.
    uint64_t m_generation = 0;
    int64_t m_nextId = 1;
    std::vector<std::string> m_waitingFrames;
    std::map<int64_t, Completion> m_pending;
    EventHandler m_eventHandler;
    // Whether a frame came during the current keep-alive period, and
    // whether the link was pinged at its start.
    bool m_heardThisPeriod = false;
    bool m_pinged = false;
};

} // namespace vendors::im
