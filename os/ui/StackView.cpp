/*
 * Lines views up along one axis and stretches each across the other. Changing the arranged list or
 * a setting asks for a layout; layoutSubviews then picks the views that take part, has their
 * lengths worked out and sets their frames one after the other. The arranged list is held apart
 * from the view's subviews, so the two are compared at each layout.
 */
#include "os/ui/StackView.h"

#include <algorithm>

namespace ui {

StackView::StackView(const Rect& frame)
    : View(frame)
{
}

StackView::StackView(std::vector<std::shared_ptr<View>> views)
{
    for (auto& view : views)
        addArrangedSubview(std::move(view));
}

void StackView::addArrangedSubview(std::shared_ptr<View> view)
{
    if (!view || std::find(m_arranged.begin(), m_arranged.end(), view) != m_arranged.end())
        return;
    // The list keeps its own reference, so the pointer is copied here and moved only in the next
    // step.
    m_arranged.push_back(view);
    addSubview(std::move(view));
    setNeedsLayout();
}

void StackView::removeArrangedSubview(const View* view)
{
    std::erase_if(m_arranged, [view](const std::shared_ptr<View>& arranged) { return arranged.get() == view; });
    setNeedsLayout();
}

void StackView::setAxis(LayoutAxis axis)
{
    m_axis = axis;
    setNeedsLayout();
}

void StackView::setDistribution(StackViewDistribution distribution)
{
    m_distribution = distribution;
    setNeedsLayout();
}

void StackView::setSpacing(double spacing)
{
    m_spacing = std::max(spacing, 0.0);
    setNeedsLayout();
}

std::vector<View*> StackView::laidOutViews() const
{
    std::vector<View*> views;
    for (const auto& view : m_arranged) {
        if (view->superview() == this && !view->isHidden())
            views.push_back(view.get());
    }
    return views;
}

// Needs at least one view, because Fill writes to the last length; layoutSubviews returns early on
// an empty list.
std::vector<double> StackView::lengthsAlongAxis(const std::vector<View*>& views, double available) const
{
    const double count = static_cast<double>(views.size());
    if (m_distribution == StackViewDistribution::FillEqually)
        return std::vector<double>(views.size(), std::max(available / count, 0.0));
    std::vector<double> lengths;
    double used = 0;
    for (View* view : views) {
        const Size fitting = view->sizeThatFits(bounds().size);
        lengths.push_back(m_axis == LayoutAxis::Horizontal ? fitting.width : fitting.height);
        used += lengths.back();
    }
    // With 280 available and fitting lengths 50, 80 and 60, the last becomes 60 + 280 - 190 = 150.
    // With 100 available it stops at 0, and the earlier views keep their lengths and run past the
    // end.
    lengths.back() = std::max(lengths.back() + available - used, 0.0);
    return lengths;
}

void StackView::layoutSubviews()
{
    const std::vector<View*> views = laidOutViews();
    if (views.empty())
        return;
    const Rect area = bounds();
    const bool horizontal = m_axis == LayoutAxis::Horizontal;
    const double length = horizontal ? area.width() : area.height();
    // Three views have two gaps: a length of 300 with spacing 10 leaves 280.
    const double available = length - m_spacing * static_cast<double>(views.size() - 1);
    const std::vector<double> lengths = lengthsAlongAxis(views, available);
    double position = horizontal ? area.origin.x : area.origin.y;
    for (size_t i = 0; i < views.size(); ++i) {
        if (horizontal)
            views[i]->setFrame({position, area.origin.y, lengths[i], area.height()});
        else
            views[i]->setFrame({area.origin.x, position, area.width(), lengths[i]});
        position += lengths[i] + m_spacing;
    }
}

} // namespace ui
