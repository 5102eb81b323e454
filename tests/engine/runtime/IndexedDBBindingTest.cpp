/*
 * Runs scripts against ostrel_native.indexedDB and compares the exact text they log, then looks at
 * the database files and the connection count from the native side. Store calls return at once and
 * their results wait in the task system, so run() evaluates a script, pumps completions for a few
 * frames and puts "--" between the two parts of the log. A script gets its database handle in the
 * open callbacks and makes its store calls on that. stopRun() and startRun() replace the script
 * context while the files stay, which is how a test sees what lasts from one run to the next.
 */
#include "engine/storage/IndexedDBBinding.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/files/FileUtils.h"
#include "engine/runtime/ScriptEngineTestSupport.h"
#include "engine/storage/IndexedDB.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// JavaScriptCore exports this function but keeps it out of its public headers, hence the
// declaration here. It collects before it returns, which the object count read right after it
// relies on.
extern "C" JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef);

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;

// Helpers every script below uses: log() collects lines, cb(tag) makes a
// callbacks object that logs what it hears.
constexpr const char* kPrelude = R"JS(
var out = [];
function log(line) { out.push(String(line)); }
var idb = ostrel_native.indexedDB;
function show(value) { return typeof value === 'string' ? "'" + value + "'" : typeof value + ' ' + value; }
function cb(tag) {
    return {
        onSuccess: function (result) { log(tag + ' success ' + show(result)); },
        onError: function (error) { log(tag + ' error ' + show(error)); },
        onUpgradeNeeded: function () { log(tag + ' upgrade'); }
    };
}
)JS";

// A script engine with ostrel_native, the task system's completion queue and a
// work directory of its own.
class IndexedDBBindingTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        // Has to come before a script opens a database, because the files go to the databases
        // folder under this directory.
        FileUtils::shared().setWorkDirectory(m_folder.path().string() + "/work");
        ASSERT_TRUE(m_tasks.start());
        startRun();
    }
    void TearDown() override
    {
        // Queued results are dropped first, so none is left to call back into a database or script
        // engine that the next lines take down. The FileUtils object is shared by the process, so
        // its work directory is reset for whichever test follows.
        AsyncTaskSystem::shutdown();
        IndexedDB::closeAll();
        ScriptEngineTest::TearDown();
        FileUtils::shared().reset();
    }

    // A fresh script context, as a new run of the game has.
    void startRun()
    {
        engine.init();
        // The helpers live in the script context, so a new one needs them again. It also starts
        // with an empty log and without the variables of the run before.
        eval(kPrelude);
    }
    // The runtime's stop: queued results are dropped and databases closed.
    void stopRun()
    {
        AsyncTaskSystem::shutdown();
        IndexedDB::closeAll();
        engine.shutdown();
        // Started again so that a following startRun() can receive results and TearDown() finds
        // the same situation as after SetUp().
        ASSERT_TRUE(m_tasks.start());
    }

    // The lines logged so far, one per line, and forgets them.
    std::string takeLog() { return eval("var text = out.join('\\n'); out = []; text"); }
    // Runs the script, then a few frames' completions; gives what was logged
    // while the script ran, "--", and what was logged in the frames.
    std::string run(const std::string& script)
    {
        eval(script);
        // The log is taken before any completion runs, which is what separates direct output from
        // callbacks. A script that logs 'a' and whose callback logs 'b' gives "a\n--\nb"; one that
        // logs nothing itself gives text that begins with "\n--\n".
        std::string during = takeLog();
        // Several rounds, because a callback may queue more work: the success of an open makes
        // store calls whose own results may come out in a later round.
        for (int frame = 0; frame < 4; ++frame)
            m_tasks.runCompletions();
        return during + "\n--\n" + takeLog();
    }

    fs::path databasesFolder() const { return m_folder.path() / "work/databases"; }

    // Declared before m_tasks and therefore destroyed after it, so the folder outlives the task
    // system.
    TestFolder m_folder;
    AsyncTaskSystem m_tasks;
};

TEST_F(IndexedDBBindingTest, OpenReportsInALaterFrameUpgradingFirst)
{
    // "returned" stands before the "--", which shows that open() calls nothing back while the
    // script runs. The store is missing when the upgrade starts and present at success, and both
    // callbacks get the same handle object, so properties or references kept from the upgrade stay
    // good.
    EXPECT_EQ(run(R"JS(
        var first;
        idb.open('game', 2, {
            onUpgradeNeeded: function (db) {
                first = db;
                log('upgrade ' + db.trans_objectStore('players'));
                db.db_createObjectStore('players', { keyPath: 'uid', autoIncrement: true });
            },
            onSuccess: function (db) {
                log('success same=' + (db === first) + ' store=' + db.trans_objectStore('players') + ' key=' + db.store_getKeyPath('players'));
            },
            onError: function (e) { log('error ' + e); }
        });
        log('returned');
    )JS"),
        "returned\n--\nupgrade false\nsuccess same=true store=true key=uid");

    // The same or a lower version opens without an upgrade.
    EXPECT_EQ(run("idb.open('game', 2, cb('same')); idb.open('game', 1, cb('lower')); idb.open('game', 3, cb('higher'));"),
        "\n--\nsame success object [object indexedDB]\nlower success object [object indexedDB]\n"
        "higher upgrade\nhigher success object [object indexedDB]");
    // Version 0 of a new database: success only.
    EXPECT_EQ(run("idb.open('fresh', 0, cb('zero'));"), "\n--\nzero success object [object indexedDB]");
}

