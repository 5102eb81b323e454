/*
 * Drives the script-facing `fs` object through a live runtime started in mode 0, 1 or 2. Each
 * script call gets callbacks tagged by name, which append one line apiece to the script's `events`
 * list, and the tests compare that text and the files on disk with what they expect. What run()
 * returns holds only callbacks made before the call came back. Results from workers arrive while
 * frames are ticked, so those tests wait with tickUntilEvents() before they take the list.
 */
#include "engine/runtime/FsBindingTestFixture.h"

#include "engine/files/ZipFixture.h"

namespace ostrel::testing {
namespace {

TEST_F(FsBindingTest, FsCarriesItsFunctionsInEveryRuntimeMode)
{
    start(1);
    // Object.keys lists names in the order they were added, so this fixes the order as well as the
    // set; a function added to `fs` has to be entered here at its place.
    EXPECT_EQ(eval("Object.keys(ostrel_native.fs).join(',')"),
        "access,appendFileString,appendFileBin,writeFileString,writeFileBin,readFile,renameFile,saveFile,statFile,"
        "unlink,mkdir,rmdir,readDir,getSavedFileList,removeSavedFile,unzipFile,copyFile,downloadFile,"
        "downloadSubpack,uploadFile,loadFileWithSrc,toDiskPath");
}

TEST_F(FsBindingTest, WithoutAsyncTheCallbackRunsBeforeTheCallReturnsWithAsyncInALaterFrame)
{
    start(2);
    // The last argument is the async flag. The trailing space in "w ok " is what cb() leaves when
    // onSuccess gets no arguments.
    EXPECT_EQ(run("fs.writeFileString('user://user/a.txt', 'hello', cb('w'), false)"), "w ok ");
    EXPECT_EQ(read(work("user/a.txt")), "hello");

    // An empty result shows that the callback had not run when the call returned; the event turns
    // up only once frames are ticked.
    EXPECT_EQ(run("fs.readFile('user://user/a.txt', cb('r'), 0, true)"), "");
    ASSERT_TRUE(tickUntilEvents(1));
    EXPECT_EQ(takeEvents(), "r ok hello");

    // These three always go to a worker.
    EXPECT_EQ(run("fs.getSavedFileList(cb('list')); fs.removeSavedFile('user://cache/x', cb('rm'));"
                  "fs.unzipFile('user://user/a.txt', 'user://user', cb('zip'))"),
        "");
    ASSERT_TRUE(tickUntilEvents(3));
    // Each ran on its own worker, so they may finish in any order.
    EXPECT_EQ(eval("events.sort().join('\\n')"), "list ok []\nrm err 2\nzip err 6");
}

TEST_F(FsBindingTest, ResultsReachTheScriptAsTheirOwnKindsOfValue)
{
    start(1);
    put("user/empty.txt", "");
    // The explicit length 3 keeps the zero byte, which would otherwise end the literal after "a".
    put("user/bin", std::string("a\0b", 3));
    put("tmp/t.png", "png");
    put("user/d/only.txt", "");
    // The third argument of readFile picks text (0) or bytes (1). An empty file gives null as text
    // but a zero-length buffer as bytes, and text stops at the zero byte, so "a\0b" reads "a". All
    // calls are synchronous and run in order: 3 bytes plus the 2 appended give bytes5.
    EXPECT_EQ(run("fs.readFile('user://user/empty.txt', cb('text'), 0, false);"
                  "fs.readFile('user://user/empty.txt', cb('bytes'), 1, false);"
                  "fs.readFile('user://user/bin', cb('bin'), 1, false);"
                  "fs.readFile('user://user/bin', cb('cut'), 0, false);"
                  "fs.appendFileBin('user://user/bin', new Uint8Array([65, 66]).buffer, cb('append'), false);"
                  "fs.readFile('user://user/bin', cb('appended'), 1, false);"
                  "fs.saveFile('user://tmp/t.png', '', cb('save'), false);"
                  "fs.readDir('user://user/d', cb('dir'), false);"
                  "fs.access('user://user/nope', cb('access'), false)"),
        "text ok null\nbytes ok bytes0\nbin ok bytes3\ncut ok a\nappend ok \nappended ok bytes5\n"
        "save ok user://cache/t.png\ndir ok [\"only.txt\"]\naccess err 1");
    const std::string stat = run("fs.statFile('user://user/bin', false, cb('stat'), false)");
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(stat.rfind("stat ok {\"mode\":", 0), 0u) << stat;
    // The last six characters are a space and "false", the second argument that onSuccess receives
    // for a plain file.
    EXPECT_EQ(stat.substr(stat.size() - 6), " false") << stat;
    EXPECT_EQ(eval("fs.toDiskPath('user://user/bin')"), work("user/bin"));
}

TEST_F(FsBindingTest, WithoutACallbackObjectNothingHappens)
{
    start(1);
    // The callback is null, a number and absent in turn, covering an async call, a synchronous one
    // and one that always uses a worker.
    EXPECT_EQ(run("fs.mkdir('user://user/m', true, null, true); fs.writeFileString('user://user/w', 'x', 5, false);"
                  "fs.getSavedFileList()"),
        "");
    // A few frames give a result that was wrongly queued the chance to show up before the checks.
    for (int i = 0; i < 5; ++i)
        (void)context->tick(0.016f);
    EXPECT_FALSE(std::filesystem::exists(work("user/m")));
    EXPECT_FALSE(std::filesystem::exists(work("user/w")));
    EXPECT_EQ(eventCount(), 0);
    EXPECT_EQ(eval("fs.downloadFile('http://127.0.0.1:9/a.txt', '', '')"), "-1");
    EXPECT_EQ(eval("fs.uploadFile('http://127.0.0.1:9/a.txt', 'user://user/w', 'f', '', '')"), "-1");
    // A missing path converts to the text "undefined", a package path.
    EXPECT_EQ(eval("JSON.stringify(fs.toDiskPath())"), "\"\"");
}

TEST_F(FsBindingTest, InModeZeroTheRootsStayUnbuiltAndEveryOperationAnswersItsError)
{
    start(0);
    EXPECT_FALSE(FileSystem::hasRoots());
    // The process id keeps the name apart from files of other runs, since the check below looks
    // for it in the current directory.
    const std::string name = "ostrel-fs-mode0-" + std::to_string(::getpid());
    EXPECT_EQ(run("fs.access('user://user', cb('access'), false);"
                  "fs.writeFileString('user://user/x', 'x', cb('virtual'), false);"
                  "fs.writeFileString('" + name + "', 'x', cb('plain'), false);"
                  "fs.mkdir('user://user/d', true, cb('mkdir'), false);"
                  "fs.downloadFile('http://127.0.0.1:9/a.png', '', '', cb('download'))"),
        "access err 1\nvirtual err 6\nplain err 6\nmkdir err 6\ndownload err no such file or directory");
    // The list still comes from a worker in this mode, so nothing has arrived when the call
    // returns.
    EXPECT_EQ(run("fs.getSavedFileList(cb('list'))"), "");
    ASSERT_TRUE(tickUntilEvents(1));
    EXPECT_EQ(takeEvents(), "list err 0");
    EXPECT_FALSE(std::filesystem::exists(name)) << "nothing reaches the current directory";
    EXPECT_FALSE(std::filesystem::exists(work("user")));
}

TEST_F(FsBindingTest, PackageSourcesAreAnsweredWithoutANetwork)
{
    start(1);
    const std::string zip = (home.path() / "game.zip").string();
    test::writeZip(zip, { { "res/a.txt", "entry" } });
    ASSERT_TRUE(FileUtils::shared().addPackage(zip));
    put("user/u.txt", "u");

    EXPECT_EQ(run("fs.loadFileWithSrc('/res/a.txt', cb('plain'), false);"
                  "fs.loadFileWithSrc('res/a.txt', cb('extract'), true);"
                  "fs.loadFileWithSrc('user://user/u.txt', cb('user'))"),
        "plain ok /res/a.txt\nextract ok " + work("package/res/a.txt") + "\nuser ok " + work("user/u.txt"));
    EXPECT_EQ(read(work("package/res/a.txt")), "entry");

    // An entry that cannot be extracted has no file to offer; the source is
    // then tried as a URL, which it is not.
    std::filesystem::remove_all(work("package/res"));
    // A regular file in place of the folder makes extraction fail whatever rights the process has.
    // The folder has to be removed first, or put() could not create the file.
    put("package/res", "a file where the folder should be");
    EXPECT_EQ(run("fs.loadFileWithSrc('res/a.txt', cb('blocked'), true)"), "blocked err no such file or directory");
    // The package was added to the shared FileUtils rather than to the fixture, so it is taken out
    // again here.
    FileUtils::shared().removeAllPackages();
}

} // namespace
} // namespace ostrel::testing
