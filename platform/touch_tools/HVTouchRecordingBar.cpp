/*
 * Builds the recording bar and runs its clock. Construction makes the controls and a timer,
 * startRecording resumes that timer, and each tick turns the stopwatch's time into m_duration and
 * the label's text. The end button cancels the timer, takes the bar off its parent and hands the
 * length to the delegate. m_started and m_timer together hold the state: once started, a null
 * m_timer means finished.
 */
#include "platform/touch_tools/HVTouchRecordingBar.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"

#include "os/foundation/DispatchTimer.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr uint64_t kRecordingTickMs = 50;

} // namespace

HVTouchRecordingBar::HVTouchRecordingBar()
{
    m_quitButton = std::make_shared<ui::Button>();
    m_quitButton->setTitle("结束");
    m_quitButton->setTitleColor(hv_themeColor());
    m_quitButton->setTitleFont(hv_regularFontOfSize(11));
    if (auto picture = hv_imagePathForResource("touch_record_quit")) {
        m_quitButton->setImage(
            *hv_imageResizeTo(*picture, { 22, 22 })->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
        m_quitButton->setTintColor(hv_themeColor());
    }
    m_quitButton->addTouchUpInsideAction([this](ui::Button&) { quitButtonEventWithSender(); });
    addSubview(m_quitButton);

    m_separator = std::make_shared<ui::View>();
    m_separator->setBackgroundColor(ui::Color::colorWithWhite(1, 0.6));
    addSubview(m_separator);

    m_timeLabel = std::make_shared<ui::Label>();
    m_timeLabel->setFont(hv_mediumFontOfSize(15));
    m_timeLabel->setTextColor(hv_themeColor());
    m_timeLabel->setTextAlignment(ui::TextAlignment::Center);
    m_timeLabel->setText(getHHMMSSFromSS(0));
    addSubview(m_timeLabel);

    createTimer();
}

HVTouchRecordingBar::~HVTouchRecordingBar()
{
    if (m_timer)
        m_timer->cancel();
}

void HVTouchRecordingBar::createTimer()
{
    // The clock lives no longer than the bar: ticks reach it through the
    // timer the bar owns, so `this` is valid whenever one runs.
    m_timer = foundation::DispatchTimer::create(std::chrono::milliseconds(kRecordingTickMs), [this] { tick(); });
}

void HVTouchRecordingBar::tick()
{
    // The beats are read off the clock rather than counted: a busy main loop
    // skips the beats it missed, and counting them would lose that time.
    m_duration = m_elapsed.beats(std::chrono::milliseconds(kRecordingTickMs)) * kRecordingTickMs;
    m_timeLabel->setText(getHHMMSSFromSS(m_duration / 1000));
}

void HVTouchRecordingBar::startRecording()
{
    // m_started is never cleared, so a second call cannot restart the stopwatch, and a finished
    // bar stays finished.
    if (m_started || !m_timer)
        return;
    m_started = true;
    // The stopwatch restarts before the timer resumes, so the first tick measures from this
    // moment.
    m_elapsed.restart();
    m_timer->resume();
    if (m_recordingDelegate)
        m_recordingDelegate->touchStartRecordingBar(*this);
}

void HVTouchRecordingBar::quitButtonEventWithSender()
{
    // The bar reports once, and only for a recording that started.
    if (!m_started || !m_timer)
        return;
    m_timer->cancel();
    m_timer.reset();
    // One last reading takes in the time since the latest tick; it needs only the stopwatch, not
    // the timer just dropped.
    tick();
    // Removal can drop the view tree's reference to the bar; this one keeps it alive through the
    // delegate call.
    auto self = shared_from_this();
    setAlpha(0);
    removeFromSuperview();
    if (m_recordingDelegate)
        m_recordingDelegate->touchEndRecordingBar(*this, m_duration);
}

std::string HVTouchRecordingBar::getHHMMSSFromSS(uint64_t seconds)
{
    char text[64];
    // Hours are not wrapped or cut to two digits: 3725 gives "01 : 02 : 05", 360000 gives "100 :
    // 00 : 00".
    std::snprintf(text, sizeof text, "%02llu : %02llu : %02llu", static_cast<unsigned long long>(seconds / 3600),
        static_cast<unsigned long long>((seconds % 3600) / 60), static_cast<unsigned long long>(seconds % 60));
    return text;
}

void HVTouchRecordingBar::layoutSubviews()
{
    HVTouchToolBar::layoutSubviews();
    const ui::Size size = bounds().size;
    m_quitButton->setFrame({ 0, 0, size.height, size.height });
    hv_setImagePositionWithType(*m_quitButton, HVButtonImagePositionTop, 2);
    const double hairline = 1 / ui::Screen::mainScreen().scale();
    // With a height of 60 and a scale of 3, the line is a third of a point wide at x 60, from y 18
    // to 42.
    m_separator->setFrame({ size.height, size.height * 0.3, hairline, size.height * 0.4 });
    const double labelLeft = size.height + hairline;
    m_timeLabel->setFrame({ labelLeft, 0, size.width - labelLeft, size.height });
}
