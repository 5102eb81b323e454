#include "engine/runtime/ExternalInterface.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/Log.h"
#include "engine/runtime/ExternalInterfaceRuntime.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>
#include <memory>
#include <utility>

namespace ostrel {
namespace {

// The call texts are small; a pool of 1 KiB chunks keeps parsing them to one
// or two allocations.
constexpr size_t kJsonChunkSize = 1024;

using JsonPool = rapidjson::MemoryPoolAllocator<>;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPool>;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Handlers are held by shared pointer so that a call queued on the main queue
// keeps its handler alive when the name is replaced or the registry reset.
using HandlerHolder = std::shared_ptr<const ExternalInterface::Handler>;

// std::string orders by its character traits, which compare bytes as unsigned
// values: the byte-wise order the registry needs.
std::map<std::string, HandlerHolder>& registry()
{
    static std::map<std::string, HandlerHolder> interfaces;
    return interfaces;
}

ExternalInterfaceRuntime*& currentRuntime()
{
    static ExternalInterfaceRuntime* runtime = nullptr;
    return runtime;
}

bool logsCalls(const ExternalInterfaceRuntime* runtime)
{
    return runtime && runtime->logsExternalCalls();
}

void postNotification(const char* op, const std::string& name, const std::string& value)
{
    nlohmann::json userInfo = { { "op", op }, { "name", name }, { "value", value } };
    foundation::NotificationCenter::defaultCenter().post(ExternalInterface::kNotificationName, std::move(userInfo));
}

std::string writtenText(const rapidjson::StringBuffer& buffer)
{
    return std::string(buffer.GetString(), buffer.GetSize());
}

void writeString(JsonWriter& writer, std::string_view text)
{
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// The text of a JSON string value, which may hold NUL characters.
std::string stringOf(const rapidjson::Value& value)
{
    return std::string(value.GetString(), value.GetStringLength());
}

// {"functionName":<name>,"value":<value>}, both escaped as JSON strings.
std::string scriptCallText(const std::string& name, const std::string& value)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("functionName");
    writeString(writer, name);
    writer.Key("value");
    writeString(writer, value);
    writer.EndObject();
    return writtenText(buffer);
}

} // namespace

void ExternalInterface::setRuntime(ExternalInterfaceRuntime* runtime)
{
    currentRuntime() = runtime;
}

ExternalInterfaceRuntime* ExternalInterface::runtime()
{
    return currentRuntime();
}

void ExternalInterface::registerInterface(const std::string& name, Handler handler)
{
    if (name.find('|') != std::string::npos) {
        logMessage(kLogWarning, "Warning: function name (%s) have illegal character", name.c_str());
        return;
    }
    postNotification("add", name, std::string());
    auto holder = std::make_shared<const Handler>(std::move(handler));
    auto [entry, inserted] = registry().try_emplace(name, holder);
    if (!inserted) {
        logMessage(kLogWarning, "Warning: %s already exists.", name.c_str());
        entry->second = std::move(holder);
    }
}

void ExternalInterface::callScript(const std::string& name, const std::string& value)
{
    postNotification("calljs", name, value);
    ExternalInterfaceRuntime* runtime = currentRuntime();
    if (!runtime) {
        // There is no task pool to wait on and no script to reach; the call
        // must not linger until some later runtime starts.
        logMessage(kLogWarning, "ExternalInterface: no runtime is running; call of %s dropped.", name.c_str());
        return;
    }
    // The runtime shuts its task pool down before it goes away, which drops
    // this completion, so the raw pointer is never used after the runtime.
    AsyncTaskSystem::postCompletion([name, value, runtime] { callScriptNow(name, value, runtime); });
}

void ExternalInterface::reset()
{
    postNotification("reset", std::string(), std::string());
    registry().clear();
}

void ExternalInterface::callNative(std::string_view callText)
{
    JsonPool pool(kJsonChunkSize);
    JsonDocument document(&pool);
    document.Parse(callText.data(), callText.size());
    const bool wellFormed = !document.HasParseError() && document.IsObject() && document.HasMember("functionName")
        && document["functionName"].IsString() && document.HasMember("value") && document["value"].IsString();
    if (!wellFormed) {
        logMessage(kLogError, "ExternalInterface: call text is not an object with text members functionName and value.");
        return;
    }
    const std::string name = stringOf(document["functionName"]);
    const std::string value = stringOf(document["value"]);
    if (logsCalls(currentRuntime()))
        logMessage(kLogInfo, "External: ToNative -> %s(%s)", name.c_str(), value.c_str());
    if (name.empty()) {
        logMessage(kLogError, "ExternalInterface: length of functionName is 0.");
        return;
    }
    dispatch(name, value);
}

void ExternalInterface::dispatch(const std::string& name, const std::string& value)
{
    auto entry = registry().find(name);
    if (entry == registry().end()) {
        logMessage(kLogWarning, "%s is not found.", name.c_str());
        return;
    }
    postNotification("callnative", name, value);
    HandlerHolder holder = entry->second;
    foundation::dispatchMainAsync([holder = std::move(holder), value] {
        // A host may register an empty handler; calling it would throw on
        // the main queue, so such a name only gets its notification.
        if (*holder)
            (*holder)(value);
    });
}

void ExternalInterface::reportState(std::string_view state)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("state");
    writeString(writer, state);
    writer.EndObject();
    dispatch("@onState", writtenText(buffer));
}

