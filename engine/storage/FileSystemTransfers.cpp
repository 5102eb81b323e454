// The network operations of the script file system: downloads into the
// roots, subpackages, uploads and sources that may be URLs. Each request's
// events become calls on the script's callback object.

#include "engine/storage/FileSystem.h"

#include "engine/base/Url.h"
#include "engine/files/FileUtils.h"
#include "engine/net/Network.h"
#include "engine/net/RequestCallback.h"
#include "engine/net/RequestInfo.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptRefs.h"
#include "engine/script/ScriptValue.h"
#include "engine/storage/FilePath.h"
#include "os/foundation/RootFolder.h"

#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace ostrel {

namespace {

constexpr const char* kNoSuchFile = "no such file or directory";

// "onProgress" (loaded, total).
void callProgress(ScriptObject& callback, int64_t loaded, int64_t total)
{
    ScriptValue arguments[2] = { ScriptValue::fromNumber(static_cast<double>(loaded)),
        ScriptValue::fromNumber(static_cast<double>(total)) };
    callback.callMethod(ScriptValueType::Undefined, "onProgress", 2, arguments);
}

void callError(ScriptObject& callback, const std::string& text)
{
    callback.callMethodByIndexWithString(ScriptPropertyName::kOnError, text.c_str());
}

// A script's download into a file. With fail-on-status (loadFileWithSrc) a
// status other than 200 is an error and headers, progress and aborts are not
// reported as such; a plain download succeeds whatever the status, which the
// script has seen in "onHeader".
class DownloadCallback final : public RequestCallback {
public:
    DownloadCallback(ScriptObject* callback, std::string virtualPath, bool failOnStatus)
        : m_callback(callback)
        , m_virtualPath(std::move(virtualPath))
        , m_failOnStatus(failOnStatus)
    {
    }

    void onFileLoaded(const RequestInfo& request, const std::string& path) override
    {
        if (m_failOnStatus && m_status != 200) {
            callError(*m_callback, makeDownloadResult(request, path, m_status));
            return;
        }
        m_callback->callMethodByIndexWithStrings(ScriptPropertyName::kOnSuccess, path.c_str(), m_virtualPath.c_str());
    }
    void onDataLoaded(const RequestInfo&, const uint8_t*, size_t, bool) override { }
    void onError(const std::string& resultJson) override { callError(*m_callback, resultJson); }
    void onTimeout(const std::string& resultJson) override { callError(*m_callback, resultJson); }
    void onHeader(const std::string& headersJson, int status) override
    {
        m_status = status;
        if (!m_failOnStatus)
            m_callback->callMethodWithStringInt("onHeader", headersJson.c_str(), status);
    }
    void onProgress(int64_t loaded, int64_t total) override
    {
        if (!m_failOnStatus)
            callProgress(*m_callback, loaded, total);
    }
    void onAbort() override
    {
        if (m_failOnStatus)
            callError(*m_callback, "abort");
        else
            m_callback->callMethod(ScriptValueType::Undefined, "onAbort", 0, nullptr);
    }

private:
    ScriptRef<ScriptObject> m_callback;
    std::string m_virtualPath;
    int m_status = 0;
    bool m_failOnStatus;
};

// A subpackage download: only a 200 answer is a subpackage.
class SubpackCallback final : public RequestCallback {
public:
    explicit SubpackCallback(ScriptObject* callback) : m_callback(callback) { }

    void onFileLoaded(const RequestInfo& request, const std::string& path) override
    {
        if (m_status == 200)
            m_callback->callMethodByIndexWithString(ScriptPropertyName::kOnSuccess, path.c_str());
        else
            callError(*m_callback, makeDownloadResult(request, path, m_status));
    }
    void onDataLoaded(const RequestInfo&, const uint8_t*, size_t, bool) override { }
    void onError(const std::string& resultJson) override { callError(*m_callback, resultJson); }
    void onTimeout(const std::string& resultJson) override { callError(*m_callback, resultJson); }
    void onHeader(const std::string&, int status) override { m_status = status; }
    void onProgress(int64_t loaded, int64_t total) override { callProgress(*m_callback, loaded, total); }
    // Nobody can abort a subpackage download: it has no handle.
    void onAbort() override { }

private:
    ScriptRef<ScriptObject> m_callback;
    int m_status = 0;
};

// An upload: the server's answer is the result.
class UploadCallback final : public RequestCallback {
public:
    explicit UploadCallback(ScriptObject* callback) : m_callback(callback) { }

    void onFileLoaded(const RequestInfo&, const std::string&) override { }
    void onDataLoaded(const RequestInfo&, const uint8_t* data, size_t size, bool arrayBuffer) override
    {
        // The bytes are valid for this call only; both forms are copies.
        ScriptValue body = arrayBuffer
            ? ScriptValue::fromTypedArray(ScriptValueType::ArrayBuffer, const_cast<uint8_t*>(data), size)
            : ScriptValue::fromString(data ? reinterpret_cast<const char*>(data) : "", data ? size : 0);
        m_callback->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnSuccess, 1, &body);
    }
    void onError(const std::string& resultJson) override { callError(*m_callback, resultJson); }
    void onTimeout(const std::string& resultJson) override { callError(*m_callback, resultJson); }
    void onHeader(const std::string& headersJson, int) override
    {
        m_callback->callMethodWithString("onHeader", headersJson.c_str());
    }
    void onProgress(int64_t loaded, int64_t total) override { callProgress(*m_callback, loaded, total); }
    void onAbort() override { m_callback->callMethod(ScriptValueType::Undefined, "onAbort", 0, nullptr); }

private:
    ScriptRef<ScriptObject> m_callback;
};

