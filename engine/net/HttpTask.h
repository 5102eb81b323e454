#pragma once

#include "engine/net/HttpResponseHeader.h"
#include "engine/net/RequestInfo.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

class HandleTable;
class HttpRequestImpl;
class IUrlTaskCallback;
class ScriptString;

// The process-wide table of the handles of running HTTP tasks, through which
// scripts abort them. Script thread only.
[[nodiscard]] HandleTable& httpHandleTable();

// Result codes of a finished transfer.
enum TransferResult : int {
    kTransferCompleted = 0,  // any HTTP status
    kTransferRedirected = 1, // start again for the request's new URL
    kTransferTimedOut = 2,
    kTransferFailed = 3,
    kTransferAborted = 4,
};

// One request on its way: it owns the RequestInfo and its IUrlTaskCallback,
// holds the transfer that carries it out, and collects the response (status,
// headers, and the body in a temporary file or in memory).
//
// Created and deleted on the script thread (by the network manager). While a
// transfer runs, setStatus, onData and finish run on the transfer's thread;
// the script thread reads the response only after finish has been reported.
class HttpTask {
public:
    // The largest answer kept in memory, by default. "request.maxResponseBytes"
    // changes it when it holds a positive number.
    static constexpr uint64_t kDefaultMaxResponseBytes = uint64_t { 64 } * 1024 * 1024;
    // The limit for answers kept in memory, read from the options. Script
    // thread.
    [[nodiscard]] static uint64_t maxResponseBytes();

    // Registers the task in httpHandleTable(); takes savePath as its path.
    HttpTask(std::unique_ptr<RequestInfo> request, std::unique_ptr<IUrlTaskCallback> callback);
    // Removes the handle, closes a still open file and gives its temporary
    // path back. The transfer must have been detached (HttpRequestImpl::clean)
    // before.
    ~HttpTask();
    HttpTask(const HttpTask&) = delete;
    HttpTask& operator=(const HttpTask&) = delete;

    // Script thread, before each transfer: keeps the transfer, resets the
    // counters and, for file types, opens a temporary file of its own beside
    // the path (ResourceCache::temporaryPathFor, truncating). When that file
    // cannot be opened the body is kept in memory instead.
    void prepare(std::shared_ptr<HttpRequestImpl> transfer);

    // Makes `path` (a cache file) the task's path and appends the conditional
    // request lines for its stored validators, replacing those added for an
    // earlier URL. Script thread.
    void addConditionalHeaders(const std::string& path);

    // Transfer thread: a response (status line and headers) has begun. A 206
    // keeps what an earlier response of this transfer delivered; any other
    // status starts the body and the header list again.
    void setStatus(int status);
    // Transfer thread: a block of the body.
    void onData(const uint8_t* bytes, size_t size);
    // Transfer thread (once per transfer): puts the body in place, writes the
    // cache entry's header side file and reports `result` (TransferResult).
    void finish(int result);

    [[nodiscard]] uint64_t id() const { return m_id; }
    [[nodiscard]] int handle() const { return m_handle; }
    [[nodiscard]] RequestInfo& request() { return *m_request; }
    [[nodiscard]] const RequestInfo& request() const { return *m_request; }
    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] int result() const { return m_result; }
    [[nodiscard]] const std::vector<uint8_t>& body() const { return m_body; }
    // A completed text answer kept in memory (not an ArrayBuffer) as script
    // text, decoded on the transfer's thread so that the script thread only
    // hands it over; null for every other answer. Read on the script thread
    // after the end is reported.
    [[nodiscard]] const ScriptString* decodedText() const { return m_text.get(); }
    [[nodiscard]] HttpResponseHeader& headers() { return m_headers; }
    [[nodiscard]] IUrlTaskCallback& callback() { return *m_callback; }
    [[nodiscard]] const std::shared_ptr<HttpRequestImpl>& transfer() const { return m_transfer; }
    [[nodiscard]] int64_t totalLength() const { return m_totalLength; }
    // Transfer thread, then the script thread once the end is reported: the
    // answer kept in memory has passed maxResponseBytes(). Its body is
    // dropped and the task ends as failed with failureMessage().
    [[nodiscard]] bool responseTooLarge() const { return m_responseTooLarge; }
    // Why the task failed, where the transfer's result alone does not say
    // it; empty otherwise.
    [[nodiscard]] const std::string& failureMessage() const { return m_failureMessage; }
    // The response headers as reported to the callback (JSON) and the status
    // reported with them, once reported. Written on the transfer thread before
    // the transfer's end is reported; read on the script thread after it.
    [[nodiscard]] bool headersReported() const { return m_headersReported; }
    [[nodiscard]] const std::string& reportedHeadersJson() const { return m_reportedHeadersJson; }
    [[nodiscard]] int reportedStatus() const { return m_reportedStatus; }

    // Guarded by the network manager's mutex: set while a synchronous caller
    // waits for this task.
    bool waiting = false;
    // Redirects followed so far.
    int redirectCount = 0;
    // Script thread. A cached GET that joined another task's running
    // download of the same cache file: that task's id, else 0.
    uint64_t joinedTo = 0;
    // Script thread. The tasks that joined this one's download, in order.
    std::vector<uint64_t> joinedTasks;
    // Script thread. The cache file under which this task's download can be
    // joined, while it runs; empty otherwise.
    std::string downloadKey;

private:
    struct FileCloser {
        void operator()(FILE* file) const { std::fclose(file); }
    };

    // A file type with a target: the body goes through a temporary file.
    [[nodiscard]] bool usesFile() const { return m_request->isFileType() && !m_path.empty(); }
    [[nodiscard]] bool inSaveFolder() const { return m_request->saveFolder.isOpen(); }
    // The temporary file's path inside the save folder.
    [[nodiscard]] std::string tempName() const;
    // Creates or truncates the temporary file; null when it cannot.
    [[nodiscard]] FILE* openTempFile() const;
    void removeTempFile() const;
    [[nodiscard]] bool commitInSaveFolder(const ByteBuffer* memoryBody) const;
    void reportHeaders(int status);
    void closeFile();
    void refuseTooLarge();
    void releaseTempPath();
    void finishCompleted(int& result);
    [[nodiscard]] bool commitBody();

    const uint64_t m_id;
    std::unique_ptr<RequestInfo> m_request;
    std::unique_ptr<IUrlTaskCallback> m_callback;
    std::string m_path;
    std::string m_tempPath;
    int m_status = 0;
    std::vector<uint8_t> m_body;
    std::unique_ptr<ScriptString> m_text;
    int64_t m_bytesWritten = 0;
    int64_t m_totalLength = 0;
    uint64_t m_maxResponseBytes = kDefaultMaxResponseBytes;
    bool m_responseTooLarge = false;
    std::string m_failureMessage;
    int m_result = kTransferCompleted;
    int m_handle = 0;
    bool m_headersReported = false;
    std::string m_reportedHeadersJson;
    int m_reportedStatus = 0;
    std::shared_ptr<HttpRequestImpl> m_transfer;
    HttpResponseHeader m_headers;
    std::unique_ptr<FILE, FileCloser> m_file;
    // File types: (part of) the body is in m_body because the temporary file
    // could not be opened or written.
    bool m_bodyInMemory = false;
    // Writing the temporary file failed; the body is incomplete.
    bool m_writeFailed = false;
    // Conditional lines at the end of the request's header list.
    size_t m_conditionalLines = 0;
};

} // namespace ostrel
