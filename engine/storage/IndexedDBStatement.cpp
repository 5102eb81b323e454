/*
 * Runs the SQL of indexedDB on connections passed in by the caller and keeps no state of its own.
 * Every statement goes through the span form of exec, which prepares, binds and steps it, and
 * hands each row to a handler while that row is current. Names placed in SQL text are quoted
 * first, while schema lookups bind them as values. rowText and selectRows turn rows into the JSON
 * text that goes back to the caller.
 */
#include "engine/storage/IndexedDBStatement.h"

#include "engine/storage/SqliteHandles.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ostrel {

namespace {

// Appends the text as a JSON string (quoted and escaped). Texts that are not
// valid UTF-8 are written byte for byte by the writer's default encoding.
void appendJsonString(std::string& out, const char* text, size_t length)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text ? text : "", static_cast<rapidjson::SizeType>(text ? length : 0));
    out.append(buffer.GetString(), buffer.GetSize());
}

bool bindValue(sqlite3_stmt* statement, int index, const IDBSqlValue& value)
{
    if (const double* number = std::get_if<double>(&value))
        return sqlite3_bind_double(statement, index, *number) == SQLITE_OK;
    if (const int64_t* integer = std::get_if<int64_t>(&value))
        return sqlite3_bind_int64(statement, index, *integer) == SQLITE_OK;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long the
    // value lives.
    if (const std::string* text = std::get_if<std::string>(&value))
        return sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    // Only IDBUnusableValue gets here; the false makes exec give up before the first step, so the
    // statement changes nothing.
    return false;
}

} // namespace

bool IndexedDBStatement::exec(sqlite3* connection, const std::string& sql, std::initializer_list<IDBSqlValue> values,
    const RowHandler& onRow)
{
    // The list's array outlives this call, so the span stays valid while the statement runs.
    return exec(connection, sql, std::span<const IDBSqlValue>(values.begin(), values.size()), onRow);
}

bool IndexedDBStatement::exec(sqlite3* connection, const std::string& sql, std::span<const IDBSqlValue> values,
    const RowHandler& onRow)
{
    if (!connection || sql.empty())
        return false;
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // SQLite reports success with a null statement for text that holds only blanks or comments,
    // hence the extra test of raw.
    if (sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK || !raw)
        return false;
    // The handle owns the statement from here on, so the early returns below need no finalize
    // call.
    SqliteStatement statement(raw);
    // SQLite reads an unbound parameter as NULL, so without this check a missing value would go
    // unnoticed and the statement would run with the wrong data.
    if (static_cast<size_t>(sqlite3_bind_parameter_count(raw)) != values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        // SQLite counts parameters from 1, the span from 0.
        if (!bindValue(raw, static_cast<int>(i + 1), values[i]))
            return false;
    }
    // An error can come after some rows were already handed out, so a caller that collects rows
    // must discard them when this returns false.
    for (;;) {
        int code = sqlite3_step(raw);
        if (code == SQLITE_DONE)
            return true;
        if (code != SQLITE_ROW)
            return false;
        if (onRow)
            onRow(raw);
    }
}

std::optional<std::string> IndexedDBStatement::quoteIdentifier(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    // For example, a"b becomes "a""b", which SQLite reads back as the same name.
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

double IndexedDBStatement::roundToStoredPrecision(double number)
{
    // Six decimals, exactly as the "%lf" text of the number reads back.
    char text[512];
    // The longest finite double takes 317 characters here (sign, 309 digits, point, six decimals),
    // so the buffer never cuts one short. 0.1234567 becomes 0.123457 and 0.0000001 becomes 0. Both
    // calls follow the same locale, so the decimal mark matches.
    std::snprintf(text, sizeof text, "%lf", number);
    return std::strtod(text, nullptr);
}

std::optional<IDBSqlValue> IndexedDBStatement::valueLiteral(const IDBValue& value)
{
    if (const double* number = std::get_if<double>(&value)) {
        if (!std::isfinite(*number))
            return IDBUnusableValue {};
        return roundToStoredPrecision(*number);
    }
    if (const bool* boolean = std::get_if<bool>(&value))
        return static_cast<int64_t>(*boolean ? 1 : 0);
    if (const std::string* text = std::get_if<std::string>(&value))
        return *text;
    // An empty result means there is nothing to store; it differs from IDBUnusableValue, which
    // makes the statement fail.
    return std::nullopt;
}

std::string IndexedDBStatement::rowText(sqlite3_stmt* row)
{
    std::string text = "{";
    const int columns = sqlite3_column_count(row);
    for (int i = 0; i < columns; ++i) {
        if (i)
            text += ',';
        const char* name = sqlite3_column_name(row, i);
        appendJsonString(text, name, name ? std::char_traits<char>::length(name) : 0);
        text += ':';
        // The type is read before the text, because sqlite3_column_text may convert the value and
        // the type is undefined after that. The byte count comes last, so that it measures the
        // converted text. A row with id 1, name "a" and a NULL note gives
        // {"id":1,"name":"a","note":null}.
        const int type = sqlite3_column_type(row, i);
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(row, i));
        const size_t length = static_cast<size_t>(sqlite3_column_bytes(row, i));
        if (type == SQLITE_NULL || !value)
            text += "null";
        else if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            text.append(value, length);
        else
            appendJsonString(text, value, length);
    }
    text += '}';
    return text;
}

