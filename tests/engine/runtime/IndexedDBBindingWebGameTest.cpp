/*
 * Runs game scripts against the engine's IndexedDB class and compares the lines they log, in
 * order, with the expected text. The fixture puts the class on the fake native object and gives
 * the databases a temporary work directory. A test passes its script to run(), which pumps
 * completions and timers and returns what was logged, so the text shows both results and event
 * order. Script globals survive between runs, so a later script can reuse a database opened
 * earlier. The disk-failure test depends on this: it opens first, limits the file second and
 * writes last.
 */
#include "engine/storage/IndexedDBBinding.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/files/FileUtils.h"
#include "engine/runtime/WebGameTestSupport.h"
#include "engine/storage/IndexedDB.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace ostrel::testing {
namespace {

// The browser environment over the fake native object, with the engine's real
// indexedDB class put on it, the task system's completions and a work
// directory of its own.
class IndexedDBWebGameTest : public WebGameTest {
protected:
    // A failed ASSERT returns from here at once, so the script environment is not built when the
    // task system does not start.
    void SetUp() override
    {
        // Set before a script can open a database, so that the files land in this test's folder.
        FileUtils::shared().setWorkDirectory(m_folder.path().string() + "/work");
        ASSERT_TRUE(m_tasks.start());
        WebGameTest::SetUp();
        // String() keeps undefined and null visible in the log; join() alone would turn them into
        // empty text.
        eval("var out = []; function log(line) { out.push(String(line)); }");
    }
    void TearDown() override
    {
        // Background tasks end before the connections are closed and the script environment goes.
        // The work directory is reset last, after everything that may still use its path.
        AsyncTaskSystem::shutdown();
        IndexedDB::closeAll();
        WebGameTest::TearDown();
        FileUtils::shared().reset();
    }

    // The change is made natively, by registering the class on ostrel_native, so the script handed
    // back has nothing to do.
    std::string adjustments() const override
    {
        JSGlobalContextRef context = engine.globalContext();
        JSValueRef fake = getScriptProperty(context, JSContextGetGlobalObject(context), "ostrel_native");
        // JavaScriptCore's value reference is a const pointer and its object reference a plain one
        // to the same type. The cast holds because ostrel_native is an object.
        kIndexedDBClass.registerOn(context, const_cast<JSObjectRef>(fake));
        return "undefined";
    }

    // Runs the script, then frames of completions and timers; gives the lines
    // logged.
    std::string run(const std::string& script)
    {
        eval(script);
        // Handlers issue further requests, as the delete that starts a count does, so one pass may
        // not be enough. Lines logged after the twelfth pass would show up in the next run's text.
        for (int frame = 0; frame < 12; ++frame) {
            m_tasks.runCompletions();
            eval("runTimers()");
        }
        // The text is taken before the log is emptied, and as the last expression it becomes
        // eval's result.
        return eval("var text = out.join('\\n'); out = []; text");
    }

