#include "platform/usercenter/HVUserController.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVKeyboardRoomView.h"
#include "platform/core/HVNotification.h"

#include "os/ui/Animation.h"
#include "os/ui/Keyboard.h"
#include "os/ui/Screen.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"
#include "os/ui/Window.h"

#include <algorithm>
#include <string>

namespace {

// The panel's backdrop: the controller's view, under the pages and the bar,
// over the whole window. A touch that lands on it (beside the page) goes to
// the controller.
class HVPanelBackdropView : public ui::View {
public:
    HVPanelBackdropView(const ui::Rect& frame, std::weak_ptr<ui::ViewController> controller)
        : ui::View(frame)
        , m_controller(std::move(controller))
    {
    }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override
    {
        if (auto controller = std::static_pointer_cast<HVUserController>(m_controller.lock()))
            controller->touchesBegan(touches, event);
    }

private:
    std::weak_ptr<ui::ViewController> m_controller;
};

bool isTextInput(const ui::View& view)
{
    return dynamic_cast<const ui::TextField*>(&view) || dynamic_cast<const ui::TextView*>(&view);
}

} // namespace

std::shared_ptr<HVUserController> HVInterfaceHelper::userController()
{
    auto panel = hv_interfaceWindow();
    return panel ? std::dynamic_pointer_cast<HVUserController>(panel->rootViewController()) : nullptr;
}

HVUserController::~HVUserController()
{
    HVNotification::unRegisterAllNotificationObserver(this);
}

void HVUserController::loadView()
{
    setView(std::make_shared<HVPanelBackdropView>(ui::Screen::mainScreen().bounds(), weak_from_this()));
}

void HVUserController::viewDidLoad()
{
    HVInterfaceController::viewDidLoad();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto selector = [weak](const foundation::Notification& notification) {
        if (auto self = std::static_pointer_cast<HVUserController>(weak.lock()))
            self->keyboardNotification(notification);
    };
    HVNotification::registerNotification(ui::Keyboard::kWillShowNotification, this, selector);
    HVNotification::registerNotification(ui::Keyboard::kWillHideNotification, this, selector);
}

void HVUserController::touchesBegan(const ui::TouchSet& touches, const ui::Event*)
{
    if (m_keyboardShow) {
        view()->endEditing();
        return;
    }
    if (HVGlobal::global().loginState() != HVLoginStateInGame || touches.empty())
        return;
    if (touches.front()->view() != view())
        return;
    if (const auto page = topView(); page && page->isOnShowPage())
        return;
    if (auto ball = HVInterfaceHelper::hv_suspensionWindow())
        ball->setHidden(false);
    if (auto panel = HVInterfaceHelper::hv_interfaceWindow())
        panel->setHidden(true);
}

void HVUserController::findFirstResponse(ui::View& view)
{
    for (const auto& subview : view.subviews()) {
        if (subview->isFirstResponder() && isTextInput(*subview))
            m_objectView = subview;
        if (!subview->subviews().empty())
            findFirstResponse(*subview);
    }
}

void HVUserController::keyboardNotification(const foundation::Notification& notification)
{
    const auto panel = HVInterfaceHelper::hv_interfaceWindow();
    if (!panel || panel->isHidden()) {
        // The keyboard can leave while the panel is hidden: a login that
        // enters the game hides the panel before the main page replaces the
        // login page and ends its editing. The flag and the lift go with the
        // keyboard; kept, the next tap beside the panel would only end an
        // editing that no longer exists, and the panel would come back lifted.
        if (notification.name == ui::Keyboard::kWillHideNotification) {
            m_keyboardShow = false;
            view()->setTransform(ui::AffineTransform::identity());
        }
        return;
    }
    if (notification.name == ui::Keyboard::kWillShowNotification) {
        m_keyboardShow = true;
        findFirstResponse(*view());
        const double height
            = ui::Keyboard::frameFromUserInfo(notification.userInfo, ui::Keyboard::kFrameEndUserInfoKey).size.height;
        if (const double lift = keyboardLift(height); lift != 0)
            moveView(ui::AffineTransform::translation(0, lift), notification);
    } else if (notification.name == ui::Keyboard::kWillHideNotification) {
        m_keyboardShow = false;
        moveView(ui::AffineTransform::identity(), notification);
    }
}

double HVUserController::keyboardLift(double keyboardHeight)
{
    // Only a field still inside the panel moves it; one that left the panel
    // (or went away) says nothing about where the panel's fields are.
    const auto field = m_objectView.lock();
    if (!field || !field->isDescendantOfView(view().get()))
        return 0;
    // A view that makes the keyboard's room itself keeps its fields in
    // sight; lifting the panel as well would move them twice.
    for (const ui::View* holder = field->superview(); holder; holder = holder->superview()) {
        if (dynamic_cast<const HVKeyboardRoomView*>(holder))
            return 0;
    }
    const ui::Rect frame = field->superview()->convertRect(field->frame(), view().get());
    const double bottom = frame.minY() + field->frame().size.height;
    const double screenHeight = ui::Screen::mainScreen().bounds().size.height;
    const double keyboardTop = screenHeight - keyboardHeight;
    if (bottom <= keyboardTop)
        return 0;
    const double lift = bottom <= screenHeight ? keyboardTop - bottom : -keyboardHeight;
    // A one-line field shows whole; a text view needs only its first lines.
    const double showing = dynamic_cast<const ui::TextField*>(field.get()) ? std::min(0.0, keyboardTop - frame.maxY())
                                                                            : fieldShowingLift(frame, keyboardTop);
    return std::max(lift, std::min(pageTopLiftLimit(), showing));
}

double HVUserController::pageTopLiftLimit()
{
    // The page's top, where its title and back button are, stays on the
    // screen below the safe area: a tall field (the feedback page's text
    // view) would otherwise take them off the top while the player types.
    const auto page = topView();
    if (!page || !page->superview())
        return 0;
    const double pageTop = page->superview()->convertRect(page->frame(), view().get()).minY();
    return std::min(0.0, HVInterfaceHelper::hv_safeAreaInsets().top - pageTop);
}

double HVUserController::fieldShowingLift(const ui::Rect& field, double keyboardTop)
{
    // Enough of a text view to type in shows above the keyboard: its top
    // lines.
    constexpr double kShownFieldHeight = 44;
    return std::min(0.0, keyboardTop - field.minY() - std::min(field.size.height, kShownFieldHeight));
}

void HVUserController::moveView(const ui::AffineTransform& transform, const foundation::Notification& notification)
{
    const auto& info = notification.userInfo;
    const auto duration = info.is_object() && info.contains(ui::Keyboard::kAnimationDurationUserInfoKey)
            && info[ui::Keyboard::kAnimationDurationUserInfoKey].is_number()
        ? info[ui::Keyboard::kAnimationDurationUserInfoKey].get<double>()
        : 0.0;
    ui::View& panelView = *view();
    if (duration > 0) {
        ui::AnimationOptions options;
        options.curve = ui::Keyboard::animationCurveFromUserInfo(info);
        ui::animate(duration, options, [&] { panelView.setTransform(transform); });
    } else {
        panelView.setTransform(transform);
    }
}
