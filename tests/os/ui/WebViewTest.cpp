/*
 * Drives a web view through page loads, redirects, a lost content process, dialogs and script
 * messages, and compares what its callbacks wrote down with the exact sequence expected. The
 * fixture's tests start a load from a loopback server, turn the main run loop until the view stops
 * loading, and then check the log, the address and title, and the server's own request records.
 * Those tests are compiled only when OSTREL_HAS_TEST_HTTP_SERVER is defined; the plain tests after
 * them need no server and never turn the run loop.
 */
#include "os/ui/WebView.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/ScrollView.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ui {
namespace {

#ifdef OSTREL_HAS_TEST_HTTP_SERVER

// Turns the main run loop with a limit of 20 seconds. Callers assert on the result, so a load that
// never settles ends the test before the checks that need a finished load.
bool runUntil(const std::function<bool()>& done)
{
    return foundation::RunLoop::main().runUntil(done, std::chrono::seconds(20));
}

// A web view over a loopback server, with a delegate that logs each call and
// cancels navigations to paths holding "blocked".
class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The title mixes Chinese and ASCII, so the title checks also cover text beyond ASCII.
        server.serve("/page", 200, "<html><head><title>协议 page</title></head><body>x</body></html>", {}, "text/html");
        server.serve("/missing", 404, "<title>Not found</title>", {}, "text/html");
        WebNavigationDelegate delegate;
        delegate.decidePolicyForNavigationAction = [this](const std::string& url) {
            log.push_back("action " + path(url));
            // The search covers the whole address, query included, so "/blocked?backtohome=1" is
            // cancelled as well as "/blocked".
            return url.find("blocked") == std::string::npos ? NavigationPolicy::Allow : NavigationPolicy::Cancel;
        };
        delegate.decidePolicyForNavigationResponse = [this](long status, const std::string&) {
            log.push_back("response " + std::to_string(status));
            // Allows every status, so a 404 that fails has been failed by the view and not by its
            // owner.
            return NavigationPolicy::Allow;
        };
        delegate.didStartProvisionalNavigation = [this](const std::string& url) { log.push_back("start " + path(url)); };
        delegate.didFinishNavigation = [this](const std::string& url) { log.push_back("finish " + path(url)); };
        delegate.didFailNavigation = [this](const std::string& url, const std::string&) { log.push_back("fail " + path(url)); };
        // The reload is asked for inside the callback, after the entry is written, so the entries
        // of the new load follow "terminated" in the log.
        delegate.webContentProcessDidTerminate = [this] {
            log.push_back("terminated");
            web->reload();
        };
        web->setNavigationDelegate(delegate);
    }
    std::string path(const std::string& url) const
    {
        const std::string base = server.url("");
        return url.rfind(base, 0) == 0 ? url.substr(base.size()) : url;
    }
    // Says only that no load is running. A failed load settles too, so the tests read the address,
    // title or log to learn how it ended.
    bool settled() const { return !web->isLoading(); }

    // Members are destroyed in reverse order, so the fixture lets go of the view before the server
    // it loads from goes down.
    ostrel::test::TestHttpServer server;
    std::shared_ptr<WebView> web = std::make_shared<WebView>(Rect(0, 0, 300, 270));
    std::vector<std::string> log;
};

// Makes three loads on one log, which is compared once at the end: the cancelled one leaves just
// its "action" entry, the 404 ends in "fail", and the good page ends in "finish".
TEST_F(WebViewTest, ANavigationAsksTheDelegateAndOnlyAnAllowedSuccessLoads)
{
    web->loadRequest(server.url("/blocked"));
    // The run loop hasn't turned since the call, so a cancelled navigation must leave the view
    // idle by the time loadRequest returns.
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(server.requestCount("/blocked"), 0) << "a cancelled navigation sends nothing";

    web->loadRequest(server.url("/missing"));
    ASSERT_TRUE(runUntil([this] { return settled(); }));
    // The 404 body holds a page with a title, yet the failed load must not become the view's
    // address.
    EXPECT_TRUE(web->url().empty());

    // Goes in by another method than loadRequest, and must bring the same delegate calls in the
    // same order.
    web->navigateAsPage(server.url("/page"));
    ASSERT_TRUE(runUntil([this] { return settled(); }));
    EXPECT_EQ(web->url(), server.url("/page"));
    EXPECT_EQ(web->title(), "协议 page");
    EXPECT_EQ(log, (std::vector<std::string> { "action /blocked", "action /missing", "start /missing", "response 404",
                       "fail /missing", "action /page", "start /page", "response 200", "finish /page" }));
}

