#pragma once

#include "engine/storage/IDBValue.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace ostrel {

// A value that a number could not be stored as (infinity): a statement that
// binds it fails without reaching SQLite, as its literal text would.
struct IDBUnusableValue {};

// A value bound to a statement parameter: REAL, INTEGER or TEXT.
using IDBSqlValue = std::variant<double, int64_t, std::string, IDBUnusableValue>;

// The statement layer of indexedDB. Script data never becomes SQL text:
// names are written as quoted identifiers and values are bound parameters.
// Connections must have double-quoted string literals switched off (as
// IndexedDB's open does), so a quoted name that is no column is an error
// rather than a text.
//
// Failures are not logged: the operations above report them to the script.
// Threads: the script (main) thread.
class IndexedDBStatement {
public:
    // Called once per result row while the statement steps.
    using RowHandler = std::function<void(sqlite3_stmt* row)>;

    // Prepares the single statement, binds the values to parameters 1, 2, ...
    // and steps it to its end. False for a null connection, an empty
    // statement, an unusable value or any SQLite error.
    [[nodiscard]] static bool exec(sqlite3* connection, const std::string& sql,
        std::initializer_list<IDBSqlValue> values = {}, const RowHandler& onRow = {});
    [[nodiscard]] static bool exec(sqlite3* connection, const std::string& sql,
        std::span<const IDBSqlValue> values, const RowHandler& onRow = {});

    // The name as a double-quoted SQL identifier (inner double quotes
    // doubled). None for an empty name and for one holding a NUL byte, which
    // SQLite would cut short.
    [[nodiscard]] static std::optional<std::string> quoteIdentifier(std::string_view name);

    // How a member value is stored: numbers as REAL rounded to six decimals,
    // booleans as INTEGER 1 or 0, texts as TEXT; nothing for other values.
    // An infinite number gives the unusable value.
    [[nodiscard]] static std::optional<IDBSqlValue> valueLiteral(const IDBValue& value);
    // A number rounded to six decimals, the precision records keep.
    [[nodiscard]] static double roundToStoredPrecision(double number);

    // The current row as a JSON object: every column of the result under its
    // name, INTEGER and REAL as SQLite prints them (1, 1.0, 0.123457), TEXT
    // (and BLOB) as JSON strings, NULL as null.
    [[nodiscard]] static std::string rowText(sqlite3_stmt* row);

    // "SELECT <column or *> FROM <store>" plus " WHERE <condition>" when the
    // condition is not empty. The column and the store are quoted here; the
    // condition is written by the caller from quoted names and parameters.
    // None when a name cannot be quoted.
    [[nodiscard]] static std::optional<std::string> buildSelect(std::string_view table, std::string_view column,
        const std::string& condition);

    // The JSON array of the row texts of every result row ("[]" for none);
    // none when the statement fails.
    [[nodiscard]] static std::optional<std::string> selectRows(sqlite3* connection, const std::string& sql,
        std::initializer_list<IDBSqlValue> values = {});

    // Whether the schema has an object named `store`; false for an empty name
    // and when the query fails.
    [[nodiscard]] static bool hasTable(sqlite3* connection, std::string_view store);
    // Whether the store's table has a column of exactly that name (compared
    // byte for byte).
    [[nodiscard]] static bool hasColumn(sqlite3* connection, std::string_view store, std::string_view column);
    // Adds a typeless column; a failure is ignored (the statement that needs
    // the column then fails).
    static void addColumn(sqlite3* connection, std::string_view store, std::string_view column);
    // The name of the store's primary-key column (the last one when there are
    // several); "id" when there is none or the table does not exist.
    [[nodiscard]] static std::string primaryKeyColumn(sqlite3* connection, std::string_view store);

    // The file's user version, as the unsigned 32-bit value it was written
    // from; 0 when it cannot be read.
    [[nodiscard]] static uint32_t getVersion(sqlite3* connection);
    // Writes the user version when it is above 0. SQLite keeps it as a signed
    // 32-bit value, so versions above 2^31 - 1 are written as the same bits.
    // False when the write fails (a full disk).
    [[nodiscard]] static bool setVersion(sqlite3* connection, uint32_t version);
};

} // namespace ostrel
