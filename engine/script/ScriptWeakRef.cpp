/*
 * Creates, moves and releases the engine's weak handles to script objects. The context's group is
 * kept beside the handle because releasing it needs that group, so the two members are set, moved
 * and cleared together. Without a handle the reference reads as null.
 */
#include "engine/script/ScriptWeakRef.h"

#include <JavaScriptCore/JavaScript.h>

#include <utility>

// The engine's weak handles: exported by the library, but not declared in its
// public headers.
extern "C" {
JS_EXPORT JSWeakRef JSWeakCreate(JSContextGroupRef group, JSObjectRef object);
JS_EXPORT void JSWeakRelease(JSContextGroupRef group, JSWeakRef weak);
JS_EXPORT JSObjectRef JSWeakGetObject(JSWeakRef weak);
}

namespace ostrel {

ScriptWeakRef::ScriptWeakRef(JSContextRef context, JSObjectRef object)
{
    if (!context || !object)
        return;
    m_group = JSContextGetGroup(context);
    m_weak = JSWeakCreate(m_group, object);
}

ScriptWeakRef::ScriptWeakRef(ScriptWeakRef&& other) noexcept
    : m_group(std::exchange(other.m_group, nullptr))
    , m_weak(std::exchange(other.m_weak, nullptr))
{
}

ScriptWeakRef& ScriptWeakRef::operator=(ScriptWeakRef&& other) noexcept
{
    // Without this check an assignment to itself would release the handle in reset() and leave the
    // reference empty.
    if (this != &other) {
        reset();
        m_group = std::exchange(other.m_group, nullptr);
        m_weak = std::exchange(other.m_weak, nullptr);
    }
    return *this;
}

JSObjectRef ScriptWeakRef::get() const
{
    return m_weak ? JSWeakGetObject(m_weak) : nullptr;
}

void ScriptWeakRef::reset()
{
    // The exchange clears m_weak as the handle is passed on, so a second reset() or the destructor
    // after it releases nothing.
    if (m_weak)
        JSWeakRelease(m_group, std::exchange(m_weak, nullptr));
    m_group = nullptr;
}

} // namespace ostrel
