#pragma once

#include "engine/dom/DomParserHost.h"
#include "engine/net/RequestCallback.h"

#include <memory>
#include <string>

namespace ostrel {

// Turns one script download's network events into exactly one call of its
// continuation. Any status other than 200, an error and a time-out are load
// errors: the host hears "@onError" with the result's URL and code, and the
// continuation hears that the script failed.
//
// Owned by the network manager from the request's start; every call on the
// main thread.
class ScriptDownloadCallback final : public RequestCallback {
public:
    explicit ScriptDownloadCallback(std::unique_ptr<ScriptLoadContinuation> continuation)
        : m_continuation(std::move(continuation))
    {
    }

    void onFileLoaded(const RequestInfo& request, const std::string& path) override;
    void onDataLoaded(const RequestInfo& request, const uint8_t* data, size_t size, bool arrayBuffer) override;
    void onError(const std::string& resultJson) override;
    void onTimeout(const std::string& resultJson) override;
    void onHeader(const std::string& headersJson, int status) override;
    void onProgress(int64_t loaded, int64_t total) override;
    void onAbort() override;

private:
    std::unique_ptr<ScriptLoadContinuation> m_continuation;
    // The response status; 0 until the headers arrive.
    int m_status = 0;
};

} // namespace ostrel
