#include "platform/usercenter/HVWindow.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewFrame.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVMotionManager.h"
#include "platform/usercenter/HVSuspensionController.h"
#include "platform/usercenter/HVSuspensionTipsView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/host/ViewLayerHost.h"
#include "os/ui/Animation.h"
#include "os/ui/ImageDrawing.h"
#include "os/ui/Screen.h"
#include "os/ui/Touch.h"

#include <algorithm>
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
    observeApplicationState();
}

HVWindow::~HVWindow()
{
    HVNotification::unRegisterAllNotificationObserver(this);
    // The timer must not outlive its ball: a released ball reports no more.
    if (m_timer)
        m_timer->invalidate();
    if (m_tipsView)
        m_tipsView->removeFromSuperview();
    // A released ball (a sign-out while it was put away) leaves no shake
    // detection running for nobody.
    if (m_isUserHiden)
        stopMotion();
}

void HVWindow::observeApplicationState()
{
    // Shake detection runs only in the foreground, and only while the ball
    // is put away.
    HVNotification::registerNotification(host::kApplicationDidEnterBackgroundNotification, this,
        [this](const foundation::Notification&) { stopMotion(); });
    HVNotification::registerNotification(host::kApplicationWillEnterForegroundNotification, this,
        [this](const foundation::Notification&) {
            if (m_isUserHiden)
                startMotion();
        });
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
    if (isDragged())
        tintTipsCircle(isOverTipsCircle());
}

bool HVWindow::isDragged() const
{
    const ui::Point origin = frame().origin;
    return std::abs(origin.x - m_touchBeginOrigin.x) > kDragThreshold
        || std::abs(origin.y - m_touchBeginOrigin.y) > kDragThreshold;
}

bool HVWindow::isOverTipsCircle()
{
    const auto tips = tipsView();
    if (!tips)
        return false;
    // The target covers the screen from its origin, so its circle's frame is
    // in screen coordinates, as the ball's is.
    const ui::Rect circle = tips->circleImageView()->frame();
    const ui::Point offset = tips->frame().origin;
    return frame().intersects({ circle.origin.x + offset.x, circle.origin.y + offset.y, circle.size.width,
        circle.size.height });
}

void HVWindow::tintTipsCircle(bool over)
{
    const auto tips = tipsView();
    if (!tips)
        return;
    const ui::Color colour = over ? hv_themeColor() : ui::Color::whiteColor();
    tips->circleImageView()->setBorderColor(colour);
    tips->circleImageView()->setTintColor(colour);
}

void HVWindow::touchesEnded(const ui::TouchSet& touches, const ui::Event* event)
{
    if (isDragged()) {
        // A drag is no touch the views behind should act on: they hear it
        // as cancelled.
        ui::Window::touchesCancelled(touches, event);
        const auto tips = tipsView();
        if (tips && isOverTipsCircle())
            tips->hidenSuspensionWindow();
        else
            removeTipsView();
        suspensionWindowAutoAdsorb();
    } else {
        ui::Window::touchesEnded(touches, event);
        // A drag that came back to its start still leaves no target over
        // the game, where it would take the game's touches.
        removeTipsView();
        if (HVContinuousManager::sharedInstance().isRecording()) {
            if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
                HVProgressHUD::hv_showWarn("当前正在录制，请结束录制！", window.get());
            return;
        }
        tapped();
    }
    if (m_tipsView)
        tintTipsCircle(false);
}

void HVWindow::touchesCancelled(const ui::TouchSet& touches, const ui::Event* event)
{
    ui::Window::touchesCancelled(touches, event);
    removeTipsView();
}

std::shared_ptr<HVSuspensionTipsView> HVWindow::tipsView()
{
    if (!m_tipsView) {
        auto game = HVInterfaceHelper::hv_gameWindow();
        if (!game)
            return nullptr;
        m_tipsView = std::make_shared<HVSuspensionTipsView>(ui::Screen::mainScreen().bounds());
        game->addSubview(m_tipsView);
        m_tipsView->layoutIfNeeded();
    }
    return m_tipsView;
}

