#include "engine/script/ScriptErrors.h"

#include "engine/base/StringBuffer.h"
#include "engine/base/Utf.h"

#include <cmath>
#include <string_view>

namespace ostrel {

namespace {

// Set while a report text is being built. Converting the thrown value may run
// script code, and that code may fail in a way that asks for another report;
// the flag stops the second one from recursing. Script thread only.
bool s_formatting = false;

std::string quietToString(JSContextRef context, JSValueRef value);

std::string stringFromScript(JSStringRef string)
{
    const JSChar* units = JSStringGetCharactersPtr(string);
    const size_t count = JSStringGetLength(string);
    return utf16ToUtf8String(reinterpret_cast<const char16_t*>(units), static_cast<ptrdiff_t>(count));
}

JSValueRef readProperty(JSContextRef context, JSObjectRef object, const char* name)
{
    JSStringRef key = JSStringCreateWithUTF8CString(name);
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(context, object, key, &exception);
    JSStringRelease(key);
    return exception ? nullptr : value;
}

int readInteger(JSContextRef context, JSObjectRef object, const char* name)
{
    JSValueRef value = readProperty(context, object, name);
    if (!value)
        return 0;
    JSValueRef exception = nullptr;
    const double number = JSValueToNumber(context, value, &exception);
    if (exception || !std::isfinite(number))
        return 0;
    return static_cast<int>(number);
}

// The "stack" text of an object, or the empty text when it has none. A missing
// stack is not written as the word "undefined".
std::string readStack(JSContextRef context, JSObjectRef object)
{
    JSValueRef stack = readProperty(context, object, "stack");
    if (!stack || JSValueIsUndefined(context, stack) || JSValueIsNull(context, stack))
        return {};
    return quietToString(context, stack);
}

// Writes the stack text line by line: "name@location" becomes
// "    at name (location)", any other line "    at line". The first
// `linesToSkip` lines are dropped and the first empty line ends the stack.
void appendStackLines(std::string_view stack, int linesToSkip, StringBuffer& out)
{
    while (!stack.empty()) {
        const size_t end = stack.find('\n');
        std::string_view line = stack.substr(0, end);
        stack = end == std::string_view::npos ? std::string_view() : stack.substr(end + 1);
        if (line.empty())
            return;
        if (linesToSkip > 0) {
            --linesToSkip;
            continue;
        }
        const size_t at = line.find('@');
        if (at == std::string_view::npos) {
            out.appendFormat("    at %.*s\n", static_cast<int>(line.size()), line.data());
        } else {
            out.appendFormat("    at %.*s (%.*s)\n", static_cast<int>(at), line.data(),
                static_cast<int>(line.size() - at - 1), line.data() + at + 1);
        }
    }
}

void appendSyntaxErrorPosition(JSContextRef context, JSObjectRef error, StringBuffer& out)
{
    JSValueRef name = readProperty(context, error, "name");
    if (!name || !JSValueIsString(context, name) || quietToString(context, name) != "SyntaxError")
        return;
    JSValueRef urlValue = readProperty(context, error, "sourceURL");
    std::string url;
    if (urlValue && !JSValueIsUndefined(context, urlValue) && !JSValueIsNull(context, urlValue))
        url = quietToString(context, urlValue);
    const int line = readInteger(context, error, "line");
    const int column = readInteger(context, error, "column");
    if (line != 0 || column != 0 || !url.empty())
        out.appendFormat("%s:%d:%d\n", url.c_str(), line, column);
}

// The script's ToString of the value as UTF-8; the empty text when it throws.
std::string quietToString(JSContextRef context, JSValueRef value)
{
    if (!context || !value)
        return {};
    JSValueRef exception = nullptr;
    JSStringRef string = JSValueToStringCopy(context, value, &exception);
    if (!string)
        return {};
    std::string text = stringFromScript(string);
    JSStringRelease(string);
    return text;
}

} // namespace

void formatException(JSContextRef context, JSValueRef exception, StringBuffer& out)
{
    if (s_formatting) {
        out.append("[!!recursive exception!!]\n");
        return;
    }
    s_formatting = true;
    out.appendFormat("%s\n", quietToString(context, exception).c_str());
    if (exception && JSValueIsObject(context, exception)) {
        JSObjectRef error = JSValueToObject(context, exception, nullptr);
        if (error) {
            appendSyntaxErrorPosition(context, error, out);
            appendStackLines(readStack(context, error), 0, out);
        }
    }
    s_formatting = false;
}

std::string formatException(JSContextRef context, JSValueRef exception)
{
    StringBuffer text;
    formatException(context, exception, text);
    return std::string(text.data(), text.length());
}

void captureStack(JSContextRef context, StringBuffer& out, int linesToSkip)
{
    JSValueRef exception = nullptr;
    JSObjectRef error = JSObjectMakeError(context, 0, nullptr, &exception);
    if (!error && exception && JSValueIsObject(context, exception))
        error = JSValueToObject(context, exception, nullptr);
    if (!error)
        return;
    appendStackLines(readStack(context, error), linesToSkip, out);
}

} // namespace ostrel
