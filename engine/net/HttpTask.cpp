#include "engine/net/HttpTask.h"

#include "engine/base/HandleTable.h"
#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/Url.h"
#include "engine/files/FileUtils.h"
#include "engine/net/HttpRequestImpl.h"
#include "engine/net/IUrlTaskCallback.h"
#include "engine/net/ResourceCache.h"
#include "engine/script/ScriptValueConvert.h"
#include "os/foundation/RootFolder.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>

namespace ostrel {

namespace {

bool isFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303;
}

uint64_t nextTaskId()
{
    static std::atomic<uint64_t> next { 1 };
    return next++;
}

} // namespace

HandleTable& httpHandleTable()
{
    static HandleTable table;
    return table;
}

uint64_t HttpTask::maxResponseBytes()
{
    const std::string option = getOptionString("request.maxResponseBytes");
    const long long limit = std::strtoll(option.c_str(), nullptr, 10);
    return limit > 0 ? static_cast<uint64_t>(limit) : kDefaultMaxResponseBytes;
}

HttpTask::HttpTask(std::unique_ptr<RequestInfo> request, std::unique_ptr<IUrlTaskCallback> callback)
    : m_id(nextTaskId())
    , m_request(std::move(request))
    , m_callback(std::move(callback))
{
    m_handle = httpHandleTable().add(this);
    if (!m_request->savePath.empty())
        m_path = m_request->savePath;
}

HttpTask::~HttpTask()
{
    httpHandleTable().remove(m_handle);
    m_file.reset();
    releaseTempPath();
}

void HttpTask::releaseTempPath()
{
    if (m_tempPath.empty())
        return;
    ResourceCache::releaseTemporaryPath(m_tempPath);
    m_tempPath.clear();
}

void HttpTask::prepare(std::shared_ptr<HttpRequestImpl> transfer)
{
    m_transfer = std::move(transfer);
    m_bytesWritten = 0;
    m_status = 0;
    m_file.reset();
    m_bodyInMemory = false;
    m_writeFailed = false;
    m_responseTooLarge = false;
    m_failureMessage.clear();
    m_text.reset();
    m_maxResponseBytes = maxResponseBytes();
    if (!usesFile())
        return;
    releaseTempPath();
    m_tempPath = ResourceCache::temporaryPathFor(m_path);
    if (inSaveFolder())
        (void)FileUtils::makeParentDirectories(m_request->saveFolder, m_request->saveName);
    else
        (void)ResourceCache::ensureParentDirectory(m_tempPath);
    m_file.reset(openTempFile());
    m_bodyInMemory = !m_file;
    if (!m_file)
        logMessage(kLogError, "Could not create file: %s", m_tempPath.c_str());
}

void HttpTask::addConditionalHeaders(const std::string& path)
{
    auto& lines = m_request->headers;
    lines.resize(lines.size() - std::min(m_conditionalLines, lines.size()));
    m_path = path;
    std::vector<std::string> added = ResourceCache::conditionalHeaders(path);
    m_conditionalLines = added.size();
    lines.insert(lines.end(), added.begin(), added.end());
}

void HttpTask::setStatus(int status)
{
    if (status == 206 && m_status != 0)
        return;
    m_status = status;
    m_headers.clear();
    m_body.clear();
    if (usesFile() && (m_bytesWritten > 0 || m_writeFailed)) {
        m_file.reset(openTempFile());
        m_bytesWritten = 0;
        m_bodyInMemory = !m_file;
        m_writeFailed = false;
    }
}

void HttpTask::reportHeaders(int status)
{
    m_headersReported = true;
    m_reportedHeadersJson = m_headers.toJson();
    m_reportedStatus = status;
    m_callback->onHeader(*this, m_reportedHeadersJson, status);
    m_totalLength = m_transfer ? m_transfer->getTotalLength() : 0;
    if (usesFile() || m_totalLength <= 0)
        return;
    // An announced length lets the body go into one buffer of its size
    // rather than be copied again each time it outgrows the last one.
    if (static_cast<uint64_t>(m_totalLength) > m_maxResponseBytes)
        refuseTooLarge();
    else
        m_body.reserve(static_cast<size_t>(m_totalLength));
}

void HttpTask::refuseTooLarge()
{
    m_responseTooLarge = true;
    m_failureMessage = "the answer is larger than request.maxResponseBytes allows ("
        + std::to_string(m_maxResponseBytes) + " bytes)";
    std::vector<uint8_t>().swap(m_body);
}

void HttpTask::onData(const uint8_t* bytes, size_t size)
{
    if (!m_headersReported && !isFollowedRedirect(m_status))
        reportHeaders(m_status);
    if (m_writeFailed || m_responseTooLarge)
        return;
    if (!m_file) {
        if (!usesFile() && m_body.size() + size > m_maxResponseBytes) {
            refuseTooLarge();
            return;
        }
        m_body.insert(m_body.end(), bytes, bytes + size);
        return;
    }
    if (std::fwrite(bytes, 1, size, m_file.get()) != size) {
        // The disk refused the block (full, or gone): the download fails at
        // its end rather than put a truncated file in place.
        m_writeFailed = true;
        m_file.reset();
        return;
    }
    m_bytesWritten += static_cast<int64_t>(size);
    if (m_totalLength > 0)
        m_callback->onProgress(*this, m_bytesWritten, m_totalLength);
}

