/*
 * Exposes the indexedDB functions to scripts by translating JavaScriptCore arguments into calls on
 * IndexedDB, IDBTransaction and IDBObjectStore. Arguments are positional: the store functions take
 * the store name first and build a short-lived IDBObjectStore from it for that one call. Script
 * objects become records through recordMembers and recordValue, and outcomes meant for a callbacks
 * object leave through report, which hands them to IndexedDB::postResult. Two tables near the end
 * tie script names to handlers: one for database wrappers, one for the constructor object.
 */
#include "engine/storage/IndexedDBBinding.h"

#include "engine/script/ScriptRefs.h"
#include "engine/storage/IDBDatabase.h"
#include "engine/storage/IDBObjectStore.h"
#include "engine/storage/IDBTransaction.h"
#include "engine/storage/IndexedDB.h"

#include <optional>
#include <string>

namespace ostrel {

namespace {

// A callbacks argument: the object's native holder (with a reference), or
// none when the argument is no object.
ObjectRef<ScriptObject> callbacksAt(const ScriptArguments& arguments, size_t index)
{
    JSContextRef context = arguments.context();
    JSValueRef value = arguments.at(index);
    if (!value || !JSValueIsObject(context, value))
        return {};
    // adopt takes over the reference that fromScript gives, so the holder lives as long as the
    // returned ObjectRef.
    return ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context, value));
}

// A member or key value: numbers (NaN as 0), booleans and texts; every other
// kind has nothing to store.
IDBValue recordValue(JSContextRef context, JSValueRef value)
{
    // A missing value counts as undefined, so it takes the default branch together with null and
    // objects.
    switch (value ? JSValueGetType(context, value) : kJSTypeUndefined) {
    case kJSTypeNumber:
        return ScriptImmediate::toNumber(context, value);
    case kJSTypeBoolean:
        return JSValueToBoolean(context, value);
    case kJSTypeString:
        return scriptValueToUtf8(context, value);
    default:
        return std::monostate {};
    }
}

// The enumerable properties of an object with their values, in the engine's
// enumeration order; no members for anything that is no object.
IDBRecord recordMembers(JSContextRef context, JSValueRef value)
{
    IDBRecord record;
    if (!value || !JSValueIsObject(context, value))
        return record;
    // The cast is valid because JSValueIsObject has just accepted the value.
    JSObjectRef object = const_cast<JSObjectRef>(value);
    // The copied array belongs to this function and has to be released after the loop; the names
    // inside it belong to the array.
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
    const size_t count = JSPropertyNameArrayGetCount(names);
    for (size_t i = 0; i < count; ++i) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
        JSValueRef member = getScriptProperty(context, object, name);
        // The array keeps its own reference to the name, so one is added for adopt to take over;
        // without the retain the string would be released once too often. A member with nothing to
        // store still gets an entry: { id: 7, tags: [] } gives "id" with 7.0 and "tags" with the
        // empty value.
        record.push_back({ ScriptString::adopt(JSStringRetain(name)).toUtf8(), recordValue(context, member) });
    }
    JSPropertyNameArrayRelease(names);
    return record;
}

// Posts at most one completion for an operation that has already run by the time this is called.
// An empty result posts nothing, neither success nor error.
void report(IDBDatabase& database, const ObjectRef<ScriptObject>& callbacks, std::optional<IDBResult> result)
{
    if (result)
        IndexedDB::postResult(database, callbacks.get(), std::move(*result));
}

// Functions of the constructor object.

JSValueRef open(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    ScriptArguments arguments(context, count, values);
    ObjectRef<ScriptObject> callbacks = callbacksAt(arguments, 2);
    // The version keeps only its low 32 bits, so -1 arrives as 4294967295.
    if (callbacks)
        IndexedDB::open(arguments.string(0), static_cast<uint32_t>(arguments.integer(1)), callbacks.get());
    // JavaScriptCore turns a null return into undefined.
    return nullptr;
}