// The URL path's extension: from its last "." when that comes after its
// last "/".
std::string extensionOf(std::string_view path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return std::string(path.substr(dot));
}

int startDownload(Network* network, const std::string& url, const std::string& filePath, const std::string& header,
    ScriptObject* callback, bool failOnStatus)
{
    const Url parsed = Url::fromString(url);
    if (!parsed.path()) {
        callError(*callback, kNoSuchFile);
        return -1;
    }
    auto request = std::make_unique<RequestInfo>();
    std::string virtualPath;
    if (!filePath.empty()) {
        const FilePath target(filePath);
        if (target.kind() != FilePath::kUser) {
            callError(*callback, "downloadFile:fail permission denied, open \"" + filePath + "\"");
            return -1;
        }
        request->savePath = target.diskPath();
        request->saveFolder = target.openRoot();
        request->saveName = target.relativePath();
        virtualPath = filePath;
    } else if (FileSystem::makeTempFilePath(&request->savePath, &virtualPath, extensionOf(*parsed.path()))) {
        request->saveFolder = foundation::RootFolder::open(FileSystem::tempRoot());
        request->saveName = request->savePath.substr(FileSystem::tempRoot().size());
    }
    // The file is written only beneath its root (without roots there is
    // nowhere to put it).
    if (!request->saveFolder.isOpen()) {
        callError(*callback, kNoSuchFile);
        return -1;
    }
    if (!network)
        return -1;
    request->url = url;
    request->type = kRequestDownload;
    request->setHeadersFromJson(header);
    return network->requestCached(std::move(request),
        std::make_unique<DownloadCallback>(callback, std::move(virtualPath), failOnStatus));
}

} // namespace

int FileSystem::downloadFile(Network* network, const std::string& url, const std::string& filePath,
    const std::string& header, ScriptObject* callback)
{
    if (!callback)
        return -1;
    return startDownload(network, url, filePath, header, callback, false);
}

void FileSystem::downloadSubpack(Network* network, const std::string& url, ScriptObject* callback)
{
    if (!callback)
        return;
    const size_t slash = url.rfind('/');
    const std::string name = slash == std::string::npos ? std::string() : url.substr(slash + 1);
    if (FileUtils::shared().isFileExist(name)) {
        callback->callMethodByIndexWithString(ScriptPropertyName::kOnSuccess, name.c_str());
        return;
    }
    auto request = std::make_unique<RequestInfo>();
    request->url = url;
    request->type = kRequestDownload;
    // The name is the URL's last segment; one that could climb out of the
    // subpacks root (or an unbuilt root) has nowhere to go.
    const std::string savePath = subpacksRoot() + name;
    if (!hasRoots() || name.empty() || name == ".." || !isPathInside(savePath, subpacksRoot())) {
        callError(*callback, makeDownloadResult(*request, savePath, 0));
        return;
    }
    foundation::RootFolder folder = foundation::RootFolder::open(subpacksRoot());
    struct stat status {};
    if (folder.status(name, status) && S_ISREG(status.st_mode)) {
        callback->callMethodByIndexWithString(ScriptPropertyName::kOnSuccess, savePath.c_str());
        return;
    }
    if (!network)
        return;
    if (!folder.isOpen()) {
        callError(*callback, makeDownloadResult(*request, savePath, 0));
        return;
    }
    request->savePath = savePath;
    request->saveFolder = std::move(folder);
    request->saveName = name;
    (void)network->requestCached(std::move(request), std::make_unique<SubpackCallback>(callback));
}

int FileSystem::uploadFile(Network* network, const std::string& url, const std::string& filePath,
    const std::string& name, const std::string& header, const std::string& formData, ScriptObject* callback)
{
    if (!callback)
        return -1;
    auto request = std::make_unique<RequestInfo>();
    request->url = url;
    request->type = kRequestUpload;
    const FilePath file(filePath);
    std::string diskPath = file.diskPath();
    // Only a file of the roots or a package entry is sent, never whatever an
    // invalid path would name.
    const bool found = file.kind() == FilePath::kPackage ? staticUnzipFile(file.raw(), &diskPath) : file.isFile();
    // The file is read beneath its root when the transfer starts.
    request->saveFolder = file.openRoot();
    request->saveName = file.relativePath();
    if (!found || !request->saveFolder.isOpen()) {
        callError(*callback, makeDownloadResult(*request, filePath, 0));
        return -1;
    }
    if (!network)
        return -1;
    request->savePath = diskPath;
    request->formName = name;
    request->setHeadersFromJson(header);
    // The form data goes with its terminating NUL.
    (void)request->body.assign(formData.c_str(), formData.size() + 1);
    return network->requestCached(std::move(request), std::make_unique<UploadCallback>(callback));
}

void FileSystem::loadFileWithSrc(Network* network, const std::string& src, ScriptObject* callback, bool extract)
{
    if (!callback)
        return;
    const FilePath file(src);
    if (file.kind() == FilePath::kPackage && file.isFile()) {
        std::string diskPath;
        if (!extract) {
            callback->callMethodByIndexWithString(ScriptPropertyName::kOnSuccess, src.c_str());
            return;
        }
        if (staticUnzipFile(file.raw(), &diskPath)) {
            callback->callMethodByIndexWithString(ScriptPropertyName::kOnSuccess, diskPath.c_str());
            return;
        }
        // The entry could not be extracted: its disk path holds no file, so
        // it is not offered; the source is tried as a URL instead.
    } else if (file.isFile()) {
        callback->callMethodByIndexWithString(ScriptPropertyName::kOnSuccess, file.diskPath().c_str());
        return;
    }
    (void)startDownload(network, src, std::string(), std::string(), callback, true);
}

} // namespace ostrel
