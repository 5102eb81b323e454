#pragma once

#include "os/ui/Window.h"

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
    const std::shared_ptr<ui::Window>& pointTouchWindow() const { return m_pointTouchWindow; }
    void setPointTouchWindow(std::shared_ptr<ui::Window> window) { m_pointTouchWindow = std::move(window); }
    // The touch recorder's window.
    const std::shared_ptr<ui::Window>& recordTouchWindow() const { return m_recordTouchWindow; }
    void setRecordTouchWindow(std::shared_ptr<ui::Window> window) { m_recordTouchWindow = std::move(window); }

    // The recorder's states: 0 idle (start bar), 1 recording, 2 recorded
    // (replay bar), 3 replaying.
    static constexpr int64_t kRecorderRecording = 1;
    // Whether a recorder window is open and recording.
    bool isRecording() const { return m_recordTouchWindow && m_recorderState == kRecorderRecording; }
    // Stands for the recorder window's own state until that window exists.
    void setRecorderStateForTesting(int64_t state) { m_recorderState = state; }

private:
    HVContinuousManager() = default;

    std::shared_ptr<ui::Window> m_pointTouchWindow;
    std::shared_ptr<ui::Window> m_recordTouchWindow;
    int64_t m_recorderState = 0;
};