void ExternalInterface::reportLoadError(std::string_view errorJson)
{
    JsonPool pool(kJsonChunkSize);
    JsonDocument parsed(&pool);
    parsed.Parse(errorJson.data(), errorJson.size());
    const bool isObject = !parsed.HasParseError() && parsed.IsObject();

    JsonDocument report(&pool);
    report.SetObject();
    report.AddMember("error", "load", pool);
    rapidjson::Value url;
    if (isObject && parsed.HasMember("url"))
        url.CopyFrom(parsed["url"], pool);
    report.AddMember("url", url, pool);
    const int code = isObject && parsed.HasMember("code") && parsed["code"].IsInt() ? parsed["code"].GetInt() : 0;
    const std::string codeText = std::to_string(code);
    report.AddMember("code", rapidjson::Value(codeText.c_str(), static_cast<rapidjson::SizeType>(codeText.size()), pool), pool);

    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    report.Accept(writer);
    dispatch("@onError", writtenText(buffer));
}

void ExternalInterface::reportJSError(const std::string& text)
{
    dispatch("@onJSError", text);
}

void ExternalInterface::callScriptNow(const std::string& name, const std::string& value, ExternalInterfaceRuntime* runtime)
{
    if (logsCalls(runtime))
        logMessage(kLogInfo, "External: ToJS -> %s(%s)", name.c_str(), value.c_str());
    const std::string text = scriptCallText(name, value);
    if (!runtime || !runtime->callCoreMethod(kScriptCallbackMethod, text))
        logMessage(kLogWarning, "ExternalInterface is unregistered");
}

size_t ExternalInterface::interfaceCount()
{
    return registry().size();
}

bool ExternalInterface::hasInterface(const std::string& name)
{
    return registry().count(name) != 0;
}

void sendGlobalEvent(std::string_view command, std::string_view data)
{
    // The script side reads this exact layout: a blank after the first colon
    // and none elsewhere, with the data inserted as the JSON text it is.
    rapidjson::StringBuffer commandBuffer;
    JsonWriter commandWriter(commandBuffer);
    writeString(commandWriter, command);

    std::string text = "{\"cmd\": ";
    text.append(commandBuffer.GetString(), commandBuffer.GetSize());
    if (!data.empty()) {
        text += ",\"data\":";
        text += data;
    }
    text += '}';
    ExternalInterface::callScriptNow(ExternalInterface::kGlobalEventName, text, ExternalInterface::runtime());
}

} // namespace ostrel
