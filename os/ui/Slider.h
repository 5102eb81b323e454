#pragma once

#include "os/ui/ControlActions.h"
#include "os/ui/View.h"

#include <memory>

namespace ui {

class Image;

// A horizontal control that picks a value in a range: a thin track across
// the middle of its bounds, drawn in the minimum track colour left of the
// thumb and in the maximum track colour right of it, and a thumb (its image,
// or a white disc without one) whose centre stands for the value. The
// thumb's centre moves between half a thumb from either end, so the whole
// thumb always shows.
//
// A touch that begins on the thumb (or within kThumbTouchMargin of it) drags
// it: the thumb keeps the distance to the finger it had when grabbed, and
// every move that changes the value tells the value-changed actions. A touch
// that begins elsewhere on the track does nothing, and setValue changes the
// value without telling anyone. Main thread.
class Slider : public View {
public:
    using Action = ControlActions<Slider>::Action;

    // The height the control asks for, and the side of the default thumb.
    static constexpr double kDefaultHeight = 31;
    static constexpr double kDefaultThumbSide = 28;
    static constexpr double kTrackHeight = 2;
    // How far beside the thumb a touch still grabs it.
    static constexpr double kThumbTouchMargin = 10;

    Slider();
    explicit Slider(const Rect& frame);

    // The value always lies in the range; 0 to 1 by default.
    float value() const { return m_value; }
    void setValue(float value);
    float minimumValue() const { return m_minimum; }
    float maximumValue() const { return m_maximum; }
    // A minimum above the maximum raises the maximum to it, a maximum below
    // the minimum lowers the minimum; the value is brought into the new
    // range. Values that are not finite are refused.
    void setMinimumValue(float minimum);
    void setMaximumValue(float maximum);

    // The track left of the thumb (system blue by default) and right of it
    // (light grey).
    const Color& minimumTrackTintColor() const { return m_minimumTrack; }
    void setMinimumTrackTintColor(const Color& color);
    const Color& maximumTrackTintColor() const { return m_maximumTrack; }
    void setMaximumTrackTintColor(const Color& color);
    // The thumb drawn at its own size; null draws the default disc.
    const std::shared_ptr<const Image>& thumbImage() const { return m_thumbImage; }
    void setThumbImage(std::shared_ptr<const Image> image);

    // Returns an id for removeAction.
    int addValueChangedAction(Action action);
    void removeAction(int id);

    // Own coordinates: the thumb's rectangle for the current value, and the
    // line its centre moves along.
    Rect thumbRect() const;
    Rect trackRect() const;

    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;

private:
    Size thumbSize() const;
    // The value whose thumb centre stands at x (own coordinates), clamped to
    // the range.
    float valueAtCentre(double x) const;

    float m_value = 0;
    float m_minimum = 0;
    float m_maximum = 1;
    Color m_minimumTrack = Color::systemBlueColor();
    Color m_maximumTrack = Color::colorWithWhite(0.78);
    std::shared_ptr<const Image> m_thumbImage;
    ControlActions<Slider> m_valueChangedActions;
    // While a finger drags the thumb: that touch and the finger's distance
    // from the thumb's centre when it grabbed it.
    const Touch* m_dragTouch = nullptr;
    double m_grabOffset = 0;
};

} // namespace ui
