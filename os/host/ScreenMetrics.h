#pragma once

namespace host {

// Distances from the screen's edges that the system keeps for itself (a
// cut-out, a home indicator), in points.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    bool operator==(const EdgeInsets&) const = default;
};

// The main screen as the host shows it: a fixed size in points, the number of
// pixels per point and the safe-area insets. The game view reacts only to
// rotations, so the size never changes except by rotate(), which swaps width
// and height.
//
// Thread: main thread.
class ScreenMetrics {
public:
    // `width` and `height` in points and `scale` must be positive; the host's
    // options check them before a screen is made.
    ScreenMetrics(double width, double height, double scale, EdgeInsets safeArea);

    double width() const { return m_width; }
    double height() const { return m_height; }
    double scale() const { return m_scale; }
    // The size in pixels: points times scale, rounded.
    int pixelWidth() const;
    int pixelHeight() const;
    EdgeInsets safeAreaInsets() const { return m_safeArea; }

    // Turns the screen by a quarter: width and height swap and the insets turn
    // with it (the left edge becomes the top). A second call turns it back, so
    // the screen toggles between the orientation it started in and the other.
    void rotate();
    bool isRotated() const { return m_rotated; }
    bool isLandscape() const { return m_width > m_height; }

private:
    double m_width;
    double m_height;
    double m_scale;
    EdgeInsets m_safeArea;
    bool m_rotated = false;
};

} // namespace host
