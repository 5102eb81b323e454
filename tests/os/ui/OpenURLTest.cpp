#include "os/ui/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

class OpenURLTest : public ::testing::Test {
protected:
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
    struct Row {
        const char* url;
        bool before;
        bool after;
    };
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

TEST_F(OpenURLTest, EveryCallIsRecordedAndOnlyAllowedOnesReachTheHandler)
{
    Application& app = Application::shared();
    std::vector<std::string> handed;
    app.setOpenURLHandler([&](const std::string& url) { handed.push_back(url); });
    const size_t before = app.openURLRequests().size();
    EXPECT_TRUE(app.openURL("https://example.com/pay"));
    EXPECT_FALSE(app.openURL("unknown://x"));
    const std::vector<OpenURLRequest> requests = app.openURLRequests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].url, "https://example.com/pay");
    EXPECT_TRUE(requests[before].opened);
    EXPECT_EQ(requests[before + 1].url, "unknown://x");
    EXPECT_FALSE(requests[before + 1].opened);
    EXPECT_EQ(handed, (std::vector<std::string> {"https://example.com/pay"}));
}

TEST_F(OpenURLTest, TerminateGoesToTheHostsHandler)
{
    std::vector<int> statuses;
    Application::shared().terminate(4); // no handler yet: nothing happens
    Application::shared().setTerminateHandler([&](int status) { statuses.push_back(status); });
    Application::shared().terminate(0);
    EXPECT_EQ(statuses, (std::vector<int> {0}));
}

} // namespace
} // namespace ui
