/*
 * Checks a ResourceHost over real HTTP: the fixture fills a temporary folder, mounts the host on a
 * Router and hands that to a RunningServer, and the tests compare the replies an HttpTestClient
 * gets. Files are given fixed modification times where a date is compared, so that dates can be
 * written out in the tables of cases. GoogleTest builds a new fixture for each test, with its own
 * TempFolder and server, so edits made by one test do not reach the next. A client must be created
 * after the last startServer call, since that call replaces the server.
 */
#include "HttpTestClient.h"
#include "RunningServer.h"
#include "TempFolder.h"

#include "tools/standin-server/HttpDate.h"
#include "tools/standin-server/ResourceHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace standin::test {
namespace {

namespace http = boost::beast::http;
namespace fs = std::filesystem;

// Each byte is the digit of its own offset, so the body of a range reply shows which bytes were
// sent: "234" can only be offsets 2 to 4.
constexpr std::string_view kDigits = "0123456789";

// A game folder beside a secret file that must never be served:
//   root/index.html, root/app.js, root/digits.bin, root/sub/index.html,
//   root/empty/, root/link-in.js -> app.js, root/link-out.txt -> secret,
//   root/dir-out -> the folder holding the secret.
class ResourceHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.write("secret/secret.txt", "the secret");
        m_folder.write("root/index.html", "<p>root</p>");
        m_folder.write("root/app.js", "var game = 1;");
        m_folder.write("root/digits.bin", kDigits);
        m_folder.write("root/sub/index.html", "<p>sub</p>");
        fs::create_directories(root() / "empty");
        // A relative link target is resolved from the folder that holds the link, so this one
        // stays inside root; the two links below point beside root and lead out of it.
        fs::create_symlink("app.js", root() / "link-in.js");
        fs::create_symlink(m_folder.path() / "secret/secret.txt", root() / "link-out.txt");
        fs::create_directory_symlink(m_folder.path() / "secret", root() / "dir-out");
        // The server starts last, so root() already exists when startServer builds a ResourceRoot
        // on it.
        startServer("/", "no-cache");
    }

    // Can be called again within a test to serve the same folder under another prefix or cache
    // policy. A failed ASSERT leaves only this function, possibly with m_server still null; when
    // that happens in SetUp, GoogleTest skips the test body, so port() is not reached.
    void startServer(const std::string& prefix, const std::string& cacheControl)
    {
        // The old server goes first, so the fixture never has two servers running over the folder.
        m_server.reset();
        std::error_code ec;
        ResourceRoot resourceRoot(root(), ec);
        ASSERT_FALSE(ec) << ec.message();
        Router router;
        // Ownership is passed along: the host takes the root, the router the host, and the server
        // the router.
        ASSERT_TRUE(router.mount(prefix, std::make_unique<ResourceHost>(std::move(resourceRoot), cacheControl)));
        m_server = std::make_unique<RunningServer>(std::move(router));
        ASSERT_TRUE(m_server->listening());
    }

    fs::path root() const { return m_folder.path() / "root"; }
    // Needs a server that startServer has set up, and must be read again after a restart.
    std::uint16_t port() const { return m_server->port(); }

    // Moves a file's modification time, as an edit by the publisher would.
    void touch(const std::string& relative, std::time_t seconds)
    {
        // utimensat takes the access time first and the modification time second. The nanoseconds
        // are zero, so the file time is exactly a whole second, which is all an HTTP date can
        // express.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (root() / relative).c_str(), times, 0), 0);
    }

    // Members are destroyed in reverse order, so the server is gone before the folder it serves
    // from.
    TempFolder m_folder;
    std::unique_ptr<RunningServer> m_server;
};

