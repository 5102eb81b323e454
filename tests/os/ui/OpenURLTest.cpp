/*
 * Checks which URLs the application agrees to open, what it records about each request, and who
 * decides the outcome. A URL first has to pass the scheme check; then the handler's answer counts,
 * or success if no handler is set. Completions are delivered by the main run loop, so a test has
 * to turn the loop to see them. Schemes and handlers live in the shared application and are reset
 * after each test.
 */
#include "os/ui/Application.h"

#include "os/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ui {
namespace {

class OpenURLTest : public ::testing::Test {
protected:
    // The handlers capture locals of the test body by reference, so they must not stay installed
    // once it has returned.
    void TearDown() override
    {
        Application::shared().setInstalledSchemes({});
        Application::shared().setOpenURLHandler({});
        Application::shared().setTerminateHandler({});
    }
};

TEST_F(OpenURLTest, WebUrlsAlwaysOpenAndOtherSchemesOnlyOnceListed)
{
    Application& app = Application::shared();
    // The answers expected before and after "weixin" is listed as installed.
    struct Row {
        const char* url;
        bool before;
        bool after;
    };
    // Mixed-case rows show that schemes match whatever their case. "alipay" is never listed and
    // stays refused throughout.
    const Row rows[] = {
        {"http://example.com/a", true, true},
        {"HTTPS://example.com", true, true},
        {"weixin://pay?x=1", false, true},
        {"WeiXin://", false, true},
        {"alipay://", false, false},
        {"no scheme", false, false},
        {"://empty", false, false},
        {"", false, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(app.canOpenURL(row.url), row.before) << row.url;
    app.setInstalledSchemes({"weixin"});
    for (const Row& row : rows)
        EXPECT_EQ(app.canOpenURL(row.url), row.after) << row.url;
}

TEST_F(OpenURLTest, EveryCallIsRecordedAndOnlyAllowedOnesReachTheHandlerWhoseAnswerIsTheApps)
{
    Application& app = Application::shared();
    std::vector<std::string> handed;
    app.setOpenURLHandler([&](const std::string& url) {
        handed.push_back(url);
        return url.find("taken") != std::string::npos;
    });
    // The shared record may already hold requests from earlier tests, so the new ones are counted
    // from this index.
    const size_t before = app.openURLRequests().size();
    EXPECT_TRUE(app.openURL("https://example.com/taken"));
    EXPECT_FALSE(app.openURL("https://example.com/dropped"));
    EXPECT_FALSE(app.openURL("unknown://taken"));
    const std::vector<OpenURLRequest> requests = app.openURLRequests();
    ASSERT_EQ(requests.size(), before + 3);
    EXPECT_EQ(requests[before].url, "https://example.com/taken");
    EXPECT_TRUE(requests[before].opened);
    EXPECT_FALSE(requests[before + 1].opened);
    EXPECT_EQ(requests[before + 2].url, "unknown://taken");
    EXPECT_FALSE(requests[before + 2].opened);
    EXPECT_EQ(handed, (std::vector<std::string> {"https://example.com/taken", "https://example.com/dropped"}));
}

// Without a host to hand URLs to (a headless run) the allowed ones count as
// opened; the completion hears the same answer, after the call returns.
TEST_F(OpenURLTest, WithoutAHandlerAllowedUrlsAreOpenedAndTheCompletionHearsTheAnswerLater)
{
    Application& app = Application::shared();
    struct Row {
        const char* url;
        bool opened;
    };
    const Row rows[] = {
        {"https://example.com/update", true},
        {"alipay://pay", false},
    };
    for (const Row& row : rows) {
        std::vector<bool> answers;
        // The completion refers to answers, which lives for one pass of the loop, so the run loop
        // must be turned before the pass ends.
        app.openURL(row.url, [&](bool success) { answers.push_back(success); });
        EXPECT_TRUE(answers.empty()) << row.url << ": the completion waits for the run loop";
        // The request is on record with its result before the completion has run.
        EXPECT_EQ(app.openURLRequests().back().url, row.url);
        EXPECT_EQ(app.openURLRequests().back().opened, row.opened) << row.url;
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
        EXPECT_EQ(answers, (std::vector<bool> {row.opened})) << row.url;
    }
    app.openURL("https://example.com/", nullptr); // an empty completion is allowed
    foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
}

TEST_F(OpenURLTest, TerminateGoesToTheHostsHandler)
{
    std::vector<int> statuses;
    // The final list holds just 0, so this 4 must not be kept and replayed once a handler is set.
    Application::shared().terminate(4); // no handler yet: nothing happens
    Application::shared().setTerminateHandler([&](int status) { statuses.push_back(status); });
    Application::shared().terminate(0);
    EXPECT_EQ(statuses, (std::vector<int> {0}));
}

} // namespace
} // namespace ui
