#pragma once

#include "os/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>

class HVCircleProgressView;
class HVTocuhRecordTimeView;
namespace foundation {
class Timer;
}
namespace ui {
class Button;
class Label;
}

// What the countdown tells its owner; both optional.
class HVTocuhRecordTimeViewDelegate {
public:
    virtual ~HVTocuhRecordTimeViewDelegate() = default;
    // The countdown ended or was skipped; the view has removed itself.
    virtual void touchRecordTimeViewDidEnd(HVTocuhRecordTimeView&) { }
    // The player cancelled the countdown; the view has removed itself.
    virtual void touchRecordTimeViewDidCancel(HVTocuhRecordTimeView&) { }
};

// The countdown before a recording: 4, 3, 2, 1 and "GO!" zoom in over 0.8 s
// each while the ring fills a quarter per number; "跳过倒计时" ends it at
// once, "取消" drops it. Both buttons act on touch-down. The countdown
// begins when the view is put into a window. Used once. Make it with
// std::make_shared; main thread.
class HVTocuhRecordTimeView : public ui::View {
public:
    explicit HVTocuhRecordTimeView(const ui::Rect& frame);
    ~HVTocuhRecordTimeView() override;

    // Not owned: the recorder window, which outlives the view.
    HVTocuhRecordTimeViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(HVTocuhRecordTimeViewDelegate* delegate) { m_delegate = delegate; }

    // The number still to be shown; 0 means "GO!" is next.
    uint64_t interval() const { return m_interval; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return m_timeLabel; }
    const std::shared_ptr<HVCircleProgressView>& progressView() const { return m_progressView; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return m_cancelButton; }
    const std::shared_ptr<ui::Button>& skipButton() const { return m_skipButton; }

    // One step of the countdown.
    void startTimeDown();
    void skipButtonEvent();
    void cancelButtonEvent();

    void didMoveToSuperview() override;
    void layoutSubviews() override;

private:
    void ensureTimer();
    // The number zooms in and the ring fills over one step; `finished` runs
    // when the step was not interrupted.
    void zoomInStep(std::function<void(HVTocuhRecordTimeView&)> finished);
    void finishCountdown();
    void stopTimer();

    HVTocuhRecordTimeViewDelegate* m_delegate = nullptr;
    uint64_t m_interval = 4;
    double m_progress = 0;
    std::shared_ptr<foundation::Timer> m_timer;
    std::shared_ptr<ui::Label> m_timeLabel;
    std::shared_ptr<HVCircleProgressView> m_progressView;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_skipButton;
    bool m_ended = false;
};
