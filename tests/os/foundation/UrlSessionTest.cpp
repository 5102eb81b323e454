/*
 * Drives a UrlSession against a loopback HTTP server and compares the delegate callbacks it makes
 * with an expected sequence. A test registers routes on the fixture's server, then starts a data
 * task; callbacks arrive on a serial queue, where the recorder stores them under its mutex. The
 * test thread blocks until the recorder sees a completion and then reads copies of what was
 * stored. A recorder's completion count is never reset, so a test that runs several requests
 * installs a new recorder before each further one. Without the server's compile flag the file
 * shrinks to one skipped test.
 */
#include "os/foundation/UrlSession.h"

#include "os/foundation/SerialQueue.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)

using namespace std::chrono_literals;
using ostrel::test::TestHttpServer;

namespace foundation {
namespace {

// A request without the designated-initialiser noise.
UrlRequest requestFor(std::string url, std::string method = {}, std::string body = {}, HttpHeaderList headers = {})
{
    UrlRequest request;
    request.url = std::move(url);
    request.method = std::move(method);
    request.body = std::move(body);
    request.headers = std::move(headers);
    return request;
}

// Records every delegate call in order and lets the test wait for the end.
class RecordingDelegate : public UrlSessionDelegate {
public:
    // Set this before the task is resumed: the test thread writes it without the mutex, while the
    // callback reads it from the delivery side.
    bool followRedirects = false;

    // The returned flag decides how the task goes on: false delivers the redirect response itself,
    // true continues at the new location. The event keeps the location as the session passed it,
    // which the tests expect to be an absolute URL even where the header was relative.
    bool shouldFollowRedirect(UrlSessionTask&, const UrlResponse& response, const std::string& location) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back("redirect " + std::to_string(response.statusCode) + " " + location);
        return followRedirects;
    }
    void didReceiveResponse(UrlSessionTask&, const UrlResponse& response) override
    {
        std::lock_guard lock(m_mutex);
        m_responses.push_back(response);
        m_events.push_back("response " + std::to_string(response.statusCode));
        // Once one response has come on another thread the flag stays false, because the old value
        // is part of the conjunction.
        m_onDeliveryThread = m_onDeliveryThread && std::this_thread::get_id() == m_deliveryThread;
    }
    void didReceiveData(UrlSessionTask&, const uint8_t* data, size_t size) override
    {
        std::lock_guard lock(m_mutex);
        m_body.append(reinterpret_cast<const char*>(data), size);
        // Neighbouring chunks count as one event, since how a body is split into calls depends on
        // the transfer. The 30 single-byte blocks of /steady may come in many calls, yet they
        // leave one "data" entry and 30 bytes in the body.
        if (m_events.empty() || m_events.back() != "data")
            m_events.push_back("data");
    }
    void didComplete(UrlSessionTask&, const std::optional<UrlError>& error) override
    {
        std::lock_guard lock(m_mutex);
        // Counted rather than flagged, so that a test can tell one completion from two.
        ++m_completions;
        m_error = error;
        // The code is written out as a number, so a cancelled task shows up as "error -999".
        m_events.push_back(error ? "error " + std::to_string(error->code) : "done");
        m_changed.notify_all();
    }

    // Waits for the first completion; the bound, longer than any request's
    // time-out here, only ends a wait for one that never comes.
    bool waitForCompletion(std::chrono::milliseconds limit = 60s)
    {
        std::unique_lock lock(m_mutex);
        // The predicate looks at the stored count, so a completion that came before this call
        // returns at once instead of being missed. The result is false when the limit runs out.
        return m_changed.wait_for(lock, limit, [this] { return m_completions > 0; });
    }

    // Call this before the first response arrives. Recorders that tests create for themselves
    // don't get this call, and a default thread id matches no running thread, so their
    // onDeliveryThread() turns false with the first response.
    void expectDeliveryThread(std::thread::id id)
    {
        std::lock_guard lock(m_mutex);
        m_deliveryThread = id;
    }

