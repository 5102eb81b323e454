#pragma once

#include "engine/script/ScriptHandles.h"
#include "engine/script/ScriptWeakRef.h"

#include <cstddef>
#include <cstdint>

namespace ostrel {

class ScriptClass;
class ScriptValue;
enum class ScriptValueType : uint8_t;

// Base of every native object that a script can see.
//
// Lifetime: a reference count (the creator's reference is 1 at construction;
// a bound wrapper holds one more; every protect holds one more) and a protect
// count (while above 0 the wrapper is protected from garbage collection). The
// object is deleted when the reference count reaches 0. When the script side
// collects a wrapper, its finalizer unbinds the object and drops the wrapper's
// reference; a native owner that still holds a reference keeps the object,
// which gets a fresh wrapper the next time it is handed to a script.
//
// The engine frees a collected wrapper lazily: a collection first finds it
// unreachable, and its finalizer runs later, when the engine sweeps its
// memory. In between the wrapper must not reach a script again (the sweep
// would free it under the script's feet, and the next wrapper made could get
// the same address), so a weak reference tells whether a collection has
// found the wrapper dead; such a wrapper is let go at once, as if its
// finalizer had run, and never touched again.
//
// A wrapper that native code creates (toScript of an unbound object) stays
// protected until 5 presented frames pass without the object being handed to
// a script again (see advanceFrame).
//
// Thread: everything here runs on the main (script) thread; nothing locks.
// Worker threads must not touch reference counts.
class ScriptObject {
public:
    ScriptObject() = default;
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;
    // Unbinds the object when it is still bound. The last reference may be
    // dropped inside the engine's finalizer of the wrapper (during garbage
    // collection): destructors must not call scripts or make script values;
    // dropping references and protects is fine.
    virtual ~ScriptObject();

    // Makes this object's wrapper of its own script class, through
    // makeWrapper. The base makes none: classes that only scripts create (with
    // new) keep it.
    virtual void createScriptObject(JSContextRef context);

    // Plain references (ObjectRef, object values, every owner that is not a
    // protector). releaseRef deletes the object when the count reaches 0.
    void addRef() { ++m_refCount; }
    void releaseRef();

    // Protecting references (ScriptRef, callback lists). protect also adds a
    // reference; unprotect also drops one and may delete the object.
    void protect();
    void unprotect();

    // Binds the object to a wrapper whose private data is this object. Adds
    // the wrapper's reference, protects the wrapper when the protect count is
    // above 0 and enters the live set. `scriptClass` is the class of the
    // wrapper; bindings check arguments against it.
    void bind(JSContextRef context, JSObjectRef wrapper, const ScriptClass& scriptClass);
    // Makes a wrapper of the class for a non-null object that is not yet
    // bound, and binds it. Otherwise does nothing.
    static void makeWrapper(JSContextRef context, const ScriptClass& scriptClass, ScriptObject* object);
    // Detaches the wrapper (clears its private data unless the wrapper is
    // already dead), leaves the new-wrapper list and the live set, then drops
    // the wrapper's reference: the object may be deleted by this call.
    // Nothing when not bound.
    void unbind();
    // The finalizer of every bound script class.
    static void finalizeWrapper(JSObjectRef wrapper);

    // The script value of a native object: its wrapper (the frame stamp is
    // renewed), a wrapper made now by createScriptObject (the object then
    // enters the new-wrapper list with one protect), or the empty handle for
    // null and for objects that make no wrapper. A holder gives its value.
    // A wrapper that a collection found dead is let go first, so the object
    // gets a fresh one.
    static JSValueRef toScript(JSContextRef context, ScriptObject* object);
    // The native object of a script value, with one reference for the caller:
    // a bound object for one of its wrappers, else the unique holder of the
    // script object (a ScriptFunction for callables, a ScriptObjectHolder
    // otherwise), made when missing. Null for anything that is no object.
    [[nodiscard]] static ScriptObject* fromScript(JSContextRef context, JSValueRef value);
    // The bound native object of a wrapper, without a reference, or null when
    // the value is no wrapper of a live bound object. Never dereferences
    // foreign private data. A script object whose property kStandInProperty
    // holds a wrapper stands in for it: scripts give plain objects that the
    // script engine can look properties up on quickly (a wrapper's lookups
    // are never cached) in place of some wrappers, and native functions
    // called on them reach the wrapper's object.
    static constexpr const char* kStandInProperty = "$standInFor";
    static ScriptObject* fromWrapper(JSContextRef context, JSValueRef value);
    // The bound native object whose wrapper `object` names in its
    // kStandInProperty, without a reference; null for none.
    static ScriptObject* fromStandIn(JSContextRef context, JSObjectRef object);
    // True when the pointer (taken from an object's private data, not yet
    // trusted) is a live bound object whose wrapper is `wrapper`. Never
    // dereferences a pointer that is not live.
    static bool isLiveWrapper(const void* candidate, JSObjectRef wrapper);

