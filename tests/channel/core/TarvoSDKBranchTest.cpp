/*
 * Checks how the channel branch is chosen and how a branch finds the current view controller. The
 * loader takes the channel name from the bundle info, puts it after TarvoSDKBranch_ and looks the
 * result up in a table of factories; a hit is kept, a miss is not. The controller tests build
 * windows and vary the key window, the window level and the subviews, because the answer depends
 * on all three.
 */
#include "channel/core/TarvoSDKBranch.h"

#include "channel/core/TarvoSDKBranchLoader.h"

#include "ChannelTestSupport.h"

#include "os/foundation/SystemLog.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Overrides the version alone, so the text 9.9 proves that the loader returned this class.
class TestBranch : public TarvoSDKBranch {
public:
    std::string getTarvoSDKChannelSdkVersion() override { return "9.9"; }
};

nlohmann::json infoWithChannel(const std::string& name)
{
    return { { "TarvoSDKParams", { { "ChannelParams", { { tarvoSDKStr("TarvoSDKChannelName"), name } } } } } };
}

class BranchLoaderTest : public ::testing::Test {
protected:
    std::vector<TarvoSDKBranchClass> classes()
    {
        // The factory counts its runs in the fixture through the captured this, so a loader built
        // from this table must not call it once the fixture is gone.
        return { { "TarvoSDKBranch_Test", [this] {
                      ++made;
                      return std::make_shared<TestBranch>();
                  } } };
    }

    channeltest::ChannelBundleScope bundle;
    foundation::SystemLogCapture log;
    int made = 0;
};

TEST_F(BranchLoaderTest, ARegisteredNameGivesOneBranchTheSameOnLaterCalls)
{
    bundle.setInfo(infoWithChannel("Test"));
    TarvoSDKBranchLoader loader(classes());
    std::shared_ptr<TarvoSDKBranch> branch = loader.branch();
    ASSERT_TRUE(branch);
    EXPECT_EQ(branch->getTarvoSDKChannelSdkVersion(), "9.9");
    // The second call returns the same pointer and the factory count stays at 1, so callers share
    // one branch and its state.
    EXPECT_EQ(loader.branch(), branch);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(log.contains("TarvoSDK channelClassName  TarvoSDKBranch_Test"));
    EXPECT_TRUE(log.contains("TarvoSDK 1"));
}

TEST_F(BranchLoaderTest, AnotherNameGivesNoneAndTheNextCallTriesAgain)
{
    for (const nlohmann::json& info : { infoWithChannel("Other"), nlohmann::json::object() }) {
        SCOPED_TRACE(info.dump());
        bundle.setInfo(info);
        TarvoSDKBranchLoader loader(classes());
        log.clear();
        EXPECT_EQ(loader.branch(), nullptr);
        EXPECT_EQ(loader.branch(), nullptr);
        EXPECT_EQ(made, 0);
        // Whole lines are compared, and two calls give two lines: a refusal is not remembered, so
        // each call repeats the lookup.
        size_t refusals = 0;
        for (const std::string& line : log.lines())
            refusals += line == "TarvoSDK 2";
        EXPECT_EQ(refusals, 2u);

        // The same loader succeeds once the info names a known channel, so the name is read at
        // call time and not fixed in the constructor.
        bundle.setInfo(infoWithChannel("Test"));
        EXPECT_TRUE(loader.branch());
        // The success just above ran the factory, and the next round expects a count of 0 again.
        made = 0;
    }
    // The built-in table has no test branch.
    bundle.setInfo(infoWithChannel("Test"));
    EXPECT_EQ(TarvoSDKBranch::branchTarvoSDKInstance(), nullptr);
}

// Windows with a root controller each, as the app and the SDKs make them.
class CurrentControllerTest : public ::testing::Test {
protected:
    // Returns the window and hands the new root controller back through root. Each test then picks
    // the key window itself.
    std::shared_ptr<ui::Window> windowWithRoot(double level, std::shared_ptr<ui::ViewController>& root)
    {
        auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
        window->setWindowLevel(level);
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->setHidden(false);
        return window;
    }

    TarvoSDKBranch branch;
};

TEST_F(CurrentControllerTest, AHigherKeyWindowLeavesTheControllerOfTheFirstNormalWindow)
{
    std::shared_ptr<ui::ViewController> gameRoot;
    std::shared_ptr<ui::ViewController> floatingRoot;
    auto game = windowWithRoot(ui::kWindowLevelNormal, gameRoot);
    auto floating = windowWithRoot(ui::kWindowLevelStatusBar, floatingRoot);
    game->makeKeyAndVisible();
    EXPECT_EQ(branch.getTarvoSDKCurrentViewController(), gameRoot);
    // The key window is now above the normal level, so the branch passes over it and takes the
    // first normal-level window, still the game's.
    floating->makeKeyAndVisible();
    EXPECT_EQ(branch.getTarvoSDKCurrentViewController(), gameRoot);
    EXPECT_EQ(branch.getTarvoSDKCurrentView(), gameRoot->view());

    // Without a normal-level window the key window itself is used.
    game->setHidden(true);
    // Drops the test's reference to the window. gameRoot still holds the controller, so the
    // changed answer is due to the missing window alone.
    game.reset();
    EXPECT_EQ(branch.getTarvoSDKCurrentViewController(), floatingRoot);
}

TEST_F(CurrentControllerTest, AWindowWithoutAControllersViewFirstGivesItsRootController)
{
    std::shared_ptr<ui::ViewController> root;
    auto window = windowWithRoot(ui::kWindowLevelNormal, root);
    window->makeKeyAndVisible();
    // The first subview is a plain view: its next responder is the window.
    root->view()->removeFromSuperview();
    auto plain = std::make_shared<ui::View>(ui::Rect(0, 0, 10, 10));
    window->addSubview(plain);
    EXPECT_EQ(branch.getTarvoSDKCurrentViewController(), root);
    // No subviews at all.
    plain->removeFromSuperview();
    ASSERT_TRUE(window->subviews().empty());
    EXPECT_EQ(branch.getTarvoSDKCurrentViewController(), root);

    // The controller owning the first subview wins over the root.
    auto owner = std::make_shared<ui::ViewController>();
    // The next responder of a controller's view is that controller, so the owner is found from the
    // first subview without being the window's root.
    window->addSubview(owner->view());
    EXPECT_EQ(branch.getTarvoSDKCurrentViewController(), owner);
}

} // namespace
