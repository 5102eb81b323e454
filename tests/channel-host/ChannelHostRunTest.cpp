#include "channel/TarvoSDK.h"
#include "channel/core/TarvoSDKStringUtil.h"

#include "tests/channel/ChannelServerSupport.h"
#include "tests/support/ScopedTempDir.h"

#include "os/host/HostOptions.h"
#include "os/host/MainLoop.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Runs the host headless with the channel SDK initialising over a game
// window, against a stand-in server whose privacy block asks for consent; the
// drive script refuses it. A run that is not ended by the refusal ends with
// the drive script's failure status when its last wait runs out.
int runRefusingPrivacy()
{
    channeltest::ChannelServerScope server;
    server.service().mergeScenario({ { "privacy",
        { { "success", true },
            { "data",
                { { "enablestatus", 1 }, { "privacy_version", "1.0" }, { "privacycontent", "《用户协议》和《隐私政策》" },
                    { "agreement_url", "https://example.com/agreement" },
                    { "policy_url", "https://example.com/policy" } } } } } });
    const std::string refuse = tarvoSDKStr("TarvoSDKsRefuse");
    const std::string exitGame = tarvoSDKStr("TarvoSDKsExitGame");

    testsupport::ScopedTempDir folder("channel-host");
    const std::string drivePath = folder.path() + "/refuse.jsonl";
    std::ofstream(drivePath) << nlohmann::json { { "frame", 1 }, { "wait", { { "text", refuse }, { "frames", 1800 } } } }
                             << "\n"
                             << nlohmann::json { { "after", 5 }, { "tap", { { "text", refuse } } } } << "\n"
                             << nlohmann::json { { "after", 30 }, { "tap", { { "text", exitGame } } } } << "\n"
                             << nlohmann::json { { "after", 1 }, { "wait", { { "text", "never shown" }, { "frames", 600 } } } }
                             << "\n";
    const host::HostOptionsParse parse
        = host::parseHostOptions(std::vector<std::string> { "--headless", "--drive", drivePath });
    if (!parse.ok()) {
        ADD_FAILURE() << parse.error;
        return 2;
    }
    host::MainLoop loop(parse.options, "channel");

    auto window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
    window->setRootViewController(std::make_shared<ui::ViewController>());
    window->makeKeyAndVisible();
    auto facade = std::make_shared<TarvoSDK>();
    facade->initTarvoSDK();
    return loop.run();
}

TEST(ChannelHostRun, APrivacyRefusalEndsAHeadlessRunWithExitStatusZero)
{
    // A fresh process for the run: the host, the server's thread and the SDK's
    // queues start in it rather than being forked half-alive.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(runRefusingPrivacy()), testing::ExitedWithCode(0), "");
}

} // namespace
