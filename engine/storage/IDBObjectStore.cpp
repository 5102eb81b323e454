/*
 * Turns record operations on one store into SQL text and runs it on the connection that the
 * database looks up for each call. Names go into the text as quoted identifiers, while values
 * travel separately and fill the "?" placeholders in order. put() first asks rowExists() and then
 * hands the record to update() or add(); add() widens the table before it inserts. Record
 * operations keep two outcomes apart: no result when nothing was attempted, and a failure result
 * when the input or the statement was refused.
 */
#include "engine/storage/IDBObjectStore.h"

#include "engine/storage/IDBDatabase.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace ostrel {

namespace {

// A count key: a plain decimal number, optionally signed, with an optional
// fraction and exponent, and blanks around it. Anything else is refused: the
// key is compared as a number and no text reaches the statement.
std::optional<double> parseCountKey(const std::string& key)
{
    size_t begin = key.find_first_not_of(' ');
    size_t end = key.find_last_not_of(' ');
    // A key of blanks alone stops here, which also guarantees that text[0] exists below. Only
    // spaces are trimmed: " 12 " becomes "12", while a tab stays in the text and is refused.
    if (begin == std::string::npos)
        return std::nullopt;
    std::string_view text(key.data() + begin, end - begin + 1);
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." and
    // "+" have none and are refused.
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; ++digits; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; ++digits; }
    }
    if (!digits)
        return std::nullopt;
    // An exponent mark needs at least one digit after it: "1e3" is 1000, "1e" is refused.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; ++exponentDigits; }
        if (!exponentDigits)
            return std::nullopt;
    }
    // Leftover characters refuse the key. "0x10" stops at the "x" and never reaches strtod, which
    // would accept it as hexadecimal.
    if (i != text.size())
        return std::nullopt;
    // strtod needs a terminated string, which a view does not promise, hence the copy. The shape
    // is checked by now but not the size: "1e999" overflows to infinity and is refused below.
    double number = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

IDBResult resultOf(bool success)
{
    return success ? IDBResult::ofText({}) : IDBResult::failure();
}

} // namespace

// Must run before the INSERT, which names every storable member as a column. The outcome of
// addColumn is not checked here, because a column that is still missing makes the INSERT itself
// fail. Members without a storable value get no column.
void IDBObjectStore::addMissingColumns(const IDBRecord& record)
{
    sqlite3* connection = m_database.connection();
    for (const IDBMember& member : record) {
        if (IndexedDBStatement::valueLiteral(member.value) && !IndexedDBStatement::hasColumn(connection, m_store, member.name))
            IndexedDBStatement::addColumn(connection, m_store, member.name);
    }
}

std::optional<IDBResult> IDBObjectStore::add(const IDBRecord& record)
{
    // No result rather than a failure: with no store or no members there was nothing to attempt.
    if (m_store.empty() || record.empty())
        return std::nullopt;
    std::optional<std::string> store = IndexedDBStatement::quoteIdentifier(m_store);
    if (!store)
        return IDBResult::failure();
    addMissingColumns(record);
    std::string columns;
    std::string parameters;
    std::vector<IDBSqlValue> values;
    // Columns, placeholders and values grow in step, so the n-th "?" belongs to the n-th column.
    // For the store "s", a record {id: 1, tags: [], name: "a"} skips the array and gives INSERT
    // INTO "s" ("id","name") VALUES (?,?); with the values 1 and "a".
    for (const IDBMember& member : record) {
        std::optional<IDBSqlValue> literal = IndexedDBStatement::valueLiteral(member.value);
        if (!literal)
            continue;
        std::optional<std::string> column = IndexedDBStatement::quoteIdentifier(member.name);
        if (!column)
            return IDBResult::failure();
        // An empty value list marks the first stored column, so the value may be pushed only after
        // both texts are extended. Testing the member's position instead would leave a stray comma
        // after skipped members.
        columns += (values.empty() ? "" : ",") + *column;
        parameters += values.empty() ? "?" : ",?";
        values.push_back(std::move(*literal));
    }
    // A record with nothing storable makes no row.
    if (values.empty())
        return IDBResult::failure();
    std::string sql = "INSERT INTO " + *store + " (" + columns + ") VALUES (" + parameters + ");";
    return resultOf(IndexedDBStatement::exec(m_database.connection(), sql, values));
}

