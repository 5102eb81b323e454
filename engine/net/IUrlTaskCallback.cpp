/*
 * Turns a transfer's events into work for the network manager. Asynchronous headers, progress and
 * results are posted under the task's id, so those of a task deleted meanwhile are dropped. For a
 * synchronous task, only the end is signalled.
 */
#include "engine/net/IUrlTaskCallback.h"

#include "engine/net/HttpTask.h"
#include "engine/net/Network.h"
#include "engine/net/RequestCallback.h"
#include "engine/net/ResourceCache.h"

namespace ostrel {

IUrlTaskCallback::IUrlTaskCallback(Mode mode, Network& network, std::unique_ptr<RequestCallback> callback)
    : m_mode(mode)
    , m_network(network)
    , m_callback(std::move(callback))
{
}

IUrlTaskCallback::~IUrlTaskCallback() = default;

void IUrlTaskCallback::onHeader(const HttpTask& task, std::string headersJson, int status)
{
    if (!isAsync())
        return;
    m_network.postTaskCompletion(task.id(), [json = std::move(headersJson), status](HttpTask& live) {
        // Null once Network::deliver has taken the callback for its final call.
        if (RequestCallback* callback = live.callback().requestCallback())
            callback->onHeader(json, status);
    });
}

// Does not depend on the mode: synchronous tasks write the file too.
void IUrlTaskCallback::writeHeaderFile(const std::string& path, const HttpResponseHeader& headers, int status)
{
    if (!path.empty())
        ResourceCache::writeHeaderFile(path, headers, status);
}

void IUrlTaskCallback::onProgress(const HttpTask& task, int64_t bytesWritten, int64_t totalLength)
{
    if (!isAsync())
        return;
    m_network.postTaskCompletion(task.id(), [bytesWritten, totalLength](HttpTask& live) {
        if (RequestCallback* callback = live.callback().requestCallback())
            callback->onProgress(bytesWritten, totalLength);
    });
}

void IUrlTaskCallback::onDone(HttpTask& task, int result)
{
    if (!isAsync()) {
        // The woken caller reads task.result() itself and may delete the task, and this object
        // with it, so touch neither afterwards.
        m_network.transferDone(task);
        return;
    }
    Network* network = &m_network;
    // A redirect restarts the task here; the 21st fails it.
    m_network.postTaskCompletion(task.id(), [network, result](HttpTask& live) { network->complete(result, live); });
}

} // namespace ostrel
