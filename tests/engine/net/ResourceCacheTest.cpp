/*
 * Checks how ResourceCache maps URLs to files, prefers local sources to a download, judges stored
 * files by their "#header" side files and puts finished downloads in place. The usual path is
 * setGameUrl, then lookup or findEntry, which yields an entry with a path, a state and perhaps a
 * redirect location. A cache object keeps that decision, so the tests put their files on disk
 * before the first lookup and build a new ResourceCache when they want a new decision. The static
 * functions work on paths alone and leave on disk what a later cache object reads.
 */
#include "engine/net/ResourceCache.h"

#include "engine/base/ByteBuffer.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"
#include "engine/files/ZipFixture.h"
#include "engine/net/HttpDate.h"
#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::readBytes;

// Wall clock time, in seconds, at the start of each test. Files stamped with this value have age
// zero until a test advances the clock.
constexpr int64_t kClockNow = 1700000000;
constexpr char kGameUrl[] = "http://host/game/index.html?v=3#top";

// Each test gets its own work directory, app bundle and manual clock, and
// leaves the process-wide FileUtils, options and clock as it found them.
class ResourceCacheTest : public testing::Test {
protected:
    // Only the bundle folder is created here. Folders below the work directory appear when
    // writeFile or the code under test makes them.
    void SetUp() override
    {
        fs::create_directories(m_temp / "bundle");
        foundation::Bundle::setMainBundlePath(m_temp / "bundle");
        FileUtils::shared().setWorkDirectory(m_temp / "work");
        foundation::setClock(&m_clock);
    }
    // Runs before the fixture's members are destroyed, so the global clock pointer is dropped
    // while m_clock still exists, and the packages go while m_temp still does.
    void TearDown() override
    {
        FileUtils::shared().removeAllPackages();
        FileUtils::shared().reset();
        foundation::setClock(nullptr);
        clearOptions();
    }

    std::string work(const std::string& relative) const { return m_temp / ("work/" + relative); }
    std::string temp(const std::string& relative) const { return m_temp / relative; }

    // Creates the parent folders first, because opening a file for writing does not create them.
    static void writeFile(const std::string& path, const std::string& bytes)
    {
        fs::create_directories(fs::path(path).parent_path());
        test::writeBytes(path, bytes);
    }

    // A cache file with its header side file, as a finished download leaves it.
    static void writeCached(const std::string& path, const std::string& body, const std::string& headerText)
    {
        writeFile(path, body);
        writeFile(path + "#header", headerText);
    }

    // Gives both times the same value: stamps(kClockNow - 100) describes an answer received and
    // saved 100 seconds before the test began.
    static std::string stamps(int64_t seconds)
    {
        const std::string text = std::to_string(seconds);
        return "Ostrel-Response-Time: " + text + "\r\nOstrel-Save-Time: " + text + "\r\n";
    }

    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. After a
    // failed lookup the caller still gets the entry and its own checks run as well.
    static ResourceCache::Entry entryOf(ResourceCache& cache, const std::string& url)
    {
        ResourceCache::Entry entry;
        EXPECT_TRUE(cache.lookup(url, entry)) << url;
        return entry;
    }

    foundation::test::ScopedTempDir m_temp;
    // The wall clock starts at a fixed time so that stamps written to side files can be compared
    // as exact text.
    foundation::ManualClock m_clock { std::chrono::steady_clock::now(),
                                      std::chrono::system_clock::time_point(std::chrono::seconds(kClockNow)) };
};

