/*
 * Puts a permission check in front of room creation. The constructor sends the request, and the
 * reply picks the child that fills the page: the creation form or the application's state view.
 * The page is the state view's delegate, so its apply action comes back here, sends the
 * application and, on success, runs the check again, whose reply replaces the child. Network
 * callbacks hold a raw page pointer together with a weak token, and touch the page only while the
 * token lives.
 */
#include "platform/voice_rooms/HVVoicePrepareView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVUserController.h"
#include "platform/voice_rooms/HVVoiceCreateRoomView.h"

#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

// The user may open voice rooms.
constexpr int64_t kVoicePermitted = 1;

// Both requests send this; with no user info the userId goes out as an empty text.
HVParameters voiceUserParameters()
{
    const auto& user = HVGlobal::global().userInfo();
    return { { "userId", user ? user->userId : std::string() } };
}

void showVoiceLoading()
{
    HVProgressHUD::hv_showLoading("", HVInterfaceHelper::hv_topVisibleWindow().get());
}

} // namespace

HVVoicePrepareView::HVVoicePrepareView()
{
    setBackgroundColor(hv_themeBgColor());
    requestRoomPermissions();
}

void HVVoicePrepareView::requestRoomPermissions()
{
    showVoiceLoading();
    // The page holds the token's one shared reference, so it expires when the page is destroyed. A
    // callback has to test it before using the raw pointer, which does not tell whether the page
    // still exists.
    std::weak_ptr<int> alive = m_alive;
    HVVoicePrepareView* page = this;
    (void)HVNetworkHelper::requestVoiceRoomPermissionsWithParameters(voiceUserParameters(),
        [alive, page](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            if (!success) {
                // The API client has shown the server's message.
                if (!alive.expired())
                    page->popWhileOnTop();
                return;
            }
            // Comes before the token test: the indicator sits on the top window, not in the page,
            // and has to go even when the page is gone.
            HVProgressHUD::hv_hide();
            if (!alive.expired())
                page->permissionArrived(data);
        },
        [alive, page](const HVError&) {
            if (!alive.expired())
                page->popWhileOnTop();
        });
}

void HVVoicePrepareView::permissionArrived(const nlohmann::json& data)
{
    if (!data.is_object() || !data.contains("isExamine"))
        return;
    // A number or the text of one.
    const int64_t state = std::strtoll(hv_descriptionOf(data["isExamine"]).c_str(), nullptr, 10);
    if (state == kVoicePermitted)
        showCreateRoomView();
    else
        showStateRoomViewWithState(state);
}

void HVVoicePrepareView::popWhileOnTop()
{
    // The player may have left the page (or opened another over it) while
    // the check ran; only the page itself is taken away.
    auto controller = HVInterfaceHelper::userController();
    // Compares addresses, so another page on top, even one of the same class, is not popped.
    if (controller && controller->topView().get() == this)
        controller->popViewAnimated(true);
}

void HVVoicePrepareView::showCreateRoomView()
{
    showChild(std::make_shared<HVVoiceCreateRoomView>());
}

void HVVoicePrepareView::showStateRoomViewWithState(int64_t state)
{
    auto stateView = std::make_shared<HVVoiceRoomStateView>();
    stateView->setState(state);
    stateView->setDelegate(this);
    showChild(std::move(stateView));
}

// Needs a non-null child, since it is used right after being stored. The old child is taken off
// the page before the member is overwritten; afterwards the page would have no pointer left to
// remove it by.
void HVVoicePrepareView::showChild(std::shared_ptr<ui::View> child)
{
    if (m_showView)
        m_showView->removeFromSuperview();
    m_showView = std::move(child);
    // Sizes the child at once; layoutSubviews repeats this when the page's own size changes.
    m_showView->setFrame(bounds());
    addSubview(m_showView);
}

void HVVoicePrepareView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    if (m_showView && m_showView->superview() == this)
        m_showView->setFrame(bounds());
}

void HVVoicePrepareView::voiceRoomStateViewApply(HVVoiceRoomStateView&)
{
    showVoiceLoading();
    std::weak_ptr<int> alive = m_alive;
    HVVoicePrepareView* page = this;
    (void)HVNetworkHelper::requestVoiceRoomPermissionsApplyWithParameters(voiceUserParameters(),
        [alive, page](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json&) {
            // A refusal leaves the state view; the API client has said why.
            if (!success)
                return;
            HVProgressHUD::hv_hide();
            // The new state is not assumed from the application's success: the server is asked
            // again, and its answer chooses the next child.
            if (!alive.expired())
                page->requestRoomPermissions();
        });
}
