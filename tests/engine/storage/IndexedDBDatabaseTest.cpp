/*
 * Tests the IndexedDB layer against real SQLite files in a temporary work directory, from opening
 * and versions to stores, indexes and closing. A database object comes from openDatabase or the
 * fixture's open(), and IDBObjectStore then works on its connection. The connections are shared
 * state that outlives the objects: they stay open until close() or closeAll(), which is why tests
 * call closeAll() before they reopen or delete a file.
 */
#include "engine/storage/IndexedDB.h"

#include "engine/storage/IDBTransaction.h"
#include "engine/storage/IndexedDBFixture.h"
#include "engine/storage/IndexedDBStatement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::IndexedDBTest;
using test::successText;

// The field id is the key path of a store that was created without one, so these records suit such
// stores.
IDBRecord player(double id, const std::string& name)
{
    return { { "id", id }, { "name", name } };
}

TEST_F(IndexedDBTest, RecordsSurviveClosingAndReopeningTheFile)
{
    {
        // The block ends the life of the database object, but that alone does not close its
        // connection, so closeAll() below is still needed before the file counts as reopened.
        IndexedDB::OpenedDatabase first = IndexedDB::openDatabase("save", 1);
        ASSERT_TRUE(first.database);
        EXPECT_TRUE(first.upgraded);
        ASSERT_TRUE(first.database->createObjectStore("players", std::nullopt));
        IDBObjectStore store(*first.database, "players");
        EXPECT_EQ(successText(store.add(player(1, "ann"))), "");
        // This record brings a field that the first one lacked. When read back, the first record
        // has null for vip, and true has become 1.
        EXPECT_EQ(successText(store.add({ { "id", 2.0 }, { "name", std::string("bo") }, { "vip", true } })), "");
    }
    // The runtime's stop closes every connection; the next run opens anew.
    IndexedDB::closeAll();
    EXPECT_EQ(IndexedDB::openConnectionCount(), 0u);
    EXPECT_TRUE(fs::is_regular_file(databaseFile("save")));

    IndexedDB::OpenedDatabase second = IndexedDB::openDatabase("save", 1);
    ASSERT_TRUE(second.database);
    // The stored version is already 1, so asking for 1 again is no upgrade.
    EXPECT_FALSE(second.upgraded);
    EXPECT_TRUE(IDBTransaction::objectStore(*second.database, "players"));
    IDBObjectStore store(*second.database, "players");
    EXPECT_EQ(successText(store.openCursor()),
        R"([{"id":1.0,"name":"ann","vip":null},{"id":2.0,"name":"bo","vip":1}])");
}

TEST_F(IndexedDBTest, OpenRaisesALowerStoredVersionOnly)
{
    // A stored version of 0 means that the database is not opened beforehand. Taken as signed
    // 32-bit, 3000000000 would be -1294967296, so a signed comparison would see it as lower than 0
    // and not raise the version in the seventh row.
    const struct {
        uint32_t stored;
        uint32_t requested;
        bool upgraded;
        uint32_t after;
    } rows[] = {
        { 0, 0, false, 0 },
        { 0, 1, true, 1 },
        { 2, 1, false, 2 },
        { 2, 2, false, 2 },
        { 2, 7, true, 7 },
        // Above SQLite's signed range: kept as the same bits, read back equal.
        { 0, 3000000000u, true, 3000000000u },
        { 3000000000u, 3000000000u, false, 3000000000u },
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "stored " << row.stored << ", requested " << row.requested);
        // A name of its own for each row keeps the version stored by one from reaching the next.
        const std::string name = "v" + std::to_string(n++);
        if (row.stored) {
            ObjectRef<IDBDatabase> setUp = open(name, row.stored);
            ASSERT_TRUE(setUp);
        }
        IndexedDB::OpenedDatabase opened = IndexedDB::openDatabase(name, row.requested);
        ASSERT_TRUE(opened.database);
        EXPECT_EQ(opened.upgraded, row.upgraded);
        // The version is read back from the connection itself, so a request for 1 on a stored 2
        // must leave 2 in the file.
        EXPECT_EQ(IndexedDBStatement::getVersion(opened.database->connection()), row.after);
    }
}

