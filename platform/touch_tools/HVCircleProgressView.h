#pragma once

#include "os/ui/ShapePath.h"
#include "os/ui/View.h"

#include <vector>

// A progress ring: a track ring and a progress arc whose length follows
// `progress` (0 to 1), both of line width `borderWidth` and optionally
// dashed. The arcs are rebuilt when the setters say so, not at every draw:
// changing `clockwise` alone shows at the next rebuild. Main thread.
class HVCircleProgressView : public ui::View {
public:
    explicit HVCircleProgressView(const ui::Rect& frame = {});

    double progress() const { return m_progress; }
    // Values above 1 are taken as 1; the progress arc is rebuilt.
    void setProgress(double progress);
    const ui::Color& progressColor() const { return m_progressStroke.color; }
    void setProgressColor(const ui::Color& color);
    const ui::Color& tubeColor() const { return m_tubeStroke.color; }
    void setTubeColor(const ui::Color& color);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    bool clockwise() const { return m_clockwise; }
    void setClockwise(bool clockwise) { m_clockwise = clockwise; }
    const std::vector<double>& lineDashPattern() const { return m_lineDashPattern; }
    void setLineDashPattern(const std::vector<double>& pattern);
    bool progressWithDashline() const { return m_progressWithDashline; }
    void setProgressWithDashline(bool dashed) { m_progressWithDashline = dashed; }

    // The arcs as last built: empty until then.
    const ui::ShapePath& progressPath() const { return m_progressPath; }
    const ui::ShapePath& tubePath() const { return m_tubePath; }
    const ui::ShapeStroke& progressStroke() const { return m_progressStroke; }
    const ui::ShapeStroke& tubeStroke() const { return m_tubeStroke; }

    void layoutSubviews() override;
    void draw(cairo_t* cr, const ui::Rect& rect) override;

private:
    void buildProgressPath();
    void buildTubePath();
    void applyDashes();
    ui::Point ringCenter() const;
    double ringRadius() const;

    double m_progress = 0;
    double m_borderWidth = 4;
    bool m_clockwise = true;
    std::vector<double> m_lineDashPattern { 2, 2 };
    bool m_progressWithDashline = true;
    ui::ShapePath m_progressPath;
    ui::ShapePath m_tubePath;
    ui::ShapeStroke m_progressStroke;
    ui::ShapeStroke m_tubeStroke;
    // Whichever ring is built first lies below the other.
    bool m_tubeBelow = true;
    bool m_layersMade = false;
};