    // The getters return copies made under the mutex, so the test thread can read them while
    // callbacks are still arriving.
    std::vector<std::string> events() const { std::lock_guard lock(m_mutex); return m_events; }
    std::vector<UrlResponse> responses() const { std::lock_guard lock(m_mutex); return m_responses; }
    std::string body() const { std::lock_guard lock(m_mutex); return m_body; }
    std::optional<UrlError> error() const { std::lock_guard lock(m_mutex); return m_error; }
    int completions() const { std::lock_guard lock(m_mutex); return m_completions; }
    bool onDeliveryThread() const { std::lock_guard lock(m_mutex); return m_onDeliveryThread; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::vector<UrlResponse> m_responses;
    std::string m_body;
    std::optional<UrlError> m_error;
    int m_completions = 0;
    std::thread::id m_deliveryThread;
    // Starts as true and is cleared by a mismatch, so it also reads true when no response came at
    // all; check the responses as well.
    bool m_onDeliveryThread = true;
};

// Holds the server, the delivery queue and the current recorder for one test. Sessions are made on
// demand, so that a test can choose the time-out and swap the recorder first.
class UrlSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // listening server.
        ASSERT_TRUE(m_server.isListening());
        std::thread::id queueThread;
        // Learns the identity of the delivery thread by running a block on the queue. The local
        // may be captured by reference because sync() is relied on to return after the block has
        // run.
        m_queue->sync([&] { queueThread = std::this_thread::get_id(); });
        m_delegate->expectDeliveryThread(queueThread);
    }

    // The session is given whichever recorder m_delegate holds at this moment; replacing
    // m_delegate later does not redirect an existing session.
    std::shared_ptr<UrlSession> makeSession(std::chrono::milliseconds timeout = 30s)
    {
        UrlSessionConfiguration configuration;
        // This limits idle time, not the whole transfer: the time-out test lets a 1.5 s transfer
        // succeed with a limit of 1 s.
        configuration.timeoutIntervalForRequest = timeout;
        return UrlSession::create(configuration, m_delegate, delegateQueueFor(m_queue));
    }

    // Runs one request to its end and returns the delegate's record.
    std::shared_ptr<RecordingDelegate> run(UrlRequest request, std::chrono::milliseconds timeout = 30s)
    {
        auto session = makeSession(timeout);
        auto task = session->dataTask(std::move(request));
        task->resume();
        // An ASSERT would not compile in a function that returns a value, and with EXPECT the
        // session is still invalidated after a failed wait.
        EXPECT_TRUE(m_delegate->waitForCompletion());
        session->invalidateAndCancel();
        // This is the live recorder, not a snapshot. The caller's pointer keeps it alive when
        // m_delegate is replaced, as the time-out test does between its two requests.
        return m_delegate;
    }

    // Declared first and therefore destroyed last, after the fixture has let go of its queue and
    // recorder.
    TestHttpServer m_server;
    std::shared_ptr<SerialQueue> m_queue = std::make_shared<SerialQueue>("test.urlsession");
    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(UrlSessionTest, GetDeliversResponseDataAndCompletionInOrderOnTheDelegateQueue)
{
    m_server.get("/a.txt", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("X-Twice", "one");
        // Adds a second X-Twice line beside the first, so the response really carries the header
        // twice.
        response.headers.emplace("X-Twice", "two");
        response.set_content("hello world", "text/plain");
    });

    auto delegate = run(requestFor(m_server.url("/a.txt")));

    EXPECT_EQ(delegate->events(), (std::vector<std::string> { "response 200", "data", "done" }));
    EXPECT_EQ(delegate->body(), "hello world");
    ASSERT_EQ(delegate->responses().size(), 1u);
    const UrlResponse response = delegate->responses()[0];
    EXPECT_EQ(response.expectedContentLength, 11);
    EXPECT_EQ(response.value("content-type"), "text/plain");
    // Repeated headers are joined with a comma and a space in the order they were sent, and the
    // lookup ignores case: "x-twice" finds both X-Twice lines.
    EXPECT_EQ(response.value("x-twice"), "one, two");
    EXPECT_TRUE(delegate->onDeliveryThread());
}

