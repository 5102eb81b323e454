// The device, system, logging, clipboard and screen functions of
// `ostrel_native`.

#include "engine/runtime/CoreObject.h"
#include "engine/runtime/CoreObjectFunctions.h"

#include "engine/base/AlertQueue.h"
#include "engine/base/Base64.h"
#include "engine/base/DeviceFacts.h"
#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/Utf.h"
#include "engine/input/Sensors.h"
#include "engine/runtime/ExternalInterface.h"
#include "engine/runtime/NativeContext.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptRefs.h"
#include "os/foundation/Device.h"
#include "os/foundation/Pasteboard.h"
#include "os/ui/Application.h"
#include "os/ui/DeviceBattery.h"
#include "os/ui/Screen.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr const char* kEngineVersion = "1.1.2";

// The length is passed along with the pointer, so a text with a NUL inside is written whole
// instead of ending at it.
void writeString(JsonWriter& writer, const std::string& text)
{
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// The two landscape values have names of their own; every other value, an upside-down or unknown
// orientation included, reads as "portrait".
const char* orientationName(ui::InterfaceOrientation orientation)
{
    switch (orientation) {
    case ui::InterfaceOrientation::LandscapeRight:
        return "landscapeRight";
    case ui::InterfaceOrientation::LandscapeLeft:
        return "landscapeLeft";
    default:
        return "portrait";
    }
}

void writeSize(JsonWriter& writer, const char* name, double width, double height)
{
    writer.Key(name);
    writer.StartObject();
    writer.Key("width");
    writer.Double(width);
    writer.Key("height");
    writer.Double(height);
    writer.EndObject();
}

// Gives the object that getBatteryInfo passes to its callback, with the level in percent: a level
// of 0.5 while charging gives a level of 50 and isCharging true.
std::string batteryInfoJson()
{
    ui::DeviceBattery& battery = ui::DeviceBattery::current();
    // Monitoring stays on once a script has asked.
    battery.setMonitoringEnabled(true);
    const ui::BatteryState state = battery.state();
    const float level = battery.level();
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("level");
    // A negative level means that the level is not known and becomes exactly -100, whatever the
    // negative value was. Others are rounded to a whole percent, so 0.456 gives 46.
    writer.Double(level < 0 ? -100.0 : std::round(static_cast<double>(level) * 100.0));
    writer.Key("isCharging");
    // A full battery counts as charging too; the remaining states give false.
    writer.Bool(state == ui::BatteryState::Charging || state == ui::BatteryState::Full);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace

// The text is built on the first call and kept for the life of the process, so the returned
// reference stays valid and later calls do not ask the device again.
const std::string& CoreObject::userAgent()
{
    static const std::string agent = [] {
        const foundation::Device& device = foundation::Device::current();
        return userAgentFor(device.model(), device.userInterfaceIdiom() == foundation::UserInterfaceIdiom::Phone,
            device.systemVersion());
    }();
    return agent;
}

// Depends on its arguments alone, not on the current device. Model "iPhone" with phone true and
// version "10.3.1" gives "(iPhone; CPU iPhone OS 10_3_1 like Mac OS X)"; with phone false the
// middle part is "CPU OS 10_3_1".
std::string CoreObject::userAgentFor(std::string_view model, bool phone, std::string_view systemVersion)
{
    std::string version(systemVersion);
    std::replace(version.begin(), version.end(), '.', '_');
    std::string agent = "Mozilla/5.0 (";
    agent.append(model).append("; CPU ").append(phone ? "iPhone OS" : "OS").append(" ").append(version);
    agent += " like Mac OS X) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/61.0.2883.95 Mobile Safari/537.36 OstrelNative";
    return agent;
}

// Built anew on each call, unlike the user agent, because the orientation and the language option
// can change while the game runs.
std::string CoreObject::systemInfo()
{
    const foundation::Device& device = foundation::Device::current();
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("brand");
    writer.String("Apple");
    writer.Key("model");
    writeString(writer, device.machine());
    writer.Key("platform");
    writer.String("ios");
    writer.Key("system");
    writeString(writer, device.systemName() + " " + device.systemVersion());
    writer.Key("orientation");
    writer.String(orientationName(ui::Application::shared().statusBarOrientation()));
    writer.Key("language");
    const std::string language = getOptionString("systemLanguage");
    // An unset or empty language option is reported as "zh", so scripts always find a language
    // that is not empty.
    writeString(writer, language.empty() ? std::string("zh") : language);
    const ScreenFacts facts = screenFacts();
    // These are the portrait measures even when the orientation above says landscape, so a script
    // has to swap them itself.
    writeSize(writer, "physicalScreen", facts.portraitWidth, facts.portraitHeight);
    // The key is left out on a screen without a cutout, so scripts must test for it. When present,
    // its width is always 0 and only the height carries the size.
    if (facts.hasCutout)
        writeSize(writer, "cutout", 0, facts.cutoutSize);
    writer.Key("idfv");
    writeString(writer, device.identifierForVendor());
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Treats text as the browser's btoa and atob do: one character stands for one byte. Encoding
// U+00E9, which is C3 A9 in UTF-8, takes the single byte E9 and gives "6Q=="; decoding "6Q=="
// turns E9 back into the character, stored as C3 A9.
std::string CoreObject::btoaAtob(std::string_view text, bool encode)
{
    if (text.empty())
        return std::string();
    if (!encode) {
        std::vector<uint8_t> bytes = base64Decode(text);
        std::string result;
        // A byte is at most 0xFF, and such a code point takes at most two bytes in UTF-8, so this
        // reservation is always enough.
        result.reserve(bytes.size() * 2);
        char sequence[6];
        for (uint8_t byte : bytes)
            result.append(sequence, utf8EncodeCodePoint(byte, sequence));
        return result;
    }
    // Each character becomes one byte, so only U+0000 to U+00FF can be
    // encoded.
    size_t count = 0;
    std::unique_ptr<char16_t[]> utf16 = utf8ToUtf16(text.data(), static_cast<ptrdiff_t>(text.size()), &count);
    std::string bytes;
    bytes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // One character out of range drops the whole result, not just that character. Surrogates
        // are above 0xFF as well, so characters beyond U+FFFF end here too.
        if (utf16[i] > 0xFF)
            return std::string();
        bytes.push_back(static_cast<char>(utf16[i]));
    }
    return base64Encode(bytes.data(), bytes.size());
}

float CoreObject::clampBrightness(float value)
{
    // NaN compares false with both limits and would pass through std::clamp unchanged; as 0 it
    // ends at 0.1.
    if (std::isnan(value))
        value = 0;
    return std::clamp(value, 0.1f, 1.0f);
}

namespace coreobject {

Result undefined(const ScriptArguments& arguments)
{
    return ScriptImmediate::makeUndefined(arguments.context());
}

// Logs the name and returns normally, so a script that calls such a function carries on without an
// exception.
Result unsupported(const ScriptArguments& arguments, const char* name)
{
    logMessage(kLogError, "OstrelNative::%s", name);
    return undefined(arguments);
}

Result getUserAgent(const ScriptArguments& arguments)
{
    return scriptString(arguments.context(), CoreObject::userAgent());
}

Result getPlatform(const ScriptArguments& arguments)
{
    return scriptString(arguments.context(), foundation::Device::current().model());
}

Result getSystemInfo(const ScriptArguments& arguments)
{
    return scriptString(arguments.context(), CoreObject::systemInfo());
}

Result getVersion(const ScriptArguments& arguments)
{
    return scriptString(arguments.context(), kEngineVersion);
}

Result loglevel(const ScriptArguments& arguments)
{
    // The script may not change the engine's log level.
    return undefined(arguments);
}

Result reload(const ScriptArguments& arguments)
{
    if (NativeContext* context = NativeContext::current())
        context->requestReload(arguments.string(0));
    return undefined(arguments);
}

Result alert(const ScriptArguments& arguments)
{
    showAlert(arguments.string(0));
    return undefined(arguments);
}

Result enableConsole(const ScriptArguments& arguments)
{
    if (NativeContext* context = NativeContext::current())
        context->enableConsole(arguments.boolean(0));
    return undefined(arguments);
}

Result setKeepScreenOn(const ScriptArguments& arguments)
{
    ui::Application::shared().setIdleTimerDisabled(arguments.boolean(0));
    return undefined(arguments);
}

// The callback's success method runs before this function returns, so a script must have its
// object ready when it makes the call.
Result getBatteryInfo(const ScriptArguments& arguments)
{
    ObjectRef<ScriptObject> callback = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(arguments.context(), arguments.at(0)));
    // Runs even without a callback object, so the call switches battery monitoring on in either
    // case.
    const std::string json = batteryInfoJson();
    if (callback)
        callback->callMethodByIndexWithString(ScriptPropertyName::kOnSuccess, json.c_str());
    return undefined(arguments);
}

Result setClipboardData(const ScriptArguments& arguments)
{
    foundation::Pasteboard* pasteboard = foundation::Pasteboard::general();
    if (pasteboard)
        pasteboard->setString(arguments.string(0));
    // True says only that there was a pasteboard to write to; the write itself reports nothing
    // here.
    return scriptBoolean(arguments.context(), pasteboard != nullptr);
}

Result getClipboardData(const ScriptArguments& arguments)
{
    // The major version sits in the top byte, so 10 << 24 (0x0A000000) is the lowest number of
    // system 10.
    constexpr uint32_t kVersion10 = 10u << 24;
    foundation::Pasteboard* pasteboard = foundation::Pasteboard::general();
    std::string text;
    // hasStrings exists from system 10 on, so older systems read the text directly. No pasteboard
    // or no text gives an empty string, never null.
    if (pasteboard && (systemVersionNumber() < kVersion10 || pasteboard->hasStrings()))
        text = pasteboard->string().value_or(std::string());
    return scriptString(arguments.context(), text);
}

Result onNetworkStatusChange(const ScriptArguments& arguments)
{
    return unsupported(arguments, "onNetworkStatusChange");
}

Result getNetworkType(const ScriptArguments& arguments)
{
    // Logs by itself instead of through unsupported, because its answer is an empty string and not
    // undefined.
    logMessage(kLogError, "OstrelNative::getNetworkType");
    return scriptString(arguments.context(), std::string());
}

Result setScreenBrightness(const ScriptArguments& arguments)
{
    ui::Screen::mainScreen().setBrightness(CoreObject::clampBrightness(arguments.floatNumber(0)));
    return undefined(arguments);
}

Result getScreenBrightness(const ScriptArguments& arguments)
{
    return scriptNumber(arguments.context(), ui::Screen::mainScreen().brightness());
}

Result startSensor(const ScriptArguments& arguments)
{
    NativeContext* context = NativeContext::current();
    // Either the context or its sensors may be absent; the request is then dropped silently.
    if (Sensors* sensors = context ? context->sensors() : nullptr)
        sensors->start(arguments.integer(0), arguments.integer(1));
    return undefined(arguments);
}

Result stopSensor(const ScriptArguments& arguments)
{
    NativeContext* context = NativeContext::current();
    if (Sensors* sensors = context ? context->sensors() : nullptr)
        sensors->stop(arguments.integer(0));
    return undefined(arguments);
}

Result vibrate(const ScriptArguments& arguments)
{
    return unsupported(arguments, "vibrate");
}

Result btoa_atob(const ScriptArguments& arguments)
{
    // The second argument picks the direction: true encodes, false decodes.
    return scriptString(arguments.context(), CoreObject::btoaAtob(arguments.string(0), arguments.boolean(1)));
}

Result getOption(const ScriptArguments& arguments)
{
    const std::string key = arguments.string(0);
    // Null marks an option that is not set, which lets a script tell it from one set to an empty
    // string.
    if (!hasOption(key))
        return ScriptImmediate::makeNull(arguments.context());
    return scriptString(arguments.context(), getOptionString(key));
}

Result setFrameRate(const ScriptArguments& arguments)
{
    const int32_t fps = arguments.integer(0);
    // Without a player no frames run to pace. The ticker keeps at least one
    // refresh per frame, so rates above the screen's run at every refresh.
    NativeContext* context = NativeContext::current();
    // The check for fps above 0 also guards the division. The interval is in seconds: 30 gives
    // about 0.033. Zero and negative rates leave the present interval as it is.
    if (FramePacer* pacer = context ? context->framePacer() : nullptr; fps > 0 && pacer)
        pacer->setAnimationInterval(1.0 / fps);
    return undefined(arguments);
}

Result log(const ScriptArguments& arguments)
{
    const int level = arguments.integer(0);
    // Only levels 0 to 3 are passed on; a message with another level is dropped without a trace.
    if (level >= 0 && level <= 3)
        logJSMessage(level, arguments.string(1).c_str());
    return undefined(arguments);
}

Result sendInfoToPlugin(const ScriptArguments& arguments)
{
    ExternalInterface::callNative(arguments.string(0));
    return undefined(arguments);
}

Result capability(const ScriptArguments& arguments)
{
    // The comparison is exact and minds case, so "promise" and every other name give false.
    return scriptBoolean(arguments.context(), arguments.string(0) == "Promise");
}

Result sendFpsLog(const ScriptArguments& arguments)
{
    if (NativeContext* context = NativeContext::current())
        context->sendFpsLogToBoard(arguments.string(0), arguments.integer(1));
    return undefined(arguments);
}

} // namespace coreobject

} // namespace ostrel
