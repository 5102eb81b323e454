/*
 * Runs a real chat input bar against state the test owns. SetUp points the process-wide clock,
 * home folder, bundle and microphone setting at test values, then builds the window, its
 * controller and the bar, and attaches a delegate that records what the bar reports. Tests act on
 * the bar, pass time with settle, and read the delegate's lists or the voice folder. TearDown
 * takes the views apart before it gives the process-wide state back, because the clock and the
 * home folder end with the fixture.
 */
#pragma once

#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/ChatInputBar.h"

#include "vendors/im/kit/ImKitStrings.h"

#include "os/foundation/SettleRunLoop.h"
#include "../../support/ScopedTempDir.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/Settings.h"
#include "os/media/AudioSession.h"
#include "os/ui/AlertController.h"
#include "os/ui/Application.h"
#include "os/ui/TextView.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace chatinputtest {

using namespace std::chrono_literals;

// Everything the bar tells its owner, in order.
class ChatInputRecordingDelegate final : public vendors::im::ChatInputBarDelegate {
public:
    void inputBarDidTouchFace(vendors::im::InputBar&) override { calls.push_back("face"); }
    void inputBarDidTouchMore(vendors::im::InputBar&) override { calls.push_back("more"); }
    void inputBarDidTouchVoice(vendors::im::InputBar&) override { calls.push_back("voice"); }
    void inputBarDidChangeInputHeight(vendors::im::InputBar&, double offset) override { heightChanges.push_back(offset); }
    bool inputBarSendsText(const vendors::im::InputBar&) const override { return true; }
    void inputBarDidSendText(vendors::im::InputBar&, const std::string& text) override { sentTexts.push_back(text); }
    void inputBarDidSendVoice(vendors::im::InputBar&, const std::string& path) override
    {
        // The file must be there when the path arrives.
        voiceExisted.push_back(std::filesystem::exists(path));
        // Pushed together with voiceExisted, so entry i of both lists belongs to the same
        // recording.
        sentVoices.push_back(path);
    }
    void inputBarDidInputAt(vendors::im::InputBar&) override { calls.push_back("at"); }
    void inputBarDidDeleteAt(vendors::im::InputBar&, const std::string& text) override { deletedMentions.push_back(text); }
    void inputBarDidTouchKeyboard(vendors::im::InputBar&) override { calls.push_back("keyboard"); }

    // Events without a value share this list and keep their order. Those with a value go to lists
    // of their own, so the order between lists is not recorded.
    std::vector<std::string> calls;
    std::vector<double> heightChanges;
    std::vector<std::string> sentTexts;
    std::vector<std::string> sentVoices;
    std::vector<bool> voiceExisted;
    std::vector<std::string> deletedMentions;
};

// A chat input bar 600 points wide at the bottom of a screen-sized window
// whose root controller shows it, over the assembled bundle's pictures and
// texts, a sandbox home with the IM voice folder and the manual clock. The
// microphone answer is the test's (allowed unless a test says otherwise).
class ChatInputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before anything is built, so the window and the bar start out on the manual clock.
        foundation::setClock(&clock);
        foundation::setHomeDirectory(home.path());
        // voiceFiles() walks this folder, and directory_iterator throws when the folder does not
        // exist.
        std::filesystem::create_directories(voiceFolder());
        foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
        // Both reloads follow the new bundle path, so pictures and texts looked up earlier under
        // another path are not kept.
        hv_resetSDKResourceBundleForTesting();
        vendors::im::ImKitStrings::reloadForTesting();
        setMicrophoneAllowed(true);
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 812, 375));
        host = std::make_shared<ui::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        host->view()->setFrame(window->bounds());
        bar = std::make_shared<ChatInputBar>(ui::Rect(0, 300, 600, vendors::im::InputBar::kDefaultHeight));
        host->view()->addSubview(bar);
        bar->setDelegate(&delegate);
    }
    void TearDown() override
    {
        // A test may end with its alert still up, as the refused microphone one does.
        if (host->presentedViewController())
            host->dismissViewController(false);
        // The bar holds the address of a fixture member. It is detached first, so that giving up
        // focus below reports nothing to the delegate.
        bar->setDelegate(nullptr);
        bar->inputTextView()->resignFirstResponder();
        bar.reset();
        window->setHidden(true);
        // The override and the remembered permission both outlast the fixture, so both are taken
        // back for the next test.
        foundation::Settings::shared().setOverride(media::AudioSession::kMicrophoneAllowedSetting, nullptr);
        media::AudioSession::shared().resetRecordPermissionForTesting();
        foundation::Bundle::setMainBundlePath("");
        hv_resetSDKResourceBundleForTesting();
        vendors::im::ImKitStrings::reloadForTesting();
        foundation::setHomeDirectory("");
        // Comes last: the clock is a member about to be destroyed, and the process-wide pointer
        // would dangle.
        foundation::setClock(nullptr);
    }

    static void setMicrophoneAllowed(bool allowed)
    {
        // Drops the answer given earlier; the new setting alone would not replace one already
        // remembered.
        media::AudioSession::shared().resetRecordPermissionForTesting();
        foundation::Settings::shared().setOverride(media::AudioSession::kMicrophoneAllowedSetting, allowed);
    }
    std::filesystem::path voiceFolder() const { return home / "Documents/com_tencent_imsdk_data/voice"; }
    // The order of the entries is unspecified, so callers should rely on the count or search for a
    // name.
    std::vector<std::filesystem::path> voiceFiles() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(voiceFolder()))
            files.push_back(entry.path());
        return files;
    }
    std::shared_ptr<ui::AlertController> shownAlert() const
    {
        // Null when nothing is presented and also when the presented controller is not an alert.
        return std::dynamic_pointer_cast<ui::AlertController>(host->presentedViewController());
    }
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(clock, duration); }
    // A tap at a point of the bar, through the application's touch dispatch.
    void tapBarAt(ui::Point inBar)
    {
        // Adding the bar's origin is enough because the host view fills the window from its
        // corner: (10, 5) in the bar becomes (10, 305).
        const ui::Point screen { inBar.x + bar->frame().origin.x, inBar.y + bar->frame().origin.y };
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Began, screen, ++touchTime);
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Ended, screen, ++touchTime);
    }
    // Types as the keyboard does: each piece goes through the bar's filter.
    void type(const std::string& text) { bar->inputTextView()->insertText(text); }

    // Members are destroyed in reverse order, so the clock and the home folder outlive the views
    // declared after them.
    foundation::ManualClock clock;
    testsupport::ScopedTempDir home { "chat-input" };
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> host;
    std::shared_ptr<ChatInputBar> bar;
    ChatInputRecordingDelegate delegate;
    // Raised before each touch event, so a first tap begins at 1 and ends at 2, and later taps go
    // on from there.
    double touchTime = 0;
};

} // namespace chatinputtest
