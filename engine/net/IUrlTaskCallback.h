#pragma once

#include "engine/net/RequestCallback.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

class HttpResponseHeader;
class HttpTask;
class Network;

// The link from a running transfer back to the network manager: one per task,
// owned by the task. It also owns the caller's RequestCallback.
//
// The transfer calls it on its own thread; what reaches the caller is posted
// to the script thread through the runtime's task completions. Synchronous
// requests hear no progress, and their headers only once the transfer has
// ended: their caller is blocked, and the network manager hands it the
// headers the task kept (HttpTask::reportedHeadersJson) before the result.
class IUrlTaskCallback {
public:
    enum class Mode { kAsync, kSync };

    IUrlTaskCallback(Mode mode, Network& network, std::unique_ptr<RequestCallback> callback);
    virtual ~IUrlTaskCallback();
    IUrlTaskCallback(const IUrlTaskCallback&) = delete;
    IUrlTaskCallback& operator=(const IUrlTaskCallback&) = delete;

    // Transfer thread. Asynchronous tasks post RequestCallback::onHeader.
    virtual void onHeader(const HttpTask& task, std::string headersJson, int status);
    // Transfer thread. Writes the cache entry's header side file at once.
    virtual void writeHeaderFile(const std::string& path, const HttpResponseHeader& headers, int status);
    // Transfer thread. Asynchronous tasks post RequestCallback::onProgress.
    virtual void onProgress(const HttpTask& task, int64_t bytesWritten, int64_t totalLength);
    // The transfer has ended with `result`. Asynchronous tasks post
    // Network::complete; synchronous ones wake their waiting caller. Transfer
    // thread (or the script thread for an abort of a paused transfer).
    virtual void onDone(HttpTask& task, int result);

    [[nodiscard]] bool isAsync() const { return m_mode == Mode::kAsync; }
    // The caller's callback; null once released. Script thread.
    [[nodiscard]] RequestCallback* requestCallback() const { return m_callback.get(); }
    // Hands the caller's callback over for its final call. Script thread.
    [[nodiscard]] std::unique_ptr<RequestCallback> takeRequestCallback() { return std::move(m_callback); }

private:
    const Mode m_mode;
    Network& m_network;
    std::unique_ptr<RequestCallback> m_callback;
};

} // namespace ostrel
