#include "engine/script/ScriptObject.h"

#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptHolder.h"
#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptRefs.h"
#include "engine/script/ScriptValue.h"
#include "engine/script/ScriptValueConvert.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace ostrel {

namespace {

// The registries of the script thread. Never locked: only the main thread
// binds, converts and protects.
std::unordered_set<ScriptObject*>& liveSet()
{
    static auto* set = new std::unordered_set<ScriptObject*>();
    return *set;
}

std::vector<ScriptObject*>& newWrappers()
{
    static auto* list = new std::vector<ScriptObject*>();
    return *list;
}

uint32_t s_wrapperFrame = 0;

// A wrapper made by native code stays protected while its stamp is at most
// this many frames behind.
constexpr uint32_t kNewWrapperFrames = 4;

// Up to this many call arguments are converted on the stack.
constexpr size_t kCallStackArguments = 8;

} // namespace

ScriptObject::~ScriptObject()
{
    // The reference count is 0 here, so a still-bound wrapper is detached
    // without dropping its reference again. A dead wrapper is not touched:
    // its finalizer will find it is no longer ours.
    if (m_scriptClass) {
        if (!hasDeadWrapper()) {
            JSObjectSetPrivate(m_scriptObject, nullptr);
            if (m_protectCount > 0)
                JSValueUnprotect(m_context, m_scriptObject);
        }
        liveSet().erase(this);
        if (isNewWrapper())
            leaveNewWrappers();
    }
}

void ScriptObject::createScriptObject(JSContextRef)
{
}

void ScriptObject::releaseRef()
{
    if (--m_refCount == 0)
        delete this;
}

void ScriptObject::protect()
{
    // Protecting a dead wrapper would not bring it back: the sweep frees it
    // all the same. Let it go; the next toScript makes a protected one.
    ++m_refCount;
    if (hasDeadWrapper())
        detachWrapper(false);
    if (m_protectCount++ == 0 && m_scriptObject && m_context)
        JSValueProtect(m_context, m_scriptObject);
}

void ScriptObject::unprotect()
{
    if (--m_protectCount == 0 && m_scriptObject && m_context)
        JSValueUnprotect(m_context, m_scriptObject);
    releaseRef();
}

void ScriptObject::bind(JSContextRef context, JSObjectRef wrapper, const ScriptClass& scriptClass)
{
    if (m_scriptObject || !wrapper)
        return;
    m_scriptObject = wrapper;
    m_context = JSContextGetGlobalContext(context);
    m_scriptClass = &scriptClass;
    m_wrapperWeak = ScriptWeakRef(context, wrapper);
    ++m_refCount;
    if (m_protectCount > 0)
        JSValueProtect(m_context, m_scriptObject);
    liveSet().insert(this);
}

void ScriptObject::makeWrapper(JSContextRef context, const ScriptClass& scriptClass, ScriptObject* object)
{
    if (!object || object->m_scriptObject)
        return;
    JSObjectRef wrapper = JSObjectMake(context, scriptClass.classRef(), object);
    object->bind(context, wrapper, scriptClass);
}

void ScriptObject::unbind()
{
    detachWrapper(!hasDeadWrapper());
}

void ScriptObject::detachWrapper(bool wrapperAlive)
{
    if (!m_scriptClass)
        return;
    // Inside the wrapper's own finalizer the wrapper already reads as dead;
    // its private data need not be cleared then, since isLiveWrapper stops
    // matching once m_scriptObject is reset. A dead wrapper is never
    // protected: protected wrappers are roots of every collection.
    if (wrapperAlive) {
        JSObjectSetPrivate(m_scriptObject, nullptr);
        if (m_protectCount > 0)
            JSValueUnprotect(m_context, m_scriptObject);
    }
    m_wrapperWeak.reset();
    m_scriptObject = nullptr;
    m_context = nullptr;
    m_scriptClass = nullptr;
    if (isNewWrapper()) {
        leaveNewWrappers();
        unprotect(); // cannot delete: the wrapper's reference is still held
    }
    liveSet().erase(this);
    releaseRef();
}

void ScriptObject::leaveNewWrappers()
{
    // The last entry takes this one's place, so leaving costs the same however
    // many wrappers a frame made.
    auto& list = newWrappers();
    ScriptObject* last = list.back();
    list[m_newWrapperIndex] = last;
    last->m_newWrapperIndex = m_newWrapperIndex;
    list.pop_back();
    m_newWrapperIndex = kNotNewWrapper;
}

