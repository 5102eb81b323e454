/*
 * Checks the SQLite store behind the LocalStorage interface, both through its own calls and by
 * looking at the file from outside. Tests open a store with openDatabase, change items, and then
 * compare with a direct SQLite read, the file's size or the log. Errors do not reach the caller: a
 * database that cannot be opened or a statement that fails leaves a log message, and reads then
 * report the item as missing.
 */
#include "engine/storage/SqliteStorage.h"

#include "engine/storage/SqliteHandles.h"
#include "engine/storage/StorageFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::listedKeys;

// The rows of the database file's table, read with SQLite directly.
std::map<std::string, std::string> tableRows(const std::string& path)
{
    std::map<std::string, std::string> rows;
    sqlite3* raw = nullptr;
    // Read-only mode does not create a missing file, so a wrong path fails here instead of looking
    // like an empty database.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
    // SQLite usually hands out a handle even when opening fails, so it gets an owner before
    // anything else can happen.
    SqliteConnection connection(raw);
    sqlite3_stmt* rawStatement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw, "SELECT key, value FROM data", -1, &rawStatement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    // Declared after the connection and so destroyed before it; sqlite3_close refuses a connection
    // that still has open statements.
    SqliteStatement statement(rawStatement);
    // A failed prepare leaves the statement null; the loop is then skipped and the map stays
    // empty, with the failure already recorded.
    while (statement && sqlite3_step(rawStatement) == SQLITE_ROW) {
        auto text = [&](int column) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(rawStatement, column)),
                sqlite3_column_bytes(rawStatement, column));
        };
        rows[text(0)] = text(1);
    }
    return rows;
}

using SqliteStorageTest = test::StorageTest;

TEST_F(SqliteStorageTest, StoresReplacesRemovesAndClearsItems)
{
    LocalStorage& storage = openDatabase("storage/game.db");
    // Opening alone creates the "storage" folder and the file, before any item is set.
    ASSERT_TRUE(fs::is_regular_file(workDirectory() + "storage/game.db"));

    storage.setItem("level", "1");
    storage.setItem("name", "Ada");
    storage.setItem("level", "2");
    EXPECT_EQ(storage.getItem("level"), "2");
    EXPECT_EQ(storage.getItem("name"), "Ada");
    EXPECT_EQ(storage.getItem("never set"), std::nullopt);
    storage.setItem("empty", "");
    EXPECT_EQ(storage.getItem("empty"), "") << "an empty value is stored, not missing";

    // No real size is negative, so a value that was never filled in would show.
    long long currentSize = -1;
    std::vector<std::string> keys = listedKeys(storage.getItemKeyList(), &currentSize);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string> { "empty", "level", "name" }));
    // The size is in whole KiB, rounded down: a file of 12288 bytes counts as 12.
    EXPECT_EQ(currentSize, static_cast<long long>(fs::file_size(workDirectory() + "storage/game.db") / 1024));

    storage.removeItem("level");
    // Removing an unknown key is no error, which the log check at the end confirms.
    storage.removeItem("not there");
    EXPECT_EQ(storage.getItem("level"), std::nullopt);
    EXPECT_EQ(storage.getItem("name"), "Ada");

    storage.clear();
    EXPECT_TRUE(listedKeys(storage.getItemKeyList()).empty());
    EXPECT_EQ(storage.getItem("name"), std::nullopt);
    EXPECT_FALSE(logged("ERROR")) << "no statement may fail on the way";
}

TEST_F(SqliteStorageTest, ItemsOutliveCloseAndReopenInTheStoredTableLayout)
{
    openDatabase("game.db").setItem("score", "{\"best\":42}");
    // Closed first, so that the direct read depends on what reached the file and not on the open
    // store.
    LocalStorage::close();

    EXPECT_EQ(tableRows(workDirectory() + "game.db"), (std::map<std::string, std::string> { { "score", "{\"best\":42}" } }));
    EXPECT_EQ(openDatabase("game.db").getItem("score"), "{\"best\":42}");
}

