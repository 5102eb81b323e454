#pragma once

#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptValue.h"

namespace ostrel {

// Native representative of a script object that the script made itself (a
// plain object or a function passed to native code). The holder of a script
// value is unique while it lives: converting the same object again gives the
// same holder (ScriptObject::fromScript). The value stays protected for the
// holder's whole life, until release (the context's shut-down releases all
// holders; their calls then give undefined).
//
// Created with reference count 1 and protect count 1. Main thread only.
class ScriptHolder : public ScriptObject {
public:
    ~ScriptHolder() override;

    // Lets go of the value: leaves the holder map, clears the value and the
    // context, unprotects the value. Nothing when no value is held.
    virtual void release();

    // Releases the value of every live holder (the holders stay until their
    // owners drop them) and empties the holder map.
    static void releaseAll();
    // The holder of a script value, without a reference, or null.
    static ScriptHolder* find(JSValueRef value);
    static size_t holderCount();

    // The held value (null after release).
    JSObjectRef value() const { return m_scriptObject; }

protected:
    ScriptHolder(JSContextRef context, JSObjectRef value);

private:
    ScriptHolder* m_previous = nullptr;
    ScriptHolder* m_next = nullptr;
};

// Holder of a script object that is not a function.
class ScriptObjectHolder final : public ScriptHolder {
public:
    // Use ScriptObject::fromScript, which finds the existing holder first.
    ScriptObjectHolder(JSContextRef context, JSObjectRef value) : ScriptHolder(context, value) {}
};

// Holder of a script function.
class ScriptFunction final : public ScriptHolder {
public:
    ScriptFunction(JSContextRef context, JSObjectRef value) : ScriptHolder(context, value) {}

    // The holder of a callable object (existing one +1 reference, or a new one
    // with reference count 1); null when the value is not callable.
    [[nodiscard]] static ScriptFunction* getOrCreate(JSContextRef context, JSValueRef value);

    // Calls the function with the this-object's script value as this (its
    // wrapper is made when needed; null gives undefined). Undefined when no
    // value is held. A thrown exception goes to the script engine's report,
    // and the result is converted as if the function returned no value.
    ScriptValue call(ScriptValueType resultType, ScriptObject* thisObject, size_t argumentCount, const ScriptValue* arguments);
};

} // namespace ostrel
