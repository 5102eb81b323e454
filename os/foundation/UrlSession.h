#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foundation {

class SerialQueue;
class UrlSession;
class UrlSessionTask;

// Error codes of finished transfers. The values follow the platform's URL
// error domain so that code ported from it compares the same numbers.
enum UrlErrorCode : int {
    kUrlErrorUnknown = -1,
    kUrlErrorCancelled = -999,
    kUrlErrorBadUrl = -1000,
    kUrlErrorTimedOut = -1001,
    kUrlErrorUnsupportedUrl = -1002,
    kUrlErrorCannotFindHost = -1003,
    kUrlErrorCannotConnectToHost = -1004,
    kUrlErrorNetworkConnectionLost = -1005,
    // A request header that would not fit on one line (CR, LF or NUL inside
    // it, an empty name, ':' in a name), or a method that is not a token (see
    // isHttpToken). Our own code.
    kUrlErrorInvalidRequestHeader = -1099,
    kUrlErrorSecureConnectionFailed = -1200,
    kUrlErrorServerCertificateUntrusted = -1202,
};

struct UrlError {
    int code = kUrlErrorUnknown;
    std::string message;
};

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

// True when `text` is an HTTP token, which a request method must be: one or
// more ASCII letters, digits or any of !#$%&'*+-.^_`|~. Nothing else can stand
// in a request line without changing what it says.
[[nodiscard]] bool isHttpToken(std::string_view text);

// One HTTP request. A plain value; copy it freely.
struct UrlRequest {
    std::string url;
    // "GET" when empty; otherwise a token (isHttpToken), sent as it is
    // spelled. "HEAD" asks for no body; any other method sends the body (an
    // empty body is sent as such for POST and PUT).
    std::string method;
    // Sent in order. A name may appear twice; setValue replaces.
    HttpHeaderList headers;
    std::string body;
    // Idle time-out: the transfer fails with kUrlErrorTimedOut when nothing
    // moves for this long (connecting included). Zero or less takes the
    // session's. A long download that keeps moving is never cut.
    std::chrono::milliseconds timeout { 0 };

    // Replaces the first header of that name (ASCII case ignored) or appends.
    void setValue(std::string_view name, std::string_view value);
    // The first value of that name, or none.
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
};

// One received response head (the final one; 1xx interim answers are not
// reported).
struct UrlResponse {
    std::string url;
    long statusCode = 0;
    // The body length the server announced, -1 when it announced none.
    int64_t expectedContentLength = -1;
    // Like a platform header dictionary: one entry per name (ASCII case
    // ignored, first spelling kept) in order of first arrival; a repeated
    // field's values are joined with ", ".
    HttpHeaderList headers;

    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
};

// Hears what happens to the tasks of one session. Every call runs on the
// session's delegate queue, one at a time per session when that queue is
// serial. Calls must not throw.
class UrlSessionDelegate {
public:
    virtual ~UrlSessionDelegate() = default;

    // A 3xx answer with a "Location". `location` is resolved against the
    // request's URL. Returning true starts the request again for it (303, and
    // 301/302 after a POST, become a GET without body; "Authorization" and
    // "Cookie" are dropped when the origin changes); false, the default,
    // delivers the 3xx as an ordinary response.
    virtual bool shouldFollowRedirect(UrlSessionTask& task, const UrlResponse& response, const std::string& location);
    virtual void didReceiveResponse(UrlSessionTask& task, const UrlResponse& response);
    virtual void didReceiveData(UrlSessionTask& task, const uint8_t* data, size_t size);
    // Exactly once per started task; `error` is none on success (whatever the
    // HTTP status).
    virtual void didComplete(UrlSessionTask& task, const std::optional<UrlError>& error);
};

// Where a session's delegate calls run: a function that queues a block.
using DelegateQueue = std::function<void(std::function<void()>)>;

// Delivery on a serial queue. Blocks meant for a queue that no longer exists
// are dropped.
[[nodiscard]] DelegateQueue delegateQueueFor(std::weak_ptr<SerialQueue> queue);
// Delivery on the main run loop.
[[nodiscard]] DelegateQueue mainDelegateQueue();

