#pragma once

#include "os/ui/Font.h"
#include "os/ui/Image.h"
#include "os/ui/View.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace ui {

enum class ControlState { Normal, Highlighted, Disabled, Selected };

// A tappable view with a title and an image per state, in the manner of the
// platform's button. The title (and the image, left of the title) is centred
// in the bounds; a state without its own title, title colour or image uses
// the Normal one. Pressing highlights it while the touch stays inside; lifting
// inside fires the touch-up-inside actions in the order added. A disabled
// button takes no touches. Starts with the system font of 15 points, a black
// title, enabled. Main thread.
class Button : public View {
public:
    using Action = std::function<void(Button&)>;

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
    void setTitleFont(const Font& font) { m_titleFont = font; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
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

    std::map<ControlState, StateContent> m_content;
    Font m_titleFont = Font::systemFont(15);
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    std::map<int, Action> m_actions;
    int m_nextActionId = 1;
};

} // namespace ui
