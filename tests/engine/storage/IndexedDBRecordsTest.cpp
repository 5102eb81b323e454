/*
 * Exercises record operations on SQLite-backed object stores and compares the JSON text they
 * return. SetUp opens one database, and the tests build short-lived IDBObjectStore values on it,
 * so what one call leaves for the next lies in the tables. An operation can end in three ways: no
 * value when nothing ran, a failure, or a success whose text may be empty. The failed helper is
 * false for a result without a value, so calls that run nothing are checked with has_value
 * instead.
 */
#include "engine/storage/IDBObjectStore.h"

#include "engine/storage/IDBTransaction.h"
#include "engine/storage/IndexedDBFixture.h"
#include "engine/storage/IndexedDBStatement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using test::failed;
using test::isJson;
using test::successText;

// One store "s" keyed by "id" in a fresh database.
class IndexedDBRecordsTest : public test::IndexedDBTest {
protected:
    void SetUp() override
    {
        // The base class sets the work directory, so this has to come before the database is
        // opened.
        IndexedDBTest::SetUp();
        database = open("records");
        // open only records a failure and still returns the empty reference; the assertion stops
        // SetUp before it is dereferenced, and gtest then skips the test body.
        ASSERT_TRUE(database);
        // Without a key path the store is keyed by "id", which the records below rely on.
        ASSERT_TRUE(database->createObjectStore("s", std::nullopt));
    }

    // Builds a new object for each call, so a result cannot depend on something an earlier object
    // remembered. With an empty name the operations give no value.
    IDBObjectStore store(const std::string& name = "s") { return IDBObjectStore(*database, name); }
    std::vector<std::string> columns(const std::string& table)
    {
        std::vector<std::string> names;
        (void)IndexedDBStatement::exec(database->connection(), "SELECT name FROM pragma_table_info(?)", { table },
            [&](sqlite3_stmt* row) { names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(row, 0))); });
        return names;
    }
    // The storage class of the column in the only row of the table.
    std::string typeOf(const std::string& column)
    {
        // Stays empty when the table has no row, and each further row would overwrite it, so
        // callers keep exactly one row in "s".
        std::string type;
        (void)IndexedDBStatement::exec(database->connection(), "SELECT typeof(\"" + column + "\") FROM s", {},
            [&](sqlite3_stmt* row) { type = reinterpret_cast<const char*>(sqlite3_column_text(row, 0)); });
        return type;
    }

    // The base TearDown closes the connections while this reference still holds the object, since
    // members are destroyed only after TearDown.
    ObjectRef<IDBDatabase> database;
};

TEST_F(IndexedDBRecordsTest, AddStoresEachStorableMemberAsAColumn)
{
    EXPECT_EQ(successText(store().add({ { "id", 1.0 }, { "name", std::string("a") } })), "");
    EXPECT_EQ(columns("s"), (std::vector<std::string> { "id", "name" }));
    // The same key again fails and adds nothing.
    EXPECT_TRUE(failed(store().add({ { "id", 1.0 }, { "name", std::string("b") }, { "obj", std::monostate {} } })));
    // The refused record brought no new column either.
    EXPECT_EQ(columns("s"), (std::vector<std::string> { "id", "name" }));
    // Unstorable members are skipped; a record of only those makes no row.
    EXPECT_EQ(successText(store().add({ { "id", 2.0 }, { "obj", std::monostate {} } })), "");
    EXPECT_TRUE(failed(store().add({ { "obj", std::monostate {} } })));
    // An empty record and a store without a name run nothing, which differs from failing: the
    // result has no value.
    EXPECT_FALSE(store().add({}).has_value());
    EXPECT_FALSE(store("").add({ { "id", 3.0 } }).has_value());
    // Row 1 still holds "a", not the "b" of the refused record, and row 2 reads null for the name
    // it was never given.
    EXPECT_EQ(successText(store().openCursor()), R"([{"id":1.0,"name":"a"},{"id":2.0,"name":null}])");
}