TEST_F(ResourceHostTest, ServesFileWithTypeValidatorsAndCachePolicy)
{
    // 784111777 seconds after the epoch is Sun, 06 Nov 1994 08:49:37 GMT, the Last-Modified value
    // expected below.
    touch("app.js", 784111777);
    HttpTestClient client(port());
    const Reply reply = client.get("/app.js");

    EXPECT_EQ(reply.result_int(), 200u);
    EXPECT_EQ(reply.body(), "var game = 1;");
    EXPECT_EQ(headerOf(reply, http::field::content_type), "text/javascript; charset=utf-8");
    EXPECT_EQ(headerOf(reply, http::field::content_length), "13");
    EXPECT_EQ(headerOf(reply, http::field::last_modified), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(headerOf(reply, http::field::cache_control), "no-cache");
    EXPECT_EQ(headerOf(reply, http::field::accept_ranges), "bytes");
    // The Date header depends on when the test runs, so it only has to parse.
    EXPECT_TRUE(parseHttpDate(headerOf(reply, http::field::date)).has_value());
    const std::string etag = headerOf(reply, http::field::etag);
    // Two quotes and at least one character between them.
    EXPECT_GE(etag.size(), 3u);
    EXPECT_EQ(etag.front(), '"') << "a strong tag has no W/ prefix";
    EXPECT_EQ(etag.back(), '"');
}

TEST_F(ResourceHostTest, FolderPathsServeTheirIndexHtml)
{
    struct Case {
        std::string target;
        unsigned status;
        std::string body;     // checked for 200
        std::string location; // checked for 301
    };
    // A query does not take part in finding the file, so "/sub/?v=2" gives the same page as
    // "/sub/". Without its final slash a folder is redirected, because a browser would otherwise
    // resolve the page's relative links against the parent folder. A folder without index.html is
    // a 404, not a listing.
    const Case cases[] = {
        {"/", 200, "<p>root</p>", ""},
        {"/sub/", 200, "<p>sub</p>", ""},
        {"/sub/?v=2", 200, "<p>sub</p>", ""},
        {"/sub", 301, "", "/sub/"},
        {"/empty/", 404, "", ""},
    };
    HttpTestClient client(port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const Reply reply = client.get(c.target);
        EXPECT_EQ(reply.result_int(), c.status);
        if (c.status == 200) {
            EXPECT_EQ(reply.body(), c.body);
            EXPECT_EQ(headerOf(reply, http::field::content_type), "text/html; charset=utf-8");
        }
        if (c.status == 301) {
            EXPECT_EQ(headerOf(reply, http::field::location), c.location);
        }
    }
}

TEST_F(ResourceHostTest, ValidatorsTheClientStoredGive304WithoutBody)
{
    touch("app.js", 784111777);
    HttpTestClient client(port());
    const Reply first = client.get("/app.js");
    const std::string etag = headerOf(first, http::field::etag);
    const std::string lastModified = headerOf(first, http::field::last_modified);
    // Several cases below are built from this tag and would prove nothing with an empty one.
    ASSERT_FALSE(etag.empty());

    struct Case {
        const char* name;
        Headers headers;
        unsigned status;
    };
    // If-None-Match is compared weakly, so a W/ prefix makes no difference, and one match in a
    // list is enough. The dates lie around the file time 08:49:37: one second earlier means the
    // file is newer and gives 200, while the same or a later time gives 304. All three HTTP date
    // forms count, and a date that cannot be read is ignored.
    const Case cases[] = {
        {"same tag", {{http::field::if_none_match, etag}}, 304},
        {"tag in a list", {{http::field::if_none_match, "\"other\", " + etag}}, 304},
        {"weak form of the tag", {{http::field::if_none_match, "W/" + etag}}, 304},
        {"any tag", {{http::field::if_none_match, "*"}}, 304},
        {"other tag", {{http::field::if_none_match, "\"other\""}}, 200},
        {"same date", {{http::field::if_modified_since, lastModified}}, 304},
        {"later date", {{http::field::if_modified_since, "Mon, 07 Nov 1994 08:49:37 GMT"}}, 304},
        {"older date", {{http::field::if_modified_since, "Sun, 06 Nov 1994 08:49:36 GMT"}}, 200},
        {"older date form", {{http::field::if_modified_since, "Sunday, 06-Nov-94 08:49:37 GMT"}}, 304},
        {"C library date form", {{http::field::if_modified_since, "Sun Nov  6 08:49:37 1994"}}, 304},
        {"unreadable date", {{http::field::if_modified_since, "yesterday"}}, 200},
        // A tag that no longer matches wins over a date that still would.
        {"other tag, same date",
            {{http::field::if_none_match, "\"other\""}, {http::field::if_modified_since, lastModified}}, 200},
        {"same tag, older date",
            {{http::field::if_none_match, etag}, {http::field::if_modified_since, "Sat, 01 Jan 1994 00:00:00 GMT"}}, 304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = client.get("/app.js", c.headers);
        EXPECT_EQ(reply.result_int(), c.status);
        if (c.status == 304) {
            EXPECT_EQ(reply.body(), "");
            EXPECT_EQ(headerOf(reply, http::field::etag), etag);
            EXPECT_EQ(headerOf(reply, http::field::cache_control), "no-cache");
        } else {
            EXPECT_EQ(reply.body(), "var game = 1;");
        }
    }
}

TEST_F(ResourceHostTest, EditedFileNoLongerMatchesOldValidators)
{
    touch("app.js", 784111777);
    HttpTestClient client(port());
    const Reply before = client.get("/app.js");

    // Same size, later time: only the time tells the versions apart.
    m_folder.write("root/app.js", "var game = 2;");
    // The write stamps the file with the current time; this pins it to exactly 60 seconds after
    // the first version, 08:50:37.
    touch("app.js", 784111777 + 60);
    const Reply byTag = client.get("/app.js", {{http::field::if_none_match, headerOf(before, http::field::etag)}});
    EXPECT_EQ(byTag.result_int(), 200u);
    EXPECT_EQ(byTag.body(), "var game = 2;");
    EXPECT_NE(headerOf(byTag, http::field::etag), headerOf(before, http::field::etag));

    // The stored date is 08:49:37, a minute before the new file time, so the file counts as
    // modified.
    const Reply byDate =
        client.get("/app.js", {{http::field::if_modified_since, headerOf(before, http::field::last_modified)}});
    EXPECT_EQ(byDate.result_int(), 200u);
}

TEST_F(ResourceHostTest, PathsOutsideTheRootOrMissingAreRefused)
{
    struct Case {
        std::string target;
        unsigned status;
    };
    // The status tells the reasons apart. Leaving the root gives 403, whether through "..", its
    // percent-encoded form or a link. A broken escape or an encoded NUL gives 400. A name that
    // leads to no file gives 404, as does using app.js like a folder; "//etc/passwd" is not taken
    // as an absolute path on the machine. The full URL is a 404 because it does not start with the
    // mounted prefix "/".
    const Case cases[] = {
        {"/missing.js", 404},
        {"/sub/missing.js", 404},
        {"/app.js/more", 404},
        {"/../secret/secret.txt", 403},
        {"/sub/../../secret/secret.txt", 403},
        {"/%2e%2e/secret/secret.txt", 403},
        {"/sub/..%2F..%2Fsecret%2Fsecret.txt", 403},
        {"//etc/passwd", 404},
        {"/link-out.txt", 403},
        {"/dir-out/secret.txt", 403},
        {"/bad%zzescape.js", 400},
        {"/cut%2", 400},
        {"/nul%00.js", 400},
        {"http://127.0.0.1/app.js", 404},
    };
    HttpTestClient client(port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const Reply reply = client.get(c.target);
        EXPECT_EQ(reply.result_int(), c.status);
        // Checked apart from the status, so an error reply that still carried the file's text
        // would fail too.
        EXPECT_EQ(reply.body().find("the secret"), std::string::npos);
    }
}

TEST_F(ResourceHostTest, LinksInsideTheRootAndEscapedNamesAreServed)
{
    m_folder.write("root/a b+c.txt", "spaced");
    HttpTestClient client(port());
    const Reply linked = client.get("/link-in.js");
    EXPECT_EQ(linked.result_int(), 200u);
    EXPECT_EQ(linked.body(), "var game = 1;");
    // In a path only %20 stands for a space; "+" stays a plus sign, unlike in form data. The name
    // on disk, "a b+c.txt", has one of each.
    const Reply escaped = client.get("/a%20b+c.txt");
    EXPECT_EQ(escaped.result_int(), 200u);
    EXPECT_EQ(escaped.body(), "spaced");
}

TEST_F(ResourceHostTest, HeadAnswersHeadersOnlyAndKeepsTheConnectionInStep)
{
    HttpTestClient client(port());
    const Reply head = client.send(http::verb::head, "/app.js");
    EXPECT_EQ(head.result_int(), 200u);
    EXPECT_EQ(headerOf(head, http::field::content_length), "13");
    EXPECT_FALSE(headerOf(head, http::field::etag).empty());

    // From offset 4 to the end of 10 bytes leaves 6, so the length is that of the range and not of
    // the file.
    const Reply partial = client.send(http::verb::head, "/digits.bin", {{http::field::range, "bytes=4-"}});
    EXPECT_EQ(partial.result_int(), 206u);
    EXPECT_EQ(headerOf(partial, http::field::content_length), "6");

    // Had a HEAD answer carried a body, it would be read as this reply.
    const Reply next = client.get("/digits.bin");
    EXPECT_EQ(next.result_int(), 200u);
    EXPECT_EQ(next.body(), kDigits);
}

TEST_F(ResourceHostTest, RangeRequestsGetTheirBytes)
{
    struct Case {
        std::string range;
        unsigned status;
        std::string contentRange;
        std::string body;
    };
    // Both ends of a range are inclusive. "bytes=-3" means the last three bytes, 10 - 3 = 7 up to
    // 9, and an end past the file is cut to the last byte, so 8-100 becomes 8-9. A start of 10 is
    // already past the last offset, 9, which gives 416 with only the total size. Several ranges at
    // once or an unknown unit are answered with the whole file and no Content-Range.
    const Case cases[] = {
        {"bytes=4-", 206, "bytes 4-9/10", "456789"},
        {"bytes=2-4", 206, "bytes 2-4/10", "234"},
        {"bytes=-3", 206, "bytes 7-9/10", "789"},
        {"bytes=8-100", 206, "bytes 8-9/10", "89"},
        {"bytes=10-", 416, "bytes */10", ""},
        {"bytes=0-1,4-5", 200, "", std::string(kDigits)},
        {"lines=0-1", 200, "", std::string(kDigits)},
    };
    HttpTestClient client(port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const Reply reply = client.get("/digits.bin", {{http::field::range, c.range}});
        EXPECT_EQ(reply.result_int(), c.status);
        EXPECT_EQ(headerOf(reply, http::field::content_range), c.contentRange);
        // The body of a 416 is left open; the empty string in its row is not compared.
        if (c.status != 416) {
            EXPECT_EQ(reply.body(), c.body);
        }
    }
}

TEST_F(ResourceHostTest, LargeFilesStreamEveryByteOfTheirRange)
{
    // Larger than any single read of the response writer, with a pattern
    // that shows a misplaced or repeated block.
    std::string content;
    // The text runs "0,1,2,3," and so on, so the numbers around a position identify it. The loop
    // stops once 300000 bytes are reached, which keeps the offsets used below inside the file.
    for (int i = 0; content.size() < 300000; ++i)
        content += std::to_string(i) + ",";
    m_folder.write("root/large.bin", content);

    HttpTestClient client(port());
    EXPECT_EQ(client.get("/large.bin").body(), content);
    const Reply tail = client.get("/large.bin", {{http::field::range, "bytes=123457-"}});
    EXPECT_EQ(tail.result_int(), 206u);
    EXPECT_EQ(tail.body(), content.substr(123457));
    // The end is inclusive, hence the + 1: 200000 - 4097 + 1 = 195904 bytes. The odd start cannot
    // fall on a boundary between blocks of an even size.
    const Reply middle = client.get("/large.bin", {{http::field::range, "bytes=4097-200000"}});
    EXPECT_EQ(middle.body(), content.substr(4097, 200000 - 4097 + 1));
}

TEST_F(ResourceHostTest, ResumeWithIfRangeOnlyWhenTheFileIsUnchanged)
{
    touch("digits.bin", 784111777);
    HttpTestClient client(port());
    const std::string etag = headerOf(client.get("/digits.bin"), http::field::etag);

    struct Case {
        std::string ifRange;
        unsigned status;
    };
    // If-Range needs an exact match, unlike If-None-Match: the weak form of the right tag and a
    // date one second early both fail. A failed match is not an error; the range is dropped and
    // the whole file comes with 200, so a client never joins bytes of two versions.
    const Case cases[] = {
        {etag, 206},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 206},
        {"\"stale\"", 200},
        {"W/" + etag, 200},
        {"Sun, 06 Nov 1994 08:49:36 GMT", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ifRange);
        const Reply reply = client.get("/digits.bin", {{http::field::range, "bytes=6-"}, {http::field::if_range, c.ifRange}});
        EXPECT_EQ(reply.result_int(), c.status);
        EXPECT_EQ(reply.body(), c.status == 206 ? "6789" : std::string(kDigits));
    }
}

TEST_F(ResourceHostTest, ConnectionStaysOpenUntilTheClientAsksToClose)
{
    // One client sends all four requests, so neither the 404 nor the 304, which has no body, may
    // end the connection or leave bytes behind.
    HttpTestClient client(port());
    EXPECT_EQ(client.get("/app.js").result_int(), 200u);
    EXPECT_EQ(client.get("/missing").result_int(), 404u);
    EXPECT_EQ(client.get("/", {{http::field::if_none_match, "*"}}).result_int(), 304u);
    // The closing request is still answered in full; only then is the connection expected to end.
    const Reply last = client.get("/app.js", {{http::field::connection, "close"}});
    EXPECT_EQ(last.result_int(), 200u);
    EXPECT_TRUE(client.serverClosed());
}

TEST_F(ResourceHostTest, OtherMethodsAreNotAllowed)
{
    HttpTestClient client(port());
    for (const http::verb method : {http::verb::post, http::verb::put, http::verb::delete_}) {
        SCOPED_TRACE(http::to_string(method));
        const Reply reply = client.send(method, "/app.js");
        EXPECT_EQ(reply.result_int(), 405u);
        EXPECT_EQ(headerOf(reply, http::field::allow), "GET, HEAD");
    }
    // PUT and DELETE were among the refused methods, so the file must still be there.
    EXPECT_TRUE(fs::exists(root() / "app.js"));
}

TEST_F(ResourceHostTest, PrefixAndCachePolicyAreConfigurable)
{
    // Replaces the server that SetUp started on "/", so nothing is mounted outside "/game/" from
    // here on.
    startServer("/game/", "max-age=60");
    HttpTestClient client(port());
    const Reply served = client.get("/game/app.js");
    EXPECT_EQ(served.result_int(), 200u);
    EXPECT_EQ(headerOf(served, http::field::cache_control), "max-age=60");
    EXPECT_EQ(client.get("/game/").body(), "<p>root</p>");
    EXPECT_EQ(client.get("/app.js").result_int(), 404u);
    // Without the final slash the path does not match the prefix "/game/", so the request never
    // reaches the host, which would redirect a folder such as "/sub".
    EXPECT_EQ(client.get("/game").result_int(), 404u);
}

} // namespace
} // namespace standin::test
