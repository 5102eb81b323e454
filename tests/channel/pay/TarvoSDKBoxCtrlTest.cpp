/*
 * Checks how opening the app through a box URL is remembered in a property list, announced to a
 * listener and spent by one role upload. The facade's open-URL forwards lead to the box
 * controller, which writes the flag file; the upload is sent while that file exists, and a
 * successful one removes it. The controller is shared by the tests, so the fixture clears its
 * listener around each one, and uploads are counted from the requests the local server received.
 */
#include "channel/pay/TarvoSDKBoxCtrl.h"

#include "PayTestSupport.h"

#include "os/foundation/PropertyList.h"
#include "os/foundation/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace paytest;

class BoxCtrlTest : public PayFixture {
protected:
    void SetUp() override
    {
        PayFixture::SetUp();
        TarvoSDKBoxCtrl::instance().cbTarvoSDK = nullptr;
    }
    void TearDown() override
    {
        // Listeners set by the tests capture local counters by reference, so the shared controller
        // must let go of them before a launch in another test could call them.
        TarvoSDKBoxCtrl::instance().cbTarvoSDK = nullptr;
        PayFixture::TearDown();
    }
    std::string flagPath() const
    {
        return (std::filesystem::path(foundation::documentsDirectory()) / "TarvoSDKBox.plist").string();
    }
    // The box scheme of this app: the prefix and the test bundle's id.
    std::string boxUrl(const std::string& bundleId = "com.example.game") const
    {
        return k("TarvoSDKBoxScheme") + bundleId + "://open?from=box";
    }
    void upload()
    {
        TarvoSDKBoxCtrl::instance().uploadTarvoSDKRoleInfoToBox("box/role", "r-1", "阿青", "s-3", "三区");
    }
    size_t uploads() const
    {
        size_t count = 0;
        // Matches the end of the path, so whatever the server's base puts before it is irrelevant,
        // while the leading slash keeps a longer last directory such as "xbox/role" from counting.
        for (const auto& request : server.service().receivedRequests())
            count += request["path"].get<std::string>().ends_with("/box/role") ? 1 : 0;
        return count;
    }
    ui::Application& application = ui::Application::shared();
};

TEST_F(BoxCtrlTest, ABoxLaunchThroughEachOpenURLForwardWritesTheFlagAndCallsTheListener)
{
    int calls = 0;
    facade->setTarvoSDKOpenFromBoxListener([&] { ++calls; });
    EXPECT_EQ(calls, 0) << "no launch yet: kept for later";

    facade->applicationOpenURLOptions(application, boxUrl(), nlohmann::json::object());
    EXPECT_EQ(calls, 1);
    // Compares the whole dictionary: one entry whose value is the text "1", not a number. An added
    // entry would fail here too.
    EXPECT_EQ(foundation::readPropertyList(flagPath()), (nlohmann::json { { k("TarvoSDKBoxOpen"), "1" } }));
    facade->applicationHandleOpenURL(application, boxUrl());
    facade->applicationOpenURLSourceApplicationAnnotation(application, boxUrl(), "com.other.app", nullptr);
    EXPECT_EQ(calls, 3) << "every launch calls the kept listener";
}

TEST_F(BoxCtrlTest, AnotherBundleIdIsIgnoredAndALaterListenerIsCalledAtOnce)
{
    int first = 0;
    facade->setTarvoSDKOpenFromBoxListener([&] { ++first; });
    // Three near misses: the right prefix with another id, the prefix with no id, and an unrelated
    // scheme.
    for (const std::string& url : { boxUrl("com.other.game"), k("TarvoSDKBoxScheme") + "://open", std::string("https://x/") }) {
        SCOPED_TRACE(url);
        facade->applicationHandleOpenURL(application, url);
        EXPECT_FALSE(std::filesystem::exists(flagPath()));
    }
    EXPECT_EQ(first, 0);

    facade->applicationHandleOpenURL(application, boxUrl());
    // Set after the launch (as on a later start, the flag still there): the
    // listener runs at once, and either setter replaces the same listener.
    int later = 0;
    facade->setTarvoSDKFromOpenOtherGameListener([&] { ++later; });
    EXPECT_EQ(later, 1);
}

TEST_F(BoxCtrlTest, TheRoleUploadNeedsTheFlagAndASuccessfulOneClearsIt)
{
    upload();
    settle();
    EXPECT_EQ(uploads(), 0u) << "no flag, nothing sent";

    facade->applicationHandleOpenURL(application, boxUrl());
    // A failed upload keeps the flag.
    TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = "http://127.0.0.1:1/";
    upload();
    settle();
    EXPECT_TRUE(std::filesystem::exists(flagPath()));

    // No new launch is needed for the retry, because the flag survived the failed upload.
    TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = server.base("", "TarvoSDKServerUrl2");
    upload();
    // The flag goes only after the server's answer, so waiting for its removal also ensures that
    // the request has been received and can be counted.
    ASSERT_TRUE(runUntil([&] { return !std::filesystem::exists(flagPath()); }));
    ASSERT_EQ(uploads(), 1u);
    const nlohmann::json fields = server.service().receivedRequests().back()["fields"];
    EXPECT_EQ(fields[k("TarvoSDKroleid")], "r-1");
    EXPECT_EQ(fields[k("TarvoSDKservername")], "三区");
    EXPECT_FALSE(fields[k("TarvoSDKLoginTime")].get<std::string>().empty());
    upload();
    settle();
    EXPECT_EQ(uploads(), 1u) << "once per launch";
}

} // namespace
