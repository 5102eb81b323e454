// The two toasts of TarvoSDKUtils. Both share one progress HUD,
// processTarvoSDK. Their waits are timers of the main run loop, so no HUD is
// touched off the main thread and tests step them with the process clock.

#include "channel/core/TarvoSDKUtils.h"

#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/Font.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/ProgressHUD.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto kToastDuration = 3s;
constexpr auto kLastingToastDuration = 600s;
constexpr auto kSuffixInterval = 500ms;
// Six suffixes at 500 ms each make one round of 3 seconds.
constexpr int kSuffixCount = 6;

// The index counts from 0 and the string keys from 1, so 0 reads "TarvoSDKPoint1" and 5 reads
// "TarvoSDKPoint6".
std::string suffix(int index)
{
    return tarvoSDKStr("TarvoSDKPoint" + std::to_string(index + 1));
}

} // namespace

// The HUD is created on the first toast and reused until hideTarvoSDKNetAccessToastMsg drops it.
// Each call adds it to the given view and sets its label again, so a new toast replaces the text
// of the one before.
void TarvoSDKUtils::prepareToastHUD(ui::View& view, const std::string& message)
{
    if (!processTarvoSDK)
        processTarvoSDK = std::make_shared<ui::ProgressHUD>(view);
    view.addSubview(processTarvoSDK);
    processTarvoSDK->setLabelText(message);
    processTarvoSDK->setLabelFont(ui::Font::systemFont(11));
    processTarvoSDK->setMode(ui::ProgressHUDMode::CustomView);
    processTarvoSDK->setCustomView(std::make_shared<ui::ImageView>(ui::Image::imageNamed(tarvoSDKStr("TarvoSDKCheckmark"))));
}

// All HUD work is done in a posted turn of the main run loop, even when the caller is already on
// the main thread, so nothing is visible yet on return.
void TarvoSDKUtils::showTarvoSDKToastMsg(const std::string& message, std::shared_ptr<ui::View> view)
{
    std::weak_ptr<int> alive = m_alive;
    foundation::RunLoop::main().post([this, alive, message, view = std::move(view)] {
        if (alive.expired())
            return;
        if (!view) {
            foundation::systemLog("TarvoSDK view =================== NULL");
            return;
        }
        if (!processTarvoSDK)
            foundation::systemLog("TarvoSDK view =================== 1");
        prepareToastHUD(*view, message);
        // This reference keeps the HUD alive for the 3 second wait, even if processTarvoSDK is
        // reset meanwhile.
        std::shared_ptr<ui::ProgressHUD> hud = processTarvoSDK;
        hud->showAnimated(true);
        foundation::RunLoop::main().postAfter(kToastDuration, [hud] {
            foundation::systemLog("TarvoSDK view =================== 2");
            // The HUD holds its completion block, so a strong reference inside the block would
            // make the HUD own itself.
            std::weak_ptr<ui::ProgressHUD> weakHud = hud;
            hud->setCompletionBlock([weakHud] {
                foundation::systemLog("TarvoSDK view =================== 3");
                if (auto shown = weakHud.lock())
                    shown->removeFromSuperview();
            });
            // Hiding starts only after the completion block is set, so the block is in place when
            // the hiding ends.
            hud->hideAnimated(true);
        });
    });
}

// Shows the HUD directly rather than in a posted turn, so it must be called on the main thread.
void TarvoSDKUtils::showTarvoSDKNetAccessToastMsg(const std::string& message, std::shared_ptr<ui::View> view)
{
    if (!view)
        return;
    // A suffix timer left from an earlier toast would keep writing its old message over the new
    // one.
    stopLastingToast();
    prepareToastHUD(*view, message);
    std::shared_ptr<ui::ProgressHUD> hud = processTarvoSDK;
    hud->showAnimated(true);
    std::weak_ptr<ui::ProgressHUD> weakHud = hud;
    m_lastingHideTimer = foundation::RunLoop::main().scheduleTimer(kLastingToastDuration, foundation::TimerRepeat::Once,
        [weakHud](foundation::Timer&) {
            if (auto shown = weakHud.lock())
                shown->hideAnimated(true);
        });
    // The suffix beat: the first suffix at once, then the next every 0.5 s
    // while processTarvoSDK is set.
    auto beat = std::make_shared<int>(0);
    std::weak_ptr<int> alive = m_alive;
    foundation::RunLoop::main().post([this, alive, message, beat] {
        if (!alive.expired() && processTarvoSDK)
            processTarvoSDK->setLabelText(message + suffix(0));
    });
    // The counter moves before it is used: the label gets suffix 1 after 0.5 s, suffix 5 after 2.5
    // s and suffix 0 again after 3 s.
    m_suffixTimer = foundation::RunLoop::main().scheduleTimer(kSuffixInterval, foundation::TimerRepeat::Repeating,
        [this, message, beat](foundation::Timer& timer) {
            // The timer ends itself once the HUD has been dropped.
            if (!processTarvoSDK) {
                timer.invalidate();
                return;
            }
            *beat = (*beat + 1) % kSuffixCount;
            processTarvoSDK->setLabelText(message + suffix(*beat));
        });
}

// Returning early leaves no timer unattended, since they are started only after processTarvoSDK
// was set.
void TarvoSDKUtils::hideTarvoSDKNetAccessToastMsg()
{
    if (!processTarvoSDK)
        return;
    processTarvoSDK->removeFromSuperview();
    processTarvoSDK.reset();
    stopLastingToast();
}

// Invalidating comes before the reset, because afterwards no handle is left to stop a timer with.
// Repeated calls do nothing.
void TarvoSDKUtils::stopLastingToast()
{
    if (m_suffixTimer)
        m_suffixTimer->invalidate();
    if (m_lastingHideTimer)
        m_lastingHideTimer->invalidate();
    m_suffixTimer.reset();
    m_lastingHideTimer.reset();
}