TEST_F(IndexedDBBindingTest, RecordsWrittenInOneRunAreReadInTheNext)
{
    // The store is created without a key path and reports 'id'. That line comes first because
    // store_getKeyPath() answers directly, while the other calls report later, in the order they
    // were made. The second add repeats id 1 and fails; the put then changes record 1 from ann to
    // anna, so the count is 2, for ids 1 and 2.
    EXPECT_EQ(run(R"JS(
        idb.open('save', 1, {
            onUpgradeNeeded: function (db) { db.db_createObjectStore('players', {}); },
            onSuccess: function (db) {
                db.store_add('players', cb('add'), { id: 1, name: 'ann', vip: true, pet: null, bag: { a: 1 } }, 'ignored');
                db.store_add('players', cb('add same key'), { id: 1, name: 'x' });
                db.store_add('players', cb('add quotes'), { id: 2, name: "O'Brien \"q\"" });
                db.store_put('players', cb('put'), 'id', { id: 1, name: 'anna' });
                db.store_count('players', cb('count'), '');
                log('key path ' + db.store_getKeyPath('players'));
            }
        });
    )JS"),
        "\n--\nkey path id\nadd success ''\nadd same key error boolean false\nadd quotes success ''\n"
        "put success ''\ncount success number 2");
    // Closing everything here makes the next run read from the file, not from a connection that is
    // still open.
    stopRun();
    EXPECT_EQ(IndexedDB::openConnectionCount(), 0u);
    EXPECT_TRUE(fs::is_regular_file(databasesFolder() / "save"));

    startRun();
    // The version is the stored one, so no upgrade may run. Values come back changed: numbers as
    // 1.0, true as 1, and a member the second record never had as null, while the null `pet` and
    // the object `bag` of the first record are absent. Looking up the number 1 with store_get
    // fails although record 1 exists, whereas the text 'anna' is found. store_delete does take the
    // number 2, so the count for key '2' afterwards is 0.
    EXPECT_EQ(run(R"JS(
        idb.open('save', 1, {
            onUpgradeNeeded: function () { log('unexpected upgrade'); },
            onSuccess: function (db) {
                db.store_openCursor('players', {
                    onSuccess: function (text) {
                        var rows = JSON.parse(text);
                        log(text);
                        log(rows.length + ' rows, second name ' + rows[1].name);
                    }
                });
                db.store_openKeyCursor('players', cb('keys'), 'id');
                db.store_get('players', cb('get number'), 'id', 1);
                db.store_get('players', cb('get text'), 'name', 'anna');
                db.store_delete('players', cb('delete'), 2);
                db.store_count('players', cb('count 2'), '2');
            }
        });
    )JS"),
        "\n--\n"
        R"([{"id":1.0,"name":"anna","vip":1},{"id":2.0,"name":"O'Brien \"q\"","vip":null}])"
        "\n2 rows, second name O'Brien \"q\"\n"
        R"(keys success '[{"id":1.0},{"id":2.0}]')"
        "\nget number error boolean false\n"
        R"(get text success '{"id":1.0,"name":"anna","vip":1}')"
        "\ndelete success ''\ncount 2 success number 0");
}

TEST_F(IndexedDBBindingTest, StoreFunctionsFollowTheCallbacksConvention)
{
    // A key path that is not text, here the number 5, falls back to 'id', and a store that does
    // not exist also reports 'id'. The answer is therefore no proof that a store exists.
    EXPECT_EQ(run(R"JS(
        var db;
        idb.open('calls', 1, {
            onUpgradeNeeded: function (d) {
                d.db_createObjectStore('s');
                d.db_createObjectStore('numeric', { keyPath: 5 });
                d.db_createObjectStore('named', { keyPath: 'name', autoIncrement: true });
            },
            onSuccess: function (d) {
                db = d;
                log(d.store_getKeyPath('numeric') + ' ' + d.store_getKeyPath('named') + ' ' + d.store_getKeyPath('missing'));
            }
        });
    )JS"),
        "\n--\nid name id");
    // No new run is started in between, so `db` is still the handle kept by the script above. The
    // count of 1 is the record added with null callbacks; the calls with an empty store name or an
    // empty record added nothing and logged nothing. That count holds although clear, delete and
    // close follow in the same script, so the work keeps the order of the calls and just the
    // reports wait. The put fails on `extra`, a member the stored record did not have. Clearing
    // keeps the store usable, deleting does not, and a second close does no harm.
    EXPECT_EQ(run(R"JS(
        db.store_add('s', null, { id: 1 });                 // runs, reports to no one
        db.store_add('', cb('empty store'), { id: 2 });     // nothing at all
        db.store_add('s', cb('empty record'), {});          // nothing at all
        db.store_count('s', null, '');                      // nothing at all
        db.store_count('s', cb('count without key'));
        db.store_count('s', cb('count'), '');
        db.store_put('s', cb('put new member'), 'id', { id: 1, extra: 2 });
        db.store_count('s', { onError: 5 }, 'x');           // no usable method: nothing called
        db.store_get('missing', cb('get missing'), 'id', 'k');
        db.store_openKeyCursor('s', cb('key cursor without column'));
        db.store_clear('s', cb('clear'));
        log('exists after clear ' + db.trans_objectStore('s'));
        db.store_add('s', cb('add after clear'), { id: 3 });
        db.db_deleteObjectStore('s');
        db.store_add('s', cb('add after delete'), { id: 4 });
        db.db_close();
        db.db_close();
        db.store_openCursor('s', cb('after close'));
        log('store after close ' + db.trans_objectStore('s') + ' key ' + db.store_getKeyPath('s'));
    )JS"),
        "exists after clear true\nstore after close false key id\n--\n"
        "count without key error boolean false\ncount success number 1\nput new member error boolean false\n"
        "get missing error boolean false\n"
        "key cursor without column error boolean false\nclear success ''\nadd after clear success ''\n"
        "add after delete error boolean false\nafter close error boolean false");
}