std::optional<std::string> IndexedDBStatement::buildSelect(std::string_view table, std::string_view column,
    const std::string& condition)
{
    std::optional<std::string> quotedTable = quoteIdentifier(table);
    if (!quotedTable)
        return std::nullopt;
    std::string sql = "SELECT ";
    // An empty column name selects all columns. Table a with column b and the condition "c"=?
    // gives SELECT "b" FROM "a" WHERE "c"=?.
    if (column.empty()) {
        sql += "* ";
    } else {
        std::optional<std::string> quotedColumn = quoteIdentifier(column);
        if (!quotedColumn)
            return std::nullopt;
        sql += *quotedColumn + " ";
    }
    sql += "FROM " + *quotedTable;
    if (!condition.empty())
        sql += " WHERE " + condition;
    return sql;
}

std::optional<std::string> IndexedDBStatement::selectRows(sqlite3* connection, const std::string& sql,
    std::initializer_list<IDBSqlValue> values)
{
    std::string list = "[";
    bool first = true;
    bool ran = exec(connection, sql, values, [&](sqlite3_stmt* row) {
        if (!first)
            list += ',';
        first = false;
        list += rowText(row);
    });
    // Rows gathered before an error are dropped, so a partial list is never returned as a complete
    // one.
    if (!ran)
        return std::nullopt;
    list += ']';
    return list;
}

bool IndexedDBStatement::hasTable(sqlite3* connection, std::string_view store)
{
    if (store.empty())
        return false;
    bool found = false;
    bool ran = exec(connection, "SELECT name FROM sqlite_master WHERE name=?", { std::string(store) },
        [&](sqlite3_stmt*) { found = true; });
    return ran && found;
}

bool IndexedDBStatement::hasColumn(sqlite3* connection, std::string_view store, std::string_view column)
{
    bool found = false;
    bool ran = exec(connection, "SELECT name FROM pragma_table_info(?)", { std::string(store) }, [&](sqlite3_stmt* row) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        const size_t length = static_cast<size_t>(sqlite3_column_bytes(row, 0));
        if (name && std::string_view(name, length) == column)
            found = true;
    });
    return ran && found;
}

void IndexedDBStatement::addColumn(sqlite3* connection, std::string_view store, std::string_view column)
{
    std::optional<std::string> quotedStore = quoteIdentifier(store);
    std::optional<std::string> quotedColumn = quoteIdentifier(column);
    if (!quotedStore || !quotedColumn)
        return;
    // Deliberately unchecked: a column that cannot be added makes the insert
    // that needs it fail, and that failure is what the caller reports.
    (void)exec(connection, "ALTER TABLE " + *quotedStore + " ADD " + *quotedColumn + " ");
}

std::string IndexedDBStatement::primaryKeyColumn(sqlite3* connection, std::string_view store)
{
    std::string keyPath = "id";
    (void)exec(connection, "SELECT name, pk FROM pragma_table_info(?)", { std::string(store) }, [&](sqlite3_stmt* row) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        // pk is 0 for an ordinary column and otherwise the column's position in the primary key,
        // counted from 1.
        if (name && sqlite3_column_int64(row, 1) != 0)
            keyPath.assign(name, static_cast<size_t>(sqlite3_column_bytes(row, 0)));
    });
    return keyPath;
}

uint32_t IndexedDBStatement::getVersion(sqlite3* connection)
{
    int64_t version = 0;
    (void)exec(connection, "PRAGMA user_version;", {}, [&](sqlite3_stmt* row) { version = sqlite3_column_int64(row, 0); });
    return static_cast<uint32_t>(static_cast<int32_t>(version));
}

bool IndexedDBStatement::setVersion(sqlite3* connection, uint32_t version)
{
    // Zero counts as success with nothing written; it is also what getVersion reads from a new
    // file.
    if (version == 0)
        return true;
    // A pragma takes no parameters; the text is made from the number alone.
    return exec(connection, "PRAGMA user_version = " + std::to_string(static_cast<int32_t>(version)));
}

} // namespace ostrel
