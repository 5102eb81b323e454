#pragma once

#include "tools/standin-server/Response.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <nlohmann/json_fwd.hpp>

#include <deque>
#include <memory>
#include <string>

namespace standin {

class TrtcRoomService;

// One client link of the audio room service: reads control frames and
// sound frames, answers and relays through the service, and writes what the
// service hands it. Lives as long as one of its asynchronous operations is
// pending, all of them on the server's thread.
class TrtcRoomSession : public std::enable_shared_from_this<TrtcRoomSession> {
public:
    TrtcRoomSession(boost::beast::tcp_stream stream, std::shared_ptr<TrtcRoomService> service);
    ~TrtcRoomSession();

    // Completes the handshake for the upgrade request, then serves.
    void start(Request request);
    // Queue a frame for the client. Any thread.
    void deliver(const nlohmann::json& frame);
    void deliverBinary(std::string data);
    // Cuts the link without a close handshake, as a network failure would.
    // Any thread.
    void drop();

private:
    struct Outgoing {
        bool binary = false;
        std::string data;
    };

    void onAccept(boost::beast::error_code ec);
    void read();
    void onRead(boost::beast::error_code ec);
    void queueWrite(Outgoing frame);
    void writeNext();
    void onWrite(boost::beast::error_code ec);

    boost::beast::websocket::stream<boost::beast::tcp_stream> m_ws;
    boost::beast::flat_buffer m_buffer;
    std::shared_ptr<TrtcRoomService> m_service;
    std::deque<Outgoing> m_outgoing;
    bool m_writing = false;
    bool m_ended = false;
};

} // namespace standin