    // Declared before the task system, so the folder is destroyed after it.
    TestFolder m_folder;
    AsyncTaskSystem m_tasks;
};

TEST_F(IndexedDBWebGameTest, AGameStoresAndReadsRecordsThroughRequests)
{
    // The record without its key is refused without a success line, which is why the count is 2:
    // ann and bo. An index past the end of the store names gives an empty string, and a store
    // outside the transaction gives null. One cursor handler serves the whole walk: continue()
    // fires it again, and a null result ends it.
    EXPECT_EQ(run(R"JS(
        var request = indexedDB.open('webgame', 1);
        request.onupgradeneeded = function (event) {
            var db = event.target.result;
            log('upgrade ' + db.name + ' v' + db.version + ' ' + event.target.transaction.mode +
                ' has players ' + db.objectStoreNames.contains('players'));
            var players = db.createObjectStore('players', { keyPath: 'id' });
            players.add({ id: 1, name: 'ann' }).onsuccess = function () { log('added 1'); };
            players.add({ name: 'no key' }).onsuccess = function () { log('unexpected'); };
            players.put({ id: 2, name: 'bo' });
            db.createObjectStore('saves', { keyPath: 'slot' }).add({ slot: 'a', data: 'x' });
        };
        request.onsuccess = function (event) {
            var db = event.target.result;
            log('open ' + event.target.readyState + ' stores ' + db.objectStoreNames.length + ' ' +
                JSON.stringify(db.objectStoreNames.item(5)) + ' ' + db.objectStoreNames.contains('saves'));
            var tx = db.transaction(['players', 'saves'], 'readwrite');
            log('outside the transaction ' + tx.objectStore('other') + ', same object ' +
                (tx.objectStore('players') === tx.objectStore('players')));
            var players = tx.objectStore('players');
            players.count().onsuccess = function (e) { log('count ' + e.target.result); };
            players.getAll().onsuccess = function (e) { log('all ' + JSON.stringify(e.target.result)); };
            players.getAllKeys().onsuccess = function (e) { log('keys ' + JSON.stringify(e.target.result)); };
            tx.objectStore('saves').get('a').onsuccess = function (e) { log('save ' + JSON.stringify(e.target.result)); };
            tx.objectStore('saves').get('b').onsuccess = function (e) { log('no save ' + e.target.result); };
            players.add({ id: 1, name: 'again' }).onerror = function (e) { log('duplicate code ' + e.target.error.code); };
            players.openCursor().onsuccess = function (e) {
                var cursor = e.target.result;
                if (!cursor) { log('cursor end'); return; }
                log('cursor ' + cursor.key + ' ' + cursor.value.name);
                cursor.continue();
            };
        };
    )JS"),
        "upgrade webgame v1 versionchange has players false\n"
        "open done stores 2 \"\" true\n"
        "outside the transaction null, same object true\n"
        // Posted from the upgrade, so after the open's own success.
        "added 1\n"
        "count 2\n"
        "all [{\"id\":1,\"name\":\"ann\"},{\"id\":2,\"name\":\"bo\"}]\n"
        "keys [1,2]\n"
        "save {\"slot\":\"a\",\"data\":\"x\"}\n"
        "no save undefined\n"
        "duplicate code 0\n"
        "cursor 1 ann\n"
        "cursor 2 bo\n"
        "cursor end");

    // A later open finds the stores without an upgrade.
    EXPECT_EQ(run(R"JS(
        var again = indexedDB.open('webgame', 1);
        again.onupgradeneeded = function () { log('unexpected upgrade'); };
        again.onsuccess = function (event) {
            var db = event.target.result;
            var store = db.transaction('players').objectStore('players');
            store.delete(2).onsuccess = function () {
                store.count().onsuccess = function (e) { log('after delete ' + e.target.result); };
            };
            log('cmp ' + indexedDB.cmp('10', '9'));
        };
    )JS"),
        "cmp -1\nafter delete 1");
}

// A disk that takes nothing more: every open connection may not grow its file.
void fillTheDisk()
{
    size_t found = 0;
    // Ids are probed upwards from 1, and those without a connection are skipped. The search ends
    // when as many are found as are open; the bound of 1000 keeps a wrong count from looping
    // forever.
    for (uint64_t id = 1; found < IndexedDB::openConnectionCount() && id < 1000; ++id) {
        if (sqlite3* connection = IndexedDB::connection(id)) {
            ++found;
            // SQLite does not lower the limit below the file's present size, so a limit of 1
            // freezes the file as it is. Existing records stay readable, and a small write could
            // still fit into free room.
            ASSERT_EQ(sqlite3_exec(connection, "PRAGMA max_page_count = 1;", nullptr, nullptr, nullptr), SQLITE_OK);
        }
    }
}

// A write the disk refuses fires the request's error, then its transaction's
// error and abort, and the stored records stay as they were; a database file
// that cannot be opened fails the open with an error, never a success.
TEST_F(IndexedDBWebGameTest, WritesTheDiskRefusesFireErrorsAndAbortTheirTransaction)
{
    // The record stored during the upgrade is the one checked at the end, and db stays a global
    // for the scripts that follow.
    EXPECT_EQ(run(R"JS(
        var db;
        var opening = indexedDB.open('full', 1);
        opening.onupgradeneeded = function (event) {
            event.target.result.createObjectStore('saves', { keyPath: 'slot' }).put({ slot: 'a', data: 'old' });
        };
        opening.onsuccess = function (event) { db = event.target.result; log('open'); };
    )JS"),
        "open");
    fillTheDisk();
    // A folder now sits at the path of the database to be opened, and SQLite cannot open a folder
    // as a file.
    std::filesystem::create_directories(IndexedDB::databaseFolder() + "taken");
    // The join gives 19999 copies of four characters, 79996 in total, too much for the free room
    // in the pages the file already has.
    EXPECT_EQ(run(R"JS(
        var tx = db.transaction(['saves'], 'readwrite');
        tx.onerror = function (e) { log('transaction error ' + (e.target === tx) + ' ' + (tx.error !== null)); };
        tx.onabort = function () { log('transaction abort'); };
        var putting = tx.objectStore('saves').put({ slot: 'b', data: new Array(20000).join('big ') });
        putting.onsuccess = function () { log('unexpected success'); };
        putting.onerror = function (e) { log('put error ' + e.target.readyState); };
    )JS"),
        "put error done\ntransaction error true true\ntransaction abort");
    // The first database is read through its old connection, which shows that the abort left it
    // usable and slot b unwritten.
    EXPECT_EQ(run(R"JS(
        var blocked = indexedDB.open('taken', 1);
        blocked.onupgradeneeded = function () { log('unexpected upgrade'); };
        blocked.onsuccess = function (e) { log('unexpected success ' + e.target.result); };
        blocked.onerror = function (e) { log('open error ' + (e.target.result === undefined)); };
        db.transaction('saves').objectStore('saves').getAll().onsuccess = function (e) {
            log('kept ' + JSON.stringify(e.target.result));
        };
    )JS"),
        "open error true\nkept [{\"slot\":\"a\",\"data\":\"old\"}]");
}

} // namespace
} // namespace ostrel::testing