TEST_F(SqliteStorageTest, ReadsADatabaseWrittenByAnEarlierVersion)
{
    // A file as earlier builds left it: the same table, written by plain SQL.
    fs::create_directories(workDirectory());
    {
        // The block closes this connection before the store opens the same file.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((workDirectory() + "old.db").c_str(), &raw), SQLITE_OK);
        SqliteConnection connection(raw);
        // Two single quotes in SQL stand for one, so the first key is the text it's, as read back
        // below.
        ASSERT_EQ(sqlite3_exec(raw,
                      "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY, value TEXT);"
                      "INSERT INTO data values('it''s', 'kept');"
                      "INSERT INTO data values('雪', '☃ 😀');"
                      "INSERT INTO data values('nothing', NULL);",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    LocalStorage& storage = openDatabase("old.db");
    EXPECT_EQ(storage.getItem("it's"), "kept");
    // These are the UTF-8 bytes of the key and value inserted above.
    EXPECT_EQ(storage.getItem("\xe9\x9b\xaa"), "\xe2\x98\x83 \xf0\x9f\x98\x80");
    EXPECT_EQ(storage.getItem("nothing"), std::nullopt) << "a NULL value reads as missing";
    // The key already has a row, although it reads as missing, so the write must replace that row;
    // a plain insert would clash with the primary key.
    storage.setItem("nothing", "now");
    EXPECT_EQ(storage.getItem("nothing"), "now");
}

TEST_F(SqliteStorageTest, DatabaseThatCannotBeOpenedKeepsNothing)
{
    // A file where the database's folder should be: the folder cannot be
    // made, so the database cannot be opened.
    foundation::test::writeTextFile(workDirectory() + "blocker", "not a folder");
    LocalStorage& storage = openDatabase("blocker/game.db");

    EXPECT_TRUE(logged("ERROR:sqlite3_open fail,dbName:" + workDirectory() + "blocker/game.db"));
    // Each call must stay harmless without a connection: writes are dropped, reads find nothing,
    // and the key list is an empty text.
    storage.setItem("key", "value");
    EXPECT_EQ(storage.getItem("key"), std::nullopt);
    EXPECT_EQ(storage.getItemKeyList(), "");
    storage.removeItem("key");
    storage.clear();
}

TEST_F(SqliteStorageTest, FileThatIsNotADatabaseLogsEveryFailedStatement)
{
    // SQLite does not read the file's header on opening, so the damage first shows when the store
    // creates its table.
    foundation::test::writeTextFile(workDirectory() + "broken.db", std::string(4096, 'x'));
    LocalStorage& storage = openDatabase("broken.db");
    EXPECT_TRUE(logged("ERROR:SqliteStorage::execSql fail,errCode:26, errMsg:file is not a database, sql:CREATE TABLE"));

    // The failed CREATE TABLE logged the same code, so only an empty log proves that the write
    // reports its own error.
    m_log.clear();
    storage.setItem("key", "value");
    EXPECT_TRUE(logged("ERROR:SqliteStorage::execSql fail,errCode:26")) << "the failed write is reported";
    EXPECT_EQ(storage.getItem("key"), std::nullopt);
    EXPECT_TRUE(listedKeys(storage.getItemKeyList()).empty());
    EXPECT_EQ(foundation::test::readTextFile(workDirectory() + "broken.db"), std::string(4096, 'x'))
        << "the file is left as it was";
}

TEST_F(SqliteStorageTest, CurrentSizeIsTwoWhenTheFileCannotBeStated)
{
    LocalStorage& storage = openDatabase("gone.db");
    storage.setItem("key", "value");
    // SQLite keeps working on the unlinked file; only its status is gone.
    fs::remove(workDirectory() + "gone.db");
    long long currentSize = -1;
    EXPECT_EQ(listedKeys(storage.getItemKeyList(), &currentSize), std::vector<std::string> { "key" });
    // The key is still listed through the open connection, while the size, which needs the file's
    // path, falls back to the fixed value.
    EXPECT_EQ(currentSize, SqliteStorage::kUnknownSizeKiB);
}

} // namespace
} // namespace ostrel
