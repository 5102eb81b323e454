#pragma once

#include "os/ui/Color.h"
#include "os/ui/TextLayout.h"

#include <cstdint>
#include <string>

namespace ui {
class View;
}

namespace ostrel {

// What the input box asks of its two edit views (the single-line field and
// the multi-line text view). Main thread.
class OstrelInputEditDelegate {
public:
    virtual ~OstrelInputEditDelegate() = default;

    // Places and styles the view for a new edit: frame in points, font size,
    // text colour, the length limit and the return key code (which the views
    // may ignore).
    virtual void startEditWithX(double x, double y, double width, double height, float textSize,
        const ui::Color& textColor, int32_t maxLength, int32_t returnType) = 0;
    virtual void setTextAlignment(ui::TextAlignment alignment) = 0;
    virtual void setText(const std::string& text) = 0;
    // "password", "tel" or anything else (the default keyboard).
    virtual void setInputType(const std::string& inputType) = 0;
    virtual void updateBoundWithY(float y, float height) = 0;
    virtual void updateTextColor(const ui::Color& color) = 0;
    // Lays the text out again after a change from the script.
    virtual void updateConfig() = 0;

    // The view itself, and how it leaves the root view when the edit ends.
    virtual ui::View& editView() = 0;
    virtual void removeFromSuperview() = 0;
};

} // namespace ostrel
