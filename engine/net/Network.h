#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrel {

class HttpTask;
class HttpTaskManager;
class RequestCallback;
class ResourceCache;
struct RequestInfo;

// The runtime's one HTTP client. Every game file, script HTTP request and file
// transfer goes through it. GET requests without a target file pass through
// the resource cache: a fresh cached file is answered without network
// traffic; otherwise the file is downloaded, conditionally when validators
// are stored. An asynchronous cached GET whose cache file is already being
// downloaded joins that download instead of writing the file a second time,
// and hears the same header and result. Results reach the caller's
// RequestCallback on the script thread through the runtime's task
// completions.
//
// Owned by the runtime context, one per runtime. Every public operation runs
// on the script (main) thread.
class Network {
public:
    // A synchronous request without any time-out of its own or by default
    // gives up after this much silence, so that the blocked script thread
    // always comes back.
    static constexpr uint32_t kSyncFallbackTimeoutMs = 30000;
    // A chain of redirects longer than this fails, instead of never ending.
    static constexpr int kMaxRedirects = 20;

    // `runtimeMode` is the option "runtime.mode" (0, 1 or 2). Reads the
    // default time-out from the option "defaultTimeout" (milliseconds, 0 when
    // absent). The task manager is not running yet.
    explicit Network(int runtimeMode);
    // Cancels the transfers still running (without any callback), then
    // deletes the task manager and the resource cache.
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Hands the option "preloadPath" to the resource cache and starts the
    // task manager. The runtime calls it right after creating the Network.
    void setPreloadPath();

    // Starts a request asynchronously; takes ownership of both objects.
    // Returns the task's handle when a transfer was started or joined, -1
    // when the answer comes from local files (delivered later, never within
    // this call).
    int requestCached(std::unique_ptr<RequestInfo> request, std::unique_ptr<RequestCallback> callback);
    // The same request made synchronously: blocks until the transfer has
    // ended, then calls onHeader (for a local answer with the saved headers
    // and 200) and the final callback, and returns -1. It never joins another
    // download. While the manager is not running the request ends at once
    // with onError.
    int request(std::unique_ptr<RequestInfo> request, std::unique_ptr<RequestCallback> callback);

    // Aborts the transfer of the task with that handle; its callback then
    // hears onAbort. A request that joined another's download leaves it
    // alone; when the request that downloads for others is aborted, the
    // first of them takes the download over. Unknown, finished and
    // non-positive handles are ignored.
    void abort(int handle);
    void pause();
    void resume();
    // Cancels and deletes every task without any callback, then clears the
    // resource cache. Requests made afterwards are never started.
    void stop();

    [[nodiscard]] ResourceCache& resourceCache() { return *m_cache; }
    [[nodiscard]] HttpTaskManager& taskManager() { return *m_taskManager; }
    [[nodiscard]] uint32_t defaultTimeout() const { return m_defaultTimeout; }

    // --- For the transfers' callbacks ------------------------------------
    // Queues `work` for the script thread; it runs only if this Network and
    // the task still exist then. Any thread.
    void postTaskCompletion(uint64_t taskId, std::function<void(HttpTask&)> work);
    // Wakes the synchronous caller waiting for the task. Any thread.
    void transferDone(HttpTask& task);
    // Delivers a finished transfer's result (TransferResult) and deletes the
    // task, or starts it again after a redirect. Script thread.
    void complete(int result, HttpTask& task);

private:
    enum class Mode { kAsync, kSync };

    HttpTask& createTask(std::unique_ptr<RequestInfo> request, std::unique_ptr<RequestCallback> callback, Mode mode);
    // Resolves the URL and, for a cached GET, looks up its entry. True when
    // the entry can be served from local files.
    [[nodiscard]] bool resolveRequest(HttpTask& task);
    // Prepares a redirected task for its new URL. False when the chain is too
    // long.
    [[nodiscard]] bool prepareRedirect(HttpTask& task);
    void setWaiting(HttpTask& task, bool waiting);
    // Hands the caller the response headers. False when its callback stopped
    // the network, which deleted the task.
    [[nodiscard]] bool reportHeaders(HttpTask& task, std::string headersJson, int status);
    void deliver(int result, HttpTask& task);
    void noteOutcome(int result, const HttpTask& task);
    // The final call of a request that `source` carried out.
    static void callFinal(RequestCallback& callback, int result, const HttpTask& source);

    // --- Joined downloads of one cache file (script thread) ---------------
    [[nodiscard]] bool joinRunningDownload(HttpTask& task);
    void registerDownload(HttpTask& task);
    void unregisterDownload(HttpTask& task);
    // False when a callback stopped the network.
    [[nodiscard]] bool deliverJoined(uint64_t joinedId, int result, HttpTask& source);
    void leaveDownload(HttpTask& task);
    void handDownloadOver(const std::vector<uint64_t>& joined);

    int m_runtimeMode = 0;
    std::unique_ptr<ResourceCache> m_cache;
    std::unique_ptr<HttpTaskManager> m_taskManager;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    uint32_t m_defaultTimeout = 0;
    // Cache file path -> the id of the asynchronous task downloading it.
    std::unordered_map<std::string, uint64_t> m_downloads;
    // Completions posted by transfers check it: they may run after this
    // Network is gone.
    std::shared_ptr<Network*> m_lifetime;
};

// The result JSON handed to onError and onTimeout:
// {"url":"<request URL>","path":"<task path>","code":<HTTP status>}, with
// "message" after them when the failure has a reason of its own to tell (an
// answer over request.maxResponseBytes), written compactly with proper JSON
// escaping.
[[nodiscard]] std::string makeDownloadResult(const RequestInfo& request, const std::string& path, long status,
    const std::string& message = {});

// Where the network's lines for the on-screen FPS board go ("Network Error:
// …", "Network Timeout: …", type 2). The FPS board installs its
// sendFpsLogToBoard here; without one the lines go nowhere. Script thread.
using FpsBoardHook = std::function<void(const std::string& text, int type)>;
void setFpsBoardHook(FpsBoardHook hook);

} // namespace ostrel
