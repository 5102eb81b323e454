#pragma once

#include "engine/storage/IDBValue.h"
#include "engine/storage/IndexedDBStatement.h"

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

class IDBDatabase;

// The operations on one object store of a database: a table whose rows are
// records, one typeless column per top-level member. Every operation runs its
// statements at once; none is given (nothing ran) when the store name is
// empty, otherwise the result that the script is to hear.
//
// Rows read back as JSON objects (IndexedDBStatement::rowText); lists of rows
// as JSON arrays in the order SQLite returns them.
//
// Threads: the script (main) thread only.
class IDBObjectStore {
public:
    IDBObjectStore(IDBDatabase& database, std::string store) : m_database(database), m_store(std::move(store)) {}

    // Inserts the record, first adding a column for each storable member the
    // table lacks (added columns stay when the insert fails). Fails on a key
    // that is already stored and when no member is storable; none when the
    // record has no members at all.
    [[nodiscard]] std::optional<IDBResult> add(const IDBRecord& record);
    // Updates the row whose key (the member named `keyPath`, not an empty
    // text) is stored, setting the other storable members; a member without
    // a column makes the update fail. Otherwise adds the record as add()
    // does.
    [[nodiscard]] std::optional<IDBResult> put(const std::string& keyPath, const IDBRecord& record);
    // The texts of the rows whose `keyPath` column holds the text key, one
    // after another (one row for the store's key path), or the empty text
    // when none does. Fails without a key, with an empty one or with an empty
    // key path.
    [[nodiscard]] std::optional<IDBResult> get(const std::string& keyPath, const std::optional<std::string>& key);
    // Deletes the row with the key in the primary-key column; success also
    // when there was none. Fails for a key that is no number, boolean or text.
    [[nodiscard]] std::optional<IDBResult> deleteKey(const IDBValue& key);
    // Deletes every record and keeps the store with its columns and indexes.
    [[nodiscard]] std::optional<IDBResult> clear();
    // The number of rows (empty key) or of rows whose "id" column equals the
    // key; the key must be a plain decimal number, anything else fails.
    [[nodiscard]] std::optional<IDBResult> count(const std::string& key);
    // Every row with every column.
    [[nodiscard]] std::optional<IDBResult> openCursor();
    // Every row with only the named column (every column when it is empty).
    [[nodiscard]] std::optional<IDBResult> openKeyCursor(const std::string& column);

    // The store's key path: its primary-key column, "id" when it has none.
    [[nodiscard]] std::string getKeyPath();
    // Makes an index of the key-path column; nothing for an empty store name.
    bool createIndex(const std::string& index, const std::string& keyPath, bool unique);
    // Drops the index; nothing for an empty store name.
    bool deleteIndex(const std::string& index);

private:
    // Adds the columns that the table lacks for the storable members.
    void addMissingColumns(const IDBRecord& record);
    // Runs the update of put() for an existing row.
    [[nodiscard]] IDBResult update(const std::string& keyPath, const IDBSqlValue& key, const IDBRecord& record);
    // Whether a row holds the key in the key-path column.
    [[nodiscard]] bool rowExists(const std::string& keyPath, const IDBSqlValue& key);

    IDBDatabase& m_database;
    std::string m_store;
};

} // namespace ostrel
