/*
 * Turns constant class tables into the script engine's classes and constructors, and turns script
 * values back into native objects. A class is built on first use from its tables and its parent's
 * class, then cached; registration hangs a constructor for it on a target object. That
 * constructor's callback hands its new native object to wrapNew, which ties it to a wrapper. Later
 * calls come back through nativeOfThis for the this-object, or nativeOf and nativeOfAny for other
 * values, and these accept an object only if its bound class passes the inherits walk.
 */
#include "engine/script/ScriptBinding.h"

#include "engine/script/ScriptValueConvert.h"

#include <memory>

namespace ostrel {

namespace {

// The engine's tables end with an empty entry. The engine copies them into
// the class object, so they only live until the class is made.
std::unique_ptr<JSStaticFunction[]> makeFunctionTable(std::span<const ScriptFunctionEntry> functions)
{
    // The engine gets no count and stops at the null name, so three functions take four entries.
    auto table = std::make_unique<JSStaticFunction[]>(functions.size() + 1);
    for (size_t i = 0; i < functions.size(); ++i)
        table[i] = {functions[i].name, functions[i].function, kJSPropertyAttributeNone};
    table[functions.size()] = {nullptr, nullptr, kJSPropertyAttributeNone};
    return table;
}

std::unique_ptr<JSStaticValue[]> makeValueTable(std::span<const ScriptPropertyEntry> properties)
{
    auto table = std::make_unique<JSStaticValue[]>(properties.size() + 1);
    for (size_t i = 0; i < properties.size(); ++i)
        table[i] = {properties[i].name, properties[i].getter, properties[i].setter, kJSPropertyAttributeNone};
    table[properties.size()] = {nullptr, nullptr, nullptr, kJSPropertyAttributeNone};
    return table;
}

} // namespace

// ---- ScriptClass ----

JSClassRef ScriptClass::classRef() const
{
    // The cache is filled without a lock, which holds only because all callers are on the main
    // thread.
    if (m_classRef)
        return m_classRef;
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = m_name;
    // Recurses up the parent chain, so ancestors exist before this class is created.
    if (m_parent)
        definition.parentClass = m_parent->classRef();
    // Declared outside the blocks below because the definition keeps raw pointers into both tables
    // until JSClassCreate has read them.
    std::unique_ptr<JSStaticValue[]> values;
    std::unique_ptr<JSStaticFunction[]> functions;
    if (!m_properties.empty()) {
        values = makeValueTable(m_properties);
        definition.staticValues = values.get();
    }
    if (!m_functions.empty()) {
        functions = makeFunctionTable(m_functions);
        definition.staticFunctions = functions.get();
    }
    // The engine runs finalize for each class on the parent chain, so a wrapper whose class has
    // one parent reaches this callback twice.
    definition.finalize = ScriptObject::finalizeWrapper;
    m_classRef = JSClassCreate(&definition);
    return m_classRef;
}

bool ScriptClass::inherits(const ScriptClass& other) const
{
    // Compares table addresses, not names, and starts at this class, so a class inherits from
    // itself. A subclass passes against its parent, but the parent fails against the subclass.
    for (const ScriptClass* current = this; current; current = current->m_parent) {
        if (current == &other)
            return true;
    }
    return false;
}

JSObjectRef ScriptClass::registerOn(JSContextRef context, JSObjectRef target) const
{
    classRef();
    if (!target)
        return nullptr;
    JSObjectRef constructor = ScriptBinding::makeConstructor(context, *this, m_constructor);
    if (!m_constructorFunctions.empty())
        ScriptBinding::installFunctions(context, constructor, m_constructorFunctions);
    setScriptProperty(context, target, m_name, constructor);
    return constructor;
}

ScriptObject* ScriptClass::nativeOf(JSContextRef context, JSValueRef value) const
{
    ScriptObject* object = ScriptObject::fromWrapper(context, value);
    if (!object || !object->scriptClass() || !object->scriptClass()->inherits(*this))
        return nullptr;
    return object;
}

// ---- ScriptBinding ----

JSObjectRef ScriptBinding::notAConstructor(JSContextRef context, JSObjectRef, size_t, const JSValueRef[], JSValueRef* exception)
{
    // The thrown value is a plain string, not an Error object, so a script that catches it finds
    // no message property.
    if (exception) {
        ScriptString text("TypeError: function is not a constructor");
        *exception = JSValueMakeString(context, text.get());
    }
    return nullptr;
}

JSObjectRef ScriptBinding::makeConstructor(JSContextRef context, const ScriptClass& scriptClass, JSObjectCallAsConstructorCallback callback)
{
    // With a null callback the engine would build an object of the class itself, with no native
    // object behind it.
    return JSObjectMakeConstructor(context, scriptClass.classRef(), callback ? callback : notAConstructor);
}

void ScriptBinding::installFunctions(JSContextRef context, JSObjectRef object, std::span<const ScriptFunctionEntry> functions)
{
    for (const ScriptFunctionEntry& entry : functions) {
        ScriptString name(entry.name);
        JSObjectRef function = JSObjectMakeFunctionWithCallback(context, name.get(), entry.function);
        setScriptProperty(context, object, name.get(), function);
    }
}

JSObjectRef ScriptBinding::makePlainObject(JSContextRef context)
{
    return JSObjectMake(context, nullptr, nullptr);
}

JSObjectRef ScriptBinding::registerNamespace(JSContextRef context, JSObjectRef target, const char* name, std::span<const ScriptFunctionEntry> functions)
{
    JSObjectRef object = makePlainObject(context);
    installFunctions(context, object, functions);
    if (target)
        setScriptProperty(context, target, name, object);
    return object;
}

JSObjectRef ScriptBinding::wrapNew(JSContextRef context, const ScriptClass& scriptClass, ScriptObject* object)
{
    // A constructor must give an object; without a native object the script
    // gets a plain one rather than an exception.
    if (!object)
        return makePlainObject(context);
    // The order matters: the native object arrives with count 1, bind adds the wrapper's reference
    // (2), and releaseRef drops the constructor's (1). Releasing first would reach 0 before the
    // wrapper held it.
    JSObjectRef wrapper = JSObjectMake(context, scriptClass.classRef(), object);
    object->bind(context, wrapper, scriptClass);
    object->releaseRef();
    return wrapper;
}

ScriptObject* ScriptBinding::nativeOfAny(JSContextRef context, JSValueRef value, std::initializer_list<const ScriptClass*> classes)
{
    ScriptObject* object = ScriptObject::fromWrapper(context, value);
    if (!object || !object->scriptClass())
        return nullptr;
    // Null entries in the list are skipped.
    for (const ScriptClass* scriptClass : classes) {
        if (scriptClass && object->scriptClass()->inherits(*scriptClass))
            return object;
    }
    return nullptr;
}

ScriptObject* ScriptBinding::nativeOfThis(JSContextRef context, JSObjectRef thisObject, const ScriptClass& scriptClass)
{
    if (!thisObject)
        return nullptr;
    // The this-object of a native function is always an object, so its
    // private data can be read without asking the engine what it is.
    auto* candidate = static_cast<ScriptObject*>(JSObjectGetPrivate(thisObject));
    // The private pointer is unproven until isLiveWrapper confirms it belongs to this wrapper, so
    // no member is read through it before then.
    if (!candidate || !ScriptObject::isLiveWrapper(candidate, thisObject))
        candidate = ScriptObject::fromStandIn(context, thisObject);
    if (!candidate)
        return nullptr;
    const ScriptClass* objectClass = candidate->scriptClass();
    return objectClass && objectClass->inherits(scriptClass) ? candidate : nullptr;
}

} // namespace ostrel
