/*
 * Runs HTTP requests on one background thread around libcurl's multi interface and reports them to
 * a delegate on the queue given to the session. resume() and cancel() post commands to that driver
 * thread, which runs the transfers and the per-host queues. A CurlTransfer gathers the response
 * head and passes body bytes on as they arrive; on a redirect it ends, so that the delegate can
 * decide before a new transfer starts for the same task. UrlSession::deliver carries these reports
 * to the delegate queue, and deliverCompletion ends a task and lets an invalidated session drop
 * its delegate.
 */
#include "os/foundation/UrlSession.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SerialQueue.h"
#include "os/foundation/Thread.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

namespace foundation {

namespace {

// The sizes are compared first, so std::equal can't read past the end of b.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Returns a view into the caller's text, valid no longer than that text is. The casts matter:
// isspace is undefined for a negative char.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The first field of that name wins when a list holds several.
std::optional<std::string> findValue(const HttpHeaderList& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

bool hasLineBreakOrNul(std::string_view text)
{
    // The length is given because a plain literal would end at its NUL, leaving only the two line
    // breaks to be searched for.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A header or method that could end its line early would let the rest of the
// text be read as further header lines or a second request.
std::optional<UrlError> checkRequest(const UrlRequest& request)
{
    // An empty method passes; setMethodAndBody sends it as GET.
    if (!request.method.empty() && !isHttpToken(request.method))
        return UrlError { kUrlErrorInvalidRequestHeader, "invalid request method" };
    for (const auto& [name, value] : request.headers) {
        // A colon inside a name would move the point where the line splits into name and value:
        // "A:B" with value "c" would be read as field "A" with value "B: c".
        if (name.empty() || hasLineBreakOrNul(name) || name.find(':') != std::string::npos || hasLineBreakOrNul(value))
            return UrlError { kUrlErrorInvalidRequestHeader, "invalid request header" };
    }
    if (hasLineBreakOrNul(request.url))
        return UrlError { kUrlErrorBadUrl, "invalid URL" };
    return std::nullopt;
}

// Maps curl's codes onto the session's error codes; a code not listed becomes kUrlErrorUnknown.
// The text from the transfer's error buffer is preferred, and curl's general text for the code is
// used when that buffer is null or empty.
UrlError errorFromCurl(CURLcode code, const char* detail)
{
    int mapped = kUrlErrorUnknown;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: mapped = kUrlErrorTimedOut; break;
    case CURLE_COULDNT_RESOLVE_HOST: mapped = kUrlErrorCannotFindHost; break;
    case CURLE_COULDNT_CONNECT: mapped = kUrlErrorCannotConnectToHost; break;
    case CURLE_UNSUPPORTED_PROTOCOL: mapped = kUrlErrorUnsupportedUrl; break;
    case CURLE_URL_MALFORMAT: mapped = kUrlErrorBadUrl; break;
    case CURLE_PEER_FAILED_VERIFICATION: mapped = kUrlErrorServerCertificateUntrusted; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: mapped = kUrlErrorSecureConnectionFailed; break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: mapped = kUrlErrorNetworkConnectionLost; break;
    default: break;
    }
    std::string message = (detail && *detail) ? detail : curl_easy_strerror(code);
    return UrlError { mapped, std::move(message) };
}

bool isRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// scheme://authority of a URL, for telling whether a redirect leaves its origin.
std::string originOf(std::string_view url)
{
    size_t schemeEnd = url.find("://");
    // Without "://" the whole text stands as its own origin, letter case kept.
    if (schemeEnd == std::string_view::npos)
        return std::string(url);
    // The port counts as written: a URL that spells out port 80 and one that leaves it out have
    // different origins here. With no path, query or fragment, end is npos and substr takes
    // everything.
    size_t end = url.find_first_of("/?#", schemeEnd + 3);
    std::string origin(url.substr(0, end));
    std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
    return origin;
}

// Builds the request that follows a 3xx from the one that got it. Method, body and headers carry
// over except where the two steps below drop them; the caller's request is left unchanged.
UrlRequest redirectedRequest(const UrlRequest& previous, long status, const std::string& location)
{
    UrlRequest next = previous;
    next.url = location;
    bool wasPost = equalsIgnoringCase(previous.method, "POST");
    // A 303 turns every method but HEAD into GET, while 301 and 302 do so just for POST. A PUT
    // answered with 302 is therefore sent again as PUT with its body, and 307 and 308 keep any
    // method.
    if (status == 303 ? !equalsIgnoringCase(previous.method, "HEAD") : ((status == 301 || status == 302) && wasPost)) {
        next.method = "GET";
        next.body.clear();
        // These two fields describe the body that was just cleared; a leftover Content-Length
        // would announce bytes that are not sent.
        std::erase_if(next.headers, [](const auto& field) {
            return equalsIgnoringCase(field.first, "Content-Type") || equalsIgnoringCase(field.first, "Content-Length");
        });
    }
    // Credentials set for one origin must not reach another, so they go when scheme, host or port
    // changes. Once dropped they stay dropped, even if a later redirect leads back, because each
    // request is built from the one before it.
    if (originOf(previous.url) != originOf(location)) {
        std::erase_if(next.headers, [](const auto& field) {
            return equalsIgnoringCase(field.first, "Authorization") || equalsIgnoringCase(field.first, "Cookie");
        });
    }
    return next;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

// ---------------------------------------------------------------------------
// CurlTransfer: one easy handle and the response it is building. Lives on the
// driver thread only.

class CurlTransfer {
public:
    // curl keeps pointers to this object and to its members, so it must stay at one address while
    // its handle is in use; the driver holds it by unique_ptr.
    CurlTransfer(std::shared_ptr<UrlSessionTask> task, UrlRequest request)
        : m_task(std::move(task))
        , m_request(std::move(request))
    {
    }

    // Prepares the easy handle, and has to succeed before the handle is added to the multi handle.
    // An error means that nothing was sent; the caller then reports it as the task's completion.
    [[nodiscard]] std::optional<UrlError> setUp(std::chrono::milliseconds sessionTimeout);
    [[nodiscard]] CURL* easy() const { return m_easy.get(); }
    [[nodiscard]] const std::shared_ptr<UrlSessionTask>& task() const { return m_task; }
    [[nodiscard]] const UrlRequest& request() const { return m_request; }

    // The transfer has ended with `code`: queues its completion, or first the
    // redirect decision when a 3xx was held back for it.
    void finish(CURLcode code);

private:
    static int progressCallback(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent);
    // The transfer has a connection (new or reused) and is about to send.
    static int prereqCallback(void* self, char*, char*, int, int);
    static size_t headerCallback(char* data, size_t size, size_t count, void* self);
    // False aborts the transfer, which then ends with CURLE_ABORTED_BY_CALLBACK.
    [[nodiscard]] bool onProgress(curl_off_t received, curl_off_t sent);
    static size_t writeCallback(char* data, size_t size, size_t count, void* self);
    void onHeaderLine(std::string_view line);
    void onHeadersComplete();
    void onBody(const char* data, size_t size);
    void setMethodAndBody();
    void askRedirect(std::string location);

    std::shared_ptr<UrlSessionTask> m_task;
    UrlRequest m_request;
    std::unique_ptr<CURL, EasyDeleter> m_easy;
    std::unique_ptr<curl_slist, SlistDeleter> m_headerList;
    // curl writes into this buffer while the transfer runs; finish() reads it for the message of a
    // failure.
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    // Fields of the response head now being read. They are cleared at each status line and once
    // the head has been passed on.
    HttpHeaderList m_receivedHeaders;
    std::optional<UrlResponse> m_heldResponse; // a 3xx awaiting the decision
    std::chrono::milliseconds m_idleTimeout { 60000 };
    // When a byte last moved, or when the connection became ready; onProgress measures the idle
    // time from here.
    std::chrono::steady_clock::time_point m_lastActivity;
    curl_off_t m_received = 0;
    curl_off_t m_sent = 0;
    // Tells an abort by the idle check from other failures, so that finish() can report a
    // time-out.
    bool m_idleTimedOut = false;
    bool m_connected = false;
    // Body of the held 3xx, delivered after its head if the redirect is not followed and dropped
    // if it is.
    std::string m_heldBody;
};

// ---------------------------------------------------------------------------
// CurlDriver: the process's one multi handle and the thread that drives it.

class CurlDriver {
public:
    static CurlDriver& shared()
    {
        // Destroyed at exit: the thread is stopped and joined, and transfers
        // still running are dropped without completions.
        static CurlDriver driver;
        return driver;
    }

    // Runs the command on the driver thread. Any thread.
    void post(std::function<void()> command)
    {
        {
            std::lock_guard lock(m_mutex);
            m_commands.push_back(std::move(command));
        }
        // Ends a running curl_multi_poll, or makes the next one return at once if the thread is
        // not polling yet, so a command doesn't have to wait out the poll's one second.
        curl_multi_wakeup(m_multi);
    }

    // Driver thread.
    void start(const std::shared_ptr<UrlSessionTask>& task, UrlRequest request);
    // Ends the task's transfer, if it has one, and queues the cancelled completion unless the task
    // has already completed.
    void cancel(const std::shared_ptr<UrlSessionTask>& task);

private:
    CurlDriver()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl_multi_init();
        // As browsers do, no host gets more than a few connections at once
        // (start() queues the transfers beyond them); without the bound a
        // page that sends a thousand requests opens a thousand sockets.
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(UrlSession::kMaxConnectionsPerHost));
        // The thread starts in the body, when all members are constructed; run() also uses members
        // declared after m_thread, such as the mutex and the command list.
        m_thread = std::thread([this] { run(); });
    }

    ~CurlDriver()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        curl_multi_wakeup(m_multi);
        // After the join no other thread works on the transfers, so the clean-up below needs no
        // lock. Handles leave the multi handle first, are then freed with their transfers, and the
        // multi handle goes last.
        m_thread.join();
        for (auto& [task, transfer] : m_transfers)
            curl_multi_remove_handle(m_multi, transfer->easy());
        m_transfers.clear();
        curl_multi_cleanup(m_multi);
    }

