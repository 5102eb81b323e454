#include "engine/runtime/FileSystemTasks.h"

#include "engine/base/Log.h"
#include "engine/net/Network.h"
#include "engine/net/RequestInfo.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/ScriptDownloadCallback.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptValue.h"

namespace ostrel {

void FileSystemTasks::loadScript(const std::string& url, std::unique_ptr<ScriptLoadContinuation> continuation)
{
    Network* network = m_context.network();
    if (!network) {
        logMessage(kLogError, "FileSystemTasks: no network to load %s", url.c_str());
        return;
    }
    auto request = std::make_unique<RequestInfo>();
    request->url = url;
    request->type = kRequestCachedGet;
    network->requestCached(std::move(request), std::make_unique<ScriptDownloadCallback>(std::move(continuation)));
}

void FileSystemTasks::runScriptFile(const std::string& url)
{
    if (ScriptEngine* engine = m_context.scriptEngine())
        engine->runScriptFile(url);
}

void FileSystemTasks::evaluate(std::string_view text, const std::string& sourceUrl, int firstLine)
{
    if (ScriptEngine* engine = m_context.scriptEngine())
        engine->runScript(text, sourceUrl, firstLine);
}

void FileSystemTasks::documentParsed()
{
    if (ScriptObject* core = m_context.coreObject())
        core->callMethod(ScriptValueType::Undefined, "onHtmlLoaded", 0, nullptr);
    // The state only moves forward: with the mini-game scripts on an entry
    // page the runtime is "starting" from its start and may already show
    // frames, and going back would report "running" a second time.
    if (m_context.getState() < NativeContext::kStateStarting)
        m_context.setState(NativeContext::kStateStarting);
}

} // namespace ostrel
