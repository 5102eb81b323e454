/*
 * Opens database files, owns their connections and reports results to script callbacks. An open
 * checks the name, opens and probes the file, settles the version, registers the connection under
 * a new id and wraps that id in an IDBDatabase. This work runs at once; only the callbacks are
 * posted as completions. The registry is shared by all databases and has no lock, so its users
 * must stay on one thread.
 */
#include "engine/storage/IndexedDB.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/files/FileUtils.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptValue.h"
#include "engine/storage/IDBDatabase.h"
#include "engine/storage/IndexedDBStatement.h"
#include "engine/storage/SqliteHandles.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace ostrel {

namespace {

// Open connections by id. Ids are never reused, so a database whose
// connection was closed can never reach another database's connection.
struct ConnectionRegistry {
    std::unordered_map<uint64_t, SqliteConnection> connections;
    uint64_t lastId = 0;
};

ConnectionRegistry& registry()
{
    // Allocated once and never destroyed, so no static destructor closes connections at process
    // exit; closeAll() has to do that earlier.
    static auto* shared = new ConnectionRegistry();
    return *shared;
}

// Opens the file for reading and writing, creating it when missing. Names in
// statements are double-quoted identifiers; with double-quoted string
// literals on, a quoted name that is no column would silently read as a text.
SqliteConnection openConnection(const std::string& path)
{
    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Wrapped before the code is tested, because SQLite usually hands out a handle even when the
    // open fails, and that handle must be closed too.
    SqliteConnection connection(raw);
    if (code != SQLITE_OK)
        return nullptr;
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Opening is lazy: make sure the file is a database before reporting
    // success (a folder or a foreign file fails here).
    if (sqlite3_exec(raw, "PRAGMA schema_version;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    return connection;
}

void callResult(ScriptObject& callbacks, const IDBResult& result)
{
    if (!result.success) {
        ScriptValue argument = ScriptValue::fromBool(false);
        callbacks.callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnError, 1, &argument);
        return;
    }
    // A count becomes a script number through double, which is exact up to 2^53.
    ScriptValue argument = result.isCount ? ScriptValue::fromNumber(static_cast<double>(result.count))
                                          : ScriptValue::fromString(result.text);
    callbacks.callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnSuccess, 1, &argument);
}

} // namespace

std::string IndexedDB::databaseFolder()
{
    // Joined without a separator, so the work directory has to end with its own slash.
    return FileUtils::shared().getWorkDirectory() + "databases/";
}

std::optional<std::string> IndexedDB::databasePath(std::string_view name)
{
    // A NUL inside the name would cut the path short when it is passed on as a C string.
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    // Names may name files in sub-folders, but no component may climb out.
    size_t begin = 0;
    // Whole components are compared: "a/../b" is refused at its second one, while "a..b" passes. A
    // missing slash is clamped to the name's length, so the last component is checked too and the
    // next begin ends the loop.
    while (begin <= name.size()) {
        size_t end = std::min(name.find('/', begin), name.size());
        if (name.substr(begin, end - begin) == "..")
            return std::nullopt;
        begin = end + 1;
    }
    return databaseFolder() + std::string(name);
}

IndexedDB::OpenedDatabase IndexedDB::openDatabase(std::string_view name, uint32_t version)
{
    std::optional<std::string> path = databasePath(name);
    if (!path)
        return {};
    const std::string folder = databaseFolder();
    // The outcome of creating the folder is ignored, since a folder that is still missing makes
    // the open below fail.
    if (!FileUtils::shared().isDirectoryExist(folder))
        (void)FileUtils::createDirectories(folder);
    SqliteConnection connection = openConnection(*path);
    if (!connection)
        return {};
    // With version 1 stored, asking for 3 writes 3 and reports an upgrade; asking for 1 or less
    // leaves the stored version alone. Until the release below, an early return closes the
    // connection.
    const bool upgraded = IndexedDBStatement::getVersion(connection.get()) < version;
    // A version that cannot be written (a full disk) fails the open: the
    // page must not upgrade a database that stays at its old version.
    if (upgraded && !IndexedDBStatement::setVersion(connection.get(), version))
        return {};
    uint64_t id = registerConnection(connection.release());
    return { ObjectRef<IDBDatabase>::adopt(new IDBDatabase(id)), upgraded };
}

