/*
 * Checks the age tips icon and page: where the icon is placed, how the page address is encoded,
 * and what the model shows for a server reply. The model does its work on the main queue, so a
 * test calls it, runs the queue and then looks at the root view and the count of callbacks. Images
 * and pages come from a local HTTP server and are waited for with a time limit. The model is one
 * shared object, so the fixture clears its icon before and after each test.
 */
#include "channel/dialogs/AgeTipsIconTarvoSDK.h"
#include "channel/dialogs/AgeTipsModelTarvoSDK.h"
#include "channel/dialogs/AgeTipsPageTarvoSDK.h"

#include "PanelTestSupport.h"

#include "os/foundation/FileIO.h"
#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/WebView.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(AgeTipsIcon, CentreIsReckonedInSinglePrecisionAndTruncated)
{
    struct Row {
        double side;
        double icon;
        float fraction;
        double centre;
    };
    // The rows fit (side - icon) * fraction + icon / 2, which keeps the icon inside the edges at
    // both ends. For 375, 49 and 1.0 that is 326 + 24.5 = 350.5, cut to 350.
    const Row rows[] = {
        { 375, 49, 0.5f, 187 }, { 667, 63, 0.5f, 333 }, // 187.5 and 333.5
        { 375, 49, 0.0f, 24 }, { 667, 63, 0.0f, 31 },   // against the left and top edges
        { 375, 49, 1.0f, 350 }, { 667, 63, 1.0f, 635 }, // against the right and bottom edges
        { 375, 49, 0.1f, 57 },                          // 32.6 + 24.5
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.side) + " " + std::to_string(row.fraction));
        EXPECT_EQ(AgeTipsIconTarvoSDK::centreCoordinate(row.side, row.icon, row.fraction), row.centre);
    }
}

TEST(AgeTipsPage, TheAddressIsEncodedForAQueryButKeepsItsEscapes)
{
    struct Row {
        const char* address;
        const char* encoded;
    };
    // A percent sign is kept only when two hex digits follow it: %2F stays, since encoding it
    // again would give %252F, while a lone % or %zz becomes %25. The separators ?, &, = and /
    // stay, and other text is escaped byte by byte, three bytes for each of these Chinese
    // characters.
    const Row rows[] = {
        { "https://example.com/tips?a=1&b=x/y", "https://example.com/tips?a=1&b=x/y" },
        { "https://example.com/tips?name=a%2Fb", "https://example.com/tips?name=a%2Fb" },
        { "https://example.com/a b", "https://example.com/a%20b" },
        { "https://example.com/?q=适龄", "https://example.com/?q=%E9%80%82%E9%BE%84" },
        { "https://example.com/100%", "https://example.com/100%25" },
        { "https://example.com/%zz", "https://example.com/%25zz" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(AgeTipsPageTarvoSDK::encodedAddress(row.address), row.encoded);
    }
}

// A file that cannot be opened gives an empty string and no error. A wrong logo path would
// therefore show up only later, as an image that does not load.
std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class AgeTipsTest : public channeltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // An icon left in the shared model would be kept by the next reply instead of being built
        // from it.
        model.ageTipsIconTarvoSDK = nullptr;
        server.serve("/icon.png", 200, readBytes(std::string(OSTREL_SOURCE_DIR) + "/resources/OstrelLogo.png"), {}, "image/png");
        // Served with an image type on purpose, so that the content has to be judged by its bytes
        // and not by the header.
        server.serve("/notimage.png", 200, "not an image", {}, "image/png");
        server.serve("/tips.html", 200, "<title>适龄提示</title>", {}, "text/html");
    }
    void TearDown() override
    {
        model.ageTipsIconTarvoSDK = nullptr;
        PanelTest::TearDown();
    }
    // Builds a successful reply. The position is given as fractions of the free space, 0 for left
    // or top and 1 for right or bottom, and first is the flag that asks for the page at the first
    // start.
    nlohmann::json reply(bool first, float x = 0.5f, float y = 0.5f) const
    {
        return { { "success", true }, { "data", { { "icon", server.url("/icon.png") }, { "content_url", server.url("/tips.html") },
                                                    { "pos_x", x }, { "pos_y", y }, { "enable_aat_first", first } } } };
    }
    // Looks at direct subviews of the root view only, which is where the model puts its pages.
    std::vector<std::shared_ptr<AgeTipsPageTarvoSDK>> pages() const
    {
        std::vector<std::shared_ptr<AgeTipsPageTarvoSDK>> found;
        for (const auto& view : root->view()->subviews()) {
            if (auto page = std::dynamic_pointer_cast<AgeTipsPageTarvoSDK>(view))
                found.push_back(page);
        }
        return found;
    }
    bool runMainUntil(const std::function<bool()>& done)
    {
        return foundation::RunLoop::main().runUntil(done, std::chrono::seconds(20));
    }

    AgeTipsModelTarvoSDK& model = AgeTipsModelTarvoSDK::instance();
    ostrel::test::TestHttpServer server;
    int calls = 0;
};

