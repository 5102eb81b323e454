#pragma once

#include "os/foundation/UrlSession.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace foundation {
class SerialQueue;
}

namespace ostrel {

class HttpTask;

// The platform transfer of one HttpTask (named HttpRequest_oc_impl in the
// Objective-C build), over a URL session of its own whose delegate it is. It builds the
// request from the task's RequestInfo, feeds the responses, headers and body
// into the task, maps the session's completion onto the task's result codes,
// and pauses and resumes with byte-range requests. It never calls scripts.
//
// Owned through a shared pointer held by the task (and by its session until
// clean() invalidates it). download, pause, resume, cancel, abort and clean
// run on the script thread; the delegate calls run on the manager's queue.
// The mutex makes them exclusive with respect to the task, so once clean() or
// the completion has run no thread touches the task again.
class HttpRequestImpl : public foundation::UrlSessionDelegate, public std::enable_shared_from_this<HttpRequestImpl> {
public:
    // A request without a time-out of its own waits this long for progress.
    static constexpr int64_t kDefaultTimeoutSeconds = 86400;

    // Builds the request and the session, and starts the first data task.
    void download(HttpTask* task, const std::shared_ptr<foundation::SerialQueue>& queue);
    // Stops the current data task; resume() starts a new one. Its
    // cancellation is not reported.
    void pause();
    void cancel();
    // Starts a new data task, asking for the bytes not yet received with
    // "Range" when some were.
    void resume();
    // Ends the transfer as aborted (result 4), at once when it is paused.
    void abort();
    // Detaches the task and invalidates the session. Nothing reaches the task
    // afterwards.
    void clean();
    // The expected length of the current response, 0 without a data task.
    [[nodiscard]] int64_t getTotalLength() const;

    // The request URL as sent: bytes outside the query-allowed set are
    // percent-encoded; a valid "%XX" escape already present is kept.
    [[nodiscard]] static std::string encodeUrl(std::string_view url);

    void didReceiveResponse(foundation::UrlSessionTask& task, const foundation::UrlResponse& response) override;
    void didReceiveData(foundation::UrlSessionTask& task, const uint8_t* data, size_t size) override;
    void didComplete(foundation::UrlSessionTask& task, const std::optional<foundation::UrlError>& error) override;

private:
    void buildRequest(const HttpTask& task);
    void startDataTaskLocked();
    [[nodiscard]] bool isCurrentLocked(const foundation::UrlSessionTask& task) const;

    mutable std::mutex m_mutex;
    std::shared_ptr<foundation::UrlSession> m_session;
    std::shared_ptr<foundation::UrlSessionTask> m_dataTask;
    foundation::UrlRequest m_request;
    HttpTask* m_task = nullptr;
    uint64_t m_currentTaskId = 0;
    std::atomic<int64_t> m_totalLength = 0;
    std::atomic<int64_t> m_loadedLength = 0;
    std::atomic<int64_t> m_contentLength = -1;
    std::atomic<long> m_code = 0;
    bool m_isAbort = false;
};

} // namespace ostrel