TEST_F(ResourceCacheTest, StoresUrlsUnderPathsMadeFromTheirKeys)
{
    ResourceCache cache(0);
    cache.setGameUrl(kGameUrl);
    EXPECT_EQ(cache.baseUrl(), "http://host/game/");
    EXPECT_EQ(cache.prefix(), "http/host/game/");

    // The scheme becomes the first folder and a fragment is dropped. The marks made with '#' keep
    // special cases apart: "#/" comes before a query, "#null" stands for an empty query, "#index"
    // names a URL ending in a slash, and an empty path segment becomes "#". Plain ".." segments
    // are resolved, but "..%2F.." is one ordinary segment, so it stays in the URL and its outer
    // dots are escaped in the file name.
    const struct {
        const char* url;
        const char* resolved;
        const char* cacheFile;
    } rows[] = {
        { "res/a.png", "http://host/game/res/a.png", "http/host/game/res/a.png" },
        { "res/a.png#frag", "http://host/game/res/a.png", "http/host/game/res/a.png" },
        { "/x.js?v=1", "http://host/x.js?v=1", "http/host/x.js#/v=1" },
        { "../up.png", "http://host/up.png", "http/host/up.png" },
        { "//cdn.example/a.png", "http://cdn.example/a.png", "http/cdn.example/a.png" },
        { "HTTP://Host:8080/a/../b.png", "http://host:8080/b.png", "http/host#0A8080/b.png" },
        { "http://host/", "http://host/", "http/host/#index" },
        { "http://host/dir/", "http://host/dir/", "http/host/dir/#index" },
        { "http://host/a.js?", "http://host/a.js?", "http/host/a.js#/#null" },
        { "http://host//x", "http://host//x", "http/host/#/x" },
        { "http://host/a/..%2F../b", "http://host/a/..%2F../b", "http/host/a/#0E.%2F.#0E/b" },
    };
    // No local source and no cache file exists here, so each row ends as a download into the work
    // directory.
    for (const auto& row : rows) {
        EXPECT_EQ(cache.resolveUrl(row.url), row.resolved) << row.url;
        const ResourceCache::Entry entry = entryOf(cache, row.url);
        EXPECT_EQ(entry.path, work(row.cacheFile)) << row.url;
        EXPECT_EQ(entry.state, ResourceCache::kStateDownload) << row.url;
    }
}

TEST_F(ResourceCacheTest, RefusesWhatIsNoUrl)
{
    ResourceCache cache(0);
    ResourceCache::Entry entry;
    // Without a game URL a relative reference names nothing.
    EXPECT_EQ(cache.resolveUrl("res/a.png"), "");
    EXPECT_FALSE(cache.lookup("res/a.png", entry));
    EXPECT_FALSE(cache.findEntry("", entry));
    // What follows "data:" is content and not a path, so its "/../" must not be resolved.
    EXPECT_EQ(cache.resolveUrl("data:text/plain,a/../b"), "data:text/plain,a/../b");

    // Text that is no URL leaves base and prefix empty, the same as having no game URL.
    cache.setGameUrl("not a url");
    EXPECT_EQ(cache.baseUrl(), "");
    EXPECT_EQ(cache.prefix(), "");
}

TEST_F(ResourceCacheTest, FindsLocalSourcesInPreloadPackageBundleOrder)
{
    // The preload folder is searched in two layouts: by the path relative to the game, as
    // "res/a.png", and by the full key, as "http/host/other/full.png", which serves URLs outside
    // the game folder. "both.png" is also in the package, so its row shows that preload wins.
    const std::string preload = temp("preload");
    writeFile(preload + "/res/a.png", "preload a");
    writeFile(preload + "/res/both.png", "preload both");
    writeFile(preload + "/http/host/other/full.png", "preload by full key");
    test::writeZip(temp("pack.zip"), { { "res/b.png", "package b" }, { "res/both.png", "package both" } });
    writeFile(temp("bundle/game/res/c.png"), "bundle c");
    ASSERT_TRUE(FileUtils::shared().addPackage(temp("pack.zip")));

    ResourceCache cache(0);
    cache.setPreloadPath(preload);
    cache.setGameUrl(kGameUrl);
    // The missing trailing slash is added, so a relative path can be appended directly.
    EXPECT_EQ(cache.preloadPath(), preload + "/");

    // The form of the path depends on the source: preload and download paths are full file paths,
    // a package path is the entry's name in the package, and a bundle path is relative to the
    // bundle. "res/d.png" is in none of the sources and falls through to the work directory.
    const struct {
        const char* url;
        std::string path;
        int state;
    } rows[] = {
        { "res/a.png", preload + "/res/a.png", ResourceCache::kStatePreload },
        { "res/both.png", preload + "/res/both.png", ResourceCache::kStatePreload },
        { "http://host/other/full.png", preload + "/http/host/other/full.png", ResourceCache::kStatePreload },
        { "res/b.png", "res/b.png", ResourceCache::kStatePackage },
        { "res/c.png", "game/res/c.png", ResourceCache::kStateBundle },
        { "res/d.png", work("http/host/game/res/d.png"), ResourceCache::kStateDownload },
    };
    for (const auto& row : rows) {
        const ResourceCache::Entry entry = entryOf(cache, row.url);
        EXPECT_EQ(entry.path, row.path) << row.url;
        EXPECT_EQ(entry.state, row.state) << row.url;
    }
}