    // The transfers of one host (scheme, name and port): how many are in the
    // multi handle, and the requests that wait for one of them to end, in
    // the order they were started. curl's own per-host bound is kept as a
    // backstop on descriptors, but its queue does not keep the order.
    struct HostQueue {
        int running = 0;
        std::deque<std::pair<std::shared_ptr<UrlSessionTask>, UrlRequest>> waiting;
    };

    void transferEnded(const std::string& url);
    void run();
    bool runCommands();
    void readCompletions();

    CURLM* m_multi = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_commands;
    bool m_stopping = false;
    // Holds the transfers that are in the multi handle. The raw key stays valid because each
    // transfer owns a reference to its task.
    std::map<const UrlSessionTask*, std::unique_ptr<CurlTransfer>> m_transfers;
    // Keyed by originOf the request's URL. transferEnded removes an entry once nothing runs or
    // waits there.
    std::map<std::string, HostQueue> m_hosts;
};

void CurlDriver::run()
{
    setCurrentThreadName("UrlSession");
    // Commands run first in each round, so a transfer added by one is driven by the
    // curl_multi_perform right after it.
    while (runCommands()) {
        int running = 0;
        curl_multi_perform(m_multi, &running);
        readCompletions();
        // Wakes for socket activity, curl's own timers (time-outs) or a
        // posted command, whichever comes first.
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
}

// Returns false once the driver is stopping, which ends the loop; commands still in the list are
// then not run.
bool CurlDriver::runCommands()
{
    std::deque<std::function<void()>> commands;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        // The list is swapped out so that commands run without the lock. A command may therefore
        // post another one, which waits for the next round.
        commands.swap(m_commands);
    }
    for (auto& command : commands)
        command();
    return true;
}

void CurlDriver::readCompletions()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlTransfer* raw = nullptr;
        // setUp stored the CurlTransfer as the handle's private pointer; it leads back to the task
        // and so to the map entry.
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        // Read before the handle is removed, because curl_multi_remove_handle makes the message
        // invalid.
        CURLcode code = message->data.result;
        curl_multi_remove_handle(m_multi, message->easy_handle);
        if (!raw)
            continue;
        // Extracting hands ownership to node, which keeps the transfer alive through finish() and
        // destroys it at the end of this round of the loop.
        auto node = m_transfers.extract(raw->task().get());
        if (node.empty())
            continue;
        const std::string url = node.mapped()->request().url;
        node.mapped()->finish(code);
        // Comes after finish(), so this task's report is queued before a waiting request takes the
        // free place.
        transferEnded(url);
    }
}

