/*
 * Maps a script's database handle to its connection and table statements. The object holds just an
 * id, which is looked up again for each statement, so after a close the lookup gives null instead
 * of a dangling pointer.
 */
#include "engine/storage/IDBDatabase.h"

#include "engine/storage/IndexedDB.h"
#include "engine/storage/IndexedDBBinding.h"
#include "engine/storage/IndexedDBStatement.h"

namespace ostrel {

// The connection outlives the object: it stays in the registry until
// "db_close" or the runtime's stop closes it.
IDBDatabase::~IDBDatabase() = default;

void IDBDatabase::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kIndexedDBClass, this);
}

sqlite3* IDBDatabase::connection() const
{
    return IndexedDB::connection(m_connectionId);
}

bool IDBDatabase::createObjectStore(std::string_view store, const std::optional<std::string>& keyPath)
{
    std::optional<std::string> table = IndexedDBStatement::quoteIdentifier(store);
    // The fallback "id" is also the column that IDBObjectStore::count() matches its key against.
    // Without a key path, a store named "a" is made by CREATE TABLE "a" ("id" PRIMARY KEY).
    std::optional<std::string> key = IndexedDBStatement::quoteIdentifier(keyPath.value_or("id"));
    if (!table || !key)
        return false;
    return IndexedDBStatement::exec(connection(), "CREATE TABLE " + *table + " (" + *key + " PRIMARY KEY)");
}

bool IDBDatabase::deleteObjectStore(std::string_view store)
{
    std::optional<std::string> table = IndexedDBStatement::quoteIdentifier(store);
    return table && IndexedDBStatement::exec(connection(), "DROP TABLE " + *table);
}

void IDBDatabase::close()
{
    IndexedDB::closeConnection(m_connectionId);
}

} // namespace ostrel