TEST_F(ResourceCacheTest, RuntimeModesOneAndTwoUseOnlyPackages)
{
    writeFile(temp("preload/res/a.png"), "preload a");
    test::writeZip(temp("pack.zip"), { { "res/b.png", "package b" } });
    writeFile(temp("bundle/game/res/c.png"), "bundle c");
    ASSERT_TRUE(FileUtils::shared().addPackage(temp("pack.zip")));

    // Each mode gets a cache of its own, because entries made in one mode would otherwise be
    // handed back in the next.
    for (const int mode : { 1, 2 }) {
        ResourceCache cache(mode);
        cache.setPreloadPath(temp("preload"));
        cache.setGameUrl(kGameUrl);
        // The file does exist in the preload folder; the path in the work directory shows that it
        // was passed over. "res/c.png" in the bundle is ignored in the same way.
        EXPECT_EQ(entryOf(cache, "res/a.png").path, work("http/host/game/res/a.png")) << mode;
        EXPECT_EQ(entryOf(cache, "res/b.png").state, ResourceCache::kStatePackage) << mode;
        EXPECT_EQ(entryOf(cache, "res/c.png").state, ResourceCache::kStateDownload) << mode;
    }
}

TEST_F(ResourceCacheTest, RelativePathsWithoutAGameUrlAreFileNames)
{
    setOption("assetsRoot", "assets/");
    writeFile(temp("bundle/assets/b.png"), "bundle b");
    ResourceCache cache(0);
    EXPECT_EQ(cache.assetsRoot(), "assets/");
    // With no game URL there is no prefix to strip, so only the file name is left. That is why the
    // unrelated URL below, ending in "b.png", finds "assets/b.png" in the bundle.
    EXPECT_EQ(cache.relativePath("http/host/dir/a.png"), "a.png");
    const ResourceCache::Entry entry = entryOf(cache, "http://elsewhere/x/y/b.png");
    EXPECT_EQ(entry.path, "assets/b.png");
    EXPECT_EQ(entry.state, ResourceCache::kStateBundle);

    cache.setGameUrl(kGameUrl);
    // The prefix is now "http/host/game/". A key below it loses the prefix and keeps its
    // subfolder, while a key outside it comes back whole.
    EXPECT_EQ(cache.relativePath("http/host/game/sub/a.png"), "sub/a.png");
    EXPECT_EQ(cache.relativePath("http/other/a.png"), "http/other/a.png");
}