TEST_F(IndexedDBBindingTest, AHandleTheScriptDropsKeepsItsConnectionUntilTheStop)
{
    // The handle is never stored in a script variable, so nothing in the script refers to it after
    // the callbacks have returned.
    EXPECT_EQ(run(R"JS(
        idb.open('dropped', 1, {
            onUpgradeNeeded: function (db) { db.db_createObjectStore('s', {}); },
            onSuccess: function (db) { db.store_add('s', cb('add'), { id: 1 }); }
        });
    )JS"),
        "\n--\nadd success ''");
    // Nothing refers to the handle any more: collecting it frees the native
    // database, but not its connection.
    const size_t liveBefore = ScriptObject::liveCount();
    for (int frame = 0; frame < 6; ++frame)
        ScriptObject::advanceFrame();
    JSSynchronousGarbageCollectForDebugging(engine.globalContext());
    JSSynchronousGarbageCollectForDebugging(engine.globalContext());
    // Only a drop is asked for, not an exact number, because the collection may free other script
    // objects along with the handle.
    EXPECT_LT(ScriptObject::liveCount(), liveBefore);
    EXPECT_EQ(IndexedDB::openConnectionCount(), 1u);
    // The connection has to be closed by the stop, as no handle is left through which a script
    // could call db_close().
    stopRun();
    EXPECT_EQ(IndexedDB::openConnectionCount(), 0u);
}

TEST_F(IndexedDBBindingTest, TheFactoryRefusesNewAndBadCalls)
{
    // The script turns the exception into its own last value, so the message can be compared as
    // text.
    EXPECT_EQ(eval("try { new ostrel_native.indexedDB(); 'no throw' } catch (e) { String(e) }"),
        "TypeError: function is not a constructor");
    // Neither open has a callbacks object, so nothing may follow the "--". The factory has no
    // store functions; those belong to database handles. cmp() goes by text even for numbers: 10
    // against 9 gives -1 because "1" sorts before "9".
    EXPECT_EQ(run(R"JS(
        idb.open('nothing', 1, 5);
        idb.open('nothing', 1);
        log(typeof idb.store_add + ' ' + idb.cmp('abc', 'abd') + ' ' + idb.cmp('b', 'abc') + ' ' + idb.cmp(10, 9) + ' ' + idb.cmp('x', 'x'));
    )JS"),
        "undefined -1 1 -1 0\n--\n");
    // Without a callbacks object nothing was opened, not even the folder.
    EXPECT_FALSE(fs::exists(databasesFolder()));

    // Both bad names fail through onError with false and do not throw. The last open succeeds, and
    // its functions return undefined when `this` is a plain object or the factory instead of a
    // database.
    EXPECT_EQ(run(R"JS(
        idb.open('../escape', 1, cb('escape'));
        idb.open('missing/db', 1, cb('no folder'));
        idb.open('ok', 1, { onSuccess: function (db) {
            // Database functions need a database as this.
            log(db.store_getKeyPath.call({}, 's') + ' ' + db.trans_objectStore.call(idb, 's'));
        } });
    )JS"),
        "\n--\nescape error boolean false\nno folder error boolean false\nundefined undefined");
    // Taken relative to the databases folder, '../escape' would have become this file.
    EXPECT_FALSE(fs::exists(m_folder.path() / "work/escape"));

    // The script never closed 'ok', and deleting it must remove the file all the same. The name
    // with a path and the name of no database must leave the work directory in place.
    run("idb.deleteDatabase('ok'); idb.deleteDatabase('../work'); idb.deleteDatabase('none');");
    EXPECT_FALSE(fs::exists(databasesFolder() / "ok"));
    EXPECT_TRUE(fs::is_directory(m_folder.path() / "work"));
}

} // namespace
} // namespace ostrel::testing