TEST_F(IndexedDBRecordsTest, ValuesKeepTheirStorageClasses)
{
    // The classes must survive whatever column "v" is declared as: text affinity would turn 1.0
    // into text, and numeric affinity would turn the text "12" into an integer. Reals are written
    // with at most six decimals and at least one, so 0.1234567 gives 0.123457 and 0.0000001 rounds
    // down to 0.0, though the stored value is still a real.
    const struct {
        IDBValue value;
        std::string type;
        std::string text;
    } rows[] = {
        { 1.0, "real", "1.0" },
        { -0.5, "real", "-0.5" },
        { 0.1234567, "real", "0.123457" },
        { 0.0000001, "real", "0.0" },
        { true, "integer", "1" },
        { false, "integer", "0" },
        { std::string("abc"), "text", "\"abc\"" },
        { std::string("12"), "text", "\"12\"" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("type " + row.type + ", text " + row.text);
        // Emptying the store leaves typeOf a single row to read and frees the key 1.0 for the next
        // case.
        ASSERT_TRUE(successText(store().clear()).empty());
        ASSERT_EQ(successText(store().add({ { "id", 1.0 }, { "v", row.value } })), "");
        EXPECT_EQ(typeOf("v"), row.type);
        EXPECT_EQ(successText(store().openKeyCursor("v")), "[{\"v\":" + row.text + "}]");
    }
    // Infinity has no stored form: the record is refused.
    EXPECT_TRUE(failed(store().add({ { "id", 9.0 }, { "v", std::numeric_limits<double>::infinity() } })));
}

TEST_F(IndexedDBRecordsTest, ScriptDataNeverBecomesSql)
{
    // A double quote would end a quoted identifier and a single quote a text literal, so the store
    // name tries both.
    const std::string store1 = "we\"ird'; DROP TABLE s; --";
    ASSERT_TRUE(database->createObjectStore(store1, std::string("k\"ey")));
    IDBObjectStore odd(*database, store1);
    const std::string text = "O'Brien\"); DROP TABLE s; -- \\ \n\t\x01 \xE4\xB8\xAD";
    IDBRecord record { { "k\"ey", std::string("x'1") }, { "col\"umn", text }, { "ok", 2.0 } };
    EXPECT_EQ(successText(odd.add(record)), "");
    EXPECT_EQ(odd.getKeyPath(), "k\"ey");
    std::string row = successText(odd.get("k\"ey", std::string("x'1")));
    EXPECT_TRUE(isJson(row)) << row;
    EXPECT_EQ(row, "{\"k\\\"ey\":\"x'1\",\"col\\\"umn\":\"O'Brien\\\"); DROP TABLE s; -- \\\\ \\n\\t\\u0001 \xE4\xB8\xAD\",\"ok\":2.0}");
    // The store "s" still exists, so neither DROP TABLE text was run, whether it came as a name or
    // as a value.
    EXPECT_TRUE(IDBTransaction::objectStore(*database, "s"));

    // A key that reads like a condition matches nothing.
    EXPECT_EQ(successText(odd.get("k\"ey", std::string("' OR '1'='1"))), "");
    // A count key that is no plain number is refused instead of being run.
    EXPECT_TRUE(failed(store().count("1 OR 1=1")));
    // Placed in a statement as it is, this key would name the column and compare it with itself.
    EXPECT_TRUE(failed(store().count("id")));
    // A column that does not exist is an error, never a text of its name.
    EXPECT_TRUE(failed(store().openKeyCursor("nosuch")));
    // SQLite can read an unknown name in double quotes as a text. The condition would then compare
    // "nosuch" with itself and hold for every row instead of failing.
    EXPECT_TRUE(failed(store().get("nosuch", std::string("nosuch"))));
    EXPECT_TRUE(IDBTransaction::objectStore(*database, "s"));
}

TEST_F(IndexedDBRecordsTest, PutUpdatesAStoredKeyAndAddsOtherwise)
{
    ASSERT_EQ(successText(store().add({ { "id", 1.0 }, { "name", std::string("a") } })), "");
    EXPECT_EQ(successText(store().put("id", { { "id", 1.0 }, { "name", std::string("b") } })), "");
    EXPECT_EQ(successText(store().openCursor()), R"([{"id":1.0,"name":"b"}])");
    // A key that is not stored yet adds the record.
    EXPECT_EQ(successText(store().put("id", { { "id", 2.0 }, { "name", std::string("c") } })), "");
    // An update adds no column: a member the store has none for fails it,
    // and the row keeps what it held.
    EXPECT_TRUE(failed(store().put("id", { { "id", 1.0 }, { "name", std::string("d") }, { "level", 3.0 } })));
    // The failed update did not leave "level" behind.
    EXPECT_EQ(columns("s"), (std::vector<std::string> { "id", "name" }));
    // Only the key: the row already holds it, nothing changes.
    EXPECT_EQ(successText(store().put("id", { { "id", 2.0 } })), "");
    // Row 1 kept "b" although the failed update also carried the name "d", so an update applies as
    // a whole or not at all.
    EXPECT_EQ(successText(store().openCursor()), R"([{"id":1.0,"name":"b"},{"id":2.0,"name":"c"}])");
    // Once a record has added the column, updates may set it.
    ASSERT_EQ(successText(store().add({ { "id", 3.0 }, { "level", 1.0 } })), "");
    EXPECT_EQ(successText(store().put("id", { { "id", 1.0 }, { "level", 3.0 } })), "");
    // Row 2 was stored before the column existed and was not updated since, so it reads null; row
    // 1 has the 3.0 from put and row 3 the 1.0 it was added with.
    EXPECT_EQ(successText(store().openKeyCursor("level")), R"([{"level":3.0},{"level":null},{"level":1.0}])");
    EXPECT_FALSE(store("").put("id", { { "id", 1.0 } }).has_value());
}

TEST_F(IndexedDBRecordsTest, PutOfAnEmptyTextKeyAddsTheRecord)
{
    ASSERT_TRUE(database->createObjectStore("named", std::nullopt));
    IDBObjectStore named(*database, "named");
    EXPECT_EQ(successText(named.put("id", { { "id", std::string() }, { "n", 1.0 } })), "");
    // An empty text looks no row up, so the second put is an add that meets
    // the stored key.
    EXPECT_TRUE(failed(named.put("id", { { "id", std::string() }, { "n", 2.0 } })));
    // The value is still 1.0: had the second put run as an update, it would be 2.0.
    EXPECT_EQ(successText(named.openCursor()), R"([{"id":"","n":1.0}])");
}

TEST_F(IndexedDBRecordsTest, GetFindsTextKeysOnly)
{
    ASSERT_TRUE(database->createObjectStore("named", std::nullopt));
    IDBObjectStore named(*database, "named");
    ASSERT_EQ(successText(named.add({ { "id", std::string("k") }, { "n", 1.0 }, { "team", std::string("red") } })), "");
    ASSERT_EQ(successText(named.add({ { "id", std::string("m") }, { "team", std::string("red") } })), "");
    ASSERT_EQ(successText(named.add({ { "id", std::string("o") }, { "team", std::string("blue") } })), "");
    ASSERT_EQ(successText(store().add({ { "id", 1.0 } })), "");
    // An expected empty text means success without a match, as for the key "other". An absent key,
    // an empty key, an empty key path and a missing store are failures instead.
    const struct {
        std::string store;
        std::string keyPath;
        std::optional<std::string> key;
        std::optional<std::string> expected; // none: fails
    } rows[] = {
        { "named", "id", "k", R"({"id":"k","n":1.0,"team":"red"})" },
        { "named", "id", "other", "" },
        { "named", "id", std::nullopt, std::nullopt },
        { "named", "", "k", std::nullopt },
        // Numbers are stored as numbers, so their text finds nothing.
        { "s", "id", "1", "" },
        { "missing", "id", "k", std::nullopt },
        // Every row that holds the key, one text after the other.
        { "named", "team", "red", R"({"id":"k","n":1.0,"team":"red"}{"id":"m","n":null,"team":"red"})" },
        { "named", "id", "", std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.store + "/" + row.keyPath + "/" + row.key.value_or("<none>"));
        std::optional<IDBResult> result = IDBObjectStore(*database, row.store).get(row.keyPath, row.key);
        // Even the missing store must give a result here, since its name is not empty; the
        // dereferences below depend on it.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->success, row.expected.has_value());
        if (row.expected) {
            EXPECT_EQ(result->text, *row.expected);
        }
    }
}

TEST_F(IndexedDBRecordsTest, DeleteUsesThePrimaryKeyColumn)
{
    // deleteKey is given a value but no column name, so it has to take the column from the table;
    // a key path other than "id" shows that no fixed name is used.
    ASSERT_TRUE(database->createObjectStore("keyed", std::string("uid")));
    IDBObjectStore keyed(*database, "keyed");
    ASSERT_EQ(successText(keyed.add({ { "uid", std::string("a") } })), "");
    ASSERT_EQ(successText(keyed.add({ { "uid", std::string("b") } })), "");
    ASSERT_EQ(successText(store().add({ { "id", 1.0 } })), "");
    // true is stored as the number 1, so it clashes with the key 1.
    EXPECT_TRUE(failed(store().add({ { "id", true } })));

    EXPECT_EQ(successText(keyed.deleteKey(std::string("a"))), "");
    // Deleting a key that is already gone succeeds.
    EXPECT_EQ(successText(keyed.deleteKey(std::string("a"))), "");
    EXPECT_EQ(successText(keyed.openCursor()), R"([{"uid":"b"}])");
    // true is compared as 1 and so removes the row stored under 1.0.
    EXPECT_EQ(successText(store().deleteKey(true)), "");
    EXPECT_EQ(successText(store().openCursor()), "[]");
    // A value with no stored form cannot be a key, so this fails rather than matching nothing.
    EXPECT_TRUE(failed(store().deleteKey(std::monostate {})));
    EXPECT_TRUE(failed(IDBObjectStore(*database, "missing").deleteKey(1.0)));
}

TEST_F(IndexedDBRecordsTest, CountAllOrByNumericId)
{
    for (double id : { 1.0, 2.0, 5.0 })
        ASSERT_EQ(successText(store().add({ { "id", id } })), "");
    // The whole key must read as one number, with blanks around it allowed: " 5 " and "5.0" both
    // find the id 5.0, and "1e0" finds 1.0. "5x" and "1e" fail instead of being cut down to 5 and
    // 1. The empty key counts all three rows.
    const struct {
        std::string key;
        std::optional<int64_t> expected; // none: fails
    } rows[] = {
        { "", 3 }, { "5", 1 }, { " 5 ", 1 }, { "5.0", 1 }, { "-5", 0 }, { "1e0", 1 }, { "7", 0 },
        { "undefined", std::nullopt }, { "5x", std::nullopt }, { ".", std::nullopt }, { "1e", std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("key '" + row.key + "'");
        std::optional<IDBResult> result = store().count(row.key);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->success, row.expected.has_value());
        if (row.expected) {
            // A count travels in its own field, marked by isCount; successText would reject such a
            // result.
            EXPECT_TRUE(result->isCount);
            EXPECT_EQ(result->count, *row.expected);
        }
    }
    EXPECT_TRUE(failed(IDBObjectStore(*database, "missing").count("")));
}

TEST_F(IndexedDBRecordsTest, ClearKeepsTheStoreUsable)
{
    ASSERT_EQ(successText(store().add({ { "id", 1.0 }, { "name", std::string("a") } })), "");
    EXPECT_EQ(successText(store().clear()), "");
    // clear empties the table without dropping it, so the store is still found, keeps its key
    // path, and takes the key 1.0 again.
    EXPECT_TRUE(IDBTransaction::objectStore(*database, "s"));
    EXPECT_EQ(successText(store().openCursor()), "[]");
    EXPECT_EQ(successText(store().add({ { "id", 1.0 }, { "name", std::string("again") } })), "");
    EXPECT_EQ(store().getKeyPath(), "id");
    EXPECT_TRUE(failed(IDBObjectStore(*database, "missing").clear()));
    EXPECT_FALSE(store("").clear().has_value());
}

TEST_F(IndexedDBRecordsTest, CursorsListRowsAsJsonArrays)
{
    // A store without rows gives an empty array, not an empty text.
    EXPECT_EQ(successText(store().openCursor()), "[]");
    ASSERT_EQ(successText(store().add({ { "id", 1.0 }, { "name", std::string("a") } })), "");
    ASSERT_EQ(successText(store().add({ { "id", 2.0 }, { "name", std::string("b\"") } })), "");
    EXPECT_EQ(successText(store().openKeyCursor("id")), R"([{"id":1.0},{"id":2.0}])");
    // An empty key path lists whole records, as openCursor does.
    EXPECT_EQ(successText(store().openKeyCursor("")), R"([{"id":1.0,"name":"a"},{"id":2.0,"name":"b\""}])");
    // The text "undefined" gets no special meaning: it names a column the store does not have, so
    // the call fails.
    EXPECT_TRUE(failed(store().openKeyCursor("undefined")));
    EXPECT_TRUE(failed(IDBObjectStore(*database, "missing").openCursor()));
    EXPECT_FALSE(store("").openCursor().has_value());
}

} // namespace
} // namespace ostrel
