#pragma once

// How native classes become script classes. A class is one table:
//
//   extern const ScriptClass kImageClass;
//   const ScriptFunctionEntry kImageFunctions[] = {
//       {"setSrc", ScriptBinding::method<Image, kImageClass, &imageSetSrc>},
//   };
//   const ScriptPropertyEntry kImageProperties[] = {
//       {"width", ScriptBinding::getter<Image, kImageClass, &imageWidth>, nullptr},
//   };
//   constinit const ScriptClass kImageClass{"Image", nullptr, kImageFunctions,
//       kImageProperties, ScriptBinding::constructor<kImageClass, &newImage>};
//
// and kImageClass.registerOn(context, target) puts its constructor on the
// target. Native functions find their native object through a class check:
// a this-object or argument of another class reads as missing, so no script
// can make native code treat one class as another.
//
// Script-callable functions never throw into scripts; only new on a class
// without a native constructor throws "TypeError: function is not a
// constructor". Main thread only.

#include <JavaScriptCore/JavaScript.h>

#include <initializer_list>
#include <span>

#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptObject.h"

namespace ostrel {

struct ScriptFunctionEntry {
    const char* name;
    JSObjectCallAsFunctionCallback function;
};

// A property of every instance: a getter and an optional setter (without one
// the property is read-only in effect).
struct ScriptPropertyEntry {
    const char* name;
    JSObjectGetPropertyCallback getter;
    JSObjectSetPropertyCallback setter;
};

// A bound script class. Define one per native class as a constant-initialised
// global (constinit), so classes can name their parents from any file. The
// engine's class object is made on first use and kept for the life of the
// process; constructor objects belong to one context and are made by
// registerOn.
class ScriptClass {
public:
    constexpr ScriptClass(const char* name, const ScriptClass* parent,
        std::span<const ScriptFunctionEntry> functions,
        std::span<const ScriptPropertyEntry> properties,
        JSObjectCallAsConstructorCallback constructor = nullptr,
        std::span<const ScriptFunctionEntry> constructorFunctions = {})
        : m_name(name)
        , m_parent(parent)
        , m_functions(functions)
        , m_properties(properties)
        , m_constructor(constructor)
        , m_constructorFunctions(constructorFunctions)
    {
    }
    ScriptClass(const ScriptClass&) = delete;
    ScriptClass& operator=(const ScriptClass&) = delete;

    const char* name() const { return m_name; }
    const ScriptClass* parent() const { return m_parent; }
    // The engine's class object (made on first use, parents first).
    JSClassRef classRef() const;
    // True when this class is `other` or one of its subclasses.
    bool inherits(const ScriptClass& other) const;

    // Makes the class object; with a target also makes the constructor (the
    // native constructor, or the refusing one), installs the constructor
    // functions on it and sets it on the target under the class name. Returns
    // the constructor object (null without a target).
    JSObjectRef registerOn(JSContextRef context, JSObjectRef target) const;

    // The bound native object of a value when it is a wrapper of this class
    // or a subclass; null otherwise (no reference is added).
    ScriptObject* nativeOf(JSContextRef context, JSValueRef value) const;
    template <class T>
    T* nativeAs(JSContextRef context, JSValueRef value) const { return static_cast<T*>(nativeOf(context, value)); }

private:
    const char* m_name;
    const ScriptClass* m_parent;
    std::span<const ScriptFunctionEntry> m_functions;
    std::span<const ScriptPropertyEntry> m_properties;
    JSObjectCallAsConstructorCallback m_constructor;
    std::span<const ScriptFunctionEntry> m_constructorFunctions;
    mutable JSClassRef m_classRef = nullptr;
};

class ScriptBinding {
public:
    // The refusing constructor: sets the exception to the string
    // "TypeError: function is not a constructor" and returns no object.
    static JSObjectRef notAConstructor(JSContextRef context, JSObjectRef constructor, size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception);
    // A constructor object of the class with the callback (the refusing one
    // when null).
    static JSObjectRef makeConstructor(JSContextRef context, const ScriptClass& scriptClass, JSObjectCallAsConstructorCallback callback);
    // Sets each {name, function} pair on the object as a native function.
    static void installFunctions(JSContextRef context, JSObjectRef object, std::span<const ScriptFunctionEntry> functions);
    // A script object with no class and no private data.
    static JSObjectRef makePlainObject(JSContextRef context);
    // A plain object with the functions, set on the target under the name.
    static JSObjectRef registerNamespace(JSContextRef context, JSObjectRef target, const char* name, std::span<const ScriptFunctionEntry> functions);

    // Wraps a new native object (reference count 1) made by a constructor:
    // makes its wrapper, binds it and drops the constructor's reference, so
    // the wrapper's reference is the only one left. Null object gives null.
    static JSObjectRef wrapNew(JSContextRef context, const ScriptClass& scriptClass, ScriptObject* object);

    // The native object of a value when it is a wrapper of any of the classes
    // (or their subclasses), else null; no reference is added. For arguments
    // that accept several classes (image sources); the caller tells them
    // apart by scriptClass().
    static ScriptObject* nativeOfAny(JSContextRef context, JSValueRef value, std::initializer_list<const ScriptClass*> classes);

    // Adapters from typed native operations to the engine's callbacks. The
    // this-object is checked against the class first: a missing or foreign
    // this gives undefined (a setter: false) and the operation is not called.
    template <class T, const ScriptClass& Class, JSValueRef (*Method)(T& self, const ScriptArguments& arguments)>
    static JSValueRef method(JSContextRef context, JSObjectRef, JSObjectRef thisObject, size_t argumentCount, const JSValueRef arguments[], JSValueRef*)
    {
        T* self = static_cast<T*>(nativeOfThis(context, thisObject, Class));
        if (!self)
            return nullptr;
        return Method(*self, ScriptArguments(context, argumentCount, arguments));
    }
    template <class T, const ScriptClass& Class, JSValueRef (*Get)(T& self, JSContextRef context)>
    static JSValueRef getter(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef*)
    {
        T* self = static_cast<T*>(nativeOfThis(context, object, Class));
        return self ? Get(*self, context) : nullptr;
    }
    template <class T, const ScriptClass& Class, void (*Set)(T& self, JSContextRef context, JSValueRef value)>
    static bool setter(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef value, JSValueRef*)
    {
        T* self = static_cast<T*>(nativeOfThis(context, object, Class));
        if (!self)
            return false;
        Set(*self, context, value);
        return true;
    }
    // A native constructor: Create makes the native object (reference count
    // 1) from the arguments; it is wrapped with wrapNew. It never throws: a
    // null result gives the script a plain object.
    template <const ScriptClass& Class, ScriptObject* (*Create)(const ScriptArguments& arguments)>
    static JSObjectRef constructor(JSContextRef context, JSObjectRef, size_t argumentCount, const JSValueRef arguments[], JSValueRef*)
    {
        return wrapNew(context, Class, Create(ScriptArguments(context, argumentCount, arguments)));
    }

    // The class-checked native object of a this-object; no engine lock is
    // taken. Null for null, plain objects (but for stand-ins, see
    // ScriptObject::fromWrapper), prototypes, unbound wrappers and wrappers
    // of other classes.
    static ScriptObject* nativeOfThis(JSContextRef context, JSObjectRef thisObject, const ScriptClass& scriptClass);
};

} // namespace ostrel