// Starts a transfer for the task, or queues it when its host is full. Called for a resumed task,
// for a followed redirect and from transferEnded for a waiting request, so one task may pass
// through here several times. A failure to start is reported as the task's completion.
void CurlDriver::start(const std::shared_ptr<UrlSessionTask>& task, UrlRequest request)
{
    UrlSession& session = *task->m_session;
    // The task can have ended before this command ran, for instance by a cancel handled in
    // between; a second completion must not follow.
    if (task->m_completed)
        return;
    // Also covers a task cancelled before resume(): cancel() had nothing to report then, so its
    // completion comes from here.
    if (task->isCancelled() || session.isInvalidated()) {
        session.deliverCompletion(task, UrlError { kUrlErrorCancelled, "cancelled" });
        return;
    }
    HostQueue& host = m_hosts[originOf(request.url)];
    if (host.running >= UrlSession::kMaxConnectionsPerHost) {
        // Joins the end of the line, which holds for redirected requests too: the 3xx gave up its
        // place when its transfer ended.
        host.waiting.emplace_back(task, std::move(request));
        return;
    }
    auto transfer = std::make_unique<CurlTransfer>(task, std::move(request));
    if (auto error = transfer->setUp(session.configuration().timeoutIntervalForRequest)) {
        session.deliverCompletion(task, std::move(*error));
        return;
    }
    if (curl_multi_add_handle(m_multi, transfer->easy()) != CURLM_OK) {
        session.deliverCompletion(task, UrlError { kUrlErrorUnknown, "could not start the transfer" });
        return;
    }
    // Counted only once curl has accepted the handle, so a request that failed above holds no
    // place and needs no transferEnded.
    ++host.running;
    m_transfers[task.get()] = std::move(transfer);
}

