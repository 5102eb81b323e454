#pragma once

#include "tools/standin-server/Response.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace standin {

class ImService;

// One client connection of the IM service: reads JSON request frames,
// answers each through the service, and writes events the service hands it.
// Lives as long as one of its asynchronous operations is pending, all of them
// on the server's thread.
class ImSession : public std::enable_shared_from_this<ImSession> {
public:
    ImSession(boost::beast::tcp_stream stream, std::shared_ptr<ImService> service);
    ~ImSession();

    // Completes the handshake for the upgrade request, then serves.
    void start(Request request);
    // Queues a frame for the client. Any thread.
    void deliver(const nlohmann::json& frame);
    // Cuts the connection without a closing handshake, as a network that
    // fails does; the client's login ends with it. Any thread.
    void drop();
    // Holds every frame for the client until let go, then writes them in
    // order. Any thread.
    void holdAnswers(bool held);
    // Answers now the calls of op that are held back by a delay. Any
    // thread.
    void releaseDelayed(const std::string& op);
    // "http://address:port" of the server's side of this connection; media
    // links start with it.
    const std::string& baseUrl() const { return m_baseUrl; }

private:
    void onAccept(boost::beast::error_code ec);
    void read();
    void onRead(boost::beast::error_code ec);
    nlohmann::json answer(const std::string& text);
    void queueWrite(std::string text);
    void writeNext();
    void onWrite(boost::beast::error_code ec);

    boost::beast::websocket::stream<boost::beast::tcp_stream> m_ws;
    boost::beast::flat_buffer m_buffer;
    std::shared_ptr<ImService> m_service;
    std::deque<std::string> m_outgoing;
    bool m_writing = false;
    bool m_holding = false;
    std::deque<std::string> m_held;
    bool m_ended = false;
    std::string m_baseUrl;
    // The calls held back by a delay, by their operation, until answered.
    std::vector<std::pair<std::string, std::shared_ptr<boost::asio::steady_timer>>> m_delayed;
};

} // namespace standin
