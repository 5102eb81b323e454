#include "platform/usercenter/HVWindow.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/usercenter/HVSuspensionController.h"

#include "os/ui/ImageDrawing.h"
#include "os/ui/Touch.h"

#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono_literals;

constexpr auto kReportInterval = 300s;
constexpr auto kAlertDelay = 100ms;
// A touch sequence that moves the ball further than this on either axis is
// a drag, not a tap.
constexpr double kDragThreshold = 4;

HVWindow::OnlineTimeUpload& onlineTimeUpload()
{
    static HVWindow::OnlineTimeUpload upload;
    return upload;
}

std::function<void()>& signoutHandler()
{
    static std::function<void()> signout;
    return signout;
}

// The stop alert: a titled card with the one button "我已知晓", growing in,
// which only its button takes away.
void showStopAlert(const std::string& title, const std::string& message)
{
    HVAlertTextAttributes titleAttributes;
    titleAttributes.foregroundColor = hv_themeColor();
    HVAlertTextAttributes confirmAttributes;
    confirmAttributes.foregroundColor = ui::Color::redColor();
    auto alert = HVAlertHelper::alertWithTitle(title, titleAttributes, message, {}, std::nullopt, {}, "我已知晓",
        confirmAttributes, nullptr, [](ui::PopupPresenter& popup) { popup.dismiss(); });
    alert->setPresentationStyle(ui::PopupPresentationStyle::FadeGrow);
    alert->setDismissOnMaskTouched(false);
    foundation::dispatchMainAfter(kAlertDelay, [alert] {
        // After the sign-out the top visible window is the panel with the
        // login page.
        if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
            alert->showInView(*window);
    });
}

} // namespace

void HVWindow::setOnlineTimeUpload(OnlineTimeUpload upload)
{
    onlineTimeUpload() = std::move(upload);
}

void HVWindow::setSignoutHandler(std::function<void()> signout)
{
    signoutHandler() = std::move(signout);
}

HVWindow::HVWindow(const ui::Rect& frame)
    : ui::Window(frame)
{
}

HVWindow::~HVWindow()
{
    // The timer must not outlive its ball: a released ball reports no more.
    if (m_timer)
        m_timer->invalidate();
}

void HVWindow::setTimer(std::shared_ptr<foundation::Timer> timer)
{
    if (m_timer && m_timer != timer)
        m_timer->invalidate();
    m_timer = std::move(timer);
}

void HVWindow::startTimer()
{
    // The callbacks hold no reference to the ball: the timer lives on the
    // run loop until it is invalidated. They run on the main queue, so a
    // report never reads the user record while a sign-out clears it.
    auto timer = foundation::RunLoop::main().scheduleTimer(kReportInterval, foundation::TimerRepeat::Repeating,
        [](foundation::Timer&) { uploadOnlineTime(); });
    setTimer(timer);
    std::weak_ptr<foundation::Timer> first = timer;
    foundation::RunLoop::main().post([first] {
        if (auto running = first.lock(); running && running->isValid())
            uploadOnlineTime();
    });
}

void HVWindow::uploadOnlineTime()
{
    if (const auto& upload = onlineTimeUpload())
        upload(&HVWindow::handleOnlineTimeStatus);
}

void HVWindow::handleOnlineTimeStatus(int64_t status)
{
    if (status != 0 && status != 2)
        return;
    if (const auto& signout = signoutHandler())
        signout();
    if (status == 0)
        showStopAlert("防沉迷提示", "根据国家规定，未成年或未实名玩家每日在线时间受限。");
    else
        showStopAlert("封禁提示",
            "您的游戏小号已被封禁，请检查您的小号是否处于出售、违规、或者其他状况，若存在疑问请咨询官方微信公众号");
}

void HVWindow::setHidden(bool hidden)
{
    ui::Window::setHidden(hidden);
    setAlpha(m_isUserHiden || hidden ? 0 : 1);
}

void HVWindow::draw(cairo_t* cr, const ui::Rect& rect)
{
    ui::Window::draw(cr, rect);
    if (auto image = hv_imagePathForResource("hv_suspension_icon"))
        ui::drawImage(cr, *image, bounds(), ui::Color::clearColor());
}

void HVWindow::touchesBegan(const ui::TouchSet& touches, const ui::Event* event)
{
    ui::Window::touchesBegan(touches, event);
    if (touches.empty())
        return;
    m_touchBeginPoint = touches.front()->locationInView(this);
    m_touchBeginOrigin = frame().origin;
}

void HVWindow::touchesMoved(const ui::TouchSet& touches, const ui::Event* event)
{
    ui::Window::touchesMoved(touches, event);
    if (touches.empty())
        return;
    // The point first touched stays under the finger.
    const ui::Point location = touches.front()->locationInView(this);
    const ui::Point centre = center();
    setCenter(ui::Point { centre.x + location.x - m_touchBeginPoint.x, centre.y + location.y - m_touchBeginPoint.y });
}

void HVWindow::touchesEnded(const ui::TouchSet& touches, const ui::Event* event)
{
    const ui::Point origin = frame().origin;
    const bool dragged = std::abs(origin.x - m_touchBeginOrigin.x) > kDragThreshold
        || std::abs(origin.y - m_touchBeginOrigin.y) > kDragThreshold;
    // FIXME: a drag leaves the ball where the finger let it go until edge
    // snapping and the hide target are built.
    if (dragged)
        return;
    ui::Window::touchesEnded(touches, event);
    tapped();
}

void HVWindow::tapped()
{
    setHidden(true);
    if (auto panel = HVInterfaceHelper::hv_interfaceWindow())
        panel->setHidden(false);
    if (auto controller = std::dynamic_pointer_cast<HVSuspensionController>(rootViewController()))
        controller->userTapped();
}
