#pragma once

#include "platform/usercenter/HVTouchToolWindow.h"

#include <cstdint>
#include <memory>

// The one touch-tools manager. It holds the windows of the open tools; a
// field is null while its tool is closed, and clearing it (after hiding the
// window) closes the tool. The floating ball asks it whether the recorder is
// recording. Main thread.
class HVContinuousManager {
public:
    static HVContinuousManager& sharedInstance();

    HVContinuousManager(const HVContinuousManager&) = delete;
    HVContinuousManager& operator=(const HVContinuousManager&) = delete;

    // The point auto-clicker's window.
    const std::shared_ptr<HVTouchToolWindow>& pointTouchWindow() const { return m_pointTouchWindow; }
    void setPointTouchWindow(std::shared_ptr<HVTouchToolWindow> window) { m_pointTouchWindow = std::move(window); }
    // The touch recorder's window.
    const std::shared_ptr<HVTouchToolWindow>& recordTouchWindow() const { return m_recordTouchWindow; }
    void setRecordTouchWindow(std::shared_ptr<HVTouchToolWindow> window) { m_recordTouchWindow = std::move(window); }

    // The recorder's states: 0 idle (start bar), 1 recording, 2 recorded
    // (replay bar), 3 replaying.
    static constexpr int64_t kRecorderRecording = 1;
    // Whether a recorder window is open and recording.
    bool isRecording() const { return m_recordTouchWindow && m_recordTouchWindow->state() == kRecorderRecording; }

private:
    HVContinuousManager() = default;

    std::shared_ptr<HVTouchToolWindow> m_pointTouchWindow;
    std::shared_ptr<HVTouchToolWindow> m_recordTouchWindow;
};
