#include "vendors/im/ImTransport.h"

#include "vendors/im/ImReplies.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SerialQueue.h"

#include <utility>

namespace vendors::im {

// The socket's delegate: hands each report, tagged with the socket's
// generation, from the socket's queue to the main queue.
class ImTransport::Link final : public foundation::WebSocketClientDelegate {
public:
    Link(std::weak_ptr<ImTransport> owner, uint64_t generation)
        : m_owner(std::move(owner))
        , m_generation(generation)
    {
    }

    void webSocketDidOpen() override
    {
        onMain([](ImTransport& transport, uint64_t generation) { transport.didOpen(generation); });
    }
    void webSocketDidReceiveText(const std::string& text) override
    {
        onMain([text](ImTransport& transport, uint64_t generation) { transport.didReceive(generation, text); });
    }
    // The service speaks text only; a binary frame carries nothing for us.
    void webSocketDidReceiveBinary(const std::vector<uint8_t>&) override {}
    void webSocketDidFail(const std::string& message) override
    {
        onMain([message](ImTransport& transport, uint64_t generation) { transport.didEnd(generation, message); });
    }
    void webSocketDidClose(int code, const std::string&, bool) override
    {
        const std::string why = "connection closed (" + std::to_string(code) + ")";
        onMain([why](ImTransport& transport, uint64_t generation) { transport.didEnd(generation, why); });
    }

private:
    void onMain(std::function<void(ImTransport&, uint64_t)> block)
    {
        foundation::dispatchMainAsync([owner = m_owner, generation = m_generation, block = std::move(block)] {
            if (auto transport = owner.lock())
                block(*transport, generation);
        });
    }

