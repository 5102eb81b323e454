#include "os/foundation/UrlSession.h"

#include "os/foundation/SerialQueue.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace foundation {
namespace {

// A loopback HTTP server that counts the connections open at once and the
// order in which requests arrive. Requests named in `held` are answered only
// once released; every answer closes its connection, so each request is one
// connection.
class ConnectionCountingServer {
public:
    explicit ConnectionCountingServer(std::set<std::string> held)
        : m_held(std::move(held))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0
            && ::listen(m_listener, 128) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~ConnectionCountingServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_changed.notify_all();
        }
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_acceptor.join();
        for (auto& thread : m_connections)
            thread.join();
    }

    [[nodiscard]] std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    void release(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        m_held.erase(path);
        m_changed.notify_all();
    }

    // Waits until `count` requests have arrived; the bound only ends a wait
    // for requests that never come.
    bool waitForArrivals(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 60s, [&] { return m_arrivals.size() >= count; });
    }

    [[nodiscard]] std::vector<std::string> arrivals() const { std::lock_guard lock(m_mutex); return m_arrivals; }
    [[nodiscard]] int mostOpenAtOnce() const { std::lock_guard lock(m_mutex); return m_mostOpen; }

private:
    void acceptLoop()
    {
        for (;;) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                ::close(connection);
                return;
            }
            m_mostOpen = std::max(m_mostOpen, ++m_open);
            m_connections.emplace_back([this, connection] { serve(connection); });
        }
    }

    void serve(int connection)
    {
        std::string head;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0)
                break;
            head.append(buffer, static_cast<size_t>(got));
        }
        const size_t pathStart = head.find(' ') + 1;
        const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
        {
            std::unique_lock lock(m_mutex);
            m_arrivals.push_back(path);
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_stopping || !m_held.contains(path); });
            // Counted as closed before the answer goes out: the client may
            // start its next connection as soon as it has read it.
            --m_open;
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size())
            + "\r\nConnection: close\r\n\r\n" + path;
        (void)!::write(connection, answer.data(), answer.size());
        ::close(connection);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_held;
    std::vector<std::string> m_arrivals;
    int m_open = 0;
    int m_mostOpen = 0;
    bool m_stopping = false;
};

class CountingDelegate : public UrlSessionDelegate {
public:
    void didComplete(UrlSessionTask&, const std::optional<UrlError>& error) override
    {
        std::lock_guard lock(m_mutex);
        if (error)
            m_errors.push_back(error->message);
        ++m_completions;
        m_changed.notify_all();
    }

    bool waitForCompletions(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 60s, [&] { return m_completions >= count; });
    }

    std::vector<std::string> errors() const { std::lock_guard lock(m_mutex); return m_errors; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_errors;
    int m_completions = 0;
};

std::string pathOf(int index) { return "/r" + std::to_string(index); }

// Twelve requests to one host: the first six take the host's connections and
// are held there; the rest wait, in the order they were started, and each
// goes out when a connection comes free. The waiting ones have a short idle
// time-out that the wait itself must not use up.
TEST(UrlSessionHostLimitTest, AHostGetsAtMostSixConnectionsAndTheRestWaitInOrder)
{
    constexpr int kLimit = UrlSession::kMaxConnectionsPerHost;
    constexpr int kRequests = 2 * kLimit;
    std::set<std::string> held;
    for (int i = 0; i < kLimit; ++i)
        held.insert(pathOf(i));
    ConnectionCountingServer server(held);
    auto queue = std::make_shared<SerialQueue>("test.hostlimit");
    auto delegate = std::make_shared<CountingDelegate>();
    auto session = UrlSession::create({}, delegate, delegateQueueFor(queue));
    std::vector<std::shared_ptr<UrlSessionTask>> tasks;
    for (int i = 0; i < kRequests; ++i) {
        UrlRequest request;
        request.url = server.url(pathOf(i));
        request.timeout = i < kLimit ? 60s : 3s;
        tasks.push_back(session->dataTask(request));
        tasks.back()->resume();
    }

    ASSERT_TRUE(server.waitForArrivals(kLimit));
    // Longer than the waiting requests' idle time-out.
    std::this_thread::sleep_for(4s);
    std::vector<std::string> first = server.arrivals();
    ASSERT_EQ(first.size(), static_cast<size_t>(kLimit));
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), held);

    // One connection comes free: the waiting requests go out one after
    // another through it, in the order they were started.
    server.release(pathOf(0));
    ASSERT_TRUE(server.waitForArrivals(kRequests));
    for (int i = 1; i < kLimit; ++i)
        server.release(pathOf(i));
    ASSERT_TRUE(delegate->waitForCompletions(kRequests));

    const std::vector<std::string> all = server.arrivals();
    std::vector<std::string> expectedLater;
    for (int i = kLimit; i < kRequests; ++i)
        expectedLater.push_back(pathOf(i));
    EXPECT_EQ(std::vector<std::string>(all.begin() + kLimit, all.end()), expectedLater);
    EXPECT_EQ(server.mostOpenAtOnce(), kLimit);
    EXPECT_TRUE(delegate->errors().empty()) << delegate->errors().front();
    session->invalidateAndCancel();
}

} // namespace
} // namespace foundation