void HttpTask::closeFile()
{
    if (m_file && std::fflush(m_file.get()) != 0)
        m_writeFailed = true;
    m_file.reset();
}

void HttpTask::finish(int result)
{
    if (!m_headersReported && m_status != 0 && !isFollowedRedirect(m_status))
        reportHeaders(m_status == 304 ? 200 : m_status);
    closeFile();
    if (m_responseTooLarge && result != kTransferAborted) {
        logMessage(kLogError, "%s: %s", m_request->url.c_str(), m_failureMessage.c_str());
        result = kTransferFailed;
    }
    if (result != kTransferCompleted) {
        if (usesFile())
            removeTempFile();
    } else {
        finishCompleted(result);
    }
    // OPTIMIZATION: decoding a large text (UTF-8 to the engine's UTF-16, then
    // its compact form) costs the script thread as much as parsing it; an
    // engine string may be made on any thread.
    if (result == kTransferCompleted && !m_request->isFileType() && !m_request->arrayBuffer)
        m_text = std::make_unique<ScriptString>(reinterpret_cast<const char*>(m_body.data()), m_body.size());
    // The temporary file has been renamed or removed.
    releaseTempPath();
    m_result = result;
    m_callback->onDone(*this, result);
}

// A completed transfer: a 304 keeps the cached file, a 301/302/303 turns into
// a redirect, and any other status puts its body in place.
void HttpTask::finishCompleted(int& result)
{
    const bool fileType = usesFile();
    const bool cacheEntry = m_request->savePath.empty();
    const std::string cachePath = cacheEntry ? m_path : std::string();
    std::string location = m_headers.get("Location");
    if (m_status == 304) {
        if (fileType)
            removeTempFile();
    } else if (isFollowedRedirect(m_status) && !location.empty()) {
        // A relative "Location" is relative to the URL that answered.
        Url target = Url::resolve(m_request->url, location);
        m_request->url = target.isValid() ? target.toString() : location;
        if (m_status == 301)
            m_headers.set("Ostrel-Response-Code", "301");
        result = kTransferRedirected;
        if (fileType)
            removeTempFile();
    } else if (m_request->isFileType() && !commitBody()) {
        result = kTransferFailed;
        return;
    }
    ResourceCache::stampResponseTimes(m_headers);
    if (cacheEntry)
        m_callback->writeHeaderFile(cachePath, m_headers, m_status);
}

// Moves the finished body to where the caller reads it. An error status of a
// cache entry goes to a file of its own, so the good cached copy survives. A
// body kept in memory (the temporary file could not be created) is written
// out now; the old target is replaced only by a complete new file.
bool HttpTask::commitBody()
{
    if (m_path.empty() || m_writeFailed)
        return false; // no cache file for the URL, or a truncated body
    std::string target = m_request->savePath.empty() ? ResourceCache::downloadTarget(m_path, m_status) : m_path;
    ByteBuffer memory;
    const ByteBuffer* memoryBody = nullptr;
    if (m_bodyInMemory) {
        if (!m_body.empty() && !memory.assign(m_body.data(), m_body.size()))
            return false;
        memoryBody = &memory;
    }
    const bool committed = inSaveFolder() ? commitInSaveFolder(memoryBody)
                                          : ResourceCache::commitDownload(m_tempPath, target, memoryBody);
    if (!committed)
        return false;
    m_path = target;
    return true;
}

std::string HttpTask::tempName() const
{
    return m_request->saveName + m_tempPath.substr(std::min(m_path.size(), m_tempPath.size()));
}

FILE* HttpTask::openTempFile() const
{
    if (!inSaveFolder())
        return std::fopen(m_tempPath.c_str(), "wb");
    foundation::FileDescriptor file = m_request->saveFolder.openFile(tempName(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    FILE* stream = file ? ::fdopen(file.get(), "wb") : nullptr;
    if (stream)
        (void)file.release(); // the stream owns it now
    return stream;
}

void HttpTask::removeTempFile() const
{
    if (inSaveFolder())
        (void)m_request->saveFolder.remove(tempName());
    else
        (void)FileUtils::removeFile(m_tempPath);
}

// As ResourceCache::commitDownload, beneath the save folder: the target is
// replaced in one step by a complete new file, or left as it was.
bool HttpTask::commitInSaveFolder(const ByteBuffer* memoryBody) const
{
    const foundation::RootFolder& folder = m_request->saveFolder;
    const std::string temporary = tempName();
    bool placed = !memoryBody
        || (FileUtils::makeParentDirectories(folder, temporary)
            && FileUtils::writeFile(folder, temporary, memoryBody->data(), static_cast<size_t>(memoryBody->size())));
    placed = placed && foundation::RootFolder::rename(folder, temporary, folder, m_request->saveName);
    if (!placed)
        removeTempFile();
    return placed;
}

} // namespace ostrel