// A select that fails counts as "no row". That covers a key path the table has no column for yet:
// put() then goes on to add(), which creates the column.
bool IDBObjectStore::rowExists(const std::string& keyPath, const IDBSqlValue& key)
{
    std::optional<std::string> column = IndexedDBStatement::quoteIdentifier(keyPath);
    if (!column)
        return false;
    std::optional<std::string> sql = IndexedDBStatement::buildSelect(m_store, {}, *column + " = ?");
    bool found = false;
    bool ran = sql && IndexedDBStatement::exec(m_database.connection(), *sql, { key }, [&](sqlite3_stmt*) { found = true; });
    return ran && found;
}

// Expects that put() has already found a row with this key. If the key path is not the primary
// key, every row holding the key is updated.
IDBResult IDBObjectStore::update(const std::string& keyPath, const IDBSqlValue& key, const IDBRecord& record)
{
    std::optional<std::string> store = IndexedDBStatement::quoteIdentifier(m_store);
    std::optional<std::string> keyColumn = IndexedDBStatement::quoteIdentifier(keyPath);
    if (!store || !keyColumn)
        return IDBResult::failure();
    // An update adds no columns: a member the store has no column for makes
    // it fail, and the stored row stays as it was.
    std::string assignments;
    std::vector<IDBSqlValue> values;
    for (const IDBMember& member : record) {
        if (member.name == keyPath)
            continue;
        // A member without a storable value is left out of the SET list, so its column keeps the
        // old value instead of being emptied.
        std::optional<IDBSqlValue> literal = IndexedDBStatement::valueLiteral(member.value);
        if (!literal)
            continue;
        std::optional<std::string> column = IndexedDBStatement::quoteIdentifier(member.name);
        if (!column)
            return IDBResult::failure();
        assignments += (values.empty() ? "" : ",") + *column + "=?";
        values.push_back(std::move(*literal));
    }
    // Only the key is storable: the row already holds it, so nothing changes.
    if (values.empty())
        return IDBResult::ofText({});
    // The key goes last because its placeholder stands in the WHERE clause, after all assignments.
    // Updating {id: 7, name: "a", n: 2} by "id" gives UPDATE "s" SET "name"=?,"n"=? WHERE "id"=?;
    // with the values "a", 2, 7.
    values.push_back(key);
    std::string sql = "UPDATE " + *store + " SET " + assignments + " WHERE " + *keyColumn + "=?;";
    return resultOf(IndexedDBStatement::exec(m_database.connection(), sql, values));
}

std::optional<IDBResult> IDBObjectStore::put(const std::string& keyPath, const IDBRecord& record)
{
    if (m_store.empty())
        return std::nullopt;
    for (const IDBMember& member : record) {
        if (member.name != keyPath)
            continue;
        // An empty text is no key to look a row up by: such a record is
        // added, which fails when the key is stored already.
        const std::string* text = std::get_if<std::string>(&member.value);
        std::optional<IDBSqlValue> key = IndexedDBStatement::valueLiteral(member.value);
        if (key && !(text && text->empty()) && rowExists(keyPath, *key))
            return update(keyPath, *key, record);
        // The first member named like the key path decides alone. A record without such a member,
        // or with a key that is not stored yet, ends up in add().
        break;
    }
    return add(record);
}

std::optional<IDBResult> IDBObjectStore::get(const std::string& keyPath, const std::optional<std::string>& key)
{
    // Tested before the key, so an empty store name gives no result even when the key is missing
    // too.
    if (m_store.empty())
        return std::nullopt;
    if (!key || key->empty() || keyPath.empty())
        return IDBResult::failure();
    std::optional<std::string> column = IndexedDBStatement::quoteIdentifier(keyPath);
    std::optional<std::string> sql = column ? IndexedDBStatement::buildSelect(m_store, {}, *column + " = ?") : std::nullopt;
    if (!sql)
        return IDBResult::failure();
    // A key path that is not the primary key may match several rows: their
    // texts follow each other, one JSON object after another.
    std::string rows;
    bool ran = IndexedDBStatement::exec(m_database.connection(), *sql, { *key },
        [&](sqlite3_stmt* statement) { rows += IndexedDBStatement::rowText(statement); });
    return ran ? IDBResult::ofText(std::move(rows)) : IDBResult::failure();
}

