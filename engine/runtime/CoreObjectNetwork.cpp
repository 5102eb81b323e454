// The network and resource functions of `ostrel_native`: HTTP requests
// through the runtime's network layer, reads of the local copies of URLs,
// and the resolution behind the scripts' URL objects.

#include "engine/runtime/CoreObjectFunctions.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/Log.h"
#include "engine/base/Url.h"
#include "engine/files/FileUtils.h"
#include "engine/net/Network.h"
#include "engine/net/RequestInfo.h"
#include "engine/net/ResourceCache.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/ScriptRequestCallback.h"
#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptRefs.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::coreobject {

namespace {

// The argument positions of the seven-argument request functions.
enum RequestArgument : size_t { kUrl = 0, kMethod, kHeaders, kBody, kBinary, kCallback, kTimeout, kRequestArgumentCount };

enum class RequestMode { kCached, kUncachedGet, kSync };

// Sets the request's type and method name. False for a method that is not a
// token: such a request is never made.
bool setMethod(RequestInfo& request, std::string_view given, RequestMode mode)
{
    std::optional<std::string> method = normalizeRequestMethod(given);
    if (!method)
        return false;
    if (*method == "GET")
        request.type = mode == RequestMode::kUncachedGet ? kRequestGet : kRequestCachedGet;
    else if (*method == "POST")
        request.type = kRequestPost;
    else if (*method == "HEAD")
        request.type = kRequestHead;
    else if (*method == "PUT")
        request.type = kRequestPut;
    else
        request.type = kRequestOther;
    request.method = std::move(*method);
    return true;
}

// A string body is sent up to its first NUL; a typed array or ArrayBuffer
// whole; anything else sends no body.
void setBody(RequestInfo& request, const ScriptArguments& arguments)
{
    ScriptValue body = arguments.value(kBody, ScriptValueType::Detect);
    bool ok = true;
    if (body.tag() == ScriptValueType::String && body.text())
        ok = request.body.assign(body.text(), std::strlen(body.text()));
    else if (isTypedArrayType(body.tag()))
        ok = request.body.assign(body.data(), body.byteLength());
    (void)ok; // A body that cannot be allocated goes out empty.
}

Network* currentNetwork()
{
    NativeContext* context = NativeContext::current();
    return context ? context->network() : nullptr;
}

// Makes and starts the request of the seven-argument forms. Returns the
// handle, or -1 when nothing was started or the cache answers. A request
// without a callback object or with a method that is not a token is not made
// and hears nothing.
int startRequest(const ScriptArguments& arguments, RequestMode mode)
{
    ObjectRef<ScriptObject> callback = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(arguments.context(), arguments.at(kCallback)));
    Network* network = currentNetwork();
    if (!callback || !network)
        return -1;
    auto request = std::make_unique<RequestInfo>();
    request->url = arguments.string(kUrl);
    if (!setMethod(*request, arguments.string(kMethod), mode)) {
        logMessage(kLogError, "Request refused, its method is not valid: %s", request->url.c_str());
        return -1;
    }
    request->setHeadersFromJson(arguments.string(kHeaders));
    setBody(*request, arguments);
    request->arrayBuffer = arguments.boolean(kBinary) ? 1 : 0;
    const int32_t timeout = arguments.integer(kTimeout);
    request->timeout = timeout > 0 ? static_cast<uint64_t>(timeout) : 0;
    auto receiver = std::make_unique<ScriptRequestCallback>(request->url, callback.get());
    if (mode == RequestMode::kSync)
        return network->request(std::move(request), std::move(receiver));
    return network->requestCached(std::move(request), std::move(receiver));
}

// One read of a URL's local copy for readResource: the file work may run on a
// worker, the delivery always runs on the main thread.
class ResourceRead {
public:
    ResourceRead(ScriptObject* callback, int binary) : m_callback(callback), m_binary(binary) {}

    // Main thread: where the URL's copy is and how its text is encoded. A
    // `reported` path (what "onSuccess" of the URL's download gave) is read
    // instead when it is a file of the disk cache: the body of a redirected
    // URL lies in its target's file, and the body of an error status in a file
    // of its own, neither of them the URL's entry.
    void locate(const std::string& url, const std::string& reported)
    {
        if (ResourceCache::isDiskCachePath(reported)) {
            m_path = reported;
            m_contentType = ResourceCache::getContentTypeOfFile(reported);
            return;
        }
        NativeContext* context = NativeContext::current();
        ResourceCache* cache = context ? context->getResourceCache() : nullptr;
        ResourceCache::Entry entry;
        if (cache && cache->lookup(url, entry)) {
            m_path = entry.path;
            m_contentType = cache->getContentType(url);
        }
    }

    // Any thread; touches no script state.
    void read()
    {
        FileUtils& files = FileUtils::shared();
        if (m_path.empty() || !files.isFileExist(m_path))
            return;
        std::optional<ByteBuffer> bytes
            = files.tryReadFile(m_path, m_binary == 1 ? FileReadMode::Binary : FileReadMode::Text, m_contentType);
        m_found = bytes.has_value();
        if (bytes)
            m_bytes = std::move(*bytes);
    }

    // Main thread: "onSuccess" with the data, or "onError" with the empty
    // text when there was no file or it could not be read whole (a damaged
    // package entry).
    void deliver()
    {
        if (!m_found) {
            m_callback->callMethodByIndexWithString(ScriptPropertyName::kOnError, "");
            return;
        }
        // The script may keep the ArrayBuffer, so it gets a copy of the bytes;
        // a string is copied by the conversion anyway.
        const char* text = reinterpret_cast<const char*>(m_bytes.data());
        ScriptValue data = m_binary == 1
            ? ScriptValue::fromTypedArray(ScriptValueType::ArrayBuffer, m_bytes.data(), m_bytes.size())
            : ScriptValue::fromString(text ? text : "", text ? m_bytes.size() : 0, ValueOwnership::Borrow);
        m_callback->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnSuccess, 1, &data);
    }

