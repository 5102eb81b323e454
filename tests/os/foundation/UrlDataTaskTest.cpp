/*
 * Checks HTTP data tasks against a local test server, and is built only where that server is
 * available. The asynchronous form delivers its result on the main queue, so its test has to run
 * the main loop; the blocking form returns the result directly, and the other tests use it. They
 * cover the limit on redirects, the refusal of schemes other than HTTP, and the transcript entry
 * written for a request.
 */
#include "os/foundation/UrlDataTask.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SerialQueue.h"
#include "os/foundation/Transcript.h"

#include "support/ScopedTempDir.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)

namespace {

using namespace foundation;
using ostrel::test::TestHttpServer;

// A chain of redirects /r/N → /r/N-1 → … → /r/0, which answers "end".
void serveRedirectChain(TestHttpServer& server, int length)
{
    // Each step only points to the next lower number, so starting at N costs exactly N redirects
    // before the final answer.
    for (int i = length; i > 0; --i)
        server.serve("/r/" + std::to_string(i), 302, "", { { "Location", "/r/" + std::to_string(i - 1) } });
    server.serve("/r/0", 200, "end");
}

TEST(UrlDataTask, TheCompletionGetsTheWholeAnswerOnTheMainQueue)
{
    TestHttpServer server;
    server.serve("/a", 201, "created", { { "X-Id", "7" } });
    std::optional<UrlDataResult> result;
    bool onMain = false;
    UrlRequest request;
    request.url = server.url("/a");
    // The completion writes to locals by reference, so the test has to wait for it below before
    // these go out of scope.
    startDataTask(request, [&](const UrlDataResult& answer) {
        onMain = RunLoop::isMainThread();
        result = answer;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return result.has_value(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(onMain);
    // Stops the test here if there is no response, as the next lines dereference it.
    ASSERT_TRUE(result->response);
    EXPECT_EQ(result->response->statusCode, 201);
    EXPECT_EQ(result->response->value("X-Id"), "7");
    EXPECT_EQ(result->data, "created");
    EXPECT_FALSE(result->error);
}

TEST(UrlDataTask, RedirectsAreFollowedTwentyTimesAndNoMore)
{
    TestHttpServer server;
    serveRedirectChain(server, 21);
    // The same chain serves both sides of the limit: from 20 the twentieth redirect reaches "end",
    // while from 21 one more would be needed and the request fails.
    for (int start : { 20, 21 }) {
        SCOPED_TRACE(start);
        UrlRequest request;
        request.url = server.url("/r/" + std::to_string(start));
        const UrlDataResult result = sendSynchronousRequest(request);
        if (start == 20) {
            EXPECT_FALSE(result.error);
            EXPECT_EQ(result.data, "end");
        } else {
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->code, kUrlErrorHTTPTooManyRedirects);
        }
    }
}

TEST(UrlDataTask, ARedirectOutOfHttpFailsAndAFileUrlIsNeverRead)
{
    TestHttpServer server;
    server.serve("/to-file", 302, "", { { "Location", "file:///etc/hostname" } });
    // The same file is asked for through a redirect and directly. Both must end in the same error
    // with no data, so the scheme has to be checked again after a redirect and not just on the
    // first URL.
    for (const std::string& url : { server.url("/to-file"), std::string("file:///etc/hostname") }) {
        SCOPED_TRACE(url);
        UrlRequest request;
        request.url = url;
        const UrlDataResult result = sendSynchronousRequest(request);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, kUrlErrorUnsupportedUrl);
        EXPECT_TRUE(result.data.empty());
    }
}

TEST(UrlDataTask, TheBlockingSendWaitsOnAWorkerWhileTheMainQueueIsIdle)
{
    TestHttpServer server;
    server.serve("/b", 200, "body");
    std::promise<UrlDataResult> promise;
    // The main thread blocks in get() below and never turns its run loop. If the blocking send
    // needed the main queue to finish, this test would hang.
    std::thread worker([&] {
        UrlRequest request;
        request.url = server.url("/b");
        promise.set_value(sendSynchronousRequest(request));
    });
    const UrlDataResult result = promise.get_future().get();
    worker.join();
    EXPECT_EQ(result.data, "body");
}

TEST(UrlDataTask, EachRequestWritesOneTranscriptEntryWithItsFormDecodedAndSecretsMasked)
{
    TestHttpServer server;
    server.serve("/f", 200, "{}");
    testsupport::ScopedTempDir folder("transcript");
    const std::string path = folder.path() + "/t.jsonl";
    // The shared instance is used because requests record there by themselves; nothing in this
    // test calls record().
    Transcript& transcript = Transcript::shared();
    ASSERT_TRUE(transcript.open(path));
    UrlRequest request;
    request.url = server.url("/f?token=abc");
    request.method = "POST";
    request.setValue("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    // Exercises the form decoding: "%20" and "+" both become a space, "%5B1%5D" becomes "[1]", and
    // the three bytes E4 B8 AD are the UTF-8 form of one Chinese character.
    request.body = "name=a%20b+c&password=hunter2&x%5B1%5D=%E4%B8%AD";
    (void)sendSynchronousRequest(request);
    // This request comes with its own JSON entry, which must be written in place of the automatic
    // one, not in addition to it.
    UrlRequest given;
    given.url = server.url("/f");
    (void)sendSynchronousRequest(given, nlohmann::json { { "method", "GET" }, { "call", "given" } });
    // Closed before the file is read back, so the entries are complete on disk and the shared
    // transcript no longer points into the temporary folder.
    transcript.close();

    std::ifstream file(path);
    std::vector<nlohmann::json> entries;
    for (std::string line; std::getline(file, line);)
        entries.push_back(nlohmann::json::parse(line));
    // Two requests, two lines: a second entry for either, such as one for sending and one for the
    // reply, would fail here.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["kind"], "http");
    EXPECT_EQ(entries[0]["method"], "POST");
    EXPECT_EQ(entries[0]["url"], server.url("/f?token=***"));
    // Names are decoded as well as values, and the secret is masked within the decoded fields,
    // apart from the masking in the URL above.
    EXPECT_EQ(entries[0]["fields"], (nlohmann::json { { "name", "a b c" }, { "password", "***" }, { "x[1]", "中" } }));
    EXPECT_EQ(entries[1]["call"], "given");
}

} // namespace

#endif
