#pragma once

#include "engine/script/ScriptObject.h"

#include <utility>

namespace ostrel {

// Strong holder of one plain reference to a ScriptObject (or a class derived
// from it). Taking an object adds a reference; letting it go drops one, which
// deletes the object at 0. Main thread only.
template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(T* object) : m_object(object) { if (m_object) m_object->addRef(); }
    ObjectRef(const ObjectRef& other) : ObjectRef(other.m_object) {}
    ObjectRef(ObjectRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ObjectRef& operator=(const ObjectRef& other) { reset(other.m_object); return *this; }
    ObjectRef& operator=(ObjectRef&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            if (old) old->releaseRef();
        }
        return *this;
    }
    ~ObjectRef() { if (m_object) m_object->releaseRef(); }

    // Takes over a reference the caller already owns (for example the result
    // of ScriptObject::fromScript or of new).
    [[nodiscard]] static ObjectRef adopt(T* object)
    {
        ObjectRef ref;
        ref.m_object = object;
        return ref;
    }
    // References the new object first, then drops the old one.
    void reset(T* object = nullptr)
    {
        if (object) object->addRef();
        T* old = std::exchange(m_object, object);
        if (old) old->releaseRef();
    }
    // Gives up the reference without dropping it; the caller now owns it.
    [[nodiscard]] T* leak() { return std::exchange(m_object, nullptr); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

// Strong holder of one protect of a ScriptObject: the object and its wrapper
// stay alive while the holder holds it. Main thread only.
template <class T>
class ScriptRef {
public:
    ScriptRef() = default;
    explicit ScriptRef(T* object) { reset(object); }
    ScriptRef(const ScriptRef& other) { reset(other.m_object); }
    ScriptRef(ScriptRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ScriptRef& operator=(const ScriptRef& other) { reset(other.m_object); return *this; }
    ScriptRef& operator=(ScriptRef&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            if (old) old->unprotect();
        }
        return *this;
    }
    ~ScriptRef() { if (m_object) m_object->unprotect(); }

    // Protects the new object first, then unprotects the old one, then stores
    // the new one (so resetting to the same object never lets it go).
    void reset(T* object = nullptr)
    {
        if (object) object->protect();
        if (m_object) m_object->unprotect();
        m_object = object;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

} // namespace ostrel