TEST_F(ResourceCacheTest, PreloadPathMustBeAbsoluteAndClearForgetsSettingsButNotEntries)
{
    ResourceCache cache(0);
    // A relative folder is ignored and the preload path stays empty.
    cache.setPreloadPath("relative/folder");
    EXPECT_EQ(cache.preloadPath(), "");
    // A path that already ends in a slash does not get a second one.
    cache.setPreloadPath(temp("preload/"));
    EXPECT_EQ(cache.preloadPath(), temp("preload/"));

    test::writeZip(temp("pack.zip"), { { "res/b.png", "package b" } });
    ASSERT_TRUE(FileUtils::shared().addPackage(temp("pack.zip")));
    cache.setGameUrl(kGameUrl);
    EXPECT_EQ(entryOf(cache, "res/b.png").state, ResourceCache::kStatePackage);

    // Besides the URL and the preload path, this drops the packages held by the shared FileUtils,
    // so it reaches beyond this one cache object.
    cache.clear();
    EXPECT_EQ(cache.baseUrl(), "");
    EXPECT_EQ(cache.preloadPath(), "");
    EXPECT_FALSE(FileUtils::shared().hasPackageEntry("res/b.png"));
    // The entry made before stays for the run.
    ResourceCache::Entry entry;
    // The full URL is needed because the base URL is gone and "res/b.png" could no longer be
    // resolved.
    ASSERT_TRUE(cache.findEntry("http://host/game/res/b.png", entry));
    EXPECT_EQ(entry.state, ResourceCache::kStatePackage);
}

TEST_F(ResourceCacheTest, WritesTheHeaderSideFileAndReadsItBack)
{
    ResourceCache cache(0);
    cache.setGameUrl(kGameUrl);
    const std::string path = work("http/host/game/page.html");
    writeFile(path, "<html>");

    HttpResponseHeader response;
    response.parse("Content-Type: text/html; Charset = UTF-8 ; q=1\r\nETag: \"v1\"\r\n");
    // Stamping has to come before writing: the times are ordinary headers in the list, and
    // writeHeaderFile stores the list it is given.
    ResourceCache::stampResponseTimes(response);
    ResourceCache::writeHeaderFile(path, response, 200);
    const std::string expected = "Content-Type: text/html; Charset = UTF-8 ; q=1\r\nETag: \"v1\"\r\n"
                                 "Ostrel-Response-Time: 1700000000\r\nOstrel-Save-Time: 1700000000\r\n";
    EXPECT_EQ(readBytes(path + "#header"), expected);
    // The parameter name matches in any case, the spaces around '=' and the value are trimmed, and
    // the value ends at the next ';'.
    EXPECT_EQ(cache.getContentType("page.html"), "UTF-8");
    EXPECT_EQ(cache.getCachedHeaders("page.html"),
              R"({"Content-Type":"text/html; Charset = UTF-8 ; q=1","ETag":"\"v1\"",)"
              R"("Ostrel-Response-Time":"1700000000","Ostrel-Save-Time":"1700000000"})");

    // A 304 merges its headers into the list and touches the cache file.
    const utimbuf old { 1000, 1000 };
    ASSERT_EQ(utime(path.c_str(), &old), 0);
    m_clock.advance(std::chrono::seconds(50));
    // This answer carries only Cache-Control and the new stamps. In the merged file the stamps are
    // replaced in place, 1700000000 + 50, Cache-Control is added at the end, and Content-Type and
    // ETag survive although the 304 did not repeat them.
    HttpResponseHeader notModified;
    notModified.parse("Cache-Control: max-age=60\r\n");
    ResourceCache::stampResponseTimes(notModified);
    ResourceCache::writeHeaderFile(path, notModified, 304);
    EXPECT_EQ(readBytes(path + "#header"), "Content-Type: text/html; Charset = UTF-8 ; q=1\r\nETag: \"v1\"\r\n"
                                           "Ostrel-Response-Time: 1700000050\r\nOstrel-Save-Time: 1700000050\r\n"
                                           "Cache-Control: max-age=60\r\n");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_GT(status.st_mtime, 1000);

    // Statuses that do not describe the cache file write nothing.
    for (const int code : { 204, 206, 404, 500 })
        ResourceCache::writeHeaderFile(path, response, code);
    ResourceCache::writeHeaderFile("", response, 200);
    // `response` still carries the first stamps and no Cache-Control. Had one of the calls above
    // written it, max-age=60 would be gone and 1700000000 would be back.
    EXPECT_EQ(readBytes(path + "#header").find("max-age=60") != std::string::npos, true);
    EXPECT_EQ(readBytes(path + "#header").find("1700000000"), std::string::npos);
}

