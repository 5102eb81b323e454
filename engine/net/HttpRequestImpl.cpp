#include "engine/net/HttpRequestImpl.h"

#include "engine/net/HttpResponseHeader.h"
#include "engine/net/HttpTask.h"
#include "engine/net/UploadForm.h"

#include "os/foundation/SerialQueue.h"
#include "os/foundation/UrlEncoding.h"

#include <cctype>
#include <cstdio>
#include <utility>

namespace ostrel {

namespace {

// The method every type but 7 names for itself; type 7 carries its own.
std::string methodOf(const RequestInfo& info)
{
    switch (info.type) {
    case kRequestHead: return "HEAD";
    case kRequestPost:
    case kRequestUpload: return "POST";
    case kRequestPut: return "PUT";
    case kRequestOther: return info.method;
    default: return "GET";
    }
}

bool sendsBody(uint32_t type)
{
    return type == kRequestPost || type == kRequestPut || type == kRequestOther;
}

} // namespace

std::string HttpRequestImpl::encodeUrl(std::string_view url)
{
    return foundation::percentEncodedForUrlQuery(std::string(url));
}

void HttpRequestImpl::buildRequest(const HttpTask& task)
{
    const RequestInfo& info = task.request();
    m_request = foundation::UrlRequest();
    m_request.url = encodeUrl(info.url);
    m_request.method = methodOf(info);
    if (sendsBody(info.type))
        m_request.body.assign(reinterpret_cast<const char*>(info.body.data()), static_cast<size_t>(info.body.size()));
    for (const std::string& line : info.headers) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string_view text(line);
        m_request.setValue(trimWhitespace(text.substr(0, colon)), trimWhitespace(text.substr(colon + 1)));
    }
    // An upload goes out as a form with the file; its content type names the
    // form's boundary, so it wins over a script's own.
    if (info.type == kRequestUpload) {
        UploadForm form = buildUploadForm(info);
        m_request.body = std::move(form.body);
        m_request.setValue("Content-Type", form.contentType);
    }
}

void HttpRequestImpl::download(HttpTask* task, const std::shared_ptr<foundation::SerialQueue>& queue)
{
    std::lock_guard lock(m_mutex);
    m_task = task;
    m_code = 0;
    buildRequest(*task);
    // A method that is not a token never goes out; an empty one (which the
    // session would send as a GET) neither. The request fails at once.
    if (!foundation::isHttpToken(m_request.method)) {
        m_task = nullptr;
        task->finish(kTransferFailed);
        return;
    }
    int64_t milliseconds = static_cast<int64_t>(task->request().timeout);
    foundation::UrlSessionConfiguration configuration;
    configuration.timeoutIntervalForRequest = milliseconds > 0
        ? std::chrono::milliseconds(milliseconds)
        : std::chrono::milliseconds(kDefaultTimeoutSeconds * 1000);
    m_session = foundation::UrlSession::create(configuration, shared_from_this(), foundation::delegateQueueFor(queue));
    startDataTaskLocked();
}

void HttpRequestImpl::startDataTaskLocked()
{
    m_dataTask = m_session->dataTask(m_request);
    m_currentTaskId = m_dataTask->taskIdentifier();
    m_dataTask->resume();
}

void HttpRequestImpl::pause()
{
    cancel();
}

void HttpRequestImpl::cancel()
{
    std::lock_guard lock(m_mutex);
    if (m_task && m_dataTask) {
        m_dataTask->cancel();
        m_dataTask.reset();
    }
}

void HttpRequestImpl::resume()
{
    std::lock_guard lock(m_mutex);
    if (!m_task || m_dataTask || !m_session)
        return;
    if (m_loadedLength > 0) {
        char range[48];
        std::snprintf(range, sizeof range, "bytes=%lld-", static_cast<long long>(m_loadedLength.load()));
        m_request.setValue("Range", range);
    }
    startDataTaskLocked();
}

void HttpRequestImpl::abort()
{
    std::lock_guard lock(m_mutex);
    m_isAbort = true;
    if (!m_task)
        return;
    if (m_dataTask) {
        m_dataTask->cancel();
        m_dataTask.reset();
        return;
    }
    // Paused: no data task will ever report, so the abort ends it now.
    HttpTask* task = m_task;
    m_task = nullptr;
    task->finish(kTransferAborted);
}

void HttpRequestImpl::clean()
{
    std::shared_ptr<foundation::UrlSession> session;
    {
        std::lock_guard lock(m_mutex);
        m_task = nullptr;
        m_dataTask.reset();
        session = std::move(m_session);
    }
    if (session)
        session->invalidateAndCancel();
}

int64_t HttpRequestImpl::getTotalLength() const
{
    // Called by the task from within a delegate call, with the mutex held.
    return m_dataTask ? m_contentLength.load() : 0;
}

bool HttpRequestImpl::isCurrentLocked(const foundation::UrlSessionTask& task) const
{
    // Events of a data task that a pause replaced are stale.
    return m_task && task.taskIdentifier() == m_currentTaskId;
}

void HttpRequestImpl::didReceiveResponse(foundation::UrlSessionTask& task, const foundation::UrlResponse& response)
{
    std::lock_guard lock(m_mutex);
    if (!isCurrentLocked(task))
        return;
    m_code = response.statusCode;
    m_contentLength = response.expectedContentLength;
    // A server that ignores the range starts the body over.
    if (m_code != 206)
        m_loadedLength = 0;
    m_totalLength = m_contentLength + m_loadedLength;
    m_task->setStatus(static_cast<int>(m_code));
    if (m_loadedLength == 0) {
        for (const auto& [name, value] : response.headers)
            m_task->headers().add(name + ": " + value + "\r\n");
    }
}

void HttpRequestImpl::didReceiveData(foundation::UrlSessionTask& task, const uint8_t* data, size_t size)
{
    std::lock_guard lock(m_mutex);
    if (!isCurrentLocked(task))
        return;
    m_loadedLength += static_cast<int64_t>(size);
    m_task->onData(data, size);
    if (!m_task->responseTooLarge())
        return;
    // The rest of an answer that is refused is not worth receiving.
    if (m_dataTask) {
        m_dataTask->cancel();
        m_dataTask.reset();
    }
    HttpTask* owner = m_task;
    m_task = nullptr;
    owner->finish(kTransferFailed);
}

void HttpRequestImpl::didComplete(foundation::UrlSessionTask& task, const std::optional<foundation::UrlError>& error)
{
    std::lock_guard lock(m_mutex);
    if (!isCurrentLocked(task))
        return;
    int result = kTransferCompleted;
    if (error) {
        if (error->code == foundation::kUrlErrorCancelled) {
            // A pause or a stop cancelled the data task: nothing to report.
            if (!m_isAbort)
                return;
            result = kTransferAborted;
        } else {
            result = error->code == foundation::kUrlErrorTimedOut ? kTransferTimedOut : kTransferFailed;
        }
    }
    HttpTask* owner = m_task;
    m_task = nullptr;
    owner->finish(result);
}

} // namespace ostrel
