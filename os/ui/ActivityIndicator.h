#pragma once

#include "os/ui/View.h"

namespace ui {

enum class ActivityIndicatorStyle { Medium, Large };

// A spinner: twelve spokes, the brightest turning once a second on the run
// loop's clock whenever the view is drawn while it animates. Medium is 20
// points wide, large 37. Hidden while stopped unless hidesWhenStopped is off.
// Starts stopped, grey. Main thread.
class ActivityIndicator : public View {
public:
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::Medium);

    ActivityIndicatorStyle style() const { return m_style; }
    const Color& color() const { return m_color; }
    void setColor(const Color& color) { m_color = color; setNeedsDisplay(); }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    ActivityIndicatorStyle m_style;
    Color m_color = Color::grayColor();
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
};

} // namespace ui
