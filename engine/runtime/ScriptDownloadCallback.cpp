#include "engine/runtime/ScriptDownloadCallback.h"

#include "engine/net/Network.h"
#include "engine/net/RequestInfo.h"
#include "engine/runtime/ExternalInterface.h"

#include <utility>

namespace ostrel {

namespace {

constexpr int kHttpOk = 200;

} // namespace

void ScriptDownloadCallback::onFileLoaded(const RequestInfo& request, const std::string& path)
{
    if (m_status != kHttpOk) {
        onError(makeDownloadResult(request, path, m_status));
        return;
    }
    if (m_continuation)
        std::exchange(m_continuation, nullptr)->loaded(request.url);
}

void ScriptDownloadCallback::onDataLoaded(const RequestInfo&, const uint8_t*, size_t, bool)
{
    // Script downloads are cached file requests; their bodies come as files.
}

void ScriptDownloadCallback::onError(const std::string& resultJson)
{
    ExternalInterface::reportLoadError(resultJson);
    if (m_continuation)
        std::exchange(m_continuation, nullptr)->failed();
}

void ScriptDownloadCallback::onTimeout(const std::string& resultJson)
{
    ExternalInterface::reportLoadError(resultJson);
    if (m_continuation)
        std::exchange(m_continuation, nullptr)->failedByTimeout();
}

void ScriptDownloadCallback::onHeader(const std::string&, int status)
{
    m_status = status;
}

void ScriptDownloadCallback::onProgress(int64_t, int64_t)
{
    // Scripts are run whole; progress means nothing to the page.
}

void ScriptDownloadCallback::onAbort()
{
    // An aborted download is no load error, but the page must not wait for
    // the script for ever: it is skipped like a failed one.
    if (m_continuation)
        std::exchange(m_continuation, nullptr)->failed();
}

} // namespace ostrel