TEST_F(ResourceCacheTest, ReadsTheCharsetOfTheStoredContentType)
{
    ResourceCache cache(0);
    cache.setGameUrl(kGameUrl);
    // Quotes around the value are kept, and a parameter without '=' gives nothing. A lone
    // "charset=utf-8" stands where the media type belongs and is not taken as a parameter.
    const struct {
        const char* contentType;
        const char* charset;
    } rows[] = {
        { "text/html; Charset = UTF-8", "UTF-8" },
        { "text/html;foo=bar; charset=\"gbk\"", "\"gbk\"" },
        { "text/html; charset", "" },
        { "text/html", "" },
        { "charset=utf-8", "" },
        { "", "" },
    };
    int index = 0;
    for (const auto& row : rows) {
        // Each row uses a new file name, so neither files nor entries of one row can affect the
        // next.
        const std::string name = "file" + std::to_string(index++) + ".js";
        writeCached(work("http/host/game/" + name), "x", std::string("Content-Type: ") + row.contentType + "\r\n");
        EXPECT_EQ(cache.getContentType(name), row.charset) << row.contentType;
    }
    // No side file, or no file on disk at all.
    writeFile(work("http/host/game/bare.js"), "x");
    EXPECT_EQ(cache.getContentType("bare.js"), "");
    // Without stored headers the result is still a valid, empty JSON object and not an empty
    // string.
    EXPECT_EQ(cache.getCachedHeaders("bare.js"), "{}");
    EXPECT_EQ(cache.getCachedHeaders("missing.js"), "{}");
}

TEST_F(ResourceCacheTest, AnEntryIsFreshOnlyWhenTheRulesAllowAndStaysSoForTheRun)
{
    const std::string path = work("http/host/game/app.js");
    // Stamped with the current time and valid for 60 seconds: fresh at age 0, and out of date once
    // the clock has moved by 61.
    writeCached(path, "code", "Cache-Control: max-age=60\r\n" + stamps(kClockNow));

    // Runtime mode 1 revalidates every cached file.
    ResourceCache modeOne(1);
    modeOne.setGameUrl(kGameUrl);
    EXPECT_FALSE(modeOne.isFresh(path, nullptr));

    ResourceCache first(0);
    // Freshness needs the game URL: before it nothing is trusted.
    EXPECT_FALSE(first.isFresh(path, nullptr));
    first.setGameUrl(kGameUrl);
    EXPECT_TRUE(first.isFresh(path, nullptr));
    EXPECT_EQ(entryOf(first, "app.js").state, ResourceCache::kStateCached);

    m_clock.advance(std::chrono::seconds(61));
    // The entry was decided when it was made; a new run asks again.
    EXPECT_EQ(entryOf(first, "app.js").state, ResourceCache::kStateCached);
    // A new cache object plays the part of a new run. It has no entry yet, so it judges the file
    // at its present age.
    ResourceCache second(0);
    second.setGameUrl(kGameUrl);
    EXPECT_EQ(entryOf(second, "app.js").state, ResourceCache::kStateDownload);
}

