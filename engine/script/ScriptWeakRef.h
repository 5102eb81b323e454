#pragma once

#include "engine/script/ScriptHandles.h"

// The engine's weak handle, as it declares it.
typedef const struct OpaqueJSWeak* JSWeakRef;

namespace ostrel {

// A reference to a script object that does not keep it alive and that reads
// as null from the moment a collection finds the object unreachable. That is
// earlier than the object's finalizer, which the engine runs whenever it gets
// round to sweeping the object's memory: in between, a plain pointer to the
// object still looks valid but must never reach a script again, because the
// sweep will free the object whoever holds it by then.
//
// Owns its engine handle; move-only. Main thread only.
class ScriptWeakRef {
public:
    ScriptWeakRef() = default;
    ScriptWeakRef(JSContextRef context, JSObjectRef object);
    ~ScriptWeakRef() { reset(); }
    ScriptWeakRef(ScriptWeakRef&& other) noexcept;
    ScriptWeakRef& operator=(ScriptWeakRef&& other) noexcept;
    ScriptWeakRef(const ScriptWeakRef&) = delete;
    ScriptWeakRef& operator=(const ScriptWeakRef&) = delete;

    // The object while no collection has found it unreachable, else null.
    [[nodiscard]] JSObjectRef get() const;
    // Lets go of the engine handle (not of the object). Safe inside a
    // finalizer: it neither allocates nor collects.
    void reset();

private:
    JSContextGroupRef m_group = nullptr;
    JSWeakRef m_weak = nullptr;
};

} // namespace ostrel