    std::weak_ptr<ImTransport> m_owner;
    uint64_t m_generation;
};

ImTransport::ImTransport(std::string url, Bounds bounds)
    : m_url(std::move(url))
    , m_bounds(bounds)
    , m_queue(std::make_unique<foundation::SerialQueue>("im.transport"))
{
}

ImTransport::~ImTransport()
{
    // The socket goes before its queue.
    m_socket.reset();
}

void ImTransport::request(nlohmann::json frame, Completion completion)
{
    const int64_t id = m_nextId++;
    frame["id"] = id;
    m_pending[id] = std::move(completion);
    if (m_bounds.reply.count() > 0) {
        // A main thread held up past the bound finds the reply queued beside
        // the timer: the expiry waits for what was queued before it.
        foundation::dispatchMainAfter(m_bounds.reply, [weak = weak_from_this(), id] {
            foundation::dispatchMainAsync([weak, id] {
                if (auto self = weak.lock())
                    self->expireRequest(id);
            });
        });
    }
    std::string text = frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (m_state == State::Open) {
        m_socket->sendText(std::move(text));
        return;
    }
    m_waitingFrames.push_back(std::move(text));
    if (m_state == State::Closed)
        openSocket();
}

void ImTransport::close()
{
    if (m_state == State::Closed)
        return;
    ++m_generation;
    m_socket->close();
    m_socket.reset();
    m_link.reset();
    m_state = State::Closed;
    failPending();
}

void ImTransport::openSocket()
{
    ++m_generation;
    m_state = State::Opening;
    m_link = std::make_shared<Link>(weak_from_this(), m_generation);
    m_socket = std::make_unique<foundation::WebSocketClient>(m_url);
    m_socket->setDelegate(m_link, m_queue.get());
    m_socket->open();
    // Reported after the request that opens the socket has returned.
    foundation::dispatchMainAsync([weak = weak_from_this(), generation = m_generation] {
        auto self = weak.lock();
        if (self && self->m_generation == generation)
            self->reportConnection(kConnecting, {});
    });
}

void ImTransport::reportConnection(int state, const std::string& why)
{
    if (m_eventHandler)
        m_eventHandler({ { "event", "connection" }, { "state", state }, { "desc", why } });
}

void ImTransport::didOpen(uint64_t generation)
{
    if (generation != m_generation || m_state != State::Opening)
        return;
    m_state = State::Open;
    // The frames that waited go first (a new connection's login among
    // them), then the listeners hear of it: what they send goes after.
    std::vector<std::string> frames = std::move(m_waitingFrames);
    m_waitingFrames.clear();
    for (std::string& text : frames)
        m_socket->sendText(std::move(text));
    m_heardThisPeriod = false;
    m_pinged = false;
    scheduleKeepAlive();
    reportConnection(kConnected, {});
}

void ImTransport::scheduleKeepAlive()
{
    if (m_bounds.keepAlive.count() <= 0)
        return;
    foundation::dispatchMainAfter(m_bounds.keepAlive, [weak = weak_from_this(), generation = m_generation] {
        if (auto self = weak.lock())
            self->keepAliveTick(generation);
    });
}

void ImTransport::keepAliveTick(uint64_t generation)
{
    if (generation != m_generation || m_state != State::Open)
        return;
    if (!m_heardThisPeriod) {
        // A connection left half-open (a sleeping laptop, a network that
        // changed) or a service that hangs says nothing, and the socket
        // would only fail once the system gives up on it.
        if (m_pinged) {
            // Judged after what a held-up main thread has queued already.
            foundation::dispatchMainAsync([weak = weak_from_this(), generation] {
                if (auto self = weak.lock())
                    self->judgeSilence(generation);
            });
            return;
        }
        // Any frame answers: the ping's reply is waited for by nobody.
        m_pinged = true;
        const nlohmann::json ping = { { "op", "ping" }, { "id", m_nextId++ } };
        m_socket->sendText(ping.dump());
    }
    m_heardThisPeriod = false;
    scheduleKeepAlive();
}

void ImTransport::judgeSilence(uint64_t generation)
{
    if (generation != m_generation || m_state != State::Open)
        return;
    if (!m_heardThisPeriod) {
        endLink(kConnectionLost, "the service stopped answering");
        return;
    }
    m_heardThisPeriod = false;
    scheduleKeepAlive();
}

void ImTransport::expireRequest(int64_t id)
{
    const auto pending = m_pending.find(id);
    if (pending == m_pending.end())
        return;
    Completion completion = std::move(pending->second);
    m_pending.erase(pending);
    if (completion)
        completion({ { "code", kRequestTimedOut }, { "desc", kImRequestTimedOutDesc } });
}

void ImTransport::didReceive(uint64_t generation, const std::string& text)
{
    if (generation != m_generation)
        return;
    m_heardThisPeriod = true;
    m_pinged = false;
    const nlohmann::json frame = nlohmann::json::parse(text, nullptr, false);
    // A frame that is no object answers nothing and announces nothing.
    if (frame.is_discarded() || !frame.is_object())
        return;
    if (frame.contains("event")) {
        if (m_eventHandler)
            m_eventHandler(frame);
        return;
    }
    const auto id = frame.find("id");
    if (id == frame.end() || !id->is_number_integer())
        return;
    const auto pending = m_pending.find(id->get<int64_t>());
    if (pending == m_pending.end())
        return;
    Completion completion = std::move(pending->second);
    m_pending.erase(pending);
    if (completion)
        completion(frame);
}

void ImTransport::didEnd(uint64_t generation, const std::string& why)
{
    if (generation != m_generation || m_state == State::Closed)
        return;
    endLink(m_state == State::Opening ? kConnectFailed : kConnectionLost, why);
}

void ImTransport::endLink(int state, const std::string& why)
{
    ++m_generation;
    m_state = State::Closed;
    // A socket that reported its end has nothing to close; one that stopped
    // answering is closed here, so nothing of it comes later.
    if (m_socket)
        m_socket->close();
    m_socket.reset();
    m_link.reset();
    failPending();
    reportConnection(state, why);
}

void ImTransport::failPending()
{
    m_waitingFrames.clear();
    std::map<int64_t, Completion> pending = std::move(m_pending);
    m_pending.clear();
    // The reason goes to the connection's listeners; a caller gets what its
    // page can show.
    const nlohmann::json failure = { { "code", kNetworkFailure }, { "desc", kImNetworkFailureDesc } };
    for (auto& [id, completion] : pending) {
        if (completion)
            completion(failure);
    }
}

} // namespace vendors::im