TEST_F(IndexedDBTest, DatabaseNamesStayInsideTheDatabaseFolder)
{
    // The names are std::string so that the one with a zero byte keeps its full length of 12. As a
    // C string it would end after "nul" and look like a harmless name.
    const struct {
        std::string name;
        bool opens;
    } rows[] = {
        { "game", true },
        { "with space & 'quote'", true },
        { "", false },
        { "..", false },
        { "../escape", false },
        { "sub/../../escape", false },
        { "../../work/escape", false },
        { std::string("nul\0/../../x", 12), false },
        // A name in a folder that does not exist cannot be opened.
        { "missing/game", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("name " + row.name);
        EXPECT_EQ(static_cast<bool>(IndexedDB::openDatabase(row.name, 1).database), row.opens);
    }
    // Seen from the databases folder, "../escape", "sub/../../escape" and "../../work/escape" all
    // lead to this one place.
    EXPECT_FALSE(fs::exists(m_temp / "work/escape"));
    EXPECT_FALSE(fs::exists(m_temp / "escape"));

    // Deleting refuses the same names: a file beside the folder stays.
    std::ofstream(m_temp / "work/keep") << "x";
    IndexedDB::deleteDatabase("../keep");
    EXPECT_TRUE(fs::exists(m_temp / "work/keep"));
}

TEST_F(IndexedDBTest, DeleteDatabaseRemovesTheFileAndToleratesMissingOnes)
{
    ASSERT_TRUE(open("gone"));
    // The connection is closed first, so the file is deleted while nothing here has it open.
    IndexedDB::closeAll();
    IndexedDB::deleteDatabase("gone");
    EXPECT_FALSE(fs::exists(databaseFile("gone")));
    IndexedDB::deleteDatabase("never-made");
    // Deleting a database, there or not, must leave the folder that holds them.
    EXPECT_TRUE(fs::is_directory(workDirectory() + "databases"));
}

TEST_F(IndexedDBTest, AForeignFileIsNoDatabase)
{
    // This puts a folder where a database file would be, and makes the databases folder that the
    // text file needs as well.
    fs::create_directories(workDirectory() + "databases/folder");
    std::ofstream(databaseFile("text")) << "this is not an SQLite database, just some text that is long enough";
    EXPECT_FALSE(IndexedDB::openDatabase("text", 1).database);
    EXPECT_FALSE(IndexedDB::openDatabase("folder", 1).database);
}

TEST_F(IndexedDBTest, CmpComparesKeysAsBytes)
{
    // Keys are compared as text, so "10" comes before "9", and a key that begins another comes
    // before it. Bytes count as unsigned: 0xC3 is 195 and sorts after z, which is 122, while a
    // signed comparison would turn that row around.
    const struct {
        std::string first;
        std::string second;
        int expected;
    } rows[] = {
        { "abc", "abd", -1 }, { "ab", "abc", -1 }, { "b", "abc", 1 }, { "10", "9", -1 },
        { "same", "same", 0 }, { "", "", 0 }, { "\xC3\xA9", "z", 1 }, { "a", "", 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first + " vs " + row.second);
        EXPECT_EQ(IndexedDB::cmp(row.first, row.second), row.expected);
    }
}

TEST_F(IndexedDBTest, ObjectStoresAndTheirKeyPaths)
{
    ObjectRef<IDBDatabase> database = open("stores");
    ASSERT_TRUE(database);
    EXPECT_TRUE(database->createObjectStore("plain", std::nullopt));
    EXPECT_TRUE(database->createObjectStore("keyed", std::string("uid")));
    // A second creation changes nothing; an empty name or key path makes nothing.
    EXPECT_FALSE(database->createObjectStore("plain", std::string("other")));
    // An empty key path is refused, whereas no key path at all stands for "id".
    EXPECT_FALSE(database->createObjectStore("", std::nullopt));
    EXPECT_FALSE(database->createObjectStore("nokey", std::string("")));

    EXPECT_EQ(IDBObjectStore(*database, "plain").getKeyPath(), "id");
    EXPECT_EQ(IDBObjectStore(*database, "keyed").getKeyPath(), "uid");
    // A store that does not exist answers the default as well, so the key path cannot tell whether
    // a store is there.
    EXPECT_EQ(IDBObjectStore(*database, "missing").getKeyPath(), "id");
    EXPECT_TRUE(IDBTransaction::objectStore(*database, "keyed"));
    // The refused creation must not have left a store behind.
    EXPECT_FALSE(IDBTransaction::objectStore(*database, "nokey"));
    EXPECT_FALSE(IDBTransaction::objectStore(*database, ""));

    IDBObjectStore keyed(*database, "keyed");
    EXPECT_FALSE(keyed.createIndex("byName", "name", false)); // no such column yet
    // Adding a record brings the column name into being, and after that the index that was refused
    // above can be created.
    ASSERT_EQ(successText(keyed.add({ { "uid", std::string("u1") }, { "name", std::string("ann") } })), "");
    EXPECT_TRUE(keyed.createIndex("byName", "name", true));
    // The unique index refuses a second record with the same name.
    EXPECT_TRUE(test::failed(keyed.add({ { "uid", std::string("u2") }, { "name", std::string("ann") } })));
    EXPECT_TRUE(keyed.deleteIndex("byName"));
    // The record that was refused a moment ago now goes in, so it was the index that kept it out.
    EXPECT_EQ(successText(keyed.add({ { "uid", std::string("u2") }, { "name", std::string("ann") } })), "");
    EXPECT_FALSE(IDBObjectStore(*database, "").deleteIndex("byName"));

    EXPECT_TRUE(database->deleteObjectStore("keyed"));
    EXPECT_FALSE(IDBTransaction::objectStore(*database, "keyed"));
    EXPECT_FALSE(database->deleteObjectStore("keyed"));
}

TEST_F(IndexedDBTest, AClosedDatabaseFailsEveryStatement)
{
    ObjectRef<IDBDatabase> database = open("closing");
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->createObjectStore("s", std::nullopt));
    database->close();
    // Closing a second time must do no harm.
    database->close();
    EXPECT_FALSE(database->isOpen());
    IDBObjectStore store(*database, "s");
    // A closed database reports a failure from each of these calls, so a script that still holds
    // it gets an error and not a crash.
    EXPECT_TRUE(test::failed(store.add(player(1, "a"))));
    EXPECT_TRUE(test::failed(store.openCursor()));
    EXPECT_TRUE(test::failed(store.count("")));
    EXPECT_FALSE(IDBTransaction::objectStore(*database, "s"));

    // The stop closes connections of databases that scripts still hold.
    ObjectRef<IDBDatabase> held = open("closing");
    ASSERT_TRUE(held);
    // The object is still referenced here, yet its connection is closed and it has to know that.
    IndexedDB::closeAll();
    EXPECT_FALSE(held->isOpen());
    EXPECT_TRUE(test::failed(IDBObjectStore(*held, "s").openCursor()));
}

TEST_F(IndexedDBTest, ADatabaseObjectThatGoesLeavesItsConnectionOpenUntilTheStop)
{
    // Opening the same name twice gives two connections, not a shared one.
    ObjectRef<IDBDatabase> first = open("a");
    ObjectRef<IDBDatabase> second = open("a");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(IndexedDB::openConnectionCount(), 2u);
    first.reset();
    EXPECT_EQ(IndexedDB::openConnectionCount(), 2u);
    EXPECT_TRUE(second->isOpen());
    second->close();
    // The connection that remains belonged to the object dropped above. No object can close it any
    // more, so it is left to closeAll().
    EXPECT_EQ(IndexedDB::openConnectionCount(), 1u);
    IndexedDB::closeAll();
    EXPECT_EQ(IndexedDB::openConnectionCount(), 0u);
}

} // namespace
} // namespace ostrel