// A transfer to `url`'s host has left the multi handle: the first request
// waiting for that host, if any, takes its place.
void CurlDriver::transferEnded(const std::string& url)
{
    const std::string key = originOf(url);
    auto found = m_hosts.find(key);
    if (found == m_hosts.end())
        return;
    // Balances the increment in start(), so this must be called exactly once for each transfer
    // that was added.
    --found->second.running;
    // A loop rather than a single step, because a waiting request may be cancelled or fail to
    // start and leave the place free. With one place open and a cancelled request at the front,
    // the second in line gets it.
    while (found->second.running < UrlSession::kMaxConnectionsPerHost && !found->second.waiting.empty()) {
        auto [task, request] = std::move(found->second.waiting.front());
        found->second.waiting.pop_front();
        // A request cancelled while it waited has had its completion.
        if (!task->m_completed)
            start(task, std::move(request));
        found = m_hosts.find(key);
    }
    if (found->second.running == 0 && found->second.waiting.empty())
        m_hosts.erase(found);
}

// Covers a task in any state. One waiting for its host has no transfer either: it gets its
// completion here, and its entry stays in the line until transferEnded skips it.
void CurlDriver::cancel(const std::shared_ptr<UrlSessionTask>& task)
{
    auto node = m_transfers.extract(task.get());
    if (!node.empty()) {
        // The handle has to leave the multi handle before node goes out of scope and frees it.
        curl_multi_remove_handle(m_multi, node.mapped()->easy());
        transferEnded(node.mapped()->request().url);
    }
    // A task that is waiting for a redirect decision, or was never started,
    // has no transfer; it still hears its cancellation once.
    if (!task->m_completed && task->m_started)
        task->m_session->deliverCompletion(task, UrlError { kUrlErrorCancelled, "cancelled" });
}

// ---------------------------------------------------------------------------

