#pragma once

#include "engine/script/ScriptRefs.h"
#include "engine/storage/IDBValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace ostrel {

class IDBDatabase;
class ScriptObject;

// The runtime's indexedDB: each database is one SQLite file named after the
// database in the folder "databases/" of the work directory (beside the
// script file-system roots, not inside "user/"), versioned by the file's user
// version. Connections live in a process-wide registry until their database
// closes them or the runtime stops.
//
// Script-facing results are never delivered within the script's call: they
// are posted as completions of the task system and call the callbacks
// object's "onUpgradeNeeded", "onSuccess" or "onError" in a later frame.
//
// Threads: the script (main) thread only; nothing here locks.
class IndexedDB {
public:
    // What opening a database gave.
    struct OpenedDatabase {
        // The new database object (the caller's reference); null on failure.
        ObjectRef<IDBDatabase> database;
        // Whether the stored version was lower and has been raised.
        bool upgraded = false;
    };

    // The folder of the database files: the work directory + "databases/".
    [[nodiscard]] static std::string databaseFolder();
    // The file of a database; none for a name that would leave the folder
    // (an empty name, a ".." component, a NUL byte).
    [[nodiscard]] static std::optional<std::string> databasePath(std::string_view name);

    // Opens (creating when missing) the database file, making the folder
    // first, and raises its version to `version` when it is lower. Every call
    // opens a new connection.
    [[nodiscard]] static OpenedDatabase openDatabase(std::string_view name, uint32_t version);

    // The script's open: without a callbacks object nothing happens at all.
    // Otherwise posts "onUpgradeNeeded" (database) when the version was
    // raised, then "onSuccess" (database); or "onError" (false) when the file
    // cannot be opened. The callbacks object stays protected until the last
    // of these has run.
    static void open(std::string_view name, uint32_t version, ScriptObject* callbacks);

    // Removes the database file when it exists. Open connections on it are
    // neither closed nor told.
    static void deleteDatabase(std::string_view name);

    // Compares two keys as byte strings: -1, 0 or 1. Numbers compare by their
    // text, so "10" is below "9".
    [[nodiscard]] static int cmp(std::string_view first, std::string_view second);

    // Posts the completion of a record operation: "onSuccess" with the text
    // or count, or "onError" (false). The completion keeps the database and
    // the callbacks object until it has run. Without callbacks nothing is
    // posted.
    static void postResult(IDBDatabase& database, ScriptObject* callbacks, IDBResult result);

    // Closes every open connection; databases that are still referenced fail
    // every later statement. Part of the runtime's stop.
    static void closeAll();

    // The connection registry. register takes ownership and gives the id
    // under which the connection is found; an id that was closed finds null.
    [[nodiscard]] static uint64_t registerConnection(sqlite3* connection);
    [[nodiscard]] static sqlite3* connection(uint64_t id);
    static void closeConnection(uint64_t id);
    [[nodiscard]] static size_t openConnectionCount();
};

} // namespace ostrel
