/*
 * Runs downloads and uploads from script against an HTTP server owned by the fixture, and is
 * compiled only where that server is available. A test registers the server's answers, starts
 * transfers with eval(), ticks frames until the final events are in, then checks the events, the
 * files on disk and what the server received. A transfer that starts returns a positive handle; a
 * refused one returns -1 and has already reported its error by then.
 */
#include "engine/runtime/FsBindingTestFixture.h"

#include "support/TestHttpServer.h"

#include <regex>

namespace ostrel::testing {
namespace {

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)

// The server is a member, so it exists before SetUp() starts the runtime and is destroyed only
// after TearDown() has stopped it; transfers do not outlive the server they talk to.
class FsBindingTransferTest : public FsBindingTest {
protected:
    void SetUp() override
    {
        FsBindingTest::SetUp();
        start(1);
    }
    // Gives the address as a single-quoted script literal, ready to be joined into a call; a path
    // with an apostrophe would end the literal early.
    std::string url(const std::string& path) const { return quoted(server.url(path)); }

    test::TestHttpServer server;
};

TEST_F(FsBindingTransferTest, ADownloadWithoutATargetGoesToATemporaryFileWithTheUrlsExtension)
{
    server.serve("/img/a.png", 200, "png bytes");
    EXPECT_EQ(eval("fs.downloadFile(" + url("/img/a.png") + ", '', '{\"X-Test\":\"1\"}', cb('d')) > 0"), "true");
    ASSERT_TRUE(tickUntilFinalEvents(1));
    // The match results point into this string, so it has to be a named variable that outlives
    // them.
    const std::string events = takeEvents();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(events, match, std::regex("d header 200\n(?:d progress\n)?d ok (\\S+) (user://tmp/tmp_\\d+\\.png)")))
        << events;
    EXPECT_EQ(match[1].str(), FileSystem::toDiskPath(match[2].str()));
    EXPECT_EQ(read(match[1].str()), "png bytes");
    EXPECT_EQ(server.lastRequest("/img/a.png")->header("X-Test"), "1");
}

TEST_F(FsBindingTransferTest, APlainDownloadSucceedsWhateverTheStatusButALoadedSourceMustBeFound)
{
    server.serve("/missing.txt", 404, "not here");
    eval("fs.downloadFile(" + url("/missing.txt") + ", 'user://user/m.txt', '', cb('d'))");
    ASSERT_TRUE(tickUntilFinalEvents(1));
    // The 404 is visible only in the header event; the body is stored and the download ends in ok.
    EXPECT_EQ(takeEvents(), "d header 404\nd progress\nd ok " + work("user/m.txt") + " user://user/m.txt");

    eval("fs.loadFileWithSrc(" + url("/missing.txt") + ", cb('src'), false)");
    ASSERT_TRUE(tickUntilEvents(1));
    const std::string events = takeEvents();
    // The error has to be the first event, so no header or progress line comes before it. It
    // arrives as JSON text: describe() would have turned an object into "[object Object]".
    EXPECT_EQ(events.rfind("src err {\"url\":", 0), 0u) << events;
    EXPECT_NE(events.find("\"code\":404"), std::string::npos) << events;
}

TEST_F(FsBindingTransferTest, DownloadsThatCannotStartAreRefusedAtOnce)
{
    EXPECT_EQ(eval("fs.downloadFile(" + url("") + ", '', '', cb('nopath'))"), "-1");
    EXPECT_EQ(eval("fs.downloadFile(" + url("/a.txt") + ", 'user://cache/x', '', cb('cache'))"), "-1");
    EXPECT_EQ(eval("fs.downloadFile(" + url("/a.txt") + ", 'a.txt', '', cb('package'))"), "-1");
    // No frame has been ticked, so these errors were delivered inside the calls themselves.
    EXPECT_EQ(takeEvents(),
        "nopath err no such file or directory\n"
        "cache err downloadFile:fail permission denied, open \"user://cache/x\"\n"
        "package err downloadFile:fail permission denied, open \"a.txt\"");
    // Both refused targets used the same address, so one count covers them.
    EXPECT_EQ(server.requestCount("/a.txt"), 0);
}