void HVWindow::removeTipsView()
{
    if (!m_tipsView)
        return;
    m_tipsView->removeFromSuperview();
    m_tipsView->setHidden(true);
    m_tipsView.reset();
}

void HVWindow::suspensionWindowAutoAdsorb()
{
    const auto controller = HVInterfaceHelper::userController();
    const int orientation = controller ? controller->orientation() : 0;
    const ui::EdgeInsets safeArea = HVInterfaceHelper::hv_safeAreaInsets();
    const double shorter = HVInterfaceHelper::hv_deviceWidth();
    const double longer = HVInterfaceHelper::hv_deviceHeight();
    const bool landscape = orientation == 3 || orientation == 4;
    if (!landscape && orientation != 1)
        return;

    const double width = landscape ? longer : shorter;
    const double height = landscape ? shorter : longer;
    // The edge lines the centre goes onto.
    double leftLine = 0;
    double rightLine = width;
    double topLine = 0;
    if (orientation == 3)
        leftLine = safeArea.left;
    else if (orientation == 4)
        rightLine = width - safeArea.right;
    else
        topLine = safeArea.top;

    const ui::Rect box = frame();
    const ui::Point centre = center();
    const bool leftHalf = centre.x < width / 2;
    const bool topHalf = centre.y < height / 2;
    const double top = box.minY();
    const double left = box.minX();
    const double bottomGap = height - box.maxY();
    const double rightGap = width - box.maxX();
    const double verticalGap = topHalf ? top : bottomGap;
    const double horizontalGap = leftHalf ? left : rightGap;

    ui::Point target = centre;
    if (verticalGap <= horizontalGap)
        target.y = topHalf ? topLine : height;
    else
        target.x = leftHalf ? leftLine : rightLine;

    m_snapCentre = target;
    const std::weak_ptr<ui::View> weakSelf = weak_from_this();
    ui::animate(kAdsorbDuration, [this, target] { setCenter(target); }, [weakSelf, this, target](bool) {
        // A later snap may have taken over; its target stays.
        if (weakSelf.lock() && m_snapCentre && m_snapCentre->x == target.x && m_snapCentre->y == target.y)
            m_snapCentre.reset();
    });
}

void HVWindow::startMotion()
{
    const std::weak_ptr<ui::View> weakSelf = weak_from_this();
    HVMotionManager::defaultManager().startMotionUpdatesWithHandler([weakSelf] {
        const auto ball = std::dynamic_pointer_cast<HVWindow>(weakSelf.lock());
        if (!ball)
            return;
        ball->restoreFullSize();
        ball->setIsUserHiden(false);
        ball->setHidden(false);
        ball->stopMotion();
    });
}

void HVWindow::stopMotion()
{
    HVMotionManager::defaultManager().stopMotion();
}

void HVWindow::restoreFullSize()
{
    // A snap still under way ends where it was going.
    if (m_snapCentre)
        setCenter(*m_snapCentre);
    m_snapCentre.reset();
    const double side = HVInterfaceHelper::hv_suspensionWindowWidth();
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    ui::Point origin = frame().origin;
    // The snap of a zero-size ball put its origin on the edge line; on the
    // right and bottom edges the full ball would lie beyond the screen.
    origin.x = std::clamp(origin.x, screen.minX(), std::max(screen.minX(), screen.maxX() - side));
    origin.y = std::clamp(origin.y, screen.minY(), std::max(screen.minY(), screen.maxY() - side));
    setFrame({ origin.x, origin.y, side, side });
}

void HVWindow::tapped()
{
    setHidden(true);
    if (auto panel = HVInterfaceHelper::hv_interfaceWindow())
        panel->setHidden(false);
    if (auto controller = std::dynamic_pointer_cast<HVSuspensionController>(rootViewController()))
        controller->userTapped();
}
