/*
 * Keeps a queue of coloured message lines and draws as many as fit in a single label. The shown
 * lines are the front part of the queue; the display count, joined text and summed height all
 * describe that part, so they must change together. New lines enter through addLog, which may show
 * them at once. The update counts whole seconds, drops expired lines from the front and then fills
 * the freed room. When something changed, either path hands the label its new text and frame.
 */
#include "engine/runtime/FpsLog.h"

#include "os/ui/Label.h"
#include "os/ui/Screen.h"

#include <algorithm>

namespace ostrel {
namespace {

ui::Color colorForType(int type)
{
    switch (type) {
    case 1:
        return ui::Color::yellowColor();
    case 2:
        return ui::Color::redColor();
    default:
        return ui::Color::whiteColor();
    }
}

} // namespace

FPSLogItem::FPSLogItem(const std::string& text, int type, int64_t stamp, float textSize)
    : logText(text, colorForType(type))
    , timeStamp(stamp)
{
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    const ui::Size size = logText.boundingSize(screen.size, ui::Font::systemFont(textSize));
    width = static_cast<float>(size.width);
    height = static_cast<float>(size.height);
}

FPSLog::FPSLog(ui::View& superView, float textSize, float offset, int64_t)
    : m_y(static_cast<int32_t>(offset))
    , m_maxHeight(static_cast<float>(superView.frame().height()) - offset)
    , m_textSize(textSize)
{
    m_label = std::make_shared<ui::Label>(ui::Rect(0, offset, 0, 0));
    m_label->setBackgroundColor(ui::Color::blackColor().withAlpha(0.5));
    m_label->setNumberOfLines(0);
    m_label->setLineBreakMode(ui::LineBreakMode::WordWrap);
    m_label->setFont(ui::Font::systemFont(textSize));
    m_label->setAttributedText(m_labelText);
    superView.addSubview(m_label);
}

void FPSLog::sendLog(const std::string& text, int type)
{
    addLog(FPSLogItem(text, type, m_timeStamp, m_textSize));
}

void FPSLog::addLog(FPSLogItem item)
{
    // Lines are shown in order: a new one may only appear when none before it
    // is still waiting for room.
    const bool noneWaiting = m_displayCount == m_logArray.size();
    m_logArray.push_back(std::move(item));
    const FPSLogItem& added = m_logArray.back();
    if (!noneWaiting || !fits(added))
        return;
    show(added);
    m_label->setAttributedText(m_labelText);
    m_width = std::max(m_width, added.width);
    applyLabelFrame();
}

void FPSLog::show(const FPSLogItem& item)
{
    ++m_displayCount;
    m_labelText.append(item.logText);
    m_height += item.height;
}

void FPSLog::update(double dt)
{
    // The cap keeps the sum below 2, so one subtraction is enough: 0.7 + 0.6 gives 1.3, which
    // counts one second and carries 0.3 over.
    m_dt += std::min(dt, 1.0);
    if (m_dt < 1)
        return;
    m_dt -= 1;
    ++m_timeStamp;
    if (m_logArray.empty())
        return;

    bool changed = false;
    while (!m_logArray.empty() && m_timeStamp - m_logArray.front().timeStamp >= m_duration) {
        const FPSLogItem& first = m_logArray.front();
        // A waiting line can expire without ever being shown; with nothing displayed, the text and
        // height hold no part of it to take back.
        if (m_displayCount > 0) {
            m_labelText.erase(0, first.logText.length());
            --m_displayCount;
            m_height -= first.height;
        }
        m_logArray.pop_front();
        changed = true;
    }
    // A line taller than the whole area never fits, and holds back those behind it until it
    // expires.
    while (m_displayCount < m_logArray.size() && fits(m_logArray[m_displayCount])) {
        show(m_logArray[m_displayCount]);
        changed = true;
    }
    if (!changed)
        return;
    m_label->setAttributedText(m_labelText);
    // The widest line may be among those removed, so the width is taken again from the lines still
    // shown.
    m_width = 0;
    for (size_t i = 0; i < m_displayCount; ++i)
        m_width = std::max(m_width, m_logArray[i].width);
    applyLabelFrame();
}

void FPSLog::applyLabelFrame()
{
    m_label->setFrame(ui::Rect(m_x, m_y, m_width, m_height));
}

void FPSLog::removeAllViews()
{
    m_label->removeFromSuperview();
}

} // namespace ostrel