JSValueRef deleteDatabase(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    IndexedDB::deleteDatabase(ScriptArguments(context, count, values).string(0));
    return nullptr;
}

JSValueRef cmp(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    ScriptArguments arguments(context, count, values);
    return scriptNumber(context, IndexedDB::cmp(arguments.string(0), arguments.string(1)));
}

// Functions of a database.

JSValueRef createObjectStore(IDBDatabase& database, const ScriptArguments& arguments)
{
    JSContextRef context = arguments.context();
    std::optional<std::string> keyPath;
    JSValueRef options = arguments.at(1);
    if (options && JSValueIsObject(context, options)) {
        // "autoIncrement" is accepted for the interface's sake: keys always
        // come from the records.
        JSValueRef value = getScriptProperty(context, const_cast<JSObjectRef>(options), "keyPath");
        // A key path that is missing or not a string, such as an array, leaves keyPath without a
        // value, which createObjectStore can tell apart from an empty string.
        if (value && JSValueIsString(context, value))
            keyPath = scriptValueToUtf8(context, value);
    }
    (void)database.createObjectStore(arguments.string(0), keyPath);
    return nullptr;
}

// The outcome is dropped, as in createObjectStore, so the script gets undefined whether or not the
// store was deleted.
JSValueRef deleteObjectStore(IDBDatabase& database, const ScriptArguments& arguments)
{
    (void)database.deleteObjectStore(arguments.string(0));
    return nullptr;
}

JSValueRef closeDatabase(IDBDatabase& database, const ScriptArguments&)
{
    database.close();
    return nullptr;
}

JSValueRef objectStore(IDBDatabase& database, const ScriptArguments& arguments)
{
    // The script gets a boolean rather than a store object; later store functions name the store
    // again in argument 0.
    return scriptBoolean(arguments.context(), IDBTransaction::objectStore(database, arguments.string(0)));
}

JSValueRef storeAdd(IDBDatabase& database, const ScriptArguments& arguments)
{
    IDBObjectStore store(database, arguments.string(0));
    // The insert runs while the arguments of report are worked out, so it takes place with or
    // without callbacks; only the notification waits for a later frame.
    report(database, callbacksAt(arguments, 1), store.add(recordMembers(arguments.context(), arguments.at(2))));
    return nullptr;
}

JSValueRef storeClear(IDBDatabase& database, const ScriptArguments& arguments)
{
    IDBObjectStore store(database, arguments.string(0));
    report(database, callbacksAt(arguments, 1), store.clear());
    return nullptr;
}

JSValueRef storeCount(IDBDatabase& database, const ScriptArguments& arguments)
{
    // The callbacks are looked up before the store is used, unlike in storeAdd and storeClear,
    // whose changes must happen even when nobody listens.
    ObjectRef<ScriptObject> callbacks = callbacksAt(arguments, 1);
    // A count that nobody hears is not run.
    if (!callbacks)
        return nullptr;
    IDBObjectStore store(database, arguments.string(0));
    report(database, callbacks, store.count(arguments.string(2)));
    return nullptr;
}

JSValueRef storeGet(IDBDatabase& database, const ScriptArguments& arguments)
{
    JSContextRef context = arguments.context();
    // Only a string counts as a key. For a number such as 5 the key stays without a value, just as
    // when the argument is missing, while "" is passed on as a real, empty key.
    std::optional<std::string> key;
    if (arguments.at(3) && JSValueIsString(context, arguments.at(3)))
        key = arguments.string(3);
    IDBObjectStore store(database, arguments.string(0));
    report(database, callbacksAt(arguments, 1), store.get(arguments.string(2), key));
    return nullptr;
}

JSValueRef storeGetKeyPath(IDBDatabase& database, const ScriptArguments& arguments)
{
    return scriptString(arguments.context(), IDBObjectStore(database, arguments.string(0)).getKeyPath());
}

