#pragma once

namespace gl {

// Where a frame shows in a window of another shape: scaled as large as fits
// with its shape kept, centred, whole pixels. The rest of the window is bars.
struct FrameFit {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(double pointX, double pointY) const
    {
        return pointX >= x && pointY >= y && pointX < x + width && pointY < y + height;
    }
};

// The fit of a frame `frameWidth` x `frameHeight` (any unit: pixels, points)
// in a window `windowWidth` x `windowHeight`. Empty when either is empty.
// The window sink draws with it and the host maps clicks with it, so both
// must take it from here.
FrameFit fitFrame(double frameWidth, double frameHeight, int windowWidth, int windowHeight);

} // namespace gl
