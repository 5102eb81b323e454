#pragma once

// A loopback HTTP server for tests, over cpp-httplib.
//
// The system's cpp-httplib is a compiled library whose classes change layout
// with its feature macros, so a test target must take the package's compile
// flags and library (pkg-config "cpp-httplib"). Those flags define
// CPPHTTPLIB_OPENSSL_SUPPORT; without them this header offers nothing and
// OSTREL_HAS_TEST_HTTP_SERVER stays undefined, so a test file can skip its
// server tests visibly instead of failing to link.
#if defined(CPPHTTPLIB_OPENSSL_SUPPORT)
#define OSTREL_HAS_TEST_HTTP_SERVER 1

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace ostrel::test {

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;

    [[nodiscard]] std::string header(const std::string& name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    [[nodiscard]] bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
};

// Listens on 127.0.0.1 at a port the system picks, serving from its own
// thread pool from construction until destruction. Routes are matched by
// method and exact path (the query is not part of the path); HEAD requests use
// the GET route. An unrouted path answers 404 with an empty body.
//
// Routes may be added at any time from any thread. Handlers run on the
// server's threads and must not throw (an exception becomes a 500).
class TestHttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    TestHttpServer()
    {
        auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response);
        };
        m_server.Get(".*", dispatch);
        m_server.Post(".*", dispatch);
        m_server.Put(".*", dispatch);
        m_server.Delete(".*", dispatch);
        m_server.Patch(".*", dispatch);
        m_server.Options(".*", dispatch);
        // One request per connection: a kept-alive connection would hold a
        // server thread, and with it the destructor, for seconds.
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // The socket is listening once bound; connections made before the
        // accept loop runs wait in the backlog.
        if (m_port > 0) {
            m_thread = std::thread([this] {
                m_server.listen_after_bind();
                m_listenEnded = true;
            });
        }
    }

    ~TestHttpServer()
    {
        releaseStalls();
        // A stop asked for before the accept loop runs would be forgotten.
        while (m_thread.joinable() && !m_server.is_running() && !m_listenEnded)
            std::this_thread::yield();
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    [[nodiscard]] bool isListening() const { return m_port > 0; }
    [[nodiscard]] int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path, e.g. url("/a.txt").
    [[nodiscard]] std::string url(std::string_view path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
    }

    void route(std::string method, std::string path, Handler handler)
    {
        std::lock_guard lock(m_mutex);
        m_routes[{ std::move(method), std::move(path) }] = std::move(handler);
    }
    void get(std::string path, Handler handler) { route("GET", std::move(path), std::move(handler)); }
    void post(std::string path, Handler handler) { route("POST", std::move(path), std::move(handler)); }
    void put(std::string path, Handler handler) { route("PUT", std::move(path), std::move(handler)); }

    // A GET route that always answers with this status, body and headers.
    void serve(std::string path, int status, std::string body, httplib::Headers headers = {},
        std::string contentType = "text/plain")
    {
        get(std::move(path), [=](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            for (const auto& [name, value] : headers)
                response.set_header(name, value);
            response.set_content(body, contentType);
        });
    }

    // Requests received for the path, whatever their method.
    [[nodiscard]] int requestCount(const std::string& path) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_counts.find(path);
        return it == m_counts.end() ? 0 : it->second;
    }

    // The latest request for the path, or none.
    [[nodiscard]] std::optional<RecordedRequest> lastRequest(const std::string& path) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_last.find(path);
        if (it == m_last.end())
            return std::nullopt;
        return it->second;
    }

    // For handlers that play a silent server: blocks until the server is being
    // destroyed or `limit` has passed. True when released by the destruction.
    bool stall(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_stallChanged.wait_for(lock, limit, [this] { return m_stopping; });
    }

    // Ends every stall at once; later stalls return at once.
    void releaseStalls()
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_stallChanged.notify_all();
    }

private:
    void handle(const httplib::Request& request, httplib::Response& response)
    {
        std::string method = request.method == "HEAD" ? "GET" : request.method;
        Handler handler;
        {
            std::lock_guard lock(m_mutex);
            ++m_counts[request.path];
            m_last[request.path] = RecordedRequest { request.method, request.path, request.headers, request.body };
            auto it = m_routes.find({ method, request.path });
            if (it != m_routes.end())
                handler = it->second;
        }
        if (!handler) {
            response.status = 404;
            return;
        }
        try {
            handler(request, response);
        } catch (const std::exception& error) {
            response.status = 500;
            response.set_content(error.what(), "text/plain");
        } catch (...) {
            response.status = 500;
        }
    }

    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_stallChanged;
    bool m_stopping = false;
    std::map<std::pair<std::string, std::string>, Handler> m_routes;
    std::map<std::string, int> m_counts;
    std::map<std::string, RecordedRequest> m_last;
};

} // namespace ostrel::test

#endif // CPPHTTPLIB_OPENSSL_SUPPORT