TEST_F(FsBindingTransferTest, ASubpackageIsDownloadedOnceIntoTheSubpacksRoot)
{
    // The file name comes from the end of the address: /sub/old.zip matches subpacks/old.zip,
    // which is already there and is handed back without a request.
    put("subpacks/old.zip", "old");
    EXPECT_EQ(run("fs.downloadSubpack(" + url("/sub/old.zip") + ", cb('old'))"), "old ok " + work("subpacks/old.zip"));
    EXPECT_EQ(server.requestCount("/sub/old.zip"), 0);

    server.serve("/sub/new.zip", 200, "new");
    server.serve("/sub/gone.zip", 404, "");
    // The two downloads overlap and may end in either order, so the checks below search the text
    // instead of comparing it whole.
    eval("fs.downloadSubpack(" + url("/sub/new.zip") + ", cb('new')); fs.downloadSubpack(" + url("/sub/gone.zip") + ", cb('gone'))");
    // Progress of the first download may come before either ends.
    ASSERT_TRUE(tickUntilFinalEvents(2));
    const std::string events = takeEvents();
    EXPECT_NE(events.find("new ok " + work("subpacks/new.zip")), std::string::npos) << events;
    EXPECT_NE(events.find("gone err {"), std::string::npos) << events;
    EXPECT_NE(events.find("\"code\":404"), std::string::npos) << events;
    EXPECT_EQ(read(work("subpacks/new.zip")), "new");
}

TEST_F(FsBindingTransferTest, AnUploadSendsTheFileAndHandsBackTheAnswer)
{
    put("user/up.txt", "upload me");
    std::string received;
    // The handler fills `received` before the answer goes out, and the test reads it only after
    // the upload has ended.
    server.post("/up", [&](const httplib::Request& request, httplib::Response& response) {
        for (const auto& [name, file] : request.files)
            received += name + "=" + file.filename + ":" + file.content + ";";
        response.set_content("thanks", "text/plain");
    });
    EXPECT_EQ(eval("fs.uploadFile(" + url("/up") + ", 'user://user/up.txt', 'doc', '', '{\"k\":\"v\"}', cb('u')) > 0"), "true");
    ASSERT_TRUE(tickUntilFinalEvents(1));
    // Uploads call onHeader without a status, which cb() records as undefined.
    EXPECT_EQ(takeEvents(), "u header undefined\nu ok thanks");
    // The files come sorted by field name, so doc precedes k. A plain form field has no file name,
    // which leaves nothing between "=" and ":".
    EXPECT_EQ(received, "doc=up.txt:upload me;k=:v;");

    // A web address as the source and a file that does not exist are both turned down before any
    // transfer starts.
    EXPECT_EQ(eval("fs.uploadFile(" + url("/up") + ", 'http://elsewhere/x', 'doc', '', '', cb('bad'))"), "-1");
    EXPECT_EQ(eval("fs.uploadFile(" + url("/up") + ", 'user://user/none', 'doc', '', '', cb('none'))"), "-1");
    const std::string refused = takeEvents();
    EXPECT_EQ(refused.rfind("bad err {\"url\":", 0), 0u) << refused;
    EXPECT_NE(refused.find("none err {\"url\":"), std::string::npos) << refused;
}

