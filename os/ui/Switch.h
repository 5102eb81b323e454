#pragma once

#include "os/ui/ControlActions.h"
#include "os/ui/View.h"

namespace ui {

// An on/off control: a rounded track with a round knob, 51 × 31 points. A
// tap that lifts inside it flips the value and then tells the value-changed
// actions; setOn changes the value without telling them. A disabled switch
// takes no touches. Main thread.
class Switch : public View {
public:
    using Action = ControlActions<Switch>::Action;

    Switch();
    explicit Switch(const Rect& frame);

    bool isOn() const { return m_on; }
    void setOn(bool on);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The track's colour while on (green by default) and the knob's (white).
    const Color& onTintColor() const { return m_onTint; }
    void setOnTintColor(const Color& color);
    const Color& thumbTintColor() const { return m_thumbTint; }
    void setThumbTintColor(const Color& color);

    // Returns an id for removeAction.
    int addValueChangedAction(Action action);
    void removeAction(int id);

    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;
    View* hitTest(Point point, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;

private:
    bool m_on = false;
    bool m_enabled = true;
    Color m_onTint = Color::rgba(52 / 255.0, 199 / 255.0, 89 / 255.0);
    Color m_thumbTint = Color::whiteColor();
    ControlActions<Switch> m_valueChangedActions;
};

} // namespace ui
