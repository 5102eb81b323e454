/*
 * Keeps a button's content per control state and turns touches into highlight changes and actions.
 * Setters write into one entry of m_content and ask for a redraw, while getters try the asked
 * state and then Normal, so a state can override its title alone and inherit the rest. The state
 * to draw is not stored but derived in state() from three flags. The touch handlers keep the
 * highlight flag current, and a lift inside goes through sendTouchUpInside.
 */
#include "os/ui/Button.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// Images are values in the button's interface but share no pixels with the
// caller's, so each copy is made from the pixels.
Image copyOf(const Image& image)
{
    return Image(image.pixelWidth(), image.pixelHeight(), image.rgba(), image.scale(), image.renderingMode());
}

// The image setters take such an image as a request to clear the slot, so a stored image has a
// positive size and some pixels.
bool isEmptyImage(const Image& image)
{
    return image.pixelWidth() <= 0 || image.pixelHeight() <= 0 || image.rgba().empty();
}

} // namespace

Button::Button()
    : Button(Rect{})
{
}

Button::Button(const Rect& frame)
    : View(frame)
{
}

// Looks up with find rather than operator[], so that asking about a state adds no entry for it.
const Button::StateContent* Button::content(ControlState state) const
{
    auto it = m_content.find(state);
    return it == m_content.end() ? nullptr : &it->second;
}

// Each getter takes the state's own value when it has one, else Normal's.

const Image* Button::shownImage(ControlState state, std::optional<Image> StateContent::*which) const
{
    // With only a Normal image set, asking for Highlighted finds nothing on the first turn and
    // returns Normal's on the second.
    for (ControlState s : {state, ControlState::Normal}) {
        if (const StateContent* c = content(s); c && (c->*which))
            return &*(c->*which);
    }
    return nullptr;
}

void Button::setTitle(const std::string& title, ControlState state)
{
    // An empty title still counts as the state's own, so it hides Normal's title instead of
    // falling back to it.
    m_content[state].title = title;
    setNeedsDisplay();
}

std::string Button::title(ControlState state) const
{
    for (ControlState s : {state, ControlState::Normal}) {
        if (const StateContent* c = content(s); c && c->title)
            return *c->title;
    }
    return {};
}

void Button::setTitleColor(const Color& color, ControlState state)
{
    m_content[state].titleColor = color;
    setNeedsDisplay();
}

Color Button::titleColor(ControlState state) const
{
    for (ControlState s : {state, ControlState::Normal}) {
        if (const StateContent* c = content(s); c && c->titleColor)
            return *c->titleColor;
    }
    return Color::blackColor();
}

void Button::setImage(const Image& image, ControlState state)
{
    StateContent& c = m_content[state];
    // Resetting the slot, rather than storing an empty image, lets the state fall back to Normal's
    // image again.
    if (isEmptyImage(image))
        c.image.reset();
    else
        c.image.emplace(copyOf(image));
    setNeedsDisplay();
}

std::optional<Image> Button::image(ControlState state) const
{
    if (const Image* shown = shownImage(state, &StateContent::image))
        return copyOf(*shown);
    return std::nullopt;
}

void Button::setBackgroundImage(const Image& image, ControlState state)
{
    StateContent& c = m_content[state];
    if (isEmptyImage(image))
        c.backgroundImage.reset();
    else
        c.backgroundImage.emplace(copyOf(image));
    setNeedsDisplay();
}

std::optional<Image> Button::backgroundImage(ControlState state) const
{
    if (const Image* shown = shownImage(state, &StateContent::backgroundImage))
        return copyOf(*shown);
    return std::nullopt;
}

ControlState Button::state() const
{
    // Disabling leaves the other flags as they are, so this test must come first for a button
    // disabled in mid-press.
    if (!m_enabled)
        return ControlState::Disabled;
    if (m_highlighted)
        return ControlState::Highlighted;
    if (m_selected)
        return ControlState::Selected;
    return ControlState::Normal;
}

// Actions -------------------------------------------------------------------

int Button::addTouchUpInsideAction(Action action)
{
    return m_touchUpInsideActions.add(std::move(action));
}

void Button::removeAction(int id)
{
    m_touchUpInsideActions.remove(id);
}

void Button::sendTouchUpInside()
{
    // A tap on a disabled button does nothing, and neither does this.
    if (!m_enabled)
        return;
    m_touchUpInsideActions.send(*this);
}

// Layout and drawing is in ButtonLayout.cpp.

// Touches -------------------------------------------------------------------

View* Button::hitTest(Point point, const Event* event)
{
    // Returning before the base search leaves the button's subviews out of the hit test too.
    if (!m_enabled)
        return nullptr;
    return View::hitTest(point, event);
}

namespace {

bool anyInside(const View& view, const TouchSet& touches, const Event* event)
{
    // One touch inside is enough; null touches are skipped, and an empty set gives false.
    return std::any_of(touches.begin(), touches.end(), [&](const std::shared_ptr<Touch>& touch) {
        return touch && view.pointInside(touch->locationInView(&view), event);
    });
}

} // namespace

void Button::touchesBegan(const TouchSet& touches, const Event* event)
{
    m_highlighted = m_enabled && anyInside(*this, touches, event);
    setNeedsDisplay();
}

void Button::touchesMoved(const TouchSet& touches, const Event* event)
{
    // Worked out afresh on each move, so sliding out drops the highlight and sliding back in
    // restores it.
    m_highlighted = m_enabled && anyInside(*this, touches, event);
    setNeedsDisplay();
}

void Button::touchesEnded(const TouchSet& touches, const Event* event)
{
    // Cleared before the actions run, so an action that asks for state() no longer sees
    // Highlighted.
    m_highlighted = false;
    if (m_enabled && anyInside(*this, touches, event))
        sendTouchUpInside();
    setNeedsDisplay();
}

void Button::touchesCancelled(const TouchSet&, const Event*)
{
    // A cancelled touch ends the press without firing the actions, wherever it was.
    m_highlighted = false;
    setNeedsDisplay();
}

} // namespace ui
