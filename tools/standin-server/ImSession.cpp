/*
 * Runs one client's WebSocket connection as a chain of asynchronous reads and writes. A frame is
 * answered through the service, at once or after an injected delay, and the next read starts.
 * Answers and service events both pass through queueWrite, which drops them once the connection
 * has ended, parks them while answers are held, and otherwise lets one write run at a time.
 * Methods meant for other threads post their work to the stream's executor, so the queues and
 * flags need no lock.
 */
#include "tools/standin-server/ImSession.h"

#include "tools/standin-server/ImService.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include <chrono>
#include <memory>
#include <utility>

namespace standin {

namespace websocket = boost::beast::websocket;

// The IM SDK's code for a request it cannot read.
constexpr int kInvalidParameters = 6017;

ImSession::ImSession(boost::beast::tcp_stream stream, std::shared_ptr<ImService> service)
    : m_ws(std::move(stream))
    , m_service(std::move(service))
{
}

ImSession::~ImSession()
{
    // The last shared_ptr is gone by now and shared_from_this() would throw, so the service gets a
    // plain reference.
    m_service->sessionEnded(*this);
}

// The session must already be owned by a shared_ptr: the handlers hold it through
// shared_from_this(), which a constructor cannot use.
void ImSession::start(Request request)
{
    // As for the echo endpoint: the WebSocket's own timeouts take over, and
    // an idle client stays connected.
    boost::beast::get_lowest_layer(m_ws).expires_never();
    // Media links point at the address this server listens on, never at a
    // host a client names: the links reach other users.
    boost::beast::error_code ignored;
    const auto local = boost::beast::get_lowest_layer(m_ws).socket().local_endpoint(ignored);
    // If the address cannot be read, m_baseUrl stays empty and the handshake still goes on.
    if (!ignored)
        m_baseUrl = "http://" + local.address().to_string() + ":" + std::to_string(local.port());
    m_ws.set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
    m_ws.async_accept(request, [self = shared_from_this()](boost::beast::error_code ec) { self->onAccept(ec); });
}

void ImSession::deliver(const nlohmann::json& frame)
{
    // Serialized before the post, so the handler owns its text and does not need frame to outlive
    // the call. Invalid UTF-8 is replaced, where dump would throw by default.
    std::string text = frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    boost::asio::post(m_ws.get_executor(),
        [self = shared_from_this(), text = std::move(text)]() mutable { self->queueWrite(std::move(text)); });
}

void ImSession::drop()
{
    boost::asio::post(m_ws.get_executor(), [self = shared_from_this()] {
        boost::beast::error_code ignored;
        // Closing the socket makes the pending read fail, and onRead then logs the session out.
        boost::beast::get_lowest_layer(self->m_ws).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        boost::beast::get_lowest_layer(self->m_ws).socket().close(ignored);
    });
}

void ImSession::holdAnswers(bool held)
{
    boost::asio::post(m_ws.get_executor(), [self = shared_from_this(), held] {
        self->m_holding = held;
        if (held)
            return;
        // m_holding is already false, so queueWrite sends these texts on instead of parking them
        // again.
        std::deque<std::string> waited = std::move(self->m_held);
        self->m_held.clear();
        for (std::string& text : waited)
            self->queueWrite(std::move(text));
    });
}

void ImSession::releaseDelayed(const std::string& op)
{
    boost::asio::post(m_ws.get_executor(), [self = shared_from_this(), op] {
        // A cancelled wait ends at once, and the call is answered.
        for (const auto& [heldOp, timer] : self->m_delayed) {
            // cancel() only schedules the wait's handler, so m_delayed does not change during this
            // loop.
            if (heldOp == op)
                timer->cancel();
        }
    });
}

void ImSession::onAccept(boost::beast::error_code ec)
{
    if (ec)
        return;
    read();
}

void ImSession::read()
{
    m_ws.async_read(m_buffer, [self = shared_from_this()](boost::beast::error_code ec, std::size_t) { self->onRead(ec); });
}

void ImSession::onRead(boost::beast::error_code ec)
{
    if (ec) {
        // The client is gone: it no longer counts as logged in.
        m_ended = true;
        m_service->logout(*this);
        return;
    }
    const std::string text = boost::beast::buffers_to_string(m_buffer.data());
    // async_read appends to the buffer; without this the next text would begin with the old frame.
    m_buffer.consume(m_buffer.size());
    const nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
    // A frame that is no JSON object gets no delay and goes straight to answer(), which refuses
    // it.
    const ImService::InjectedDelay delay = request.is_object()
        ? m_service->injectedDelay(*this, imTextField(request, "op"))
        : ImService::InjectedDelay {};
    if (delay.delay.count() > 0) {
        // A delayed call is answered, and takes effect, when its time is up
        // or it is released; the calls after it go on meanwhile.
        auto timer = std::make_shared<boost::asio::steady_timer>(m_ws.get_executor(), delay.delay);
        m_delayed.emplace_back(imTextField(request, "op"), timer);
        // The error code is ignored because expiry and cancellation lead to the same answer. The
        // call is looked up by its timer, since several calls of one op may wait together.
        timer->async_wait([self = shared_from_this(), timer, text, heldCall = delay.heldCall](boost::beast::error_code) {
            std::erase_if(self->m_delayed, [&](const auto& held) { return held.second == timer; });
            std::string reply = self->answer(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            self->m_service->delayOver(heldCall);
            self->queueWrite(std::move(reply));
        });
    } else {
        queueWrite(answer(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    // Started after the frame is handled, so that one read is pending at a time, as Beast
    // requires.
    read();
}

nlohmann::json ImSession::answer(const std::string& text)
{
    const nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
    if (request.is_discarded() || !request.is_object())
        return { { "id", 0 }, { "code", kInvalidParameters }, { "desc", "frame is not a JSON object" } };
    const nlohmann::json id = request.value("id", nlohmann::json(0));
    const std::string op = imTextField(request, "op");
    nlohmann::json reply;
    // A client's keep-alive; any answer does, and the state lists no call.
    if (op == "ping")
        return { { "id", id }, { "code", 0 } };
    // An injected failure is noted and returned before the service's method for the op runs. Login
    // is exempt.
    if (op != "login") {
        if (std::optional<nlohmann::json> failed = m_service->injectedFailure(*this, op)) {
            m_service->noteCall(*this, op, (*failed)["code"]);
            (*failed)["id"] = id;
            return *failed;
        }
    }
    // A login whose userId or userSig is not text matches no named branch and ends in
    // answerRequest.
    if (op == "login" && request.value("userId", nlohmann::json()).is_string()
        && request.value("userSig", nlohmann::json()).is_string()) {
        reply = m_service->login(shared_from_this(), request["userId"], request["userSig"]);
    } else if (op == "logout") {
        m_service->logout(*this);
        reply = { { "code", 0 }, { "desc", "" } };
    } else if (op == "getUsersInfo") {
        reply = m_service->usersInfo(request.value("userIds", nlohmann::json::array()));
    } else if (op == "setSelfInfo") {
        reply = m_service->setSelfInfo(*this, request.value("info", nlohmann::json::object()));
    } else if (op == "sendMessage") {
        reply = m_service->sendMessage(*this, request);
    } else if (op == "getHistory") {
        reply = m_service->history(*this, request);
    } else if (op == "revokeMessage") {
        reply = m_service->revokeMessage(*this, request);
    } else {
        reply = m_service->answerRequest(*this, op, request);
    }
    if (op != "login")
        m_service->noteCall(*this, op, reply.value("code", kInvalidParameters));
    // The client's id goes back with the answer, since a delayed call may be answered after later
    // ones.
    reply["id"] = id;
    return reply;
}

void ImSession::queueWrite(std::string text)
{
    if (m_ended)
        return;
    if (m_holding) {
        m_held.push_back(std::move(text));
        return;
    }
    m_outgoing.push_back(std::move(text));
    // While a write is running, onWrite gets to this text in its turn; Beast allows one write at a
    // time.
    if (!m_writing)
        writeNext();
}

void ImSession::writeNext()
{
    if (m_outgoing.empty()) {
        m_writing = false;
        return;
    }
    m_writing = true;
    m_ws.text(true);
    // The buffer only refers to the text, so it stays at the front of the queue until onWrite;
    // push_back on a deque does not move it.
    m_ws.async_write(boost::asio::buffer(m_outgoing.front()),
        [self = shared_from_this()](boost::beast::error_code ec, std::size_t) { self->onWrite(ec); });
}

void ImSession::onWrite(boost::beast::error_code ec)
{
    m_outgoing.pop_front();
    if (ec) {
        m_ended = true;
        m_outgoing.clear();
        m_writing = false;
        return;
    }
    writeNext();
}

} // namespace standin
