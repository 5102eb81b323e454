/*
 * Turns the localStorage calls into five fixed SQL statements over one table. The constructor
 * opens the file and creates the table first, because the statements name that table when they are
 * prepared. Each operation takes its statement from statement(), which caches it, and holds it in
 * a StatementUse, so the next call finds it reset. Calls that need no rows go through run();
 * getItem and getItemKeyList step the statement themselves to read column 0.
 */
#include "engine/storage/SqliteStorage.h"

#include "engine/base/Json.h"
#include "engine/base/Log.h"

#include <rapidjson/document.h>
#include <sqlite3.h>

#include <sys/stat.h>

namespace ostrel {
namespace {

// The stored file layout: one table, one row per key.
constexpr const char* kCreateTableSql = "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY, value TEXT);";

// Indexed by SqliteStorage's queries. The script's texts only ever travel as
// bound parameters, never as part of the statement text.
constexpr const char* kQuerySql[] = {
    "INSERT OR REPLACE INTO data(key, value) VALUES(?1, ?2)",
    "SELECT value FROM data WHERE key = ?1",
    "DELETE FROM data WHERE key = ?1",
    "DELETE FROM data",
    "SELECT key FROM data",
};

// Leaves a cached statement ready for its next use however the caller ends:
// reset, with its bound texts dropped.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement)
        : m_statement(statement)
    {
    }
    ~StatementUse()
    {
        // Without the reset, a SELECT left standing on its row would keep its read transaction
        // open. The result only repeats the last step's failure, which the caller has already
        // logged.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* m_statement;
};

// The text of column 0 of the current row, byte for byte (a text may hold NUL
// characters); nullopt for NULL.
std::optional<std::string> columnText(sqlite3_stmt* statement)
{
    if (sqlite3_column_type(statement, 0) == SQLITE_NULL)
        return std::nullopt;
    // The text is fetched before its length: the fetch may convert the value to UTF-8, and the
    // byte count must be that of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    const int length = sqlite3_column_bytes(statement, 0);
    return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

} // namespace

// This checks the count only. The texts must also stay in the order of SqliteStorage::Query, whose
// values index them.
static_assert(std::size(kQuerySql) == 5, "one statement text per query");

SqliteStorage::SqliteStorage(std::string databasePath)
    : m_databasePath(std::move(databasePath))
{
    if (m_databasePath.empty())
        return;
    sqlite3* connection = nullptr;
    const int code = sqlite3_open_v2(m_databasePath.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite hands out a connection even when the open fails; it is closed
    // here either way.
    SqliteConnection opened(connection);
    if (code != SQLITE_OK) {
        logMessage(kLogError, "sqlite3_open fail,dbName:%s", m_databasePath.c_str());
        return;
    }
    // Only a successful open reaches the member, so a null m_connection is what marks the store as
    // not open.
    m_connection = std::move(opened);
    execSql(kCreateTableSql);
}

SqliteStorage::~SqliteStorage() = default;

void SqliteStorage::execSql(const char* sql)
{
    const int code = sqlite3_exec(m_connection.get(), sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        logFailure(code, sql);
}

void SqliteStorage::logFailure(int code, const char* sql) const
{
    // sqlite3_errmsg speaks of the connection's latest call, so callers log before they reset or
    // finalise the failed statement.
    logMessage(kLogError, "SqliteStorage::execSql fail,errCode:%d, errMsg:%s, sql:%s", code,
        sqlite3_errmsg(m_connection.get()), sql);
}

sqlite3_stmt* SqliteStorage::statement(Query query)
{
    if (!m_connection)
        return nullptr;
    SqliteStatement& cached = m_statements[query];
    if (cached)
        return cached.get();
    sqlite3_stmt* prepared = nullptr;
    const int code = sqlite3_prepare_v2(m_connection.get(), kQuerySql[query], -1, &prepared, nullptr);
    cached.reset(prepared);
    if (code != SQLITE_OK) {
        logFailure(code, kQuerySql[query]);
        cached.reset();
    }
    return cached.get();
}

bool SqliteStorage::run(Query query, std::initializer_list<const std::string*> texts)
{
    sqlite3_stmt* prepared = statement(query);
    if (!prepared)
        return false;
    StatementUse use(prepared);
    int index = 1;
    for (const std::string* text : texts) {
        // The explicit length keeps NUL characters inside a text. A text above SQLite's length
        // limit fails here, and setItem then answers false.
        const int code = sqlite3_bind_text64(prepared, index++, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        if (code != SQLITE_OK) {
            logFailure(code, kQuerySql[query]);
            return false;
        }
    }
    int code;
    while ((code = sqlite3_step(prepared)) == SQLITE_ROW) { }
    if (code != SQLITE_DONE) {
        logFailure(code, kQuerySql[query]);
        return false;
    }
    return true;
}

bool SqliteStorage::setItem(const std::string& key, const std::string& value)
{
    return run(kInsert, { &key, &value });
}

std::optional<std::string> SqliteStorage::getItem(const std::string& key)
{
    sqlite3_stmt* prepared = statement(kSelect);
    if (!prepared)
        return std::nullopt;
    StatementUse use(prepared);
    int code = sqlite3_bind_text64(prepared, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code == SQLITE_OK)
        code = sqlite3_step(prepared);
    // One step is enough, as the primary key allows one row at most. A missing key ends in
    // SQLITE_DONE and is not logged; a failed bind is neither code, so it is logged below.
    if (code == SQLITE_ROW)
        return columnText(prepared);
    if (code != SQLITE_DONE)
        logFailure(code, kQuerySql[kSelect]);
    return std::nullopt;
}

void SqliteStorage::removeItem(const std::string& key)
{
    // Deleting a missing key also ends in SQLITE_DONE; a failure is only logged, by run().
    run(kDelete, { &key });
}

void SqliteStorage::clear()
{
    run(kDeleteAll, {});
}

long long SqliteStorage::currentSizeKiB() const
{
    struct stat status {};
    if (stat(m_databasePath.c_str(), &status) != 0)
        return kUnknownSizeKiB;
    // Whole KiB, rounded down: 12288 bytes give 12, and 1023 bytes give 0.
    return static_cast<long long>(status.st_size) / 1024;
}

std::string SqliteStorage::getItemKeyList()
{
    if (!m_connection)
        return {};
    rapidjson::Document list(rapidjson::kObjectType);
    auto& allocator = list.GetAllocator();
    list.AddMember("limitSize", kLimitSizeKiB, allocator);
    list.AddMember("currentSize", static_cast<int64_t>(currentSizeKiB()), allocator);
    rapidjson::Value keys(rapidjson::kArrayType);
    if (sqlite3_stmt* prepared = statement(kKeys)) {
        StatementUse use(prepared);
        int code;
        while ((code = sqlite3_step(prepared)) == SQLITE_ROW) {
            // A NULL key cannot come from this store; a foreign row with one
            // is listed as the empty text.
            std::string key = columnText(prepared).value_or(std::string());
            // Passing the allocator copies the key into the document, which outlives this loop's
            // string.
            keys.PushBack(rapidjson::Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator), allocator);
        }
        // After a failed step the keys read so far are still listed.
        if (code != SQLITE_DONE)
            logFailure(code, kQuerySql[kKeys]);
    }
    list.AddMember("keys", keys, allocator);
    return jsonToString(list);
}

} // namespace ostrel