struct UrlSessionConfiguration {
    // Idle time-out of requests that give none of their own.
    std::chrono::milliseconds timeoutIntervalForRequest { 60000 };
};

// One transfer of a session. Created by UrlSession::dataTask; the session and
// the caller share it.
class UrlSessionTask : public std::enable_shared_from_this<UrlSessionTask> {
public:
    // Starts the transfer; later calls do nothing. Any thread.
    void resume();
    // Stops the transfer: the delegate hears nothing more of it but its
    // completion with kUrlErrorCancelled (unless it had already finished).
    // Any thread; any number of times.
    void cancel();

    [[nodiscard]] uint64_t taskIdentifier() const { return m_identifier; }
    [[nodiscard]] const UrlRequest& originalRequest() const { return m_originalRequest; }
    [[nodiscard]] bool isCancelled() const { return m_cancelled.load(); }

    // Internal: made by UrlSession only.
    UrlSessionTask(std::shared_ptr<UrlSession> session, UrlRequest request, uint64_t identifier);

private:
    friend class UrlSession;
    friend class CurlTransfer;
    friend class CurlDriver;

    const std::shared_ptr<UrlSession> m_session;
    const UrlRequest m_originalRequest;
    const uint64_t m_identifier;
    std::atomic<bool> m_started { false };
    std::atomic<bool> m_cancelled { false };
    // Set on the driver thread when the completion has been queued.
    bool m_completed = false;
};

// A URL-loading session over libcurl. All sessions of the process share one
// curl multi handle driven by its own thread; transfers may be started and
// cancelled from any thread, and every delegate call is queued on the
// session's delegate queue.
//
// Only http and https are accepted. Certificates and host names are verified;
// a failed verification ends the transfer with its error. Redirects are never
// followed by the transfer itself (see shouldFollowRedirect).
//
// At most kMaxConnectionsPerHost connections to one host (name and port) are
// open at once across all sessions; transfers beyond them wait, in the order
// they were resumed, until one of those connections is free.
//
// The session keeps its delegate until it is invalidated and its tasks have
// delivered their completions.
class UrlSession : public std::enable_shared_from_this<UrlSession> {
public:
    static constexpr int kMaxConnectionsPerHost = 6;

    [[nodiscard]] static std::shared_ptr<UrlSession> create(UrlSessionConfiguration configuration,
        std::shared_ptr<UrlSessionDelegate> delegate, DelegateQueue delegateQueue);

    // A new task for the request, not started (call resume). Any thread. A
    // task of an invalidated session never starts; its delegate hears of it
    // only while the session still holds the delegate.
    [[nodiscard]] std::shared_ptr<UrlSessionTask> dataTask(UrlRequest request);

    // Cancels every task and refuses new ones. Any thread.
    void invalidateAndCancel();

    // Tasks of all sessions that were started and whose end has not yet
    // been handled: a task counts until its delegate's didComplete has
    // returned on the delegate queue (or, without a delegate, until it
    // ended). Any thread.
    [[nodiscard]] static int unfinishedTasks();

    [[nodiscard]] const UrlSessionConfiguration& configuration() const { return m_configuration; }

    // Internal: use create().
    UrlSession(UrlSessionConfiguration configuration, std::shared_ptr<UrlSessionDelegate> delegate,
        DelegateQueue delegateQueue);

private:
    friend class UrlSessionTask;
    friend class CurlTransfer;
    friend class CurlDriver;

    // Queues a delegate call, handing it the delegate. Called on the driver
    // thread only. A completion also counts the task as done.
    void deliver(std::function<void(UrlSessionDelegate&)> call);
    void deliverCompletion(const std::shared_ptr<UrlSessionTask>& task, std::optional<UrlError> error);
    void taskStarted(const std::shared_ptr<UrlSessionTask>& task);
    [[nodiscard]] bool isInvalidated() const;

    const UrlSessionConfiguration m_configuration;
    const DelegateQueue m_delegateQueue;
    mutable std::mutex m_mutex;
    std::shared_ptr<UrlSessionDelegate> m_delegate;
    std::vector<std::weak_ptr<UrlSessionTask>> m_activeTasks;
    bool m_invalidated = false;
};

} // namespace foundation
