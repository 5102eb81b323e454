// The package, localStorage and sessionStorage functions of `ostrel_native`.
// Without a running game's storage (before it opens, after it closes) the
// setters do nothing and the getters answer as for a missing key. Keys and
// values cross as exact texts (ScriptArguments::exactString), so whatever
// UTF-16 a script stores, surrogates without a partner included, it reads
// back unchanged.

#include "engine/runtime/CoreObject.h"
#include "engine/runtime/CoreObjectFunctions.h"

#include "engine/base/Log.h"
#include "engine/base/StringMap.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/LocalStorage.h"

#include <optional>

namespace ostrel::coreobject {

namespace {

Result optionalString(const ScriptArguments& arguments, const std::optional<std::string>& text)
{
    return text ? scriptExactString(arguments.context(), *text) : ScriptImmediate::makeNull(arguments.context());
}

} // namespace

Result loadArchive(const ScriptArguments& arguments)
{
    const std::string path = arguments.string(0);
    if (!CoreObject::isScriptPathAllowed(path)) {
        logMessage(kLogError, "loadArchive: %s is outside the app's folders", path.c_str());
        return scriptBoolean(arguments.context(), false);
    }
    return scriptBoolean(arguments.context(), FileUtils::shared().addPackage(path));
}

Result localStorageGetItemKeyList(const ScriptArguments& arguments)
{
    LocalStorage* storage = LocalStorage::current();
    return scriptExactString(arguments.context(), storage ? storage->getItemKeyList() : std::string());
}

// False when the store could not keep the item (the page's localStorage then
// throws QuotaExceededError); true otherwise, also when no game runs.
Result localStorageSetItem(const ScriptArguments& arguments)
{
    LocalStorage* storage = LocalStorage::current();
    const bool stored = !storage || storage->setItem(arguments.exactString(0), arguments.exactString(1));
    return scriptBoolean(arguments.context(), stored);
}

Result localStorageGetItem(const ScriptArguments& arguments)
{
    LocalStorage* storage = LocalStorage::current();
    return optionalString(arguments, storage ? storage->getItem(arguments.exactString(0)) : std::nullopt);
}

Result localStorageRemoveItem(const ScriptArguments& arguments)
{
    if (LocalStorage* storage = LocalStorage::current())
        storage->removeItem(arguments.exactString(0));
    return undefined(arguments);
}

Result localStorageClear(const ScriptArguments& arguments)
{
    if (LocalStorage* storage = LocalStorage::current())
        storage->clear();
    return undefined(arguments);
}

Result sessionStorageSetItem(const ScriptArguments& arguments)
{
    if (StringMap* map = LocalStorage::currentSessionStorage())
        map->set(arguments.exactString(0), arguments.exactString(1));
    return undefined(arguments);
}

Result sessionStorageGetItem(const ScriptArguments& arguments)
{
    StringMap* map = LocalStorage::currentSessionStorage();
    return optionalString(arguments, map ? map->get(arguments.exactString(0)) : std::nullopt);
}

Result sessionStorageRemoveItem(const ScriptArguments& arguments)
{
    if (StringMap* map = LocalStorage::currentSessionStorage())
        map->remove(arguments.exactString(0));
    return undefined(arguments);
}

Result sessionStorageClear(const ScriptArguments& arguments)
{
    if (StringMap* map = LocalStorage::currentSessionStorage())
        map->clear();
    return undefined(arguments);
}

} // namespace ostrel::coreobject
