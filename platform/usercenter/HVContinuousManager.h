#pragma once

#include "os/ui/Window.h"

#include <memory>

// The one touch-tools manager. It holds the windows of the open tools; a
// field is null while its tool is closed, and clearing it (after hiding the
// window) closes the tool. Main thread.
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

private:
    HVContinuousManager() = default;

    std::shared_ptr<ui::Window> m_pointTouchWindow;
    std::shared_ptr<ui::Window> m_recordTouchWindow;
};
