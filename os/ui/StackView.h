#pragma once

#include "os/ui/View.h"

#include <memory>
#include <vector>

namespace ui {

// The direction a stack view lines its views up in.
enum class LayoutAxis { Horizontal, Vertical };

// How a stack view shares its length along the axis: Fill keeps each view's
// fitting length and gives what is left (or takes what is missing) to the
// last view; FillEqually makes every view as long as the others.
enum class StackViewDistribution { Fill, FillEqually };

// A view that lays out its arranged views in a row or a column, spacing
// points apart, each filling the stack across the axis. Hidden arranged
// views take no room. The arranged views are also subviews; removing one
// from its superview drops it from the stack at the next layout.
// Main thread.
class StackView : public View {
public:
    StackView() = default;
    explicit StackView(const Rect& frame);
    explicit StackView(std::vector<std::shared_ptr<View>> views);

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return m_arranged; }
    // Adds the view at the end of the stack and as a subview; a null view or
    // one already arranged is refused.
    void addArrangedSubview(std::shared_ptr<View> view);
    // Takes the view out of the stack; it stays a subview, as it would on iOS.
    void removeArrangedSubview(const View* view);

    LayoutAxis axis() const { return m_axis; }
    void setAxis(LayoutAxis axis);
    StackViewDistribution distribution() const { return m_distribution; }
    void setDistribution(StackViewDistribution distribution);
    // Negative spacing counts as 0.
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);

    void layoutSubviews() override;

private:
    // The arranged views that are still subviews and shown.
    std::vector<View*> laidOutViews() const;
    std::vector<double> lengthsAlongAxis(const std::vector<View*>& views, double available) const;

    std::vector<std::shared_ptr<View>> m_arranged;
    LayoutAxis m_axis = LayoutAxis::Horizontal;
    StackViewDistribution m_distribution = StackViewDistribution::Fill;
    double m_spacing = 0;
};

} // namespace ui
