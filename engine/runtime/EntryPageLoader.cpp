#include "engine/runtime/EntryPageLoader.h"

#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/dom/DomParser.h"
#include "engine/net/Network.h"
#include "engine/net/RequestInfo.h"
#include "engine/net/ResourceCache.h"
#include "engine/runtime/NativeContext.h"
#include "engine/script/ScriptObject.h"
#include "engine/storage/LocalStorage.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <memory>

namespace ostrel {

namespace {

constexpr int kStatusOk = 200;

} // namespace

void launchEntryPage(NativeContext& context)
{
    Network* network = context.network();
    if (!network) {
        logMessage(kLogError, "launchEntryPage: the runtime has no network");
        return;
    }
    auto request = std::make_unique<RequestInfo>();
    request->url = getOptionString("Entry");
    request->type = kRequestCachedGet;
    request->timeout = static_cast<uint64_t>(std::max(getOptionInt("loadingTimeout", 0), 0));
    auto loader = std::make_unique<EntryPageLoader>(context, request->url);
    network->requestCached(std::move(request), std::move(loader));
}

EntryPageLoader::EntryPageLoader(NativeContext& context, const std::string& entryUrl)
    : m_context(context)
    , m_entry(entryUrl)
{
    const size_t hash = entryUrl.find('#');
    if (hash != std::string::npos)
        m_fragment = entryUrl.substr(hash);
}

void EntryPageLoader::onFileLoaded(const RequestInfo& request, const std::string& path)
{
    if (m_status != kStatusOk) {
        onError(makeDownloadResult(request, path, m_status));
        return;
    }
    launch(request.url, path);
}

void EntryPageLoader::launch(const std::string& url, const std::string& path)
{
    if (m_context.logsExternalCalls())
        logMessage(kLogInfo, "game url: %s", url.c_str());
    // The resources and the store of the game are ready before the launch
    // hook: in the mixed mode it starts the mini-game, which uses both at once.
    if (ResourceCache* cache = m_context.getResourceCache())
        cache->setGameUrl(url);
    LocalStorage::open(url);
    // The built-in scripts set the page's location here, before any of the
    // page's own scripts runs. A redirect target with a fragment of its own
    // keeps it.
    if (ScriptObject* core = m_context.coreObject()) {
        const std::string location = url.find('#') == std::string::npos ? url + m_fragment : url;
        core->callMethodWithString("launch", location.c_str());
    }
    if (DomParser* parser = m_context.domParser())
        parser->parse(url, path);
}

void EntryPageLoader::onDataLoaded(const RequestInfo&, const uint8_t*, size_t, bool)
{
    // The page is a cached file request; its body comes as a file.
}

std::string EntryPageLoader::namingTheEntry(const std::string& resultJson) const
{
    rapidjson::Document result;
    result.Parse(resultJson.c_str(), resultJson.size());
    if (result.HasParseError() || !result.IsObject())
        result.SetObject();
    auto& allocator = result.GetAllocator();
    const auto url = result.FindMember("url");
    if (url != result.MemberEnd() && url->value.IsString() && url->value.GetStringLength() > 0)
        return resultJson;
    // What the network could not make a URL of (a file path, say) leaves it
    // nothing to name: the entry is named as the host gave it.
    rapidjson::Value given(m_entry.c_str(), static_cast<rapidjson::SizeType>(m_entry.size()), allocator);
    if (url != result.MemberEnd())
        url->value = given;
    else
        result.AddMember("url", given, allocator);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    result.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void EntryPageLoader::onError(const std::string& resultJson)
{
    const std::string named = namingTheEntry(resultJson);
    rapidjson::Document result;
    result.Parse(named.c_str(), named.size());
    const bool isObject = !result.HasParseError() && result.IsObject();
    const char* url = isObject && result.HasMember("url") && result["url"].IsString() ? result["url"].GetString() : "";
    const int code = isObject && result.HasMember("code") && result["code"].IsInt() ? result["code"].GetInt() : 0;
    logMessage(kLogError, "Downloading %s FAILED. errorCode: %d", url, code);
    m_context.setState(NativeContext::kStateLoadError, named);
}

void EntryPageLoader::onTimeout(const std::string& resultJson)
{
    m_context.setState(NativeContext::kStateLoadError, namingTheEntry(resultJson));
}

void EntryPageLoader::onHeader(const std::string&, int status)
{
    m_status = status;
}

void EntryPageLoader::onProgress(int64_t, int64_t)
{
    // Nothing shows the page's progress.
}

void EntryPageLoader::onAbort()
{
    // Only the runtime's own scripts run before the page arrives, and they
    // never abort its download.
}

} // namespace ostrel
