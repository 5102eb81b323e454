#pragma once

#include "os/ui/ControlActions.h"
#include "os/ui/Font.h"
#include "os/ui/Image.h"
#include "os/ui/TextLayout.h"
#include "os/ui/View.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace ui {

enum class ControlState { Normal, Highlighted, Disabled, Selected };

// Where a control's content sits across and down its bounds; Fill stretches
// the image over the room the title leaves.
enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A tappable view with a title and an image per state, in the manner of the
// platform's button. The image and, to its right, the title are placed
// together by the content alignments (centred at start); each then moves by
// its own edge insets, which shrink the room it is placed in: an element
// centred in a room moves by half the difference of the opposite insets. The
// title lines, the image and the title's font may shrink to fit the room. A
// template image is drawn in the button's tint colour. A state without its
// own title, title colour or image uses the Normal one. Pressing highlights it while the touch stays inside; lifting
// inside fires the touch-up-inside actions in the order added. A disabled
// button takes no touches. Starts with the system font of 15 points, a black
// title, enabled. Main thread.
class Button : public View {
public:
    using Action = ControlActions<Button>::Action;

    Button();
    explicit Button(const Rect& frame);

    void setTitle(const std::string& title, ControlState state = ControlState::Normal);
    // The title for the state, falling back to Normal's; "" when none.
    std::string title(ControlState state = ControlState::Normal) const;
    void setTitleColor(const Color& color, ControlState state = ControlState::Normal);
    Color titleColor(ControlState state = ControlState::Normal) const;
    // An empty image clears the state's image.
    void setImage(const Image& image, ControlState state = ControlState::Normal);
    std::optional<Image> image(ControlState state = ControlState::Normal) const;
    void setBackgroundImage(const Image& image, ControlState state = ControlState::Normal);
    std::optional<Image> backgroundImage(ControlState state = ControlState::Normal) const;

    const Font& titleFont() const { return m_titleFont; }
    void setTitleFont(const Font& font) { m_titleFont = font; setNeedsDisplay(); }
    // The most lines the title shows, 1 at start; 0 for as many as it has.
    // Lines break at line breaks, and at words where the room is too narrow.
    int titleNumberOfLines() const { return m_titleNumberOfLines; }
    void setTitleNumberOfLines(int lines) { m_titleNumberOfLines = lines < 0 ? 0 : lines; setNeedsDisplay(); }
    // When on, a one-line title too wide for its room is drawn in a smaller
    // font, down to minimumScaleFactor times the title font (0 for no limit;
    // values are limited to 0..1), and only then cut with an ellipsis.
    bool titleAdjustsFontSizeToFitWidth() const { return m_titleAdjustsFontSize; }
    void setTitleAdjustsFontSizeToFitWidth(bool adjusts) { m_titleAdjustsFontSize = adjusts; setNeedsDisplay(); }
    double titleMinimumScaleFactor() const { return m_titleMinimumScale; }
    void setTitleMinimumScaleFactor(double factor);

    ContentHorizontalAlignment contentHorizontalAlignment() const { return m_horizontalAlignment; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment alignment)
    {
        m_horizontalAlignment = alignment;
        setNeedsDisplay();
    }
    ContentVerticalAlignment contentVerticalAlignment() const { return m_verticalAlignment; }
    void setContentVerticalAlignment(ContentVerticalAlignment alignment)
    {
        m_verticalAlignment = alignment;
        setNeedsDisplay();
    }
    // Insets of the title and of the image, zero at start; negative insets
    // widen the room. Values that are not finite are refused.
    const EdgeInsets& titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    const EdgeInsets& imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const EdgeInsets& insets);
    // Where the current state's title and image are drawn when the content
    // fills rect (the bounds); zero rectangles for what the state lacks.
    Rect titleRectForContentRect(const Rect& rect) const;
    Rect imageRectForContentRect(const Rect& rect) const;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; setNeedsDisplay(); }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; setNeedsDisplay(); }
    bool isHighlighted() const { return m_highlighted; }
    // The state the button draws in: Disabled, then Highlighted, then
    // Selected, else Normal.
    ControlState state() const;

    // Returns an id for removeAction.
    int addTouchUpInsideAction(Action action);
    void removeAction(int id);
    // Fires the touch-up-inside actions as a tap would (automation, tests).
    void sendTouchUpInside();

    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;
    View* hitTest(Point point, const Event* event) override;
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;

private:
    struct StateContent {
        std::optional<std::string> title;
        std::optional<Color> titleColor;
        std::optional<Image> image;
        std::optional<Image> backgroundImage;
    };
    const StateContent* content(ControlState state) const;
    // The state's image of that kind, else Normal's; null when neither has
    // one. Points into the button.
    const Image* shownImage(ControlState state, std::optional<Image> StateContent::*which) const;

    // Where the current state's image and title go within a content rect,
    // with the title laid out for drawing into cr (measuring when null).
    struct ContentLayout {
        Rect imageRect;
        Rect titleRect;
        std::optional<TextLayout> title;
    };
    ContentLayout layOutContent(cairo_t* cr, const Rect& content) const;
    std::optional<TextLayout> layOutTitle(cairo_t* cr, const std::string& text, double room) const;

    std::map<ControlState, StateContent> m_content;
    Font m_titleFont = Font::systemFont(15);
    int m_titleNumberOfLines = 1;
    bool m_titleAdjustsFontSize = false;
    double m_titleMinimumScale = 0;
    ContentHorizontalAlignment m_horizontalAlignment = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment m_verticalAlignment = ContentVerticalAlignment::Center;
    EdgeInsets m_titleInsets;
    EdgeInsets m_imageInsets;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    ControlActions<Button> m_touchUpInsideActions;
};

} // namespace ui