// Links placed in the roots by something other than the game: where a
// download's temporary file goes, in place of a target, and at a subpackage's
// temporary file. None leads a download's bytes outside.
TEST_F(FsBindingTransferTest, DownloadsNeverWriteThroughALinkInTheirRoot)
{
    const std::filesystem::path outside = home.path() / "outside";
    std::filesystem::create_directories(outside);
    // The first three links point at names that do not exist yet, so writing through one would
    // create a file in `outside`; the fourth leads to the folder itself. start() must have built
    // the roots already, as create_symlink does not make parent folders.
    std::filesystem::create_symlink(outside / "hijacked", work("user/a.bin#temp"));
    std::filesystem::create_symlink(outside / "replaced", work("user/b.bin"));
    std::filesystem::create_symlink(outside / "subpack", work("subpacks/s.zip#temp"));
    std::filesystem::create_symlink(outside, work("user/out"));
    server.serve("/a.bin", 200, "a body");
    server.serve("/b.bin", 200, "b body");
    server.serve("/s.zip", 200, "zip body");

    // Each download meets one link: a at its temporary file, b at its target, c in a folder on the
    // way to its target, s at the subpackage's temporary file. Only b can succeed, because its
    // link is replaced rather than followed.
    eval("fs.downloadFile(" + url("/a.bin") + ", 'user://user/a.bin', '', cb('a'));"
         "fs.downloadFile(" + url("/b.bin") + ", 'user://user/b.bin', '', cb('b'));"
         "fs.downloadFile(" + url("/b.bin") + ", 'user://user/out/c.bin', '', cb('c'));"
         "fs.downloadSubpack(" + url("/s.zip") + ", cb('s'));");
    ASSERT_TRUE(tickUntilFinalEvents(4));
    const std::string events = takeEvents();
    EXPECT_NE(events.find("a err "), std::string::npos) << events;
    EXPECT_NE(events.find("b ok " + work("user/b.bin")), std::string::npos) << events;
    EXPECT_NE(events.find("c err downloadFile:fail permission denied"), std::string::npos) << events;
    EXPECT_NE(events.find("s err "), std::string::npos) << events;
    // Covers all four links at once, since each of them leads into this folder.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    // The link in place of the target was replaced by the file.
    EXPECT_FALSE(std::filesystem::is_symlink(work("user/b.bin")));
    EXPECT_EQ(read(work("user/b.bin")), "b body");
}

// An upload reads its file each time its transfer starts (again after a
// redirect); a link swapped in for the file meanwhile sends nothing from
// outside.
TEST_F(FsBindingTransferTest, AnUploadNeverReadsThroughALinkSwappedIn)
{
    const std::filesystem::path outside = home.path() / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "secret";
    put("user/up.txt", "mine");
    std::string received;
    // The swap happens while the first request is being answered, after its file was sent; the
    // redirect then makes the upload open the path again. The old file is removed first because
    // create_symlink fails on an existing name.
    server.post("/up", [&](const httplib::Request&, httplib::Response& response) {
        std::filesystem::remove(work("user/up.txt"));
        std::filesystem::create_symlink(outside / "secret.txt", work("user/up.txt"));
        response.status = 302;
        response.set_header("Location", "/up2");
    });
    server.post("/up2", [&](const httplib::Request& request, httplib::Response& response) {
        for (const auto& [name, file] : request.files)
            received += name + "=" + file.content + ";";
        response.set_content("thanks", "text/plain");
    });
    eval("fs.uploadFile(" + url("/up") + ", 'user://user/up.txt', 'doc', '', '', cb('u'))");
    ASSERT_TRUE(tickUntilFinalEvents(1));
    (void)takeEvents();
    // The field name shows that the second request did arrive, with empty content; following the
    // link would have given "doc=secret;". Whether the upload itself ends in ok or err is left
    // open.
    EXPECT_EQ(received, "doc=;");
}

TEST_F(FsBindingTransferTest, AnAbortedDownloadCallsOnAbort)
{
    // The stall is set to 60 seconds, longer than the 30 that tickUntil() waits, so the abort and
    // not a late answer has to end the download.
    server.get("/slow", [&](const httplib::Request&, httplib::Response& response) {
        (void)server.stall(std::chrono::seconds(60));
        response.set_content("late", "text/plain");
    });
    // The handle stays in a script variable for the abort below, and is also the value of the
    // script, so the test can check it.
    const std::string handle = eval("var handle = fs.downloadFile(" + url("/slow") + ", '', '', cb('d')); handle");
    ASSERT_GT(std::stoi(handle), 0);
    // Gives the download some frames to get under way, so that the abort meets a running transfer.
    for (int i = 0; i < 5; ++i)
        (void)context->tick(0.016f);
    eval("ostrel_native.abortNetworkTask(handle)");
    ASSERT_TRUE(tickUntilEvents(1));
    // The abort is the sole event: no header, progress or error accompanies it.
    EXPECT_EQ(takeEvents(), "d abort");
    // Lets the handler held in /slow finish before the fixture destroys the server.
    server.releaseStalls();
}

#endif

} // namespace
} // namespace ostrel::testing