TEST_F(ResourceCacheTest, ACachedPermanentRedirectHandsBackItsLocationForTheRun)
{
    // The redirect's own answer drops the old body, so the side file usually
    // stands alone.
    const struct {
        const char* name;
        int runtimeMode;
        bool bodyOnDisk;
        const char* location;
    } rows[] = {
        { "moved.js", 0, false, "http://host/game/new.js" },
        { "moved-with-body.js", 0, true, "http://host/game/new.js" },
        { "moved-mode-one.js", 1, false, "" }, // mode 1 asks the server every time
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = work(std::string("http/host/game/") + row.name);
        // The stored response code together with Location makes this a permanent redirect. No body
        // is needed for it.
        writeFile(path + "#header", "Ostrel-Response-Code: 301\r\nLocation: http://host/game/new.js\r\n");
        if (row.bodyOnDisk)
            writeFile(path, "old body");
        ResourceCache cache(row.runtimeMode);
        cache.setGameUrl(kGameUrl);
        // The first call makes the entry and the second finds it already made; both must hand back
        // the location.
        for (int call = 0; call < 2; ++call) {
            ResourceCache::Entry entry;
            // A value that is neither result shows that the call always writes the output: the
            // mode 1 row expects it to be emptied.
            std::string location = "stale";
            ASSERT_TRUE(cache.findEntry(std::string("http://host/game/") + row.name, entry, &location));
            EXPECT_EQ(location, row.location);
            EXPECT_EQ(entry.location, row.location);
            EXPECT_EQ(entry.path, path);
        }
    }
    // A side file of any other answer names no redirect.
    const std::string plain = work("http/host/game/plain.js");
    // Location alone is not enough. Without the stored 301 the URL is looked up as an ordinary
    // file, which is absent, so it is a download.
    writeFile(plain + "#header", "Location: http://host/game/new.js\r\n");
    ResourceCache cache(0);
    cache.setGameUrl(kGameUrl);
    EXPECT_EQ(entryOf(cache, "plain.js").location, "");
    EXPECT_EQ(entryOf(cache, "plain.js").state, ResourceCache::kStateDownload);
}

TEST_F(ResourceCacheTest, ARedirectReplacesWhatWasCachedForTheOldUrl)
{
    const std::string path = work("http/host/game/moved.js");
    writeCached(path, "old body", "ETag: \"v1\"\r\n" + stamps(kClockNow - 100));

    HttpResponseHeader redirect;
    redirect.parse("Location: http://host/game/new.js\r\nOstrel-Response-Code: 301\r\n");
    // A 301 deletes the stored body as well as replacing the side file, so the old content cannot
    // be served for a URL that has moved.
    ResourceCache::writeHeaderFile(path, redirect, 301);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_NE(readBytes(path + "#header").find("Ostrel-Response-Code: 301"), std::string::npos);

    // A later ordinary answer ends the permanent redirect.
    writeFile(path, "new body");
    HttpResponseHeader ok;
    ok.parse("ETag: \"v2\"\r\n");
    // A 200 replaces the whole header list, where a 304 would merge into it. That is how the
    // stored response code disappears.
    ResourceCache::writeHeaderFile(path, ok, 200);
    EXPECT_EQ(readBytes(path + "#header").find("Ostrel-Response-Code"), std::string::npos);
    EXPECT_NE(readBytes(path + "#header").find("ETag: \"v2\""), std::string::npos);
}

TEST_F(ResourceCacheTest, SendsTheStoredValidatorsAsStored)
{
    const std::string path = work("http/host/game/v.js");
    // "X-Last-Modified-By" comes first on purpose: a search for the bare text "Last-Modified"
    // would hit it and return "someone".
    writeCached(path, "body",
                "X-Last-Modified-By: someone\r\nLast-Modified: Sat, 05 Nov 1994 08:49:37 GMT\r\n"
                "ETag: W/\"AbC\"\r\n");
    const ResourceCache::Validators validators = ResourceCache::getValidators(path);
    EXPECT_EQ(validators.lastModified, "Sat, 05 Nov 1994 08:49:37 GMT");
    // The weak mark W/ and the case inside the quotes must survive, because the server compares
    // the tag with its own.
    EXPECT_EQ(validators.etag, "W/\"AbC\"");
    EXPECT_EQ(ResourceCache::conditionalHeaders(path),
              (std::vector<std::string> { "If-Modified-Since: Sat, 05 Nov 1994 08:49:37 GMT",
                                          "If-None-Match: W/\"AbC\"" }));

    const std::string onlyEtag = work("http/host/game/e.js");
    // The header name is in lower case here and must still be found. A missing Last-Modified
    // simply leaves out its line.
    writeCached(onlyEtag, "body", "etag: \"1\"\r\n");
    EXPECT_EQ(ResourceCache::conditionalHeaders(onlyEtag), std::vector<std::string> { "If-None-Match: \"1\"" });

    // Without the cache file the validators would describe nothing.
    fs::remove(path);
    EXPECT_TRUE(ResourceCache::conditionalHeaders(path).empty());
    EXPECT_TRUE(ResourceCache::conditionalHeaders("relative/path").empty());
}