private:
    ScriptRef<ScriptObject> m_callback;
    int m_binary = 0;
    std::string m_path;
    std::string m_contentType;
    bool m_found = false;
    ByteBuffer m_bytes;
};

// Schemes whose URLs always name a host: "http://" alone is no URL.
bool schemeNeedsHost(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
}

// A URL whose scheme is followed by no path from a root ("about:blank",
// "mailto:a@b.cn", "data:", "blob:") has no host and path to rebuild; it is
// kept as written.
bool isOpaqueUrl(std::string_view text)
{
    if (isPassThroughUrl(text))
        return true;
    const Url url = Url::fromString(text);
    if (!url.isValid() || schemeNeedsHost(*url.scheme()))
        return false;
    const std::string_view rest = text.substr(text.find(':') + 1);
    return rest.empty() || rest.front() != '/';
}

// The URL a script's URL object names: `reference` taken against `base`
// (when given), written back in full with the reference's fragment; none
// when that is no URL or a given base is none. A reference that is empty,
// only a query or only a fragment keeps the base's path (and, but for a
// query, its query).
std::optional<std::string> resolveHref(std::string_view reference, const std::optional<std::string_view>& base)
{
    std::optional<Url> baseUrl;
    if (base) {
        baseUrl = Url::fromString(*base);
        if (!baseUrl->isValid())
            return std::nullopt;
    }
    if (isOpaqueUrl(reference))
        return std::string(reference);
    const size_t hash = reference.find('#');
    const std::string_view body = reference.substr(0, hash);
    Url url;
    if (body.empty() || body.front() == '?') {
        if (!baseUrl)
            return std::nullopt;
        std::string text = baseUrl->toString();
        if (!body.empty())
            text = text.substr(0, text.find('?')).append(body);
        url.assign(text);
    } else {
        url = baseUrl ? Url::resolve(baseUrl->toString(), body) : Url::fromString(body);
    }
    if (!url.isValid() || (schemeNeedsHost(*url.scheme()) && url.host().empty()))
        return std::nullopt;
    std::string href = url.toString();
    if (hash != std::string_view::npos)
        href.append(reference.substr(hash));
    return href;
}

} // namespace

Result loadResource(const ScriptArguments& arguments)
{
    if (arguments.count() == kRequestArgumentCount)
        return scriptNumber(arguments.context(), startRequest(arguments, RequestMode::kCached));
    if (arguments.count() != 2)
        return undefined(arguments);
    // The short form: a cached GET of the URL with the callback.
    ObjectRef<ScriptObject> callback = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(arguments.context(), arguments.at(1)));
    Network* network = currentNetwork();
    if (callback && network) {
        auto request = std::make_unique<RequestInfo>();
        request->url = arguments.string(0);
        auto receiver = std::make_unique<ScriptRequestCallback>(request->url, callback.get());
        (void)network->requestCached(std::move(request), std::move(receiver));
    }
    return undefined(arguments);
}

Result loadResourceSync(const ScriptArguments& arguments)
{
    (void)startRequest(arguments, RequestMode::kSync);
    return undefined(arguments);
}

Result httpRequest(const ScriptArguments& arguments)
{
    return scriptNumber(arguments.context(), startRequest(arguments, RequestMode::kUncachedGet));
}

Result abortNetworkTask(const ScriptArguments& arguments)
{
    const int32_t handle = arguments.integer(0);
    Network* network = currentNetwork();
    if (handle >= 0 && network)
        network->abort(handle);
    return undefined(arguments);
}

// readResource(url, callbacks, binary, async[, path]): `path` is the local
// path that "onSuccess" of the URL's download reported; it matters where the
// body is not the URL's own entry (a redirect's target, an error status's
// body).
Result readResource(const ScriptArguments& arguments)
{
    ObjectRef<ScriptObject> callback = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(arguments.context(), arguments.at(1)));
    if (!callback)
        return undefined(arguments);
    auto read = std::make_unique<ResourceRead>(callback.get(), arguments.integer(2));
    read->locate(arguments.string(0), arguments.count() > 4 ? arguments.string(4) : std::string());
    // Without a worker pool (no runtime) nothing would ever run the task, so
    // the read is made at once.
    NativeContext* context = NativeContext::current();
    const bool async = arguments.boolean(3) && context && context->taskSystem();
    if (!async) {
        read->read();
        read->deliver();
        return undefined(arguments);
    }
    // The read is owned by the task until its completion deletes it. A task
    // that the pool discards at shutdown keeps it: its callback may only be
    // let go on the main thread, and no completion will run there.
    ResourceRead* job = read.release();
    AsyncTaskSystem::post(
        [](void* data) {
            std::unique_ptr<ResourceRead> owned(static_cast<ResourceRead*>(data));
            owned->deliver();
        },
        job, [job] { job->read(); });
    return undefined(arguments);
}

// resolveUrl(url[, base]): the full text of the URL, or null when it is none.
Result resolveUrl(const ScriptArguments& arguments)
{
    std::optional<std::string> base;
    if (arguments.count() > 1)
        base = arguments.string(1);
    const std::optional<std::string> href = resolveHref(arguments.string(0), base);
    return href ? scriptString(arguments.context(), *href) : ScriptImmediate::makeNull(arguments.context());
}

} // namespace ostrel::coreobject