TEST_F(UrlSessionTest, SendsMethodBodyAndHeaders)
{
    struct Row {
        const char* method;
        const char* body;
        const char* expectedBody;
    };
    const Row rows[] = {
        { "POST", "a=1&b=2", "a=1&b=2" },
        { "PUT", "{\"k\":true}", "{\"k\":true}" },
        { "DELETE", "", "" },
        // Any other method sends its body too. (This server reads no body of
        // an OPTIONS; the player's tests see one arrive at the stand-in's echo.)
        { "DELETE", "id=4", "id=4" },
        { "PATCH", "{\"hp\":3}", "{\"hp\":3}" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        // A used recorder would satisfy waitForCompletion() at once and would still hold the
        // previous row's body.
        m_delegate = std::make_shared<RecordingDelegate>();
        m_server.route(row.method, "/echo", [](const httplib::Request& request, httplib::Response& response) {
            // Echoes the method in front of the body, so one comparison covers both: the first row
            // must come back as "POST:a=1&b=2".
            response.set_content(request.method + ":" + request.body, "text/plain");
        });
        UrlRequest request = requestFor(m_server.url("/echo"), row.method, row.body);
        request.setValue("X-Game", "ostrel");

        auto delegate = run(request);

        EXPECT_EQ(delegate->body(), std::string(row.method) + ":" + row.expectedBody);
        // The request is already recorded here, because run() returned after the echo had been
        // answered.
        auto received = m_server.lastRequest("/echo");
        ASSERT_TRUE(received);
        EXPECT_EQ(received->header("X-Game"), "ostrel");
        // With an Expect: 100-continue header a client may hold its body back until the server
        // agrees, so the session must not add one.
        EXPECT_FALSE(received->hasHeader("Expect"));
    }
}

TEST_F(UrlSessionTest, HeadReceivesTheHeadersWithoutABody)
{
    m_server.serve("/h", 200, "0123456789");
    auto delegate = run(requestFor(m_server.url("/h"), "HEAD"));
    EXPECT_EQ(delegate->events(), (std::vector<std::string> { "response 200", "done" }));
    // The length comes from the Content-Length header, which describes the ten characters a GET
    // would return, although no "data" event appears.
    EXPECT_EQ(delegate->responses().at(0).expectedContentLength, 10);
}

TEST_F(UrlSessionTest, RedirectIsOfferedAndDeliveredAsItIsWhenRefused)
{
    m_server.serve("/moved", 302, "moved body", { { "Location", "/target" } });
    auto delegate = run(requestFor(m_server.url("/moved")));

    // The offer carries the target resolved against the request's URL, whereas the response keeps
    // the header as sent, "/target".
    EXPECT_EQ(delegate->events(),
        (std::vector<std::string> { "redirect 302 " + m_server.url("/target"), "response 302", "data", "done" }));
    EXPECT_EQ(delegate->responses().at(0).value("Location"), "/target");
    EXPECT_EQ(delegate->body(), "moved body");
    EXPECT_EQ(m_server.requestCount("/target"), 0);
}

TEST_F(UrlSessionTest, AcceptedRedirectAfterPostContinuesAsGet)
{
    m_server.post("/form", [](const httplib::Request&, httplib::Response& response) {
        response.status = 303;
        response.set_header("Location", "/result");
    });
    m_server.get("/result", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.method + " result", "text/plain");
    });
    // Must be in place before run() starts the task, because the redirect is answered from a
    // callback.
    m_delegate->followRedirects = true;

    auto delegate = run(requestFor(m_server.url("/form"), "POST", "x=1"));

    // No "response 303" appears: a redirect that is followed is reported as an offer, and just the
    // final answer reaches didReceiveResponse. The body then shows which method the second request
    // used.
    EXPECT_EQ(delegate->events(),
        (std::vector<std::string> { "redirect 303 " + m_server.url("/result"), "response 200", "data", "done" }));
    EXPECT_EQ(delegate->body(), "GET result");
}