// A server redirect is the owner's to decide: an allowed one goes on within
// the load and keeps its headers, one to an app's scheme is asked and then
// fails (the engine opens no such address), a cancelled one fails the load
// without a request to the new address.
TEST_F(WebViewTest, EachRedirectAsksTheDelegateAndOnlyAnAllowedOneIsFollowed)
{
    server.serve("/hop", 302, "", { { "Location", "/page" } });
    server.serve("/app", 302, "", { { "Location", "weixin://wap/pay?prepayid=7" } });
    server.serve("/home", 302, "", { { "Location", "/blocked?backtohome=1" } });
    // The full log expected for one starting path. A redirect shows up as a second "action"
    // without a second "start", because it belongs to the load already under way.
    struct Case {
        const char* start;
        std::vector<std::string> log;
    };
    // "/hop" has to stay last: the checks after the loop read the address that the last load left
    // behind. Note which address a failure carries: "/app" fails under the address it started
    // from, "/home" under the one it was redirected to.
    const Case cases[] = {
        { "/app", { "action /app", "start /app", "action weixin://wap/pay?prepayid=7", "fail /app" } },
        { "/home", { "action /home", "start /home", "action /blocked?backtohome=1", "fail /blocked?backtohome=1" } },
        { "/hop", { "action /hop", "start /hop", "action /page", "response 200", "finish /page" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        log.clear();
        foundation::UrlRequest request;
        request.url = server.url(c.start);
        request.setValue("Referer", "game.example://");
        web->loadRequest(request);
        ASSERT_TRUE(runUntil([this] { return settled(); }));
        EXPECT_EQ(log, c.log);
    }
    EXPECT_EQ(web->url(), server.url("/page")) << "the page shown is the one redirected to";
    // Nothing else in this test leads to "/page", so its last request is the one that followed
    // "/hop".
    const auto followed = server.lastRequest("/page");
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->header("Referer"), "game.example://") << "the redirected request keeps the load's headers";
    EXPECT_EQ(server.requestCount("/blocked"), 0);
}

TEST_F(WebViewTest, AnEndedContentProcessReloadsWhenItsOwnerAsks)
{
    web->loadRequest(server.url("/page"));
    ASSERT_TRUE(runUntil([this] { return settled(); }));
    // Drops the first load's entries, so the log compared below begins at the termination.
    log.clear();
    web->terminateContentProcess();
    // Checked before the run loop turns again, while the reload can't yet have brought the title
    // back.
    EXPECT_TRUE(web->title().empty()) << "the page went with its process";
    ASSERT_TRUE(runUntil([this] { return settled(); }));
    EXPECT_EQ(log, (std::vector<std::string> { "terminated", "action /page", "start /page", "response 200", "finish /page" }));
    EXPECT_EQ(web->title(), "协议 page");
    // One request for the first load and one for the reload, so the reload really went back to the
    // server.
    EXPECT_EQ(server.requestCount("/page"), 2);
}

// Observers hear each change of the title, not a load that keeps it; every
// load carries the user agent with the application's name and the request's
// headers.
TEST_F(WebViewTest, TitleObserversHearChangesAndLoadsCarryTheUserAgent)
{
    server.serve("/other", 200, "<title>Other</title>", {}, "text/html");
    WebViewConfiguration configuration;
    configuration.applicationNameForUserAgent = "Game手游";
    // Takes the place of the fixture's view. The new one has no navigation delegate, so the log
    // stays empty and this test goes by its title observers.
    web = std::make_shared<WebView>(Rect(0, 0, 300, 270), configuration);
    std::vector<std::string> titles;
    const auto first = web->addTitleObserver([&](const std::string& title) { titles.push_back("1:" + title); });
    // The returned handle is dropped, and the observer still hears titles until the end: letting
    // go of the handle doesn't remove it.
    web->addTitleObserver([&](const std::string& title) { titles.push_back("2:" + title); });

    foundation::UrlRequest request;
    request.url = server.url("/page");
    request.setValue("X-Test", "yes");
    web->loadRequest(request);
    ASSERT_TRUE(runUntil([this] { return settled(); }));
    const auto sent = server.lastRequest("/page");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->header("X-Test"), "yes");
    // The leading space shows that the name is added as a word of its own at the end of the user
    // agent.
    EXPECT_TRUE(sent->header("User-Agent").ends_with(" Game手游")) << sent->header("User-Agent");
    // Loads the same title a second time, which must add nothing to the list.
    web->loadRequest(server.url("/page"));
    ASSERT_TRUE(runUntil([this] { return settled(); }));
    web->removeTitleObserver(first);
    web->loadRequest(server.url("/other"));
    ASSERT_TRUE(runUntil([this] { return settled(); }));

    // Three loads give three entries: the first is heard by both observers, the second changes no
    // title, and the third comes after observer 1 was removed.
    EXPECT_EQ(titles, (std::vector<std::string> { "1:协议 page", "2:协议 page", "2:Other" }));
}