void ScriptObject::finalizeWrapper(JSObjectRef wrapper)
{
    // The engine calls the finalizer of every class in the wrapper's class
    // chain; after the first, the object no longer names this wrapper. The
    // same holds when the object let the wrapper go earlier, on finding it
    // dead (its private data still points at the object then, or at memory
    // that another object now uses).
    //
    // Finalizers run while the engine sweeps, inside whatever allocation
    // triggered the sweep: unbind only drops the weak handle and references
    // here; it neither allocates script values nor calls scripts.
    void* candidate = JSObjectGetPrivate(wrapper);
    if (isLiveWrapper(candidate, wrapper))
        static_cast<ScriptObject*>(candidate)->unbind();
}

JSValueRef ScriptObject::toScript(JSContextRef context, ScriptObject* object)
{
    if (!object)
        return nullptr;
    // A reference for the length of the call: letting a dead wrapper go may
    // drop the object's last other one.
    ObjectRef<ScriptObject> keep(object);
    if (object->hasDeadWrapper())
        object->detachWrapper(false);
    if (!object->m_scriptObject) {
        object->createScriptObject(context);
        if (!object->m_scriptObject)
            return nullptr;
        if (!object->isNewWrapper()) {
            object->protect();
            object->m_newWrapperIndex = newWrappers().size();
            newWrappers().push_back(object);
        }
    }
    object->m_frameStamp = s_wrapperFrame;
    return object->m_scriptObject;
}

bool ScriptObject::isLiveWrapper(const void* candidate, JSObjectRef wrapper)
{
    auto* object = static_cast<ScriptObject*>(const_cast<void*>(candidate));
    return object && liveSet().contains(object) && object->m_scriptObject == wrapper;
}

ScriptObject* ScriptObject::fromWrapper(JSContextRef context, JSValueRef value)
{
    if (!ScriptImmediate::isObject(context, value))
        return nullptr;
    JSObjectRef object = const_cast<JSObjectRef>(value);
    // Private data of objects that are not ours (the global object, the
    // prototypes of bound classes) is never read as a ScriptObject: only a
    // pointer found in the live set, whose wrapper is this object, is used.
    void* candidate = JSObjectGetPrivate(object);
    if (isLiveWrapper(candidate, object))
        return static_cast<ScriptObject*>(candidate);
    return fromStandIn(context, object);
}

ScriptObject* ScriptObject::fromStandIn(JSContextRef context, JSObjectRef object)
{
    // One step only: the value named must be the wrapper itself.
    static const ScriptString* standIn = new ScriptString(kStandInProperty);
    JSValueRef named = JSObjectGetProperty(context, object, standIn->get(), nullptr);
    if (!named || !ScriptImmediate::isObject(context, named))
        return nullptr;
    JSObjectRef wrapper = const_cast<JSObjectRef>(named);
    void* candidate = JSObjectGetPrivate(wrapper);
    return isLiveWrapper(candidate, wrapper) ? static_cast<ScriptObject*>(candidate) : nullptr;
}

ScriptObject* ScriptObject::fromScript(JSContextRef context, JSValueRef value)
{
    if (!ScriptImmediate::isObject(context, value))
        return nullptr;
    if (ScriptObject* bound = fromWrapper(context, value)) {
        bound->addRef();
        return bound;
    }
    if (ScriptHolder* holder = ScriptHolder::find(value)) {
        holder->addRef();
        return holder;
    }
    JSObjectRef object = const_cast<JSObjectRef>(value);
    if (JSObjectIsFunction(context, object))
        return new ScriptFunction(context, object);
    return new ScriptObjectHolder(context, object);
}

ScriptValue ScriptObject::callMethod(ScriptValueType resultType, const char* name, size_t argumentCount, const ScriptValue* arguments)
{
    if (!m_scriptObject || hasDeadWrapper())
        return ScriptValue();
    ScriptString key(name);
    JSValueRef function = getScriptProperty(m_context, m_scriptObject, key.get());
    return callFunction(resultType, function, argumentCount, arguments);
}