// Plays the network manager's steps for a download of a cache entry that ends
// with `status`, the body having gone to the temporary file.
ResourceCache::Entry finishDownload(ResourceCache& cache, const std::string& url, int status,
                                    const std::string& body, const std::string& headerText,
                                    std::string& deliveredPath)
{
    ResourceCache::Entry entry;
    EXPECT_TRUE(cache.findEntry(url, entry));
    const std::string tempPath = entry.path + "#temp";
    test::writeBytes(tempPath, body);
    HttpResponseHeader headers;
    headers.parse(headerText);
    ResourceCache::stampResponseTimes(headers);
    // The status picks the place: a 200 goes to the entry's own path, a 404 to the same path with
    // "#error" added.
    deliveredPath = ResourceCache::downloadTarget(entry.path, status);
    EXPECT_TRUE(ResourceCache::commitDownload(tempPath, deliveredPath, nullptr));
    // This takes the entry's path and not deliveredPath, so the side file always belongs to the
    // cache file. For an error status nothing is written.
    ResourceCache::writeHeaderFile(entry.path, headers, status);
    cache.markDownloaded(url, status);
    // `entry` was filled before markDownloaded changed the state, so it has to be fetched again.
    EXPECT_TRUE(cache.findEntry(url, entry));
    return entry;
}

TEST_F(ResourceCacheTest, AnErrorAnswerNeverReplacesAGoodEntry)
{
    const std::string url = "http://host/game/level.json";
    const std::string path = work("http/host/game/level.json");
    const std::string goodHeaders = "ETag: \"good\"\r\n" + stamps(kClockNow - 100);
    writeCached(path, "good body", goodHeaders);
    ResourceCache cache(0);
    cache.setGameUrl(kGameUrl);

    // The three errors run one after another on the same cache and files, so the good body and its
    // headers must outlast all of them.
    for (const int status : { 404, 500, 503 }) {
        std::string delivered;
        const ResourceCache::Entry entry = finishDownload(cache, url, status, "error page", "ETag: \"bad\"\r\n",
                                                          delivered);
        EXPECT_EQ(delivered, path + "#error") << status;
        EXPECT_EQ(readBytes(delivered), "error page") << status;
        EXPECT_EQ(readBytes(path), "good body") << status;
        EXPECT_EQ(readBytes(path + "#header"), goodHeaders) << status;
        // The entry stays a download, so the next request asks the server again, and it can still
        // send the good file's validators.
        EXPECT_EQ(entry.state, ResourceCache::kStateDownload) << status;
        EXPECT_EQ(ResourceCache::conditionalHeaders(path), std::vector<std::string> { "If-None-Match: \"good\"" });
    }

    std::string delivered;
    // The first good answer after the errors replaces body and validators, and only now does the
    // entry count as cached.
    const ResourceCache::Entry entry = finishDownload(cache, url, 200, "new body", "ETag: \"new\"\r\n", delivered);
    EXPECT_EQ(delivered, path);
    EXPECT_EQ(readBytes(path), "new body");
    EXPECT_EQ(entry.state, ResourceCache::kStateCached);
    EXPECT_EQ(ResourceCache::conditionalHeaders(path), std::vector<std::string> { "If-None-Match: \"new\"" });
}

