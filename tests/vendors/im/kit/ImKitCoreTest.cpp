/*
 * Tests the kit's toast, message time and listener registry helpers with the texts the app ships.
 * The fixture points the main bundle at the source tree's resources and reloads the strings, then
 * undoes both afterwards. One test logs a client in to an in-process server, has the server fail a
 * request and hands the failure to the toast; the others call the helpers directly. Bundle path,
 * home directory and time zone belong to the whole process, so what a test sets it also resets.
 */
#include "vendors/im/kit/ImKitListenerRegistry.h"
#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/ImKitTime.h"
#include "vendors/im/kit/ImKitToast.h"

#include "../ImServiceTestSupport.h"

#include "vendors/im/V2TIMManager.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Window.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vendors::im {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKitSecret = "im-kit-secret";

// The kit's texts as the app ships them.
class ImKitCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is set before the reload so that the strings are read from the new bundle;
        // teardown keeps the same order.
        foundation::Bundle::setMainBundlePath(std::string(OSTREL_SOURCE_DIR) + "/resources");
        ImKitStrings::reloadForTesting();
    }
    void TearDown() override
    {
        // Teardown also runs when an assertion stops a test early, so toasts switched off there do
        // not stay off for later tests.
        ImKitToast::setEnabled(true);
        foundation::Bundle::setMainBundlePath("");
        ImKitStrings::reloadForTesting();
    }

    static std::vector<std::string> toastTexts(const ui::View& window)
    {
        std::vector<std::string> texts;
        for (const auto& subview : window.subviews()) {
            if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(subview))
                texts.push_back(hud->labelText());
        }
        return texts;
    }
};

TEST_F(ImKitCoreTest, AnInjectedFailureReachesTheCallerAndTheToastShowsTheKitsText)
{
    testsupport::ScopedTempDir home { "im-kit" };
    foundation::setHomeDirectory(home.path());
    {
        // The inner block destroys the client and the server before the home directory is reset
        // below.
        imtest::InProcessImServer server { { { "secret", kKitSecret }, { "groups", { { "g", { { "owner", "a" } } } } } } };
        ASSERT_TRUE(server.ready());
        V2TIMManager client;
        ASSERT_TRUE(client.initSDK(1400000001, {}));
        std::optional<int> code;
        std::string desc;
        client.login("a", standin::ImService::signatureFor(kKitSecret, "a"), [&] { code = 0; },
            [&](int failure, const std::string&) { code = failure; });
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return code.has_value(); }, 20000ms));
        ASSERT_EQ(code, 0);
        ASSERT_EQ(server.control("fail", R"({"op":"getGroupsInfo","code":10010,"desc":"group gone"})"), 200u);
        // The login left 0 here, which would end the next wait at once.
        code.reset();
        client.getGroupsInfo({ "g" }, [&](const auto&) { code = 0; }, [&](int failure, const std::string& text) {
            code = failure;
            desc = text;
        });
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return code.has_value(); }, 20000ms));
        EXPECT_EQ(code, 10010);
        EXPECT_EQ(desc, "group gone");

        auto window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        // The kit has its own text for 10010, and that text is shown instead of the server's
        // description.
        ImKitToast::makeToastError(*code, desc);
        // A code the kit does not know shows the description.
        ImKitToast::makeToastError(424242, desc);
        ImKitToast::setEnabled(false);
        ImKitToast::makeToastError(*code, desc);
        // Three calls leave two toasts: the last came after toasts were disabled. The second did
        // not replace the first.
        EXPECT_EQ(toastTexts(*window), (std::vector<std::string> { "群组不存在", "group gone" }));
    }
    foundation::setHomeDirectory("");
}

TEST_F(ImKitCoreTest, MessageTimesReadAsTimeOfDayWeekdayOrDate)
{
    // The device's zone decides the days; the test pins it.
    const char* oldZone = std::getenv("TZ");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = oldZone ? oldZone : "";
    // POSIX zone offsets count westwards, so CST-8 means eight hours ahead of UTC.
    setenv("TZ", "CST-8", 1);
    tzset();
    const int64_t now = 1'741'340'700; // 2025-03-07 17:45:00 in Shanghai, a Friday
    struct Row {
        int64_t time;
        const char* expected;
    };
    // Calendar days decide the form, not elapsed hours: 17 hours back is still Friday at 00:45,
    // while 24 hours back is yesterday. Three days back gives the weekday, 40 days the month and
    // day, and 400 days, in another year, the full date.
    const Row rows[] = {
        { now - 60, "17:44" },
        { now - 17 * 3600, "00:45" },
        { now + 3600, "18:45" },
        { now - 24 * 3600, "昨天 17:45" },
        { now - 3 * 24 * 3600, "星期二" },
        { now - 40 * 24 * 3600, "01/26" },
        { now - 400 * 24 * 3600, "2024/02/01" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(imKitMessageTimeText(row.time, now), row.expected) << row.time;
    // An unset TZ differs from an empty one, so it is unset again rather than set to "".
    if (oldZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

struct KitListener {
    int id = 0;
};

TEST_F(ImKitCoreTest, TheListenerRegistryHoldsEachListenerOnceAndWeakly)
{
    auto& registry = ImKitListenerRegistry<KitListener>::shared();
    auto first = std::make_shared<KitListener>(KitListener { 1 });
    auto second = std::make_shared<KitListener>(KitListener { 2 });
    registry.addListener(first);
    registry.addListener(second);
    // Adding the same listener again must not create a second entry, so the size stays 2.
    registry.addListener(first);
    ASSERT_EQ(registry.listeners().size(), 2u);
    // This drops the only strong reference; had the registry kept one, the size would still be 2.
    second.reset();
    ASSERT_EQ(registry.listeners().size(), 1u) << "a listener that went is gone";
    EXPECT_EQ(registry.listeners()[0]->id, 1);
    registry.removeListener(first.get());
    EXPECT_TRUE(registry.listeners().empty());
}

} // namespace
} // namespace vendors::im
