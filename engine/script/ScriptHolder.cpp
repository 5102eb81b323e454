/*
 * Keeps script-made objects and functions alive for native code and calls such functions with
 * converted arguments and results. Constructing a holder protects the value, enters it in a map
 * from value to holder and links it into a list. Lookups go through the map, while shutdown walks
 * the list. Release undoes the protection and the map entry, but only destruction unlinks the
 * holder.
 */
#include "engine/script/ScriptHolder.h"

#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptValueConvert.h"

#include <memory>
#include <unordered_map>

namespace ostrel {

namespace {

// The holder of each held script value, and the list of all live holders
// (newest first). Script thread only.
std::unordered_map<JSValueRef, ScriptHolder*>& holderMap()
{
    static auto* map = new std::unordered_map<JSValueRef, ScriptHolder*>();
    return *map;
}

ScriptHolder* s_holderList = nullptr;

constexpr size_t kStackArguments = 8;

} // namespace

ScriptHolder::ScriptHolder(JSContextRef context, JSObjectRef value)
{
    m_scriptObject = value;
    m_context = JSContextGetGlobalContext(context);
    // Matches the single JSValueProtect below. A later protect() raises the count from 1 to 2
    // without protecting the value again, so the one unprotect in release() balances it.
    m_protectCount = 1;
    JSValueProtect(m_context, value);
    holderMap()[value] = this;
    m_next = s_holderList;
    if (s_holderList)
        s_holderList->m_previous = this;
    s_holderList = this;
}

ScriptHolder::~ScriptHolder()
{
    release();
    m_protectCount = 0;
    if (m_previous)
        m_previous->m_next = m_next;
    else if (s_holderList == this)
        s_holderList = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
}

void ScriptHolder::release()
{
    if (!m_scriptObject)
        return;
    auto& map = holderMap();
    auto it = map.find(m_scriptObject);
    // Erases the entry only if it still names this holder, since constructing another holder for
    // the same value overwrites it.
    if (it != map.end() && it->second == this)
        map.erase(it);
    JSObjectRef value = m_scriptObject;
    JSGlobalContextRef context = m_context;
    // The fields are cleared before the unprotect, so a second release(), such as the destructor's
    // after releaseAll(), returns early.
    m_scriptObject = nullptr;
    m_context = nullptr;
    JSValueUnprotect(context, value);
}

void ScriptHolder::releaseAll()
{
    // Walking by m_next works because release() leaves the list links alone.
    for (ScriptHolder* holder = s_holderList; holder; holder = holder->m_next)
        holder->release();
    holderMap().clear();
}

ScriptHolder* ScriptHolder::find(JSValueRef value)
{
    auto& map = holderMap();
    auto it = map.find(value);
    return it == map.end() ? nullptr : it->second;
}

size_t ScriptHolder::holderCount()
{
    return holderMap().size();
}

ScriptFunction* ScriptFunction::getOrCreate(JSContextRef context, JSValueRef value)
{
    if (!ScriptImmediate::isObject(context, value))
        return nullptr;
    JSObjectRef object = const_cast<JSObjectRef>(value);
    if (!JSObjectIsFunction(context, object))
        return nullptr;
    if (ScriptHolder* holder = find(value)) {
        // A callable value is always held by a ScriptFunction.
        holder->addRef();
        return static_cast<ScriptFunction*>(holder);
    }
    return new ScriptFunction(context, object);
}

ScriptValue ScriptFunction::call(ScriptValueType resultType, ScriptObject* thisObject, size_t argumentCount, const ScriptValue* arguments)
{
    if (!m_scriptObject)
        return ScriptValue();
    // Copied to locals because the script may cause release() during the call, which nulls both
    // members.
    JSGlobalContextRef context = m_context;
    JSObjectRef function = m_scriptObject;
    // The call may drop the last outside reference to this holder.
    addRef();
    JSValueRef stackArguments[kStackArguments];
    std::unique_ptr<JSValueRef[]> heapArguments;
    JSValueRef* values = stackArguments;
    // Eight arguments still fit in the stack array; a ninth moves them all to the heap.
    if (argumentCount > kStackArguments) {
        heapArguments = std::make_unique<JSValueRef[]>(argumentCount);
        values = heapArguments.get();
    }
    for (size_t i = 0; i < argumentCount; ++i)
        values[i] = arguments[i].toScript(context);
    JSValueRef thisValue = ScriptObject::toScript(context, thisObject);
    JSObjectRef thisScript = ScriptImmediate::isObject(context, thisValue) ? const_cast<JSObjectRef>(thisValue) : nullptr;
    JSValueRef exception = nullptr;
    JSValueRef result = JSObjectCallAsFunction(context, function, thisScript, argumentCount, argumentCount ? values : nullptr, &exception);
    if (exception) {
        ScriptEngine::reportException(context, exception);
        result = nullptr;
    }
    ScriptValue converted = ScriptValue::fromScript(resultType, context, result);
    // May delete this holder, so the result is converted first and no member is read afterwards.
    releaseRef();
    return converted;
}

} // namespace ostrel