    // Calls a method of this object's wrapper (or held value) with the wrapper
    // as this. Undefined when there is no live wrapper or the property is not
    // a function. A thrown exception goes to the script engine's report; the
    // result is then converted as if the function returned no value.
    ScriptValue callMethod(ScriptValueType resultType, const char* name, size_t argumentCount, const ScriptValue* arguments);
    ScriptValue callMethodByIndex(ScriptValueType resultType, int nameIndex, size_t argumentCount, const ScriptValue* arguments);
    // Calls the method `stepsName` when the object has one: it gives an
    // iterator, whose steps run one call of its "next" at a time, each a call
    // of its own from native code. The script engine runs the promise
    // reactions that a step queued when that call returns, before the next
    // step begins, as a browser runs them after each callback it calls
    // (animation frames, event listeners). Gives the iterator's final value,
    // converted. Without a `stepsName` method, calls `name` as callMethod
    // does. A step that throws is reported and ends the run.
    ScriptValue callMethodInSteps(ScriptValueType resultType, const char* stepsName, const char* name, size_t argumentCount,
        const ScriptValue* arguments);
    // Convenience forms: texts are passed over the caller's text without a
    // copy (a null text becomes null), integers as numbers; results are
    // discarded.
    void callMethodWithString(const char* name, const char* text);
    void callMethodWithStringInt(const char* name, const char* text, int value);
    void callMethodWithInts(const char* name, int a, int b);
    void callMethodWithIntString(const char* name, int value, const char* text);
    void callMethodByIndexWithString(int nameIndex, const char* text);
    void callMethodByIndexWithStrings(int nameIndex, const char* first, const char* second);
    // The value is the caller's and stays so (it is only read).
    void callMethodByIndexWithStringValue(int nameIndex, const char* text, const ScriptValue& value);

    // Per-context bookkeeping, run by the script engine.
    // Unbinds live objects until none is left.
    static void unbindAll();
    // Empties the new-wrapper list, unprotecting every entry.
    static void clearNewWrappers();
    // Sets the wrapper frame number to 0 (context set-up).
    static void resetWrapperFrame();
    // Trims the new-wrapper list, then advances the wrapper frame number. The
    // player calls it once after every presented frame. The trim unprotects
    // entries whose stamp is more than 4 frames behind: a wrapper last handed
    // over in frame F stays protected through the calls that end frames F to
    // F + 4 and is let go by the call that ends frame F + 5.
    static void advanceFrame();
    static uint32_t wrapperFrame();
    // Sizes of the registries, for diagnostics and tests.
    static size_t liveCount();
    static size_t newWrapperCount();

    JSObjectRef scriptObject() const { return m_scriptObject; }
    JSGlobalContextRef scriptContext() const { return m_context; }
    // The class of the bound wrapper, null while unbound and for holders.
    const ScriptClass* scriptClass() const { return m_scriptClass; }
    bool isBound() const { return m_scriptClass != nullptr; }
    int32_t refCount() const { return m_refCount; }
    int32_t protectCount() const { return m_protectCount; }
    uint32_t frameStamp() const { return m_frameStamp; }

protected:
    // Calls a function value with this object's wrapper as this.
    ScriptValue callFunction(ScriptValueType resultType, JSValueRef function, size_t argumentCount, const ScriptValue* arguments);

    // The wrapper while bound, or the held value of a holder.
    JSObjectRef m_scriptObject = nullptr;
    JSGlobalContextRef m_context = nullptr;
    int32_t m_refCount = 1;
    int32_t m_protectCount = 0;
    uint32_t m_frameStamp = 0;

private:
    friend class ScriptHolder;
    // Unbinds; a dead wrapper is left untouched (its memory may be swept at
    // any moment), a live one gets its private data cleared and its protect
    // dropped.
    void detachWrapper(bool wrapperAlive);
    // True while bound to a wrapper that a collection has found unreachable
    // (its finalizer may not have run yet).
    bool hasDeadWrapper() const { return m_scriptClass && !m_wrapperWeak.get(); }

    // Where this object sits in the list of wrappers kept alive for their
    // first frames, or kNotNewWrapper.
    static constexpr size_t kNotNewWrapper = SIZE_MAX;
    bool isNewWrapper() const { return m_newWrapperIndex != kNotNewWrapper; }
    void leaveNewWrappers();

    const ScriptClass* m_scriptClass = nullptr;
    size_t m_newWrapperIndex = kNotNewWrapper;
    // Whether the bound wrapper is still alive; empty while unbound.
    ScriptWeakRef m_wrapperWeak;
};

} // namespace ostrel