TEST_F(UrlSessionTest, RefusedRequestsEndWithTheirError)
{
    // A port that was just free: nothing listens there.
    int closedPort = 0;
    {
        // The probe's scope ends before the port is used, so its listener is gone by the time the
        // request goes out.
        TestHttpServer probe;
        closedPort = probe.port();
    }
    struct Row {
        std::string name;
        UrlRequest request;
        int expectedCode;
    };
    // HTTP methods and header names are tokens, which rules out spaces, tabs, line breaks, colons,
    // parentheses and non-ASCII bytes; a header value may not contain a line break either. The
    // scheme and connection rows have codes of their own.
    std::vector<Row> rows = {
        { "file scheme", requestFor("file:///etc/passwd"), kUrlErrorUnsupportedUrl },
        { "ftp scheme", requestFor("ftp://127.0.0.1/x"), kUrlErrorUnsupportedUrl },
        { "header with line break",
            requestFor(m_server.url("/x"), {}, {}, { { "X-A", "1\r\nX-Injected: 2" } }),
            kUrlErrorInvalidRequestHeader },
        { "header name with colon", requestFor(m_server.url("/x"), {}, {}, { { "X:A", "1" } }),
            kUrlErrorInvalidRequestHeader },
        { "method with a space", requestFor(m_server.url("/x"), "GE T"), kUrlErrorInvalidRequestHeader },
        { "method with a line break", requestFor(m_server.url("/x"), "GET /x HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET"),
            kUrlErrorInvalidRequestHeader },
        { "method with a tab", requestFor(m_server.url("/x"), "GET\t"), kUrlErrorInvalidRequestHeader },
        { "method with a separator", requestFor(m_server.url("/x"), "GET(1)"), kUrlErrorInvalidRequestHeader },
        { "non-ASCII method", requestFor(m_server.url("/x"), "L\xc3\x96SCHEN"), kUrlErrorInvalidRequestHeader },
        { "connection refused", requestFor("http://127.0.0.1:" + std::to_string(closedPort) + "/"),
            kUrlErrorCannotConnectToHost },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row is what makes a completion count of exactly 1 meaningful
        // below.
        m_delegate = std::make_shared<RecordingDelegate>();
        auto delegate = run(row.request);
        ASSERT_TRUE(delegate->error());
        EXPECT_EQ(delegate->error()->code, row.expectedCode) << delegate->error()->message;
        EXPECT_FALSE(delegate->error()->message.empty());
        EXPECT_EQ(delegate->completions(), 1);
    }
    // Checked once after the loop, so it covers each row aimed at /x: those requests must be
    // refused before anything reaches the server.
    EXPECT_EQ(m_server.requestCount("/x"), 0);
}

TEST_F(UrlSessionTest, SilentServerTimesOutButASlowSteadyOneDoesNot)
{
    m_server.get("/silent", [this](const httplib::Request&, httplib::Response& response) {
        // Nothing has been sent when the stall begins, so the 1 s idle limit expires long before
        // the 60 s are over.
        m_server.stall(60s);
        response.set_content("late", "text/plain");
    });
    // 30 blocks 50 ms apart: 1.5 s in all, longer than the 1 s idle time-out,
    // with a pause between blocks that is a twentieth of it.
    m_server.get("/steady", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
            // The offset is the number of bytes written so far. One byte goes out per call, so
            // offsets 0 to 29 write thirty blocks and offset 30 ends the body.
            if (offset >= 30) {
                sink.done();
                return true;
            }
            m_server.stall(50ms);
            return sink.write("x", 1);
        });
    });

    auto silent = run(requestFor(m_server.url("/silent")), 1s);
    ASSERT_TRUE(silent->error());
    EXPECT_EQ(silent->error()->code, kUrlErrorTimedOut);

    m_delegate = std::make_shared<RecordingDelegate>();
    auto steady = run(requestFor(m_server.url("/steady")), 1s);
    // The streamed message is evaluated only when the expectation fails, which is exactly when
    // there is an error to dereference.
    EXPECT_FALSE(steady->error()) << steady->error()->message;
    EXPECT_EQ(steady->body(), std::string(30, 'x'));
}

// A self-signed certificate for 127.0.0.1, made fresh for the test.
struct SelfSignedCertificate {
    SelfSignedCertificate()
    {
        // Owns the key and the certificate. The certificate takes its own reference to the key, so
        // the destructor frees both.
        key = EVP_RSA_gen(2048);
        certificate = X509_new();
        // X.509 versions are stored counting from zero, so 2 means version 3.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        // Valid from now for 3600 seconds, one hour, so expiry does not come into play during the
        // test.
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        // This pointer belongs to the certificate and must not be freed. Using the same name as
        // subject and issuer makes the certificate self-issued.
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        // Signing comes last because the signature covers the fields set above.
        X509_sign(certificate, key, EVP_sha256());
    }
    ~SelfSignedCertificate()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
};