std::optional<UrlError> CurlTransfer::setUp(std::chrono::milliseconds sessionTimeout)
{
    if (auto error = checkRequest(m_request))
        return error;
    m_easy.reset(curl_easy_init());
    if (!m_easy)
        return UrlError { kUrlErrorUnknown, "could not create a transfer" };
    CURL* easy = m_easy.get();
    // readCompletions uses this pointer to find the transfer of a finished handle.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // Keeps curl from using signals for its time-outs, which act on the whole process and don't
    // mix with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_URL, m_request.url.c_str());
    // Any other scheme fails with CURLE_UNSUPPORTED_PROTOCOL, reported as kUrlErrorUnsupportedUrl.
    // A followed redirect is set up here again, so the same limit holds for its target.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // curl must not follow by itself: the delegate decides on each redirect, and redirectedRequest
    // chooses which method, body and headers go on.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Without this, a proxy's reply to CONNECT would reach headerCallback and be taken for the
    // server's answer.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    // Idle time-out: the transfer fails when no byte has moved for the whole
    // period (connecting included); progress of any pace keeps it alive, and
    // there is no limit on the total time. curl's own low-speed check is not
    // used: it samples the speed once a second and cuts slow but steady
    // transfers when the period is short.
    m_idleTimeout = m_request.timeout.count() > 0 ? m_request.timeout : sessionTimeout;
    if (m_idleTimeout.count() <= 0)
        m_idleTimeout = std::chrono::milliseconds(60000);
    m_lastActivity = std::chrono::steady_clock::now();
    // Bounded because curl takes a long, which on some platforms has 32 bits and ends at about
    // 24.8 days in milliseconds.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::min<int64_t>(m_idleTimeout.count(), LONG_MAX)));
    // curl leaves the progress callback off by default, and without it the idle check would never
    // run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::progressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CurlTransfer::prereqCallback);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);

    setMethodAndBody();

    curl_slist* list = nullptr;
    for (const auto& [name, value] : m_request.headers) {
        // "Name:" would tell curl to remove its own header of that name;
        // "Name;" is how an empty value is sent.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    // A large body is sent at once rather than after a "100 Continue" round
    // trip, as other clients do.
    if (!findValue(m_request.headers, "Expect"))
        list = curl_slist_append(list, "Expect:");
    // curl keeps the pointer and does not copy the list, so the transfer owns it for as long as
    // the handle is in use.
    m_headerList.reset(list);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    return std::nullopt;
}

// Chooses curl's request kind from the method. Bodies given with GET or HEAD are not sent.
void CurlTransfer::setMethodAndBody()
{
    CURL* easy = m_easy.get();
    const std::string& method = m_request.method;
    if (method.empty() || equalsIgnoringCase(method, "GET")) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (equalsIgnoringCase(method, "HEAD")) {
        // Makes curl send HEAD and end after the head; HEAD set as a mere custom word would leave
        // it waiting for a body.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        return;
    }
    // Replaces only the word in the request line; whether a body is sent is settled below. A
    // DELETE without a body goes out as curl's plain GET with the word changed.
    if (method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    // POST and PUT are sent with a length of 0 when the body is empty, while other methods then
    // carry no body at all.
    bool sendsBody = !m_request.body.empty() || method == "POST" || method == "PUT";
    if (sendsBody) {
        // With the size given, curl does not measure the body with strlen, so it may hold NUL
        // bytes. curl does not copy the data: m_request must stay unchanged until the transfer
        // ends.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_request.body.data());
    }
}

int CurlTransfer::progressCallback(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    return static_cast<CurlTransfer*>(self)->onProgress(received, sent) ? 0 : 1;
}

// Starts the idle clock. Time spent in curl's queue or on connecting doesn't count towards it.
int CurlTransfer::prereqCallback(void* self, char*, char*, int, int)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    transfer->m_connected = true;
    transfer->m_lastActivity = std::chrono::steady_clock::now();
    return CURL_PREREQFUNC_OK;
}

// Called at least about once a second, and whenever bytes move.
bool CurlTransfer::onProgress(curl_off_t received, curl_off_t sent)
{
    auto now = std::chrono::steady_clock::now();
    // Until the transfer has its connection it may wait in the queue of its
    // host for as long as other transfers hold that host's connections;
    // making the connection is bounded by curl's connect time-out.
    if (!m_connected) {
        m_lastActivity = now;
        return true;
    }
    // The totals are compared with those of the last call; any change, even by one byte in either
    // direction, starts the idle period anew.
    if (received != m_received || sent != m_sent) {
        m_received = received;
        m_sent = sent;
        m_lastActivity = now;
        return true;
    }
    // With a period of 60 seconds and calls about a second apart, the abort comes at the first
    // call at or after the 60th second without a byte.
    if (now - m_lastActivity < m_idleTimeout)
        return true;
    m_idleTimedOut = true;
    return false;
}

// curl passes one header line per call, without a terminating NUL, hence the explicit length. A
// return value other than that length would make curl fail the transfer.
size_t CurlTransfer::headerCallback(char* data, size_t size, size_t count, void* self)
{
    static_cast<CurlTransfer*>(self)->onHeaderLine(std::string_view(data, size * count));
    return size * count;
}

size_t CurlTransfer::writeCallback(char* data, size_t size, size_t count, void* self)
{
    static_cast<CurlTransfer*>(self)->onBody(data, size * count);
    return size * count;
}

void CurlTransfer::onHeaderLine(std::string_view line)
{
    m_lastActivity = std::chrono::steady_clock::now();
    // A status line opens a new head, so fields left from an interim answer such as 100 must not
    // mix with those of the real one.
    if (line.starts_with("HTTP/")) {
        m_receivedHeaders.clear();
        return;
    }
    // The blank line that ends the head arrives here as a line of its own.
    if (trim(line).empty()) {
        onHeadersComplete();
        return;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !m_receivedHeaders.empty()) {
        // A folded continuation line belongs to the previous field.
        m_receivedHeaders.back().second += " " + std::string(trim(line));
        return;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    // Split at the first colon, so a value may contain more of them, as a time of day does.
    m_receivedHeaders.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
}

void CurlTransfer::onHeadersComplete()
{
    long status = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status / 100 == 1)
        return; // an interim answer; the real one follows

    UrlResponse response;
    response.url = m_request.url;
    response.statusCode = status;
    // Joins repeated fields into one under the first spelling of the name: "Vary: A" and "vary: B"
    // become "Vary" with "A, B".
    for (auto& [name, value] : m_receivedHeaders) {
        auto same = std::find_if(response.headers.begin(), response.headers.end(),
            [&](const auto& field) { return equalsIgnoringCase(field.first, name); });
        if (same == response.headers.end())
            response.headers.emplace_back(std::move(name), std::move(value));
        else
            same->second += ", " + value;
    }
    m_receivedHeaders.clear();
    if (auto length = response.value("Content-Length")) {
        char* end = nullptr;
        long long parsed = std::strtoll(length->c_str(), &end, 10);
        // Accepts just a whole non-negative number. Two Content-Length fields of 12 were joined to
        // "12, 12" above, parsing stops at the comma, and expectedContentLength keeps its default.
        if (end && *end == '\0' && !length->empty() && parsed >= 0)
            response.expectedContentLength = parsed;
    }
    // The delegate sees nothing of this answer until the redirect is decided. A 3xx without a
    // Location can't be followed and is delivered like any other response.
    if (isRedirectStatus(status) && response.value("Location")) {
        m_heldResponse = std::move(response);
        return;
    }
    m_task->m_session->deliver([task = m_task, response = std::move(response)](UrlSessionDelegate& delegate) {
        // Tested when the block runs, not when it is queued, so reports still waiting in the queue
        // are dropped once the task is cancelled.
        if (!task->isCancelled())
            delegate.didReceiveResponse(*task, response);
    });
}

void CurlTransfer::onBody(const char* data, size_t size)
{
    if (size == 0)
        return;
    if (m_heldResponse) {
        m_heldBody.append(data, size);
        return;
    }
    // The bytes are copied because curl's buffer is valid only during the callback, while the
    // delegate reads them later on its own queue.
    m_task->m_session->deliver(
        [task = m_task, bytes = std::string(data, size)](UrlSessionDelegate& delegate) {
            if (!task->isCancelled())
                delegate.didReceiveData(*task, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        });
}

void CurlTransfer::finish(CURLcode code)
{
    UrlSession& session = *m_task->m_session;
    if (code == CURLE_ABORTED_BY_CALLBACK && m_idleTimedOut) {
        session.deliverCompletion(m_task, UrlError { kUrlErrorTimedOut, "The request timed out." });
        return;
    }
    // A failure wins over a held 3xx: if the connection breaks inside its body, the delegate hears
    // the error and is not asked about the redirect.
    if (code != CURLE_OK) {
        session.deliverCompletion(m_task, errorFromCurl(code, m_errorBuffer));
        return;
    }
    if (!m_heldResponse) {
        session.deliverCompletion(m_task, std::nullopt);
        return;
    }
    // With following turned off, curl reports here where it would have gone, resolved against the
    // request's URL. The string belongs to the handle, so askRedirect takes its own copy. The raw
    // Location is the fallback.
    char* target = nullptr;
    curl_easy_getinfo(m_easy.get(), CURLINFO_REDIRECT_URL, &target);
    askRedirect(target ? target : m_heldResponse->value("Location").value_or(""));
}

// Hands the held 3xx to the delegate; its answer comes back to the driver,
// which either starts the request again or delivers the 3xx as it is.
void CurlTransfer::askRedirect(std::string location)
{
    // Shared pointers let the nested blocks, which std::function may copy, pass the response and
    // body along without duplicating them.
    auto response = std::make_shared<UrlResponse>(std::move(*m_heldResponse));
    auto body = std::make_shared<std::string>(std::move(m_heldBody));
    // The request is copied and "this" is not captured, because the transfer is destroyed soon
    // after finish() returns, before the delegate may have answered.
    m_task->m_session->deliver([task = m_task, request = m_request, response, body,
                                   location = std::move(location)](UrlSessionDelegate& delegate) {
        // An empty location is never offered to the delegate; the 3xx then stands as the answer.
        bool follow = !task->isCancelled() && !location.empty()
            && delegate.shouldFollowRedirect(*task, *response, location);
        // The decision was made on the delegate's queue, but transfers and m_completed are handled
        // on the driver thread, so the answer is posted back there.
        CurlDriver::shared().post([task, request, response, body, location, follow] {
            // A cancel handled while the delegate was deciding has already ended the task.
            if (task->m_completed)
                return;
            UrlSession& session = *task->m_session;
            if (follow) {
                CurlDriver::shared().start(task, redirectedRequest(request, response->statusCode, location));
                return;
            }
            session.deliver([task, response, body](UrlSessionDelegate& delegate) {
                if (task->isCancelled())
                    return;
                delegate.didReceiveResponse(*task, *response);
                if (!body->empty())
                    delegate.didReceiveData(*task, reinterpret_cast<const uint8_t*>(body->data()), body->size());
            });
            // Queued after the response and body, so a queue that keeps order runs the completion
            // last. The 3xx counts as a success, without an error.
            session.deliverCompletion(task, std::nullopt);
        });
    });
}

// ---------------------------------------------------------------------------

bool isHttpToken(std::string_view text)
{
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || kSymbols.find(c) != std::string_view::npos;
    });
}