TEST_F(AgeTipsTest, TheIconImageComesFromItsAddressOrTheIconStaysAnInvisibleTapArea)
{
    auto icon = AgeTipsIconTarvoSDK::initTarvoSDKSDKAgeTipsIcon(0.5f, 0.5f, server.url("/icon.png"), "");
    // This is the middle of a 375 by 667 view for an icon of 49 by 63, cut from 187.5 and 333.5.
    EXPECT_EQ(icon->center(), ui::Point(187, 333));
    EXPECT_EQ(icon->ageTipsTarvoSDKButton->frame(), ui::Rect(0, 0, 49, 63));
    ASSERT_TRUE(runMainUntil([&] { return icon->ageTipsTarvoSDKButton->image().has_value(); }));
    EXPECT_GT(icon->ageTipsTarvoSDKButton->image()->pixelWidth(), 0);

    // Bytes that are no image leave the button without one.
    auto blank = AgeTipsIconTarvoSDK::initTarvoSDKSDKAgeTipsIcon(0, 0, server.url("/notimage.png"), "");
    ASSERT_TRUE(runMainUntil([&] { return server.requestCount("/notimage.png") == 1; }));
    // The request has arrived, but the reply may still be under way. Nothing signals that an image
    // will not come, so the test gives it 300 ms and ignores the result of the wait.
    foundation::RunLoop::main().runUntil([&] { return blank->ageTipsTarvoSDKButton->image().has_value(); },
        std::chrono::milliseconds(300));
    EXPECT_FALSE(blank->ageTipsTarvoSDKButton->image().has_value());
    // An address of another scheme is not fetched at all.
    const std::string file = bundle.homePath() + "/icon.png";
    // The file exists and holds a real image, so only its scheme can be the reason that the button
    // stays without one.
    std::ofstream(file, std::ios::binary) << readBytes(std::string(OSTREL_SOURCE_DIR) + "/resources/OstrelLogo.png");
    auto local = AgeTipsIconTarvoSDK::initTarvoSDKSDKAgeTipsIcon(0, 0, "file://" + file, "");
    foundation::RunLoop::main().runUntil([&] { return local->ageTipsTarvoSDKButton->image().has_value(); },
        std::chrono::milliseconds(300));
    EXPECT_FALSE(local->ageTipsTarvoSDKButton->image().has_value());
}

TEST_F(AgeTipsTest, WithoutTheFirstStartFlagNoPageShowsNowOrLater)
{
    model.showTarvoSDKSDKAgeTipsIcon(reply(false), [this](const nlohmann::json&) { ++calls; });
    EXPECT_EQ(calls, 0) << "the decision runs on the main queue";
    runMain();
    // The second run covers work that was queued during the first.
    runMain();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(model.ageTipsIconTarvoSDK);
    EXPECT_EQ(model.ageTipsIconTarvoSDK->superview(), root->view().get());
    EXPECT_TRUE(pages().empty());
    // The status is saved even though no page was shown, so the first start is used up, and that
    // keeps the page away from the later reply.
    EXPECT_EQ(model.getTarvoSDKValueByKey("TarvoSDK_INSTALL_STATUS"), "TarvoSDK_INSTALLED");

    // A later reply asks for the page and moves the icon: neither happens.
    const ui::Rect first = model.ageTipsIconTarvoSDK->frame();
    model.showTarvoSDKSDKAgeTipsIcon(reply(true, 0, 1), [this](const nlohmann::json&) { ++calls; });
    runMain();
    runMain();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(pages().empty());
    // The icon stays where the first reply put it, at the middle, though the second one asked for
    // the bottom left corner.
    EXPECT_EQ(model.ageTipsIconTarvoSDK->frame(), first);

    model.hideTarvoSDKSDKAgeTipsIcon();
    EXPECT_EQ(model.ageTipsIconTarvoSDK->superview(), nullptr);
}

TEST_F(AgeTipsTest, WithTheFlagTheBlockWaitsForThePageButton)
{
    model.showTarvoSDKSDKAgeTipsIcon(reply(true), [this](const nlohmann::json&) { ++calls; });
    runMain();
    runMain();
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_EQ(calls, 0);
    // The root view keeps the page alive after the temporary list is gone. The reference holds
    // only until the button closes the page, so it is not used after the tap.
    ui::WebView& web = *pages()[0]->myViewTarvoSDK;
    ASSERT_TRUE(runMainUntil([&] { return !web.isLoading(); }));
    EXPECT_EQ(web.title(), "适龄提示");
    ASSERT_TRUE(tapText("我知道了"));
    // Checked without running the queue, so the button calls the block and removes the page within
    // the tap itself.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(pages().empty());
}

TEST_F(AgeTipsTest, UnsuccessfulRepliesAnswerAtOnceAndHidingWithoutAnIconDoesNothing)
{
    model.hideTarvoSDKSDKAgeTipsIcon();
    model.showTarvoSDKSDKAgeTipsIcon({ { "success", false } }, [this](const nlohmann::json&) { ++calls; });
    // Unlike a successful reply, this one is answered inside the call, before the main queue runs.
    EXPECT_EQ(calls, 1);
    runMain();
    EXPECT_FALSE(model.ageTipsIconTarvoSDK);
}

TEST_F(AgeTipsTest, EachIconTapOpensAPage)
{
    // Saved beforehand, so that the model takes this for a later start and ignores the reply's
    // flag.
    model.saveTarvoSDKValueByKey("TarvoSDK_INSTALL_STATUS", "TarvoSDK_INSTALLED");
    model.showTarvoSDKSDKAgeTipsIcon(reply(true), {});
    runMain();
    runMain();
    ASSERT_TRUE(model.ageTipsIconTarvoSDK);
    EXPECT_TRUE(pages().empty()) << "not a first start";
    model.ageTipsIconTarvoSDK->ageTipsTarvoSDKButton->sendTouchUpInside();
    // Both taps come before the queue runs, and they are not merged: each one gets its own page.
    model.ageTipsIconTarvoSDK->ageTipsTarvoSDKButton->sendTouchUpInside();
    runMain();
    EXPECT_EQ(pages().size(), 2u);
}

} // namespace