TEST_F(ResourceCacheTest, EachRunningDownloadOfOneTargetGetsATemporaryFileOfItsOwn)
{
    const std::string target = work("http/host/game/shared.bin");
    // No file is created in this test, so the different names come from a record of names in use
    // and not from a look at the disk.
    const std::string first = ResourceCache::temporaryPathFor(target);
    const std::string second = ResourceCache::temporaryPathFor(target);
    const std::string third = ResourceCache::temporaryPathFor(target);
    EXPECT_EQ(first, target + "#temp");
    EXPECT_EQ(second, target + "#temp1");
    EXPECT_EQ(third, target + "#temp2");
    // A name given back is the next one handed out; another target is free.
    ResourceCache::releaseTemporaryPath(first);
    // The lowest free name is used: "#temp" was given back while "#temp1" and "#temp2" are still
    // taken.
    EXPECT_EQ(ResourceCache::temporaryPathFor(target), target + "#temp");
    EXPECT_EQ(ResourceCache::temporaryPathFor(target + "2"), target + "2#temp");
    // The record of names belongs to static functions and outlives this test, so each name still
    // held is given back. `first` is in the list because it was handed out a second time.
    for (const std::string& path : { first, second, third, target + "2#temp" })
        ResourceCache::releaseTemporaryPath(path);
}

TEST_F(ResourceCacheTest, CommitKeepsTheOldTargetUnlessTheNewFileIsWhole)
{
    const std::string target = work("http/host/game/big.bin");
    writeFile(target, "old");

    // The body was kept in memory because the temporary file could not be
    // opened: it is written out first, then put in place.
    ByteBuffer body;
    // 11 is the length of "from memory" without its closing NUL.
    ASSERT_TRUE(body.assign("from memory", 11));
    EXPECT_TRUE(ResourceCache::commitDownload(target + "#temp", target, &body));
    EXPECT_EQ(readBytes(target), "from memory");
    EXPECT_FALSE(fs::exists(target + "#temp"));

    // Writing the temporary file fails (a folder is in its way): the target
    // stays as it was.
    fs::create_directories(target + "#temp/blocked");
    EXPECT_FALSE(ResourceCache::commitDownload(target + "#temp", target, &body));
    EXPECT_EQ(readBytes(target), "from memory");

    // The rename fails (the target is a folder): the temporary file goes.
    const std::string folderTarget = work("http/host/game/dir");
    // The target folder has content, so renaming a plain file over it must fail. With no body
    // passed, the bytes are taken from the temporary file already on disk.
    fs::create_directories(folderTarget + "/inside");
    writeFile(folderTarget + "#temp", "new");
    EXPECT_FALSE(ResourceCache::commitDownload(folderTarget + "#temp", folderTarget, nullptr));
    EXPECT_TRUE(fs::is_directory(folderTarget + "/inside"));
    EXPECT_FALSE(fs::exists(folderTarget + "#temp"));
}

TEST_F(ResourceCacheTest, EnsuresTheParentFolderOfAPath)
{
    // All missing levels are created in one call, and the file itself is not. A folder that
    // already exists counts as success as well.
    EXPECT_TRUE(ResourceCache::ensureParentDirectory(temp("a/b/c/file.png")));
    EXPECT_TRUE(fs::is_directory(temp("a/b/c")));
    EXPECT_TRUE(ResourceCache::ensureParentDirectory(temp("a/b/c/other.png")));
    // A bare file name has no parent folder to make, and "/file.png" has only the root; both are
    // refused.
    EXPECT_FALSE(ResourceCache::ensureParentDirectory("file.png"));
    EXPECT_FALSE(ResourceCache::ensureParentDirectory("/file.png"));
    // "plain" is a file, so no folder can be made below it and the call reports failure.
    writeFile(temp("plain"), "x");
    EXPECT_FALSE(ResourceCache::ensureParentDirectory(temp("plain/sub/file.png")));
}

} // namespace
} // namespace ostrel
