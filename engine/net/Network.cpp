#include "engine/net/Network.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/HandleTable.h"
#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StringBuffer.h"
#include "engine/base/Url.h"
#include "engine/net/HttpRequestImpl.h"
#include "engine/net/HttpTask.h"
#include "engine/net/HttpTaskManager.h"
#include "engine/net/IUrlTaskCallback.h"
#include "engine/net/RequestCallback.h"
#include "engine/net/RequestInfo.h"
#include "engine/net/ResourceCache.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <utility>

namespace ostrel {

namespace {

FpsBoardHook& boardHook()
{
    static FpsBoardHook hook;
    return hook;
}

// A cached GET on its way to the disk cache: its body becomes the cache file.
bool downloadsCacheFile(const HttpTask& task)
{
    const RequestInfo& request = task.request();
    return request.isFileType() && request.savePath.empty() && !task.path().empty();
}

void reportToBoard(const StringBuffer& text)
{
    // Type 2 marks the board's network lines.
    if (const FpsBoardHook& hook = boardHook())
        hook(std::string(text.data(), text.length()), 2);
}

} // namespace

void setFpsBoardHook(FpsBoardHook hook)
{
    boardHook() = std::move(hook);
}

std::string makeDownloadResult(const RequestInfo& request, const std::string& path, long status,
    const std::string& message)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("url");
    writer.String(request.url.data(), static_cast<rapidjson::SizeType>(request.url.size()));
    writer.Key("path");
    writer.String(path.data(), static_cast<rapidjson::SizeType>(path.size()));
    writer.Key("code");
    writer.Int64(status);
    if (!message.empty()) {
        writer.Key("message");
        writer.String(message.data(), static_cast<rapidjson::SizeType>(message.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

Network::Network(int runtimeMode)
    : m_runtimeMode(runtimeMode)
    , m_taskManager(std::make_unique<HttpTaskManager>())
    , m_lifetime(std::make_shared<Network*>(this))
{
    m_defaultTimeout = static_cast<uint32_t>(getOptionInt("defaultTimeout", 0));
    logMessage(kLogDebug, "Network defaultTimeout: %u", m_defaultTimeout);
    m_cache = std::make_unique<ResourceCache>(m_runtimeMode);
}

Network::~Network()
{
    // The tasks go first: deleting them detaches every transfer, so nothing
    // posts completions any more when the lifetime token is dropped.
    m_taskManager.reset();
    m_lifetime.reset();
    m_cache.reset();
}

void Network::setPreloadPath()
{
    m_cache->setPreloadPath(getOptionString("preloadPath"));
    m_taskManager->start();
}

HttpTask& Network::createTask(std::unique_ptr<RequestInfo> request, std::unique_ptr<RequestCallback> callback,
    Mode mode)
{
    if (request->timeout == 0)
        request->timeout = m_defaultTimeout;
    if (request->timeout == 0 && mode == Mode::kSync)
        request->timeout = kSyncFallbackTimeoutMs;
    auto taskCallback = std::make_unique<IUrlTaskCallback>(
        mode == Mode::kAsync ? IUrlTaskCallback::Mode::kAsync : IUrlTaskCallback::Mode::kSync, *this,
        std::move(callback));
    return m_taskManager->addTask(std::make_unique<HttpTask>(std::move(request), std::move(taskCallback)));
}

bool Network::resolveRequest(HttpTask& task)
{
    RequestInfo& request = task.request();
    request.url = m_cache->resolveUrl(request.url);
    if (!request.savePath.empty() || request.type > kRequestDownload)
        return false;
    // A stored permanent redirect is followed without asking the server.
    for (int hops = 0; hops <= kMaxRedirects; ++hops) {
        ResourceCache::Entry entry;
        std::string location;
        if (!m_cache->findEntry(request.url, entry, &location))
            return false;
        if (location.empty()) {
            task.addConditionalHeaders(entry.path);
            return entry.state != ResourceCache::kStateDownload;
        }
        Url target = Url::resolve(request.url, location);
        request.url = m_cache->resolveUrl(target.isValid() ? target.toString() : location);
    }
    return false;
}

int Network::requestCached(std::unique_ptr<RequestInfo> request, std::unique_ptr<RequestCallback> callback)
{
    HttpTask& task = createTask(std::move(request), std::move(callback), Mode::kAsync);
    if (resolveRequest(task)) {
        std::string url = task.request().url;
        postTaskCompletion(task.id(), [this, url](HttpTask& live) {
            if (reportHeaders(live, m_cache->getCachedHeaders(url), 200))
                complete(kTransferCompleted, live);
        });
        return -1;
    }
    if (joinRunningDownload(task))
        return task.handle();
    // While the manager is not running the task stays registered, unstarted.
    if (m_taskManager->startTask(task))
        registerDownload(task);
    return task.handle();
}

int Network::request(std::unique_ptr<RequestInfo> request, std::unique_ptr<RequestCallback> callback)
{
    HttpTask& task = createTask(std::move(request), std::move(callback), Mode::kSync);
    if (resolveRequest(task)) {
        if (reportHeaders(task, m_cache->getCachedHeaders(task.request().url), 200))
            complete(kTransferCompleted, task);
        return -1;
    }
    int result = kTransferFailed;
    for (;;) {
        // Marked before the transfer starts, so one that ends at once is not
        // missed. The mutex is not held while the transfer starts: the
        // transfer's thread takes it to report the end.
        setWaiting(task, true);
        if (!m_taskManager->startTask(task)) {
            setWaiting(task, false);
            result = kTransferFailed;
            break;
        }
        {
            std::unique_lock lock(m_mutex);
            m_condition.wait(lock, [&] { return !task.waiting; });
        }
        result = task.result();
        if (result != kTransferRedirected)
            break;
        if (!prepareRedirect(task)) {
            result = kTransferFailed;
            break;
        }
    }
    // The blocked caller hears the headers now, still before its result.
    if (task.headersReported() && !reportHeaders(task, task.reportedHeadersJson(), task.reportedStatus()))
        return -1;
    deliver(result, task);
    return -1;
}

bool Network::reportHeaders(HttpTask& task, std::string headersJson, int status)
{
    const uint64_t id = task.id();
    if (RequestCallback* callback = task.callback().requestCallback())
        callback->onHeader(headersJson, status);
    return m_taskManager->findTask(id) == &task;
}

bool Network::prepareRedirect(HttpTask& task)
{
    if (++task.redirectCount > kMaxRedirects)
        return false;
    RequestInfo& request = task.request();
    request.url = m_cache->resolveUrl(request.url);
    // Only a cache entry revalidates at its new URL. A memory request has no
    // cached body that a 304 could stand for, and a download to savePath
    // keeps its own target.
    if (request.isFileType() && request.savePath.empty()) {
        ResourceCache::Entry entry;
        if (m_cache->findEntry(request.url, entry))
            task.addConditionalHeaders(entry.path);
    }
    return true;
}

void Network::complete(int result, HttpTask& task)
{
    if (result == kTransferRedirected) {
        if (prepareRedirect(task)) {
            // Nothing is reported yet; a stopped manager starts nothing.
            (void)m_taskManager->startTask(task);
            return;
        }
        result = kTransferFailed;
    }
    deliver(result, task);
}

void Network::deliver(int result, HttpTask& task)
{
    const uint64_t id = task.id();
    unregisterDownload(task);
    noteOutcome(result, task);
    const std::vector<uint64_t> joined = std::exchange(task.joinedTasks, {});
    // Held here, so that a callback that stops the network (deleting the task)
    // is not deleted while it runs; released after its final call.
    if (std::unique_ptr<RequestCallback> owned = task.callback().takeRequestCallback())
        callFinal(*owned, result, task);
    // The callback may have stopped the network, which deleted every task.
    if (m_taskManager->findTask(id) != &task)
        return;
    if (result == kTransferAborted && !joined.empty()) {
        handDownloadOver(joined);
    } else {
        for (const uint64_t joinedId : joined) {
            if (!deliverJoined(joinedId, result, task))
                return;
        }
    }
    m_taskManager->removeTask(task);
}

// Once per transfer, however many requests hear of it: the board line of a
// failure or an error status, and a cache entry's download.
void Network::noteOutcome(int result, const HttpTask& task)
{
    const RequestInfo& request = task.request();
    StringBuffer line;
    if (result == kTransferTimedOut)
        line.format("Network Timeout: %s", request.url.c_str());
    else if (result == kTransferFailed || (result == kTransferCompleted && task.status() >= 400))
        line.format("Network Error: %s Response Code: %ld", request.url.c_str(), static_cast<long>(task.status()));
    if (line.length() > 0)
        reportToBoard(line);
    if (result == kTransferCompleted && request.isFileType() && request.savePath.empty())
        m_cache->markDownloaded(request.url, task.status() == 0 ? 200 : task.status());
}

void Network::callFinal(RequestCallback& callback, int result, const HttpTask& source)
{
    const RequestInfo& request = source.request();
    switch (result) {
    case kTransferCompleted:
        if (request.isFileType())
            callback.onFileLoaded(request, source.path());
        else if (const ScriptString* text = source.decodedText())
            callback.onTextLoaded(request, source.body().data(), source.body().size(), *text);
        else
            callback.onDataLoaded(request, source.body().data(), source.body().size(), request.arrayBuffer != 0);
        break;
    case kTransferTimedOut:
        callback.onTimeout(makeDownloadResult(request, source.path(), source.status()));
        break;
    case kTransferFailed:
        callback.onError(makeDownloadResult(request, source.path(), source.status(), source.failureMessage()));
        break;
    default:
        callback.onAbort();
        break;
    }
}

// Only an asynchronous cached GET takes part: its download is the one that
// writes the cache file. A synchronous request cannot wait for a transfer
// whose end is reported on the script thread it blocks; it writes through a
// temporary file of its own (ResourceCache::temporaryPathFor) instead.
bool Network::joinRunningDownload(HttpTask& task)
{
    if (!downloadsCacheFile(task))
        return false;
    const auto found = m_downloads.find(task.path());
    HttpTask* downloading = found == m_downloads.end() ? nullptr : m_taskManager->findTask(found->second);
    if (!downloading)
        return false;
    downloading->joinedTasks.push_back(task.id());
    task.joinedTo = downloading->id();
    return true;
}

void Network::registerDownload(HttpTask& task)
{
    if (!downloadsCacheFile(task))
        return;
    task.downloadKey = task.path();
    m_downloads[task.downloadKey] = task.id();
}

void Network::unregisterDownload(HttpTask& task)
{
    if (task.downloadKey.empty())
        return;
    const auto found = m_downloads.find(task.downloadKey);
    if (found != m_downloads.end() && found->second == task.id())
        m_downloads.erase(found);
    task.downloadKey.clear();
}

// A joined task hears what the downloading task's caller heard: its headers
// (once, now, before the result) and the same final call with the same path.
bool Network::deliverJoined(uint64_t joinedId, int result, HttpTask& source)
{
    const uint64_t sourceId = source.id();
    HttpTask* joined = m_taskManager->findTask(joinedId);
    if (!joined)
        return true;
    joined->joinedTo = 0; // an abort from within its callbacks changes nothing now
    std::unique_ptr<RequestCallback> owned = joined->callback().takeRequestCallback();
    if (owned && source.headersReported()) {
        const std::string headersJson = source.reportedHeadersJson();
        owned->onHeader(headersJson, source.reportedStatus());
    }
    if (owned && m_taskManager->findTask(sourceId) == &source)
        callFinal(*owned, result, source);
    owned.reset();
    if (m_taskManager->findTask(sourceId) != &source)
        return false;
    if (m_taskManager->findTask(joinedId) == joined)
        m_taskManager->removeTask(*joined);
    return true;
}

// An aborted request that only waited for another's download leaves it; the
// download goes on for the others. Like any abort it ends on a later frame.
void Network::leaveDownload(HttpTask& task)
{
    if (HttpTask* downloading = m_taskManager->findTask(task.joinedTo))
        std::erase(downloading->joinedTasks, task.id());
    task.joinedTo = 0;
    postTaskCompletion(task.id(), [this](HttpTask& live) { deliver(kTransferAborted, live); });
}

// The request that downloaded for others was aborted: the first of them
// starts the download again with a transfer of its own, and the rest join it.
void Network::handDownloadOver(const std::vector<uint64_t>& joined)
{
    HttpTask* next = nullptr;
    for (const uint64_t id : joined) {
        HttpTask* task = m_taskManager->findTask(id);
        if (!task)
            continue;
        if (!next) {
            next = task;
            next->joinedTo = 0;
            continue;
        }
        task->joinedTo = next->id();
        next->joinedTasks.push_back(id);
    }
    if (next && m_taskManager->startTask(*next))
        registerDownload(*next);
}

void Network::abort(int handle)
{
    if (handle <= 0)
        return;
    auto* task = static_cast<HttpTask*>(httpHandleTable().lookup(handle));
    if (!task)
        return;
    if (task->transfer())
        task->transfer()->abort();
    else if (task->joinedTo != 0)
        leaveDownload(*task);
}

void Network::pause()
{
    m_taskManager->pause();
}

void Network::resume()
{
    m_taskManager->resume();
}

void Network::stop()
{
    m_taskManager->stop();
    m_downloads.clear();
    m_cache->clear();
}

void Network::postTaskCompletion(uint64_t taskId, std::function<void(HttpTask&)> work)
{
    std::weak_ptr<Network*> lifetime = m_lifetime;
    AsyncTaskSystem::postCompletion([lifetime, taskId, work = std::move(work)] {
        auto alive = lifetime.lock();
        if (!alive)
            return;
        if (HttpTask* task = (*alive)->m_taskManager->findTask(taskId))
            work(*task);
    });
}

void Network::transferDone(HttpTask& task)
{
    setWaiting(task, false);
}

void Network::setWaiting(HttpTask& task, bool waiting)
{
    std::lock_guard lock(m_mutex);
    task.waiting = waiting;
    if (!waiting)
        m_condition.notify_all();
}

} // namespace ostrel