ScriptValue ScriptObject::callMethodInSteps(ScriptValueType resultType, const char* stepsName, const char* name,
    size_t argumentCount, const ScriptValue* arguments)
{
    if (!m_scriptObject || hasDeadWrapper())
        return ScriptValue();
    JSGlobalContextRef context = m_context;
    ScriptString stepsKey(stepsName);
    JSValueRef steps = getScriptProperty(context, m_scriptObject, stepsKey.get());
    if (!ScriptImmediate::isObject(context, steps) || !JSObjectIsFunction(context, const_cast<JSObjectRef>(steps)))
        return callMethod(resultType, name, argumentCount, arguments);
    // The steps may drop the last outside reference to this object.
    addRef();
    const ScriptValue started = callFunction(ScriptValueType::Raw, steps, argumentCount, arguments);
    JSValueRef iterator = started.raw();
    JSValueRef last = nullptr;
    if (iterator && ScriptImmediate::isObject(context, iterator)) {
        JSObjectRef iteratorObject = const_cast<JSObjectRef>(iterator);
        // Held across the calls, which may collect garbage.
        JSValueProtect(context, iteratorObject);
        ScriptString nextKey("next");
        ScriptString doneKey("done");
        ScriptString valueKey("value");
        JSValueRef next = getScriptProperty(context, iteratorObject, nextKey.get());
        const bool callable = ScriptImmediate::isObject(context, next) && JSObjectIsFunction(context, const_cast<JSObjectRef>(next));
        if (callable)
            JSValueProtect(context, next);
        while (callable) {
            JSValueRef exception = nullptr;
            JSValueRef step = JSObjectCallAsFunction(context, const_cast<JSObjectRef>(next), iteratorObject, 0, nullptr, &exception);
            if (exception) {
                ScriptEngine::reportException(context, exception);
                break;
            }
            if (!step || !ScriptImmediate::isObject(context, step))
                break;
            JSObjectRef stepObject = const_cast<JSObjectRef>(step);
            if (JSValueToBoolean(context, getScriptProperty(context, stepObject, doneKey.get()))) {
                last = getScriptProperty(context, stepObject, valueKey.get());
                break;
            }
        }
        if (callable)
            JSValueUnprotect(context, next);
        // Converted before the iterator is let go.
        ScriptValue converted = ScriptValue::fromScript(resultType, context, last);
        JSValueUnprotect(context, iteratorObject);
        releaseRef();
        return converted;
    }
    ScriptValue converted = ScriptValue::fromScript(resultType, context, nullptr);
    releaseRef();
    return converted;
}

ScriptValue ScriptObject::callMethodByIndex(ScriptValueType resultType, int nameIndex, size_t argumentCount, const ScriptValue* arguments)
{
    JSStringRef name = ScriptPropertyName::get(nameIndex);
    if (!m_scriptObject || hasDeadWrapper() || !name)
        return ScriptValue();
    JSValueRef function = getScriptProperty(m_context, m_scriptObject, name);
    return callFunction(resultType, function, argumentCount, arguments);
}

ScriptValue ScriptObject::callFunction(ScriptValueType resultType, JSValueRef function, size_t argumentCount, const ScriptValue* arguments)
{
    JSGlobalContextRef context = m_context;
    if (!ScriptImmediate::isObject(context, function) || !JSObjectIsFunction(context, const_cast<JSObjectRef>(function)))
        return ScriptValue();
    // The call may drop the last outside reference to this object; it stays
    // alive until the call returns.
    addRef();
    JSValueRef stackArguments[kCallStackArguments];
    std::unique_ptr<JSValueRef[]> heapArguments;
    JSValueRef* values = stackArguments;
    if (argumentCount > kCallStackArguments) {
        heapArguments = std::make_unique<JSValueRef[]>(argumentCount);
        values = heapArguments.get();
    }
    for (size_t i = 0; i < argumentCount; ++i)
        values[i] = arguments[i].toScript(context);
    JSValueRef exception = nullptr;
    JSValueRef result = JSObjectCallAsFunction(context, const_cast<JSObjectRef>(function), m_scriptObject,
        argumentCount, argumentCount ? values : nullptr, &exception);
    if (exception) {
        ScriptEngine::reportException(context, exception);
        result = nullptr;
    }
    ScriptValue converted = ScriptValue::fromScript(resultType, context, result);
    releaseRef();
    return converted;
}

void ScriptObject::callMethodWithString(const char* name, const char* text)
{
    ScriptValue argument = ScriptValue::fromCString(text, ValueOwnership::Borrow);
    callMethod(ScriptValueType::Undefined, name, 1, &argument);
}

