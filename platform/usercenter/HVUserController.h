#pragma once

#include "platform/core/HVCallBacks.h"
#include "platform/usercenter/HVInterfaceController.h"

#include "os/foundation/NotificationCenter.h"
#include "os/ui/Touch.h"

#include <memory>

// The controller at the root of the panel window: the navigator plus what
// the login flow keeps beyond single pages (the game's blocks and two
// flags), the lifting of the panel above the keyboard and, once in game, the
// closing of the panel when the player taps beside the page. Its view is the
// panel's backdrop, a full-window view under the pages and the bar whose
// touches reach touchesBegan. Main thread.
class HVUserController : public HVInterfaceController {
public:
    ~HVUserController() override;

    // YES while the player has left the auto-login page for another way of
    // logging in; a late auto-login reply is then ignored.
    bool isSwitchAccount() const { return m_isSwitchAccount; }
    void setIsSwitchAccount(bool value) { m_isSwitchAccount = value; }
    // YES once the player chose to update later.
    bool isLaterUpdate() const { return m_isLaterUpdate; }
    void setIsLaterUpdate(bool value) { m_isLaterUpdate = value; }
    // YES between the keyboard's will-show and will-hide.
    bool keyboardShow() const { return m_keyboardShow; }
    void setKeyboardShow(bool value) { m_keyboardShow = value; }
    const HVSignoutCallBack& signoutCallBack() const { return m_signoutCallBack; }
    void setSignoutCallBack(HVSignoutCallBack callBack) { m_signoutCallBack = std::move(callBack); }
    const HVLoginCallBack& loginCallBack() const { return m_loginCallBack; }
    void setLoginCallBack(HVLoginCallBack callBack) { m_loginCallBack = std::move(callBack); }
    // The text field or text view that last held the keyboard. Held weakly:
    // a page that went away takes its field with it.
    std::shared_ptr<ui::View> objectView() const { return m_objectView.lock(); }
    void setObjectView(const std::shared_ptr<ui::View>& view) { m_objectView = view; }

    // A touch on the backdrop. With the keyboard up it only ends editing;
    // else, in game (login state 4) and over a page that may close, it shows
    // the floating ball and hides the panel, keeping the stack as it is.
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event);
    // Makes the first text field or text view in view's subtree (depth first)
    // that is first responder the objectView.
    void findFirstResponse(ui::View& view);
    // Keyboard will-show and will-hide, while the panel window is shown:
    // lifts the panel so that the objectView's bottom meets the keyboard's
    // top (by the keyboard's height at most), and lowers it again, with the
    // keyboard's duration and curve. A will-hide while the panel is hidden
    // clears the flag and puts the panel down at once.
    void keyboardNotification(const foundation::Notification& notification);

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    // How far the panel rises for the keyboard: until the field's bottom
    // meets the keyboard's top (by the keyboard's height for a field that
    // reaches below the screen), but never so far that the page's top leaves
    // the screen, unless the field would not show enough of itself then.
    // None for a field inside an HVKeyboardRoomView, which makes its room.
    double keyboardLift(double keyboardHeight);
    // The highest lift that keeps the shown page's top on the screen.
    double pageTopLiftLimit();
    // The least lift that shows the field (panel coordinates) above the
    // keyboard's top well enough to type in.
    static double fieldShowingLift(const ui::Rect& field, double keyboardTop);
    void moveView(const ui::AffineTransform& transform, const foundation::Notification& notification);

    bool m_isSwitchAccount = false;
    bool m_isLaterUpdate = false;
    bool m_keyboardShow = false;
    HVSignoutCallBack m_signoutCallBack;
    HVLoginCallBack m_loginCallBack;
    std::weak_ptr<ui::View> m_objectView;
};
