// What opening many WebSockets at once costs the thread that opens them: a
// game that opens 200 sockets in one frame spends this on its script thread.
// Each iteration makes 200 clients, names their delegate queue and opens
// them towards a loopback listener; only that is timed, not the connections'
// progress on their own threads nor their teardown. "secure" opens wss://
// URLs, whose TLS setup must not load the system's certificates on the
// caller's thread.

#include "os/foundation/SerialQueue.h"
#include "os/foundation/WebSocketClient.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSocketsPerFrame = 200;

class IgnoringDelegate final : public foundation::WebSocketClientDelegate {
public:
    void webSocketDidOpen() override { }
    void webSocketDidReceiveText(const std::string&) override { }
    void webSocketDidReceiveBinary(const std::vector<uint8_t>&) override { }
    void webSocketDidFail(const std::string&) override { }
    void webSocketDidClose(int, const std::string&, bool) override { }
};

void openSocketsInAFrame(benchmark::State& state, const char* scheme)
{
    // A listener that never answers: connections reach it and wait, as they
    // would for a slow server, so nothing fails early.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor listener(io,
        boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    const std::string url = std::string(scheme) + "://127.0.0.1:" + std::to_string(listener.local_endpoint().port()) + "/ws";
    auto queue = std::make_shared<foundation::SerialQueue>("bench.websocket");
    auto delegate = std::make_shared<IgnoringDelegate>();
    for (auto _ : state) {
        std::vector<std::unique_ptr<foundation::WebSocketClient>> clients;
        clients.reserve(kSocketsPerFrame);
        for (int i = 0; i < kSocketsPerFrame; ++i) {
            auto client = std::make_unique<foundation::WebSocketClient>(url);
            client->setDelegate(delegate, queue.get());
            client->open();
            clients.push_back(std::move(client));
        }
        state.PauseTiming();
        clients.clear();
        state.ResumeTiming();
    }
    state.counters["sockets"] = kSocketsPerFrame;
}

void BM_Open200WebSockets(benchmark::State& state) { openSocketsInAFrame(state, "ws"); }
void BM_Open200SecureWebSockets(benchmark::State& state) { openSocketsInAFrame(state, "wss"); }

BENCHMARK(BM_Open200WebSockets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Open200SecureWebSockets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
