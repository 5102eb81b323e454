#pragma once

#include "engine/storage/LocalStorage.h"
#include "engine/storage/SqliteHandles.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace ostrel {

// localStorage in an SQLite database file with the single table
// data(key TEXT PRIMARY KEY, value TEXT), one row per key; keys and values are
// stored byte for byte as the script gave them: the exact texts of
// ScriptArguments::exactString, which are plain UTF-8 unless a surrogate
// without its partner needs its three-byte form. Every statement is prepared
// once, on first use, and takes the script's texts as bound parameters only.
//
// A database that cannot be opened leaves the store without a connection: it
// then finds nothing, stores nothing and lists nothing. A statement that fails
// is logged at ERROR and has no effect.
//
// Threads: the script (main) thread only.
class SqliteStorage final : public LocalStorage {
public:
    // The size that getItemKeyList reports as the limit, in KiB. It is only
    // reported: no write is ever refused because of it.
    static constexpr int kLimitSizeKiB = 10240;
    // The size reported when the database file's status cannot be read.
    static constexpr long long kUnknownSizeKiB = 2;

    // Opens the database at `databasePath` (creating the file when missing)
    // and creates the table when it is missing. The folder above the file
    // must exist. An empty path opens nothing.
    explicit SqliteStorage(std::string databasePath);
    ~SqliteStorage() override;

    [[nodiscard]] bool isOpen() const { return m_connection != nullptr; }
    [[nodiscard]] const std::string& databasePath() const { return m_databasePath; }

    // {"limitSize":10240,"currentSize":<file size / 1024>,"keys":[...]} with
    // the keys in the order the table gives them; the empty text without a
    // connection.
    [[nodiscard]] std::string getItemKeyList() override;
    bool setItem(const std::string& key, const std::string& value) override;
    // A row whose value is NULL (which this store never writes) is missing.
    [[nodiscard]] std::optional<std::string> getItem(const std::string& key) override;
    void removeItem(const std::string& key) override;
    void clear() override;

private:
    enum Query : size_t { kInsert, kSelect, kDelete, kDeleteAll, kKeys, kQueryCount };

    // The prepared statement of the query, prepared on first use; null without
    // a connection or when it does not prepare (logged; tried again next time).
    [[nodiscard]] sqlite3_stmt* statement(Query query);
    // Binds the texts to the statement's parameters 1, 2, ... and steps it to
    // its end; false (logged) when binding or a step fails.
    bool run(Query query, std::initializer_list<const std::string*> texts);
    void execSql(const char* sql);
    void logFailure(int code, const char* sql) const;
    [[nodiscard]] long long currentSizeKiB() const;

    std::string m_databasePath;
    SqliteConnection m_connection;
    // Declared after the connection, so they are finalised before it closes.
    std::array<SqliteStatement, kQueryCount> m_statements;
};

} // namespace ostrel