TEST_F(UrlSessionTest, UntrustedServerCertificateEndsTheTransfer)
{
    SelfSignedCertificate identity;
    httplib::SSLServer server(identity.certificate, identity.key);
    server.set_keep_alive_max_count(1);
    std::atomic<int> served = 0;
    server.Get("/secret", [&](const httplib::Request&, httplib::Response& response) {
        ++served;
        response.set_content("secret", "text/plain");
    });
    // Binding on the test thread makes the port known before the client needs it; the accept loop
    // then runs on its own thread.
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::atomic<bool> ended = false;
    std::thread thread([&] {
        server.listen_after_bind();
        ended = true;
    });

    auto delegate = run(requestFor("https://127.0.0.1:" + std::to_string(port) + "/secret"));

    ASSERT_TRUE(delegate->error());
    EXPECT_EQ(delegate->error()->code, kUrlErrorServerCertificateUntrusted) << delegate->error()->message;
    EXPECT_EQ(delegate->body(), "");
    // The transfer has to end during the handshake, so the handler never runs. The counter is
    // atomic because the handler would run on a server thread.
    EXPECT_EQ(served, 0);
    // A stop() that came before the server was running could be missed and leave join() waiting.
    // The ended flag finishes this loop if listening has already returned, when is_running() would
    // not become true again.
    while (!server.is_running() && !ended)
        std::this_thread::yield();
    server.stop();
    thread.join();
}

TEST_F(UrlSessionTest, CancelFromAnotherThreadEndsTheTaskOnceAsCancelled)
{
    std::atomic<bool> reached = false;
    m_server.get("/hang", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                reached = true;
                return sink.write("first", 5);
            }
            m_server.stall(60s);
            return false;
        });
    });
    auto session = makeSession();
    auto task = session->dataTask(requestFor(m_server.url("/hang")));
    task->resume();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Waits until the first bytes have reached the recorder, so that "response 200" and "data" are
    // sure to precede the cancellation in the event list.
    while (m_delegate->body().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(reached);

    std::thread([task] { task->cancel(); }).join();
    // The second cancel, now from the test thread, must not cause another completion.
    task->cancel();

    ASSERT_TRUE(m_delegate->waitForCompletion());
    // An empty block on the serial queue runs after the callbacks queued before it, so a second
    // completion would already be in the events compared below.
    m_queue->sync([] { });
    ASSERT_TRUE(m_delegate->error());
    EXPECT_EQ(m_delegate->error()->code, kUrlErrorCancelled);
    EXPECT_EQ(m_delegate->events(), (std::vector<std::string> { "response 200", "data", "error -999" }));
    session->invalidateAndCancel();
}

TEST_F(UrlSessionTest, InvalidatedSessionReleasesItsDelegateAfterTheLastCompletion)
{
    m_server.get("/hang", [this](const httplib::Request&, httplib::Response& response) {
        m_server.stall(60s);
        response.set_content("late", "text/plain");
    });
    // The weak pointer shows when the last owner is gone. After m_delegate is reset, the local
    // pointer and the session's side are the owners left.
    std::weak_ptr<RecordingDelegate> weak = m_delegate;
    auto delegate = m_delegate;
    auto session = makeSession();
    auto task = session->dataTask(requestFor(m_server.url("/hang")));
    task->resume();
    m_delegate.reset();

    session->invalidateAndCancel();

    ASSERT_TRUE(delegate->waitForCompletion());
    EXPECT_EQ(delegate->error()->code, kUrlErrorCancelled);
    // The wait above is released from inside didComplete, so the callback may still be running and
    // holding a reference. This lets it finish before the local pointer is dropped.
    m_queue->sync([] { });
    delegate.reset();
    // The session and task objects are still alive here, so expiry proves that the session let go
    // of its delegate rather than being destroyed with it.
    EXPECT_TRUE(weak.expired());
}

} // namespace
} // namespace foundation

#else

// A plain TEST, because the fixture does not exist in this branch; the suite name stays in the
// results as skipped.
TEST(UrlSessionTest, NeedsTheTestHttpServer)
{
    GTEST_SKIP() << "built without cpp-httplib's compile flags; see tests/support/TestHttpServer.h";
}

#endif
