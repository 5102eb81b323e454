/*
 * Turns each network event of a request into a method call on the script's callback object. File,
 * text and byte results all end in the same success method with the request's URL first, and only
 * the second argument differs. Failures pass their result JSON on unchanged.
 */
#include "engine/runtime/ScriptRequestCallback.h"

#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptValue.h"
#include "engine/script/ScriptValueConvert.h"

#include <utility>

namespace ostrel {

ScriptRequestCallback::ScriptRequestCallback(std::string url, ScriptObject* callback)
    : m_url(std::move(url))
    , m_callback(callback)
{
}

void ScriptRequestCallback::onFileLoaded(const RequestInfo&, const std::string& path)
{
    m_callback->callMethodByIndexWithStrings(ScriptPropertyName::kOnSuccess, m_url.c_str(), path.c_str());
}

void ScriptRequestCallback::onDataLoaded(const RequestInfo&, const uint8_t* data, size_t size, bool arrayBuffer)
{
    // The bytes are only valid for this call, while the script may keep what
    // it gets: both forms are copies.
    ScriptValue arguments[2];
    // The URL can be borrowed because it is a member that stays unchanged for the whole call.
    arguments[0] = ScriptValue::fromString(m_url.data(), m_url.size(), ValueOwnership::Borrow);
    // A null body as text becomes an empty string of length 0, whatever size says, so no null
    // pointer is read.
    if (arrayBuffer)
        arguments[1] = ScriptValue::fromTypedArray(ScriptValueType::ArrayBuffer, const_cast<uint8_t*>(data), size);
    else
        arguments[1] = ScriptValue::fromString(data ? reinterpret_cast<const char*>(data) : "", data ? size : 0);
    m_callback->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnSuccess, 2, arguments);
}

void ScriptRequestCallback::onTextLoaded(const RequestInfo& request, const uint8_t* data, size_t size,
    const ScriptString& text)
{
    // Without a context or a ready string, the body goes through onDataLoaded as text, so the
    // script still gets its success call.
    JSGlobalContextRef context = m_callback->scriptContext();
    if (!context || !text) {
        onDataLoaded(request, data, size, false);
        return;
    }
    // The string value lives on this stack frame, where the collector sees
    // it, until the call has returned.
    ScriptValue arguments[2];
    arguments[0] = ScriptValue::fromString(m_url.data(), m_url.size(), ValueOwnership::Borrow);
    // The text already exists as a script string, so wrapping it avoids converting the bytes a
    // second time.
    arguments[1] = ScriptValue::fromRaw(JSValueMakeString(context, text.get()));
    m_callback->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnSuccess, 2, arguments);
}

void ScriptRequestCallback::onError(const std::string& resultJson)
{
    m_callback->callMethodByIndexWithString(ScriptPropertyName::kOnError, resultJson.c_str());
}

void ScriptRequestCallback::onTimeout(const std::string& resultJson)
{
    m_callback->callMethodWithString("onTimeout", resultJson.c_str());
}

void ScriptRequestCallback::onHeader(const std::string& headersJson, int status)
{
    m_callback->callMethodWithStringInt("onHeader", headersJson.c_str(), status);
}

void ScriptRequestCallback::onProgress(int64_t, int64_t)
{
}

void ScriptRequestCallback::onAbort()
{
    // Undefined here is the requested result type, so whatever the script's method returns is not
    // used.
    m_callback->callMethod(ScriptValueType::Undefined, "onAbort", 0, nullptr);
}

} // namespace ostrel