// Replaces the value of the first field with that name and keeps its place and spelling; later
// fields of the same name stay as they are. A new name goes to the end.
void UrlRequest::setValue(std::string_view name, std::string_view value)
{
    for (auto& field : headers) {
        if (equalsIgnoringCase(field.first, name)) {
            field.second = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

std::optional<std::string> UrlRequest::value(std::string_view name) const
{
    return findValue(headers, name);
}

std::optional<std::string> UrlResponse::value(std::string_view name) const
{
    return findValue(headers, name);
}

// By default redirects are not followed, and the 3xx itself is delivered as the answer.
bool UrlSessionDelegate::shouldFollowRedirect(UrlSessionTask&, const UrlResponse&, const std::string&)
{
    return false;
}

void UrlSessionDelegate::didReceiveResponse(UrlSessionTask&, const UrlResponse&) { }

void UrlSessionDelegate::didReceiveData(UrlSessionTask&, const uint8_t*, size_t) { }

void UrlSessionDelegate::didComplete(UrlSessionTask&, const std::optional<UrlError>&) { }

// Holds the queue weakly, so a session does not keep it alive. Blocks handed over after the queue
// is gone are dropped without running, completions included.
DelegateQueue delegateQueueFor(std::weak_ptr<SerialQueue> queue)
{
    return [queue = std::move(queue)](std::function<void()> block) {
        if (auto strong = queue.lock())
            strong->async(std::move(block));
    };
}

DelegateQueue mainDelegateQueue()
{
    return [](std::function<void()> block) { dispatchMainAsync(std::move(block)); };
}

// The task owns its session while the session lists its tasks weakly; this avoids a cycle and
// keeps the session alive as long as one of its tasks is.
UrlSessionTask::UrlSessionTask(std::shared_ptr<UrlSession> session, UrlRequest request, uint64_t identifier)
    : m_session(std::move(session))
    , m_originalRequest(std::move(request))
    , m_identifier(identifier)
{
}

void UrlSessionTask::resume()
{
    // Makes further calls do nothing: a task runs once and can't be restarted after it has ended.
    if (m_started.exchange(true))
        return;
    auto self = shared_from_this();
    // Registered before the command is posted. In the other order the driver could complete the
    // task before it was listed, and the session would then list a task that had already ended.
    m_session->taskStarted(self);
    // The block's reference keeps the task alive even if the caller drops its own; later the
    // transfer, the waiting line or a queued block holds one.
    CurlDriver::shared().post([self] { CurlDriver::shared().start(self, self->m_originalRequest); });
}

void UrlSessionTask::cancel()
{
    // The flag takes effect at once, so response and data blocks not yet run are skipped; the
    // driver then ends the transfer and reports the cancellation. Further calls do nothing.
    if (m_cancelled.exchange(true))
        return;
    auto self = shared_from_this();
    CurlDriver::shared().post([self] { CurlDriver::shared().cancel(self); });
}

std::shared_ptr<UrlSession> UrlSession::create(UrlSessionConfiguration configuration,
    std::shared_ptr<UrlSessionDelegate> delegate, DelegateQueue delegateQueue)
{
    return std::make_shared<UrlSession>(configuration, std::move(delegate), std::move(delegateQueue));
}

UrlSession::UrlSession(UrlSessionConfiguration configuration, std::shared_ptr<UrlSessionDelegate> delegate,
    DelegateQueue delegateQueue)
    : m_configuration(configuration)
    , m_delegateQueue(std::move(delegateQueue))
    , m_delegate(std::move(delegate))
{
}

// Nothing is sent until resume(). Identifiers start at 1 and are shared by all sessions, so they
// are unique within the process.
std::shared_ptr<UrlSessionTask> UrlSession::dataTask(UrlRequest request)
{
    static std::atomic<uint64_t> nextIdentifier { 1 };
    return std::make_shared<UrlSessionTask>(shared_from_this(), std::move(request), nextIdentifier++);
}

// Ends the session for good: running tasks are cancelled, and tasks resumed later are answered as
// cancelled by start(). The delegate is kept while tasks are active, so that they can still report
// their end.
void UrlSession::invalidateAndCancel()
{
    std::vector<std::shared_ptr<UrlSessionTask>> tasks;
    {
        std::lock_guard lock(m_mutex);
        if (m_invalidated)
            return;
        m_invalidated = true;
        for (auto& weak : m_activeTasks) {
            if (auto task = weak.lock())
                tasks.push_back(std::move(task));
        }
        if (m_activeTasks.empty())
            m_delegate.reset();
    }
    // Done after the lock is released, so the driver's mutex is not taken while the session's is
    // held. The references collected above keep the tasks alive meanwhile.
    for (auto& task : tasks)
        task->cancel();
}

bool UrlSession::isInvalidated() const
{
    std::lock_guard lock(m_mutex);
    return m_invalidated;
}

namespace {

// Raised in taskStarted and lowered only after didComplete has returned, so a completion that is
// still queued or running counts as unfinished.
std::atomic<int> g_unfinishedTasks { 0 };

} // namespace

int UrlSession::unfinishedTasks()
{
    return g_unfinishedTasks.load();
}

void UrlSession::taskStarted(const std::shared_ptr<UrlSessionTask>& task)
{
    ++g_unfinishedTasks;
    std::lock_guard lock(m_mutex);
    m_activeTasks.push_back(task);
}

// The delegate is copied under the lock but used outside it, so a queue that runs blocks at once
// may call back into the session. The queued block holds its own reference, which keeps the
// delegate alive until the call is over.
void UrlSession::deliver(std::function<void(UrlSessionDelegate&)> call)
{
    std::shared_ptr<UrlSessionDelegate> delegate;
    {
        std::lock_guard lock(m_mutex);
        delegate = m_delegate;
    }
    if (!delegate || !m_delegateQueue)
        return;
    m_delegateQueue([delegate = std::move(delegate), call = std::move(call)] { call(*delegate); });
}

// Ends a task. It must run once per task, which the driver ensures by checking m_completed or by
// taking the transfer out of its map first.
void UrlSession::deliverCompletion(const std::shared_ptr<UrlSessionTask>& task, std::optional<UrlError> error)
{
    task->m_completed = true;
    std::shared_ptr<UrlSessionDelegate> delegate;
    {
        std::lock_guard lock(m_mutex);
        // Copied before the reset below, which would otherwise leave the last task's completion
        // without a delegate to call.
        delegate = m_delegate;
        // Entries whose task no longer exists go too, since they would keep the list from becoming
        // empty and the delegate from being released.
        std::erase_if(m_activeTasks, [&](const auto& weak) {
            auto strong = weak.lock();
            return !strong || strong == task;
        });
        // The delegate is let go once an invalidated session has told every
        // task's end; the queued completion keeps the last reference.
        if (m_invalidated && m_activeTasks.empty())
            m_delegate.reset();
    }
    // With nobody to tell, the task is finished at once.
    if (!delegate || !m_delegateQueue) {
        --g_unfinishedTasks;
        return;
    }
    m_delegateQueue([delegate = std::move(delegate), task, error = std::move(error)] {
        delegate->didComplete(*task, error);
        --g_unfinishedTasks;
    });
}

} // namespace foundation
