#pragma once

#include "engine/storage/IDBDatabase.h"
#include "engine/storage/IndexedDBStatement.h"

#include <string_view>

namespace ostrel {

// Scripts reach stores through plain functions of the database handle; there
// is no native transaction object. What remains of a transaction is the
// question whether a store can be used. Script (main) thread.
class IDBTransaction {
public:
    // Whether the database has the store: false for an empty name, a missing
    // store or a closed database.
    [[nodiscard]] static bool objectStore(const IDBDatabase& database, std::string_view store)
    {
        return IndexedDBStatement::hasTable(database.connection(), store);
    }
};

} // namespace ostrel
