#pragma once

// A bare script context for the value and binding layer's tests: a global
// context made in the test, the value layer set up on it, and the per-context
// bookkeeping undone afterwards the way the script engine's shut-down does.

#include "engine/script/ScriptHolder.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptValueConvert.h"

#include <JavaScriptCore/JavaScript.h>
#include <gtest/gtest.h>

#include <string>

// Exported by the engine but not declared in its public headers: a full
// collection that also runs the finalizers before it returns.
extern "C" JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef);

namespace ostrel::testing {

class ScriptContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = JSGlobalContextCreate(nullptr);
        ScriptPropertyName::createTable();
        setUpScriptValues(context);
        ScriptObject::clearNewWrappers();
        ScriptObject::resetWrapperFrame();
        global = JSContextGetGlobalObject(context);
    }

    void TearDown() override
    {
        ScriptObject::unbindAll();
        ScriptHolder::releaseAll();
        ScriptObject::clearNewWrappers();
        JSGlobalContextRelease(context);
    }

    // Evaluates a script; an exception fails the test and gives undefined.
    JSValueRef eval(const std::string& source)
    {
        ScriptString text(source.c_str());
        JSValueRef exception = nullptr;
        JSValueRef result = JSEvaluateScript(context, text.get(), nullptr, nullptr, 0, &exception);
        if (exception) {
            ADD_FAILURE() << "script threw: " << scriptValueToUtf8(context, exception) << "\n  in: " << source;
            return JSValueMakeUndefined(context);
        }
        return result;
    }

    // The script's string conversion of the script's result.
    std::string evalString(const std::string& source) { return scriptValueToUtf8(context, eval(source)); }

    // What the script throws, as text ("" when it throws nothing).
    std::string thrownBy(const std::string& source)
    {
        ScriptString text(source.c_str());
        JSValueRef exception = nullptr;
        JSEvaluateScript(context, text.get(), nullptr, nullptr, 0, &exception);
        return exception ? scriptValueToUtf8(context, exception) : std::string();
    }

    void setGlobal(const char* name, JSValueRef value) { setScriptProperty(context, global, name, value); }

    // Collects everything that is unreachable and runs its finalizers. The
    // collector also scans the native stack, so the churn below first
    // overwrites stale handles that earlier calls left there.
    void collectGarbage()
    {
        clearStack();
        JSSynchronousGarbageCollectForDebugging(context);
        JSSynchronousGarbageCollectForDebugging(context);
    }

    __attribute__((noinline)) static void clearStack()
    {
        volatile char churn[32768];
        for (size_t i = 0; i < sizeof churn; ++i)
            churn[i] = 0;
    }

    JSGlobalContextRef context = nullptr;
    JSObjectRef global = nullptr;
};

} // namespace ostrel::testing