JSValueRef storePut(IDBDatabase& database, const ScriptArguments& arguments)
{
    IDBObjectStore store(database, arguments.string(0));
    // The record is argument 3 here, not argument 2 as in storeAdd, because put takes the text of
    // argument 2 separately.
    IDBRecord record = recordMembers(arguments.context(), arguments.at(3));
    report(database, callbacksAt(arguments, 1), store.put(arguments.string(2), record));
    return nullptr;
}

JSValueRef storeDelete(IDBDatabase& database, const ScriptArguments& arguments)
{
    IDBObjectStore store(database, arguments.string(0));
    // The key keeps its script type, unlike in storeGet: 5 is passed as a number and "5" as a
    // text, while an object or a missing argument becomes the empty value.
    report(database, callbacksAt(arguments, 1), store.deleteKey(recordValue(arguments.context(), arguments.at(2))));
    return nullptr;
}

JSValueRef storeCreateIndex(IDBDatabase& database, const ScriptArguments& arguments)
{
    // There is no callbacks argument here or in storeDeleteIndex, so the index name moves up to
    // position 1.
    IDBObjectStore store(database, arguments.string(0));
    (void)store.createIndex(arguments.string(1), arguments.string(2), arguments.boolean(3));
    return nullptr;
}

JSValueRef storeDeleteIndex(IDBDatabase& database, const ScriptArguments& arguments)
{
    IDBObjectStore store(database, arguments.string(0));
    (void)store.deleteIndex(arguments.string(1));
    return nullptr;
}

JSValueRef storeOpenKeyCursor(IDBDatabase& database, const ScriptArguments& arguments)
{
    IDBObjectStore store(database, arguments.string(0));
    report(database, callbacksAt(arguments, 1), store.openKeyCursor(arguments.string(2)));
    return nullptr;
}

JSValueRef storeOpenCursor(IDBDatabase& database, const ScriptArguments& arguments)
{
    // report is called once, so whatever the cursor yields reaches the script in a single
    // completion, not in one call per record.
    IDBObjectStore store(database, arguments.string(0));
    report(database, callbacksAt(arguments, 1), store.openCursor());
    return nullptr;
}

// A JavaScriptCore callback is a bare function pointer with no room for extra data, so the handler
// is a template argument and each one gets its own callback.
template <JSValueRef (*Function)(IDBDatabase&, const ScriptArguments&)>
constexpr JSObjectCallAsFunctionCallback kMethod = ScriptBinding::method<IDBDatabase, kIndexedDBClass, Function>;

// A handler can be reached from a database wrapper only through its entry here.
const ScriptFunctionEntry kDatabaseFunctions[] = {
    { "db_createObjectStore", kMethod<&createObjectStore> },
    { "db_deleteObjectStore", kMethod<&deleteObjectStore> },
    { "db_close", kMethod<&closeDatabase> },
    { "trans_objectStore", kMethod<&objectStore> },
    { "store_add", kMethod<&storeAdd> },
    { "store_clear", kMethod<&storeClear> },
    { "store_count", kMethod<&storeCount> },
    { "store_get", kMethod<&storeGet> },
    { "store_getKeyPath", kMethod<&storeGetKeyPath> },
    { "store_put", kMethod<&storePut> },
    { "store_delete", kMethod<&storeDelete> },
    { "store_createIndex", kMethod<&storeCreateIndex> },
    { "store_deleteIndex", kMethod<&storeDeleteIndex> },
    { "store_openKeyCursor", kMethod<&storeOpenKeyCursor> },
    { "store_openCursor", kMethod<&storeOpenCursor> },
};

// These are plain callbacks without kMethod, since the constructor object has no IDBDatabase
// behind it.
const ScriptFunctionEntry kFactoryFunctions[] = {
    { "open", &open },
    { "deleteDatabase", &deleteDatabase },
    { "cmp", &cmp },
};

} // namespace

// constinit rules out initialization at run time, so the class is ready before any dynamic
// initializer of another static object could use it.
constinit const ScriptClass kIndexedDBClass { "indexedDB", nullptr, kDatabaseFunctions, {}, nullptr, kFactoryFunctions };

} // namespace ostrel
