/*
 * Runs a short on-screen countdown and tells a delegate how it ended. Entering a superview creates
 * one repeating timer and makes it fire at once. Each firing runs a step, which parks the timer,
 * animates the label and ring, and on completion wakes the timer for the next number. After the
 * last step, or when a button is touched, the view marks itself ended, stops the timer, leaves its
 * superview and calls the delegate last. The ended flag is shared by the timer, the animations and
 * both buttons, so the delegate hears of one ending only.
 */
#include "platform/touch_tools/HVTocuhRecordTimeView.h"

#include "platform/core/HVFont.h"
#include "platform/touch_tools/HVCircleProgressView.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <chrono>
#include <string>

namespace {

// Length of one step. Four numbers and "GO!" make five steps, so a full countdown takes about 5 ×
// 0.8 = 4 seconds.
constexpr double kRecordCountdownStepSeconds = 0.8;

// The countdown's buttons act as soon as the finger touches them.
class HVRecordTimeTouchDownButton : public ui::Button {
public:
    explicit HVRecordTimeTouchDownButton(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override
    {
        // The base class sees the touch first, because the action may take the button's whole
        // parent view off the screen.
        ui::Button::touchesBegan(touches, event);
        if (m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

std::shared_ptr<ui::Button> recordTimeButton(const char* title, std::function<void()> action)
{
    auto button = std::make_shared<HVRecordTimeTouchDownButton>(std::move(action));
    button->setTitle(title);
    button->setTitleColor(ui::Color::whiteColor());
    button->setTitleFont(hv_mediumFontOfSize(15));
    button->setCornerRadius(20);
    button->setBorderWidth(1);
    button->setBorderColor(ui::Color::whiteColor());
    button->setBackgroundColor(ui::Color::colorWithWhite(1, 0.2));
    button->setClipsToBounds(true);
    return button;
}

// A fire date that is never reached: the timer stays valid but idle until it is given a real date
// again.
std::chrono::steady_clock::time_point recordTimeParked()
{
    return std::chrono::steady_clock::time_point::max();
}

} // namespace

HVTocuhRecordTimeView::HVTocuhRecordTimeView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_progressView = std::make_shared<HVCircleProgressView>(ui::Rect { 0, 0, dp(120), dp(120) });
    m_progressView->setProgressColor(ui::Color::orangeColor());
    m_progressView->setTubeColor(ui::Color::colorWithWhite(1, 0.5));
    m_progressView->setBorderWidth(8);
    m_progressView->setLineDashPattern({ 3, 3 });
    addSubview(m_progressView);

    m_timeLabel = std::make_shared<ui::Label>();
    m_timeLabel->setFont(hv_heavyFontOfSize(20));
    m_timeLabel->setTextColor(ui::Color::whiteColor());
    m_timeLabel->setTextAlignment(ui::TextAlignment::Center);
    m_timeLabel->setAlpha(0);
    // Invisible and at three times its size is where each number starts; the step animates from
    // here to normal size.
    m_timeLabel->setTransform(ui::AffineTransform::scale(3, 3));
    addSubview(m_timeLabel);

    // Both actions hold a bare pointer to the view. The view owns the buttons, so a shared pointer
    // here would form a cycle and keep it alive.
    m_cancelButton = recordTimeButton("取消", [this] { cancelButtonEvent(); });
    addSubview(m_cancelButton);
    m_skipButton = recordTimeButton("跳过倒计时", [this] { skipButtonEvent(); });
    addSubview(m_skipButton);
}

HVTocuhRecordTimeView::~HVTocuhRecordTimeView()
{
    stopTimer();
}

void HVTocuhRecordTimeView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    const ui::Size ring = { dp(120), dp(120) };
    m_progressView->setFrame({ (size.width - ring.width) / 2, (size.height - ring.height) / 2, ring.width,
        ring.height });
    // The label keeps its zoom: its frame is placed through its centre.
    m_timeLabel->setBounds({ 0, 0, ring.width, dp(40) });
    m_timeLabel->setCenter({ size.width / 2, size.height / 2 });
    const double buttonTop = size.height - dp(20) - dp(40);
    // The two buttons sit 10 dp to either side of the centre line, which leaves a 20 dp gap
    // between them.
    m_cancelButton->setFrame({ size.width / 2 - dp(10) - dp(120), buttonTop, dp(120), dp(40) });
    m_skipButton->setFrame({ size.width / 2 + dp(10), buttonTop, dp(120), dp(40) });
}

void HVTocuhRecordTimeView::ensureTimer()
{
    // One timer per view, and none once the countdown has ended, so adding the view again does not
    // restart it.
    if (m_timer || m_ended)
        return;
    // The timer's block holds the view weakly; the scheduled timer therefore does not keep a
    // dropped view alive.
    std::weak_ptr<ui::View> weakView = weak_from_this();
    m_timer = foundation::RunLoop::main().scheduleTimer(std::chrono::milliseconds(200),
        foundation::TimerRepeat::Repeating, [weakView](foundation::Timer&) {
            if (auto view = std::static_pointer_cast<HVTocuhRecordTimeView>(weakView.lock()))
                view->startTimeDown();
        });
}

void HVTocuhRecordTimeView::didMoveToSuperview()
{
    ui::View::didMoveToSuperview();
    if (!superview())
        return;
    // The countdown begins as soon as the view is in a window.
    ensureTimer();
    // Without this the first number would wait for the timer's 200 ms interval.
    if (m_timer)
        m_timer->setFireDate(foundation::clock().now());
}

void HVTocuhRecordTimeView::startTimeDown()
{
    if (m_ended)
        return;
    // Each step parks the timer; the end of its animation wakes it again, so
    // a step never overlaps the next.
    if (m_timer)
        m_timer->setFireDate(recordTimeParked());
    // Counts 4, 3, 2, 1 and then falls through to "GO!" at 0. The ring's target goes with it: 0
    // for 4, 0.25 for 3, 0.5 for 2, 0.75 for 1 and 1 for "GO!".
    if (m_interval != 0) {
        m_timeLabel->setText(std::to_string(m_interval));
        zoomInStep([](HVTocuhRecordTimeView& view) {
            // The count and progress move on only after the animation, ready for the next step to
            // read.
            view.m_interval -= 1;
            view.m_progress += 0.25;
            view.m_timeLabel->setAlpha(0);
            view.m_timeLabel->setTransform(ui::AffineTransform::scale(3, 3));
            if (view.m_timer)
                view.m_timer->setFireDate(foundation::clock().now());
        });
        return;
    }
    m_timeLabel->setText("GO!");
    m_timeLabel->setTransform(ui::AffineTransform::scale(2, 2));
    // This step does not wake the timer again; its completion ends the countdown.
    zoomInStep([](HVTocuhRecordTimeView& view) { view.finishCountdown(); });
}

void HVTocuhRecordTimeView::zoomInStep(std::function<void(HVTocuhRecordTimeView&)> finished)
{
    std::weak_ptr<ui::View> weakView = weak_from_this();
    // Copied when the step starts, so the animation's target is this step's value.
    const double progress = m_progress;
    ui::animate(kRecordCountdownStepSeconds, [this, progress] {
        m_timeLabel->setTransform(ui::AffineTransform::identity());
        m_timeLabel->setAlpha(0.8);
        m_progressView->setProgress(progress);
    }, [weakView, finished = std::move(finished)](bool completed) {
        auto view = std::static_pointer_cast<HVTocuhRecordTimeView>(weakView.lock());
        // An interrupted step does not go on to the next.
        if (!view || !completed || view->m_ended)
            return;
        finished(*view);
    });
}

void HVTocuhRecordTimeView::stopTimer()
{
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

// Shared by the natural end and the skip button. The flag goes up before the view is removed, so a
// timer tick or animation completion arriving later does nothing.
void HVTocuhRecordTimeView::finishCountdown()
{
    // Kept alive until the delegate has been told: the superview lets go.
    auto self = shared_from_this();
    m_ended = true;
    stopTimer();
    setAlpha(0);
    removeFromSuperview();
    if (m_delegate)
        m_delegate->touchRecordTimeViewDidEnd(*this);
}

void HVTocuhRecordTimeView::skipButtonEvent()
{
    if (m_ended)
        return;
    finishCountdown();
}

// Ends the view in the same order as finishCountdown, but reports a cancel instead of an end.
void HVTocuhRecordTimeView::cancelButtonEvent()
{
    if (m_ended)
        return;
    auto self = shared_from_this();
    m_ended = true;
    stopTimer();
    setAlpha(0);
    removeFromSuperview();
    if (m_delegate)
        m_delegate->touchRecordTimeViewDidCancel(*this);
}
