#pragma once

#include "engine/script/ScriptObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace ostrel {

// The native object behind a script's database handle (a wrapper of the
// script class "indexedDB"): one connection to one database file, and the
// operations on the file's object stores (one table per store, its
// primary-key column being the store's key path).
//
// Its connection is closed by close() or by IndexedDB::closeAll at the
// runtime's stop; an object that goes without close() leaves it open until
// the stop. Statements on a closed database fail.
//
// Threads: the script (main) thread only.
class IDBDatabase final : public ScriptObject {
public:
    // Takes the connection id from IndexedDB's registry.
    explicit IDBDatabase(uint64_t connectionId) : m_connectionId(connectionId) {}
    ~IDBDatabase() override;

    // Makes the wrapper of the script class "indexedDB".
    void createScriptObject(JSContextRef context) override;

    // The open connection, or null once closed.
    [[nodiscard]] sqlite3* connection() const;
    [[nodiscard]] bool isOpen() const { return connection() != nullptr; }

    // Creates the store's table with the key path (or "id") as its typeless
    // primary-key column. An existing store, an empty name or a closed
    // database: nothing happens. True when the table was made.
    bool createObjectStore(std::string_view store, const std::optional<std::string>& keyPath);
    // Drops the store with its records and indexes; nothing for a missing one.
    bool deleteObjectStore(std::string_view store);
    // Closes the connection; later calls do nothing.
    void close();

private:
    uint64_t m_connectionId = 0;
};

} // namespace ostrel
