/*
 * Lays the titles out as equal-width labels and draws an underline whose frame comes from the
 * fractional m_position. With a live pager, a tap only asks the pager to move, and its handlers
 * write the position and then the selection back into the bar. Without one, the bar sets both
 * itself. Both routes end in select(), which recolours the labels and calls the did-select
 * handler.
 */
#include "os/ui/TitleBar.h"

#include "os/ui/GestureRecognizer.h"
#include "os/ui/Label.h"
#include "os/ui/PagerView.h"

#include <algorithm>
#include <cmath>

namespace ui {

TitleBar::TitleBar(const Rect& frame)
    : View(frame)
    , m_indicator(std::make_shared<View>())
    , m_tap(std::make_shared<TapGestureRecognizer>())
{
    m_indicator->setBackgroundColor(Color::blueColor());
    m_indicator->setUserInteractionEnabled(false);
    addSubview(m_indicator);
    // The recognizer lives as long as this bar, which owns it.
    m_tap->setAction([this](GestureRecognizer& tap) {
        // With no titles the division below would be by zero and size() - 1 would wrap around.
        if (tap.state() != GestureRecognizerState::Ended || m_titles.empty() || bounds().width() <= 0)
            return;
        const double share = bounds().width() / static_cast<double>(m_titles.size());
        const double x = tap.locationInView(this).x;
        // With three titles over 300 points a share is 100, so x = 250 gives index 2. A tap at x =
        // 300 gives 3 and is clamped to 2. Clamping comes before the cast because converting a
        // negative double to size_t is undefined.
        selectItemAtIndex(static_cast<size_t>(std::clamp(std::floor(x / share), 0.0, static_cast<double>(m_titles.size() - 1))));
    });
    addGestureRecognizer(m_tap);
}

void TitleBar::setTitles(std::vector<std::string> titles)
{
    m_titles = std::move(titles);
    // Reset before the rebuild, which colours the labels by m_selectedIndex. The did-select
    // handler is not called for this reset.
    m_selectedIndex = 0;
    m_position = 0;
    rebuildLabels();
}

void TitleBar::rebuildLabels()
{
    for (const std::shared_ptr<Label>& label : m_labels)
        label->removeFromSuperview();
    m_labels.clear();
    for (const std::string& title : m_titles) {
        auto label = std::make_shared<Label>();
        label->setText(title);
        label->setFont(m_titleFont);
        label->setTextAlignment(TextAlignment::Center);
        // Index 0 puts each label behind the indicator, so the underline stays on top. m_labels
        // keeps the title order, which the subview order does not.
        insertSubview(label, 0);
        m_labels.push_back(std::move(label));
    }
    colorLabels();
    setNeedsLayout();
}

void TitleBar::setTitleColor(const Color& color)
{
    m_titleColor = color;
    colorLabels();
}

void TitleBar::setSelectedTitleColor(const Color& color)
{
    m_selectedTitleColor = color;
    colorLabels();
}

void TitleBar::setTitleFont(const Font& font)
{
    m_titleFont = font;
    for (const std::shared_ptr<Label>& label : m_labels)
        label->setFont(font);
}

void TitleBar::setIndicatorColor(const Color& color)
{
    m_indicator->setBackgroundColor(color);
}

void TitleBar::setIndicatorSize(Size size)
{
    // A negative, infinite or NaN size leaves the current one in place.
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0)
        return;
    m_indicatorSize = size;
    placeIndicator();
}

Rect TitleBar::indicatorFrame() const
{
    return m_indicator->frame();
}

void TitleBar::selectItemAtIndex(size_t index)
{
    if (index >= m_titles.size())
        return;
    if (std::shared_ptr<PagerView> pager = m_pager.lock()) {
        // The pager reports back through its selection handler.
        pager->selectList(index, ScrollAnimation::Animated);
        return;
    }
    m_position = static_cast<double>(index);
    placeIndicator();
    select(index);
}

// A non-null pager requires the bar to be owned by a shared_ptr already, as shared_from_this
// throws otherwise.
void TitleBar::setPager(const std::shared_ptr<PagerView>& pager)
{
    // The previous pager is detached first, even when the new one is null, so it can no longer
    // move this bar.
    if (std::shared_ptr<PagerView> old = m_pager.lock()) {
        old->setPositionHandler({});
        old->setSelectionHandler({});
    }
    m_pager = pager;
    if (!pager)
        return;
    // The handlers hold the bar weakly: the pager may outlive it.
    std::weak_ptr<TitleBar> weak = std::static_pointer_cast<TitleBar>(shared_from_this());
    pager->setPositionHandler([weak](double position) {
        if (auto bar = weak.lock()) {
            bar->m_position = position;
            bar->placeIndicator();
        }
    });
    pager->setSelectionHandler([weak](size_t index) {
        if (auto bar = weak.lock())
            bar->select(index);
    });
}

// Selecting the current index again still calls the handler. The state is updated first, so the
// handler reads the new selectedIndex().
void TitleBar::select(size_t index)
{
    if (index >= m_titles.size())
        return;
    m_selectedIndex = index;
    m_position = static_cast<double>(index);
    colorLabels();
    placeIndicator();
    if (m_didSelect)
        m_didSelect(index);
}

void TitleBar::colorLabels()
{
    for (size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setTextColor(i == m_selectedIndex ? m_selectedTitleColor : m_titleColor);
}

double TitleBar::titleCenterX(size_t index) const
{
    const double share = bounds().width() / static_cast<double>(std::max<size_t>(1, m_titles.size()));
    return share * (static_cast<double>(index) + 0.5);
}

void TitleBar::layoutSubviews()
{
    const Rect bounds = this->bounds();
    const double share = bounds.width() / static_cast<double>(std::max<size_t>(1, m_labels.size()));
    // The labels stop short of the bottom by the underline's height.
    for (size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setFrame({ share * static_cast<double>(i), 0, share, bounds.height() - m_indicatorSize.height });
    placeIndicator();
}

// For centres at 50 and 150 and a width of 20, position 0.25 spans 40 to 110, 0.5 spans 40 to 160,
// 0.75 spans 90 to 160, and 1 rests at 140 to 160.
void TitleBar::placeIndicator()
{
    m_indicator->setHidden(m_titles.empty());
    if (m_titles.empty())
        return;
    const double last = static_cast<double>(m_titles.size() - 1);
    // The pager's position is stored unclamped, so one beyond either end is held at the first or
    // last title here.
    const double position = std::clamp(m_position, 0.0, last);
    const size_t from = static_cast<size_t>(std::floor(position));
    const double progress = position - static_cast<double>(from);
    const double half = m_indicatorSize.width / 2;
    double left = titleCenterX(from) - half;
    double right = titleCenterX(from) + half;
    if (progress > 0 && from + 1 < m_titles.size()) {
        // The first half of the way the line's far end runs ahead to the
        // next title; the second half its near end catches up.
        const double distance = titleCenterX(from + 1) - titleCenterX(from);
        if (progress <= 0.5) {
            right += distance * progress * 2;
        } else {
            left += distance * (progress - 0.5) * 2;
            right += distance;
        }
    }
    const double height = m_indicatorSize.height;
    m_indicator->setFrame({ left, bounds().height() - height, right - left, height });
    m_indicator->setCornerRadius(height / 2);
}

} // namespace ui
