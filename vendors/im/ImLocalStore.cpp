/*
 * Keeps one user's message integers and locally inserted messages in a SQLite file whose path
 * comes from the user id. The constructor opens the file and creates both tables, and on failure
 * leaves the handle null. Each later call prepares its own short-lived statement on that handle;
 * with a null handle the statement tests false, so writes return false and reads return empty.
 * Messages are stored as JSON text, parsed again on reading and matched for deletion by a field
 * inside that text.
 */
#include "vendors/im/ImLocalStore.h"

#include "os/foundation/SystemLog.h"
#include "os/foundation/Sandbox.h"

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <filesystem>

namespace vendors::im {

namespace {

// One prepared statement, finalized when it goes.
class LocalStoreStatement {
public:
    LocalStoreStatement(sqlite3* db, const char* sql)
    {
        // A null db skips the prepare, so callers need only test the statement, not whether the
        // store opened.
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no special case.
    ~LocalStoreStatement() { sqlite3_finalize(m_statement); }
    LocalStoreStatement(const LocalStoreStatement&) = delete;
    LocalStoreStatement& operator=(const LocalStoreStatement&) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }
    void bindText(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass temporaries, such as
        // the result of dump(), that are gone before the statement is stepped.
        sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

std::string columnText(sqlite3_stmt* statement, int column)
{
    // The text is fetched before its byte count, so the count refers to the UTF-8 form. A NULL
    // column gives an empty string.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column))
                : std::string();
}

} // namespace

std::string ImLocalStore::pathFor(const std::string& userId)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Each byte becomes two digits, high half first, so "ab" gives "6162". The byte must be
    // unsigned, or one above 0x7f would give a negative index.
    for (unsigned char byte : userId) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return (std::filesystem::path(foundation::libraryDirectory()) / "im" / hex).string();
}

ImLocalStore::ImLocalStore(const std::string& userId)
{
    const std::string path = pathFor(userId);
    std::error_code error;
    // The error is not checked here: if the folder is absent, the open below fails and is logged.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
        foundation::systemLog("IM local store ERROR: cannot open " + path);
        // SQLite usually hands out a handle even when opening fails, and it must still be closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    const char* schema = "CREATE TABLE IF NOT EXISTS local_ints (msg_id TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                         "CREATE TABLE IF NOT EXISTS local_messages (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                         " conversation TEXT NOT NULL, body TEXT NOT NULL);";
    if (sqlite3_exec(m_db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        foundation::systemLog("IM local store ERROR: cannot prepare " + path);
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

ImLocalStore::~ImLocalStore()
{
    sqlite3_close(m_db);
}

bool ImLocalStore::setLocalCustomInt(const std::string& msgID, int32_t value)
{
    // msg_id is the primary key, so setting a message's integer again replaces the earlier row.
    LocalStoreStatement statement(m_db, "INSERT OR REPLACE INTO local_ints (msg_id, value) VALUES (?1, ?2)");
    if (!statement)
        return false;
    statement.bindText(1, msgID);
    sqlite3_bind_int(statement.get(), 2, value);
    return sqlite3_step(statement.get()) == SQLITE_DONE;
}

std::map<std::string, int32_t> ImLocalStore::localCustomInts() const
{
    std::map<std::string, int32_t> values;
    LocalStoreStatement statement(m_db, "SELECT msg_id, value FROM local_ints");
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
        values[columnText(statement.get(), 0)] = sqlite3_column_int(statement.get(), 1);
    return values;
}

bool ImLocalStore::insertMessage(const std::string& conversation, const nlohmann::json& message)
{
    LocalStoreStatement statement(m_db, "INSERT INTO local_messages (conversation, body) VALUES (?1, ?2)");
    if (!statement)
        return false;
    statement.bindText(1, conversation);
    statement.bindText(2, message.dump());
    return sqlite3_step(statement.get()) == SQLITE_DONE;
}

std::vector<nlohmann::json> ImLocalStore::messagesOf(const std::string& conversation) const
{
    std::vector<nlohmann::json> messages;
    LocalStoreStatement statement(m_db, "SELECT body FROM local_messages WHERE conversation = ?1 ORDER BY seq");
    if (!statement)
        return messages;
    statement.bindText(1, conversation);
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        // With exceptions turned off, a body that does not parse comes back as a discarded value,
        // which is no object and is passed over.
        nlohmann::json message = nlohmann::json::parse(columnText(statement.get(), 0), nullptr, false);
        if (message.is_object())
            messages.push_back(std::move(message));
    }
    return messages;
}

bool ImLocalStore::removeMessage(const std::string& msgID)
{
    return removeMessagesWhere("$.msgID", msgID);
}

bool ImLocalStore::removeMessagesWithKey(const std::string& localKey)
{
    return removeMessagesWhere("$.localKey", localKey);
}

bool ImLocalStore::removeMessagesWhere(const char* jsonPath, const std::string& value)
{
    // A body without the field extracts as NULL, which equals nothing, so that row stays. Deleting
    // no rows still ends in SQLITE_DONE and returns true.
    LocalStoreStatement statement(m_db, "DELETE FROM local_messages WHERE json_extract(body, ?1) = ?2");
    if (!statement)
        return false;
    statement.bindText(1, jsonPath);
    statement.bindText(2, value);
    return sqlite3_step(statement.get()) == SQLITE_DONE;
}

} // namespace vendors::im