#endif

// The page's dialogs wait for their owner's answer, which counts once;
// without an owner an alert goes on at once and a confirm answers NO, and a
// link to a new window opens nothing unless the owner answers a web view.
TEST(WebView, PageDialogsAndNewWindowsGoThroughTheUIDelegate)
{
    auto web = std::make_shared<WebView>(Rect(0, 0, 300, 270));
    std::vector<std::string> heard;
    web->runScriptAlert("a", [&] { heard.push_back("alert done"); });
    web->runScriptConfirm("c", [&](bool yes) { heard.push_back(yes ? "yes" : "no"); });
    // Nothing has to answer at this address, here or below: the test checks only whether a load
    // begins.
    web->openAsPageInNewWindow("http://127.0.0.1:9/new");
    EXPECT_FALSE(web->isLoading());
    // The run loop hasn't turned, so without an owner both answers must come before the calls
    // return.
    EXPECT_EQ(heard, (std::vector<std::string> { "alert done", "no" }));

    heard.clear();
    // The delegate stores the answers here instead of giving them, so the test can answer later,
    // and more than once.
    std::function<void()> alertDone;
    std::function<void(bool)> confirmDone;
    WebUIDelegate delegate;
    delegate.runJavaScriptAlertPanel = [&](const std::string& message, std::function<void()> done) {
        heard.push_back("alert " + message);
        alertDone = std::move(done);
    };
    delegate.runJavaScriptConfirmPanel = [&](const std::string& message, std::function<void(bool)> done) {
        heard.push_back("confirm " + message);
        confirmDone = std::move(done);
    };
    // Answers the same view, so the new window's address loads in it and its own isLoading shows
    // that. The pointer is captured by reference; a copy kept in the delegate would have the view
    // own itself.
    delegate.createWebViewForNavigation = [&](const std::string& url) {
        heard.push_back("new window " + url);
        return web;
    };
    web->setUIDelegate(delegate);
    web->runScriptAlert("a", [&] { heard.push_back("alert done"); });
    web->runScriptConfirm("c", [&](bool yes) { heard.push_back(yes ? "yes" : "no"); });
    // Each dialog is answered twice. The second alert answer must add no second "alert done", and
    // the late false must add no "no" after the "yes".
    alertDone();
    alertDone();
    confirmDone(true);
    confirmDone(false);
    web->openAsPageInNewWindow("http://127.0.0.1:9/new");
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(heard, (std::vector<std::string> { "alert a", "confirm c", "alert done", "yes", "new window http://127.0.0.1:9/new" }));
}

// Sends messages by name and checks both the return value, true when a handler took the message,
// and what the handlers heard. "close" is removed through the configuration after the view was
// made, and the view must notice, so the two have to share one controller.
TEST(WebView, AScriptMessageReachesOnlyTheHandlerOfItsName)
{
    WebViewConfiguration configuration;
    std::vector<std::string> heard;
    configuration.userContentController->addScriptMessageHandler("pay", [&](const ScriptMessage& m) { heard.push_back("pay " + m.body.dump()); });
    configuration.userContentController->addScriptMessageHandler("close", [&](const ScriptMessage& m) { heard.push_back("close " + m.body.dump()); });
    auto web = std::make_shared<WebView>(Rect(0, 0, 300, 270), configuration);
    EXPECT_TRUE(web->postScriptMessage("pay", { { "order", 7 } }));
    EXPECT_FALSE(web->postScriptMessage("share", "x"));
    configuration.userContentController->removeScriptMessageHandler("close");
    EXPECT_FALSE(web->postScriptMessage("close", nullptr));
    EXPECT_EQ(heard, (std::vector<std::string> { R"(pay {"order":7})" }));
    // The scroll view is fetched anew for each call, so the setting must outlast the first fetch.
    web->scrollView()->setBounces(false);
    EXPECT_FALSE(web->scrollView()->bounces());
}

// Works on plain HTML text without a view. Entities in the title are decoded, and a missing title
// gives the same empty string as an empty one.
TEST(WebView, PageTitleReadsTheTitleElement)
{
    struct Row {
        const char* html;
        const char* title;
    };
    for (const Row& row : { Row { "<title>A &amp; B</title>", "A & B" }, Row { "<p>no title</p>", "" },
             Row { "<html><head><title></title></head></html>", "" } }) {
        SCOPED_TRACE(row.html);
        EXPECT_EQ(WebView::pageTitle(row.html), row.title);
    }
}

} // namespace
} // namespace ui
