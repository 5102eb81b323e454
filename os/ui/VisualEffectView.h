#pragma once

#include "os/ui/View.h"

#include <memory>

namespace ui {

// The looks of a visual-effect view, numbered as the platform numbers its
// blur styles.
enum class BlurEffectStyle {
    ExtraLight = 0,
    Light = 1,
    Dark = 2,
    SystemUltraThinMaterialLight = 11,
};

// A view that frosts what lies behind it, with a content view above the
// frost for the views it carries: what is drawn under the view is blurred at
// the style's radius and covered with the style's tint, so nothing behind it
// stays legible. The view's alpha fades the tint and the content, not the
// blur: a translucent effect view still shows only a blurred picture of what
// is behind it. The content view always covers the bounds. Main thread.
class VisualEffectView : public View {
public:
    explicit VisualEffectView(BlurEffectStyle style, const Rect& frame = {});

    BlurEffectStyle effectStyle() const { return m_style; }
    void setEffectStyle(BlurEffectStyle style);
    // Add subviews here rather than to the effect view itself.
    const std::shared_ptr<View>& contentView() const { return m_contentView; }

    // The tint a style lays over the blur.
    static Color fillColor(BlurEffectStyle style);
    // The blur's radius of a style, in points (the Gaussian's standard
    // deviation).
    static double blurRadius(BlurEffectStyle style);

    void layoutSubviews() override;
    void drawBackdrop(cairo_t* cr) override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    BlurEffectStyle m_style;
    std::shared_ptr<View> m_contentView = std::make_shared<View>();
};

} // namespace ui
