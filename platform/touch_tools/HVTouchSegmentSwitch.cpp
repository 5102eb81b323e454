/*
 * Lays out equal-width title buttons over a sliding pill and keeps one of them selected. A tap
 * goes through setSelectedIndex, which recolours the titles and asks for a layout pass, and
 * layoutSubviews then moves the pill. m_selectedIndex stays below the number of segments whenever
 * there are segments, and the layout relies on that.
 */
#include "platform/touch_tools/HVTouchSegmentSwitch.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include "os/ui/Button.h"

// A start index out of range falls back to 0: with two titles, 5 selects the first.
HVTouchSegmentSwitch::HVTouchSegmentSwitch(std::vector<std::string> titles, size_t selectedIndex)
    : m_selectedIndex(selectedIndex < titles.size() ? selectedIndex : 0)
{
    setBackgroundColor(hv_mediumDarkBgColor());
    setClipsToBounds(true);
    m_pill = std::make_shared<ui::View>();
    m_pill->setBackgroundColor(hv_themeColor());
    // The pill is added before the buttons, so it lies behind them, and it takes no touches
    // itself.
    m_pill->setUserInteractionEnabled(false);
    addSubview(m_pill);
    for (size_t i = 0; i < titles.size(); ++i) {
        auto segment = std::make_shared<ui::Button>();
        segment->setTitle(titles[i]);
        segment->setTitleFont(hv_regularFontOfSize(14));
        segment->setAccessibilityIdentifier(titles[i]);
        segment->addTouchUpInsideAction([this, i](ui::Button&) {
            // The selection changes first, so a handler that reads selectedIndex() sees the new
            // value. Calling setSelectedIndex directly does not run the handler.
            setSelectedIndex(i);
            if (m_tapHandler)
                m_tapHandler(i);
        });
        addSubview(segment);
        m_segments.push_back(segment);
    }
    showSelection();
}

void HVTouchSegmentSwitch::setSelectedIndex(size_t index)
{
    if (index >= m_segments.size())
        return;
    m_selectedIndex = index;
    showSelection();
    setNeedsLayout();
}

void HVTouchSegmentSwitch::setPillCornerRadius(double radius)
{
    m_pill->setCornerRadius(radius);
}

void HVTouchSegmentSwitch::showSelection()
{
    for (size_t i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setTitleColor(i == m_selectedIndex ? ui::Color::whiteColor() : hv_mediumWhiteColor());
}

void HVTouchSegmentSwitch::layoutSubviews()
{
    ui::View::layoutSubviews();
    if (m_segments.empty())
        return;
    const ui::Size size = bounds().size;
    const double width = size.width / static_cast<double>(m_segments.size());
    for (size_t i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setFrame({ width * static_cast<double>(i), 0, width, size.height });
    const ui::Size pill = m_pillSize.width > 0 ? m_pillSize : ui::Size { width, size.height };
    const ui::Rect selected = m_segments[m_selectedIndex]->frame();
    // The pill is centred in its segment: in a 200 by 40 switch with two segments, a 90 by 30 pill
    // on index 1 sits at x 105, y 5.
    m_pill->setFrame({ selected.origin.x + (width - pill.width) / 2, (size.height - pill.height) / 2, pill.width,
        pill.height });
}
