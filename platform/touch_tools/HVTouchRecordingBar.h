#pragma once

#include "platform/touch_tools/HVTouchToolBar.h"

#include "os/foundation/Stopwatch.h"

#include <cstdint>
#include <memory>
#include <string>

class HVTouchRecordingBar;
namespace foundation {
class DispatchTimer;
}
namespace ui {
class Button;
class Label;
}

// What the recording bar tells the recorder window; both optional.
class HVTouchRecordingBarDelegate : public HVTouchToolBarMoveObserver {
public:
    // The clock has just started.
    virtual void touchStartRecordingBar(HVTouchRecordingBar&) { }
    // The player ended the recording after `duration` ms; the bar has
    // already removed itself.
    virtual void touchEndRecordingBar(HVTouchRecordingBar&, uint64_t /*duration*/) { }
};

// The bar shown while recording: the end button "结束" and the elapsed time.
// Its 50 ms clock (first tick at once) sets `duration` to 50 ms per beat
// that has come due since the start, so the recorded length is the beats of
// the time that really passed, however late the ticks run; there is no time
// limit. Used once per recording. Main thread.
class HVTouchRecordingBar : public HVTouchToolBar {
public:
    HVTouchRecordingBar();
    ~HVTouchRecordingBar() override;

    void setDelegate(HVTouchRecordingBarDelegate* delegate)
    {
        HVTouchToolBar::setDelegate(delegate);
        m_recordingDelegate = delegate;
    }

    uint64_t duration() const { return m_duration; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return m_timeLabel; }
    const std::shared_ptr<ui::Button>& quitButton() const { return m_quitButton; }

    // Starts the clock, then tells the delegate.
    void startRecording();
    // The end button: stops the clock, removes the bar, reports the length.
    // Ignored before startRecording and after the first press.
    void quitButtonEventWithSender();

    // n seconds as "HH : MM : SS".
    static std::string getHHMMSSFromSS(uint64_t seconds);

    void layoutSubviews() override;

private:
    void createTimer();
    void tick();

    HVTouchRecordingBarDelegate* m_recordingDelegate = nullptr;
    uint64_t m_duration = 0;
    foundation::Stopwatch m_elapsed;
    std::shared_ptr<foundation::DispatchTimer> m_timer;
    std::shared_ptr<ui::Button> m_quitButton;
    std::shared_ptr<ui::View> m_separator;
    std::shared_ptr<ui::Label> m_timeLabel;
    bool m_started = false;
};