void IndexedDB::open(std::string_view name, uint32_t version, ScriptObject* callbacks)
{
    // Without callbacks nobody could receive the handle, so nothing is opened or created.
    if (!callbacks)
        return;
    ScriptRef<ScriptObject> protectedCallbacks(callbacks);
    OpenedDatabase opened = openDatabase(name, version);
    if (!opened.database) {
        AsyncTaskSystem::postCompletion([protectedCallbacks] {
            callResult(*protectedCallbacks, IDBResult::failure());
        });
        return;
    }
    ObjectRef<IDBDatabase> database = opened.database;
    // Posted before the success call so that the page can create its stores first; this relies on
    // completions running in the order they were posted. The captured references keep both objects
    // alive until then.
    if (opened.upgraded) {
        AsyncTaskSystem::postCompletion([protectedCallbacks, database] {
            ScriptValue argument = ScriptValue::fromObject(database.get());
            protectedCallbacks->callMethod(ScriptValueType::Undefined, "onUpgradeNeeded", 1, &argument);
        });
    }
    AsyncTaskSystem::postCompletion([protectedCallbacks, database] {
        ScriptValue argument = ScriptValue::fromObject(database.get());
        protectedCallbacks->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnSuccess, 1, &argument);
    });
}

void IndexedDB::deleteDatabase(std::string_view name)
{
    std::optional<std::string> path = databasePath(name);
    if (path && FileUtils::shared().isFileExist(*path))
        (void)FileUtils::removeFile(*path);
}

int IndexedDB::cmp(std::string_view first, std::string_view second)
{
    // Bytes decide first, then length: "10" sorts before "9", and "ab" before "abc". Empty views
    // skip memcmp, as their data pointer may be null.
    const size_t common = std::min(first.size(), second.size());
    int order = common ? std::memcmp(first.data(), second.data(), common) : 0;
    if (order == 0)
        order = first.size() < second.size() ? -1 : (first.size() > second.size() ? 1 : 0);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void IndexedDB::postResult(IDBDatabase& database, ScriptObject* callbacks, IDBResult result)
{
    if (!callbacks)
        return;
    // The lambda never reads `held`; it only keeps the database object alive until the callback
    // has run.
    AsyncTaskSystem::postCompletion([protectedCallbacks = ScriptRef<ScriptObject>(callbacks),
                                        held = ObjectRef<IDBDatabase>(&database), result = std::move(result)] {
        callResult(*protectedCallbacks, result);
    });
}

void IndexedDB::closeAll()
{
    // The last id is not reset, so handles that survive this keep ids that find nothing, even
    // after new databases are opened.
    registry().connections.clear();
}

uint64_t IndexedDB::registerConnection(sqlite3* connection)
{
    ConnectionRegistry& shared = registry();
    // Incremented before use: the first id is 1, and 0 never names a connection. The registry owns
    // the connection from here on.
    uint64_t id = ++shared.lastId;
    shared.connections.emplace(id, SqliteConnection(connection));
    return id;
}

sqlite3* IndexedDB::connection(uint64_t id)
{
    auto& connections = registry().connections;
    auto it = connections.find(id);
    return it == connections.end() ? nullptr : it->second.get();
}

void IndexedDB::closeConnection(uint64_t id)
{
    // Erasing destroys the owning handle, which closes the connection; an id that is already gone
    // is ignored.
    registry().connections.erase(id);
}

size_t IndexedDB::openConnectionCount()
{
    return registry().connections.size();
}

} // namespace ostrel
