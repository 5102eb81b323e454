#pragma once

#include "os/ui/AttributedString.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace ui {
class Label;
class View;
}

namespace ostrel {

// One line of the FPS log: its text coloured by type (0 white, 1 yellow,
// 2 red, anything else white), the log's seconds counter when it was made and
// the size the text takes in the log's font.
struct FPSLogItem {
    FPSLogItem(const std::string& text, int type, int64_t timeStamp, float textSize);

    ui::AttributedString logText;
    int64_t timeStamp = 0;
    float width = 0;
    float height = 0;
};

// The log of recent messages under the FPS board: lines are shown in arrival
// order as long as they fit under each other, and each disappears a fixed
// number of seconds after it arrived. A line that does not fit waits (and so
// does every line after it) until earlier lines have gone.
//
// Thread: main thread only.
class FPSLog {
public:
    // How long a line stays, in seconds of the log's own counter.
    static constexpr int64_t kDuration = 5;

    // Adds an empty label at (0, offset) to `superView`, which the log may
    // fill down to its bottom edge. `duration` is accepted but lines always
    // stay kDuration seconds.
    FPSLog(ui::View& superView, float textSize, float offset, int64_t duration);
    FPSLog(const FPSLog&) = delete;
    FPSLog& operator=(const FPSLog&) = delete;

    // Queues a line made from the text with the current seconds counter.
    void sendLog(const std::string& text, int type);
    // Queues the item and shows it at once when nothing waits before it and
    // it fits.
    void addLog(FPSLogItem item);
    // Advances the log's clock by `dt` seconds (at most 1 per call); on each
    // whole second, expires old lines and shows waiting ones that now fit.
    void update(double dt);
    // Removes the label from its superview.
    void removeAllViews();

    const ui::Label& label() const { return *m_label; }
    size_t itemCount() const { return m_logArray.size(); }
    size_t displayCount() const { return m_displayCount; }
    int64_t timeStamp() const { return m_timeStamp; }

private:
    bool fits(const FPSLogItem& item) const { return m_height + item.height <= m_maxHeight; }
    void show(const FPSLogItem& item);
    void applyLabelFrame();

    std::deque<FPSLogItem> m_logArray;
    size_t m_displayCount = 0;
    int64_t m_timeStamp = 0;
    double m_dt = 0;
    int64_t m_duration = kDuration;
    std::shared_ptr<ui::Label> m_label;
    ui::AttributedString m_labelText;
    int32_t m_x = 0;
    int32_t m_y = 0;
    float m_width = 0;
    float m_height = 0;
    float m_maxHeight = 0;
    float m_textSize = 12;
};

} // namespace ostrel