void ScriptObject::callMethodWithStringInt(const char* name, const char* text, int value)
{
    ScriptValue arguments[] = {ScriptValue::fromCString(text, ValueOwnership::Borrow), ScriptValue::fromNumber(value)};
    callMethod(ScriptValueType::Undefined, name, 2, arguments);
}

void ScriptObject::callMethodWithInts(const char* name, int a, int b)
{
    ScriptValue arguments[] = {ScriptValue::fromNumber(a), ScriptValue::fromNumber(b)};
    callMethod(ScriptValueType::Undefined, name, 2, arguments);
}

void ScriptObject::callMethodWithIntString(const char* name, int value, const char* text)
{
    ScriptValue arguments[] = {ScriptValue::fromNumber(value), ScriptValue::fromCString(text, ValueOwnership::Borrow)};
    callMethod(ScriptValueType::Undefined, name, 2, arguments);
}

void ScriptObject::callMethodByIndexWithString(int nameIndex, const char* text)
{
    ScriptValue argument = ScriptValue::fromCString(text, ValueOwnership::Borrow);
    callMethodByIndex(ScriptValueType::Undefined, nameIndex, 1, &argument);
}

void ScriptObject::callMethodByIndexWithStrings(int nameIndex, const char* first, const char* second)
{
    ScriptValue arguments[] = {ScriptValue::fromCString(first, ValueOwnership::Borrow), ScriptValue::fromCString(second, ValueOwnership::Borrow)};
    callMethodByIndex(ScriptValueType::Undefined, nameIndex, 2, arguments);
}

void ScriptObject::callMethodByIndexWithStringValue(int nameIndex, const char* text, const ScriptValue& value)
{
    if (!m_scriptObject)
        return;
    // The caller keeps its value. Texts and numbers are converted from a
    // borrowed view, but bytes are copied: the script may keep the buffer it
    // receives long after the caller has freed its own.
    ScriptValue arguments[2] = {ScriptValue::fromCString(text, ValueOwnership::Borrow), ScriptValue()};
    if (isTypedArrayType(value.tag()))
        arguments[1].setTypedArray(value.tag(), value.data(), value.byteLength(), ValueOwnership::Copy);
    else if (value.tag() == ScriptValueType::String)
        arguments[1] = ScriptValue::fromString(value.text(), value.count(), ValueOwnership::Borrow);
    else if (value.tag() == ScriptValueType::Object)
        arguments[1] = ScriptValue::fromObject(value.object());
    else if (value.tag() == ScriptValueType::Number)
        arguments[1] = ScriptValue::fromNumber(value.number());
    else if (value.tag() == ScriptValueType::Boolean)
        arguments[1] = ScriptValue::fromBool(value.boolean());
    else if (value.tag() == ScriptValueType::Raw)
        arguments[1] = ScriptValue::fromRaw(value.raw());
    callMethodByIndex(ScriptValueType::Undefined, nameIndex, 2, arguments);
}

void ScriptObject::unbindAll()
{
    auto& live = liveSet();
    while (!live.empty())
        (*live.begin())->unbind();
}

void ScriptObject::clearNewWrappers()
{
    // The list is emptied before any unprotect runs, so destructors that run
    // meanwhile see a consistent list.
    std::vector<ScriptObject*> taken;
    taken.swap(newWrappers());
    for (ScriptObject* object : taken)
        object->m_newWrapperIndex = kNotNewWrapper;
    for (ScriptObject* object : taken)
        object->unprotect();
}

void ScriptObject::resetWrapperFrame()
{
    s_wrapperFrame = 0;
}

void ScriptObject::advanceFrame()
{
    auto& list = newWrappers();
    std::vector<ScriptObject*> expired;
    size_t kept = 0;
    for (ScriptObject* object : list) {
        if (s_wrapperFrame - object->m_frameStamp > kNewWrapperFrames) {
            object->m_newWrapperIndex = kNotNewWrapper;
            expired.push_back(object);
        } else {
            object->m_newWrapperIndex = kept;
            list[kept++] = object;
        }
    }
    list.resize(kept);
    for (ScriptObject* object : expired)
        object->unprotect();
    ++s_wrapperFrame;
}

uint32_t ScriptObject::wrapperFrame()
{
    return s_wrapperFrame;
}

size_t ScriptObject::liveCount()
{
    return liveSet().size();
}

size_t ScriptObject::newWrapperCount()
{
    return newWrappers().size();
}

} // namespace ostrel