std::optional<IDBResult> IDBObjectStore::deleteKey(const IDBValue& key)
{
    if (m_store.empty())
        return std::nullopt;
    sqlite3* connection = m_database.connection();
    std::optional<std::string> store = IndexedDBStatement::quoteIdentifier(m_store);
    // The caller passes no key path, so the column is read from the table itself. SQLite treats a
    // DELETE that matches no row as a success, and so does the result.
    std::optional<std::string> keyColumn = IndexedDBStatement::quoteIdentifier(IndexedDBStatement::primaryKeyColumn(connection, m_store));
    std::optional<IDBSqlValue> literal = IndexedDBStatement::valueLiteral(key);
    if (!store || !keyColumn || !literal)
        return IDBResult::failure();
    return resultOf(IndexedDBStatement::exec(connection, "DELETE FROM " + *store + " WHERE " + *keyColumn + " = ?", { *literal }));
}

std::optional<IDBResult> IDBObjectStore::clear()
{
    if (m_store.empty())
        return std::nullopt;
    std::optional<std::string> store = IndexedDBStatement::quoteIdentifier(m_store);
    if (!store)
        return IDBResult::failure();
    // Only the records go: the store keeps its columns and indexes, so the
    // game can add records again at once (dropping the table would leave a
    // store that fails every add until the next version upgrade).
    return resultOf(IndexedDBStatement::exec(m_database.connection(), "DELETE FROM " + *store));
}

std::optional<IDBResult> IDBObjectStore::count(const std::string& key)
{
    if (m_store.empty())
        return std::nullopt;
    std::optional<std::string> store = IndexedDBStatement::quoteIdentifier(m_store);
    if (!store)
        return IDBResult::failure();
    std::string sql = "SELECT COUNT(*) FROM " + *store;
    std::vector<IDBSqlValue> values;
    // The key is bound as a number: " 7 " is parsed to 7 and equals a stored 7, since SQLite
    // compares integers and reals by value.
    if (!key.empty()) {
        std::optional<double> number = parseCountKey(key);
        if (!number)
            return IDBResult::failure();
        // The count's key is always matched against the column "id", whatever
        // the store's key path.
        sql += " WHERE \"id\"=?";
        values.emplace_back(*number);
    }
    int64_t rows = 0;
    // COUNT(*) without grouping yields exactly one row, so the callback runs once; an empty table
    // gives 0 and still succeeds.
    bool ran = IndexedDBStatement::exec(m_database.connection(), sql, values,
        [&](sqlite3_stmt* row) { rows = sqlite3_column_int64(row, 0); });
    return ran ? IDBResult::ofCount(rows) : IDBResult::failure();
}

std::optional<IDBResult> IDBObjectStore::openCursor()
{
    // The empty column name selects every column, so both cursors share one path, including its
    // check for an empty store name.
    return openKeyCursor({});
}

std::optional<IDBResult> IDBObjectStore::openKeyCursor(const std::string& column)
{
    if (m_store.empty())
        return std::nullopt;
    std::optional<std::string> sql = IndexedDBStatement::buildSelect(m_store, column, {});
    std::optional<std::string> rows = sql ? IndexedDBStatement::selectRows(m_database.connection(), *sql) : std::nullopt;
    return rows ? IDBResult::ofText(std::move(*rows)) : IDBResult::failure();
}

// Asked of the table on each call and not kept in the object, which knows its store by name only.
std::string IDBObjectStore::getKeyPath()
{
    return IndexedDBStatement::primaryKeyColumn(m_database.connection(), m_store);
}

// The column must exist already: unlike add(), this does not create it. SQLite also refuses an
// index name that is in use, and a unique index over rows that already hold duplicates.
bool IDBObjectStore::createIndex(const std::string& index, const std::string& keyPath, bool unique)
{
    std::optional<std::string> store = IndexedDBStatement::quoteIdentifier(m_store);
    std::optional<std::string> name = IndexedDBStatement::quoteIdentifier(index);
    std::optional<std::string> column = IndexedDBStatement::quoteIdentifier(keyPath);
    if (!store || !name || !column)
        return false;
    std::string sql = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + *name + " ON " + *store + " (" + *column + ")";
    return IndexedDBStatement::exec(m_database.connection(), sql);
}

// Index names belong to the whole database in SQLite, not to one table. The statement therefore
// names no store, and m_store is only tested for being empty.
bool IDBObjectStore::deleteIndex(const std::string& index)
{
    std::optional<std::string> name = IndexedDBStatement::quoteIdentifier(index);
    if (m_store.empty() || !name)
        return false;
    return IndexedDBStatement::exec(m_database.connection(), "DROP INDEX " + *name);
}

} // namespace ostrel
