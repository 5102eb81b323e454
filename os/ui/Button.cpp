#include "os/ui/Button.h"

#include "os/ui/AttributedString.h"
#include "os/ui/CairoHandles.h"
#include "os/ui/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// Images are values in the button's interface but share no pixels with the
// caller's, so each copy is made from the pixels.
Image copyOf(const Image& image)
{
    return Image(image.pixelWidth(), image.pixelHeight(), image.rgba(), image.scale());
}

bool isEmptyImage(const Image& image)
{
    return image.pixelWidth() <= 0 || image.pixelHeight() <= 0 || image.rgba().empty();
}

TextStyle titleStyle(const Font& font, const Color& color)
{
    TextStyle style;
    style.font = font;
    style.color = color;
    style.alignment = TextAlignment::Left;
    style.numberOfLines = 1;
    style.lineBreakMode = LineBreakMode::TruncateTail;
    return style;
}

// Draws the image stretched over target.
void drawImage(cairo_t* cr, const Image& image, const Rect& target)
{
    if (target.isEmpty())
        return;
    CairoStateScope state(cr);
    cairo_translate(cr, target.minX(), target.minY());
    cairo_scale(cr, target.width() / image.pixelWidth(), target.height() / image.pixelHeight());
    cairo_set_source_surface(cr, image.cairoSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, image.pixelWidth(), image.pixelHeight());
    cairo_fill(cr);
}

// The image's size in points, shrunk (keeping its shape) to fit within size.
Size fittedImageSize(const Image& image, Size size)
{
    const Size natural = image.size();
    if (natural.width <= 0 || natural.height <= 0)
        return {};
    const double scale = std::min({1.0, size.width / natural.width, size.height / natural.height});
    return {natural.width * std::max(scale, 0.0), natural.height * std::max(scale, 0.0)};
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

const Button::StateContent* Button::content(ControlState state) const
{
    auto it = m_content.find(state);
    return it == m_content.end() ? nullptr : &it->second;
}

// Each getter takes the state's own value when it has one, else Normal's.

const Image* Button::shownImage(ControlState state, std::optional<Image> StateContent::*which) const
{
    for (ControlState s : {state, ControlState::Normal}) {
        if (const StateContent* c = content(s); c && (c->*which))
            return &*(c->*which);
    }
    return nullptr;
}

void Button::setTitle(const std::string& title, ControlState state)
{
    m_content[state].title = title;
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
    if (isEmptyImage(image))
        c.image.reset();
    else
        c.image.emplace(copyOf(image));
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
}

std::optional<Image> Button::backgroundImage(ControlState state) const
{
    if (const Image* shown = shownImage(state, &StateContent::backgroundImage))
        return copyOf(*shown);
    return std::nullopt;
}

ControlState Button::state() const
{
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
    const int id = m_nextActionId++;
    if (action)
        m_actions.emplace(id, std::move(action));
    return id;
}

void Button::removeAction(int id)
{
    m_actions.erase(id);
}

void Button::sendTouchUpInside()
{
    // A tap on a disabled button does nothing, and neither does this.
    if (!m_enabled)
        return;
    // An action may remove actions, or the button itself from its superview
    // (dropping the last reference), so the button and the list are kept for
    // the whole round.
    std::shared_ptr<View> keep = weak_from_this().lock();
    std::vector<Action> actions;
    for (const auto& [id, action] : m_actions)
        actions.push_back(action);
    for (const Action& action : actions)
        action(*this);
}

// Layout and drawing --------------------------------------------------------

Size Button::sizeThatFits(Size) const
{
    const ControlState current = state();
    Size content;
    if (const Image* shown = shownImage(current, &StateContent::image)) {
        content.width += shown->size().width;
        content.height = std::max(content.height, shown->size().height);
    }
    const std::string text = title(current);
    if (!text.empty()) {
        TextStyle style = titleStyle(m_titleFont, titleColor(current));
        style.lineBreakMode = LineBreakMode::Clip;
        const Size measured = TextLayout(nullptr, AttributedString(text), style, 0).size();
        content.width += measured.width;
        content.height = std::max(content.height, measured.height);
    }
    if (const Image* background = shownImage(current, &StateContent::backgroundImage)) {
        content.width = std::max(content.width, background->size().width);
        content.height = std::max(content.height, background->size().height);
    }
    return {std::ceil(content.width), std::ceil(content.height)};
}

void Button::draw(cairo_t* cr, const Rect& rect)
{
    if (rect.isEmpty())
        return;
    const ControlState current = state();
    CairoStateScope scope(cr);
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(cr);
    if (const Image* background = shownImage(current, &StateContent::backgroundImage))
        drawImage(cr, *background, rect);

    // The image, then the title to its right, centred together; the title is
    // cut with an ellipsis when the two do not fit across.
    const Image* shown = shownImage(current, &StateContent::image);
    const Size imageSize = shown ? fittedImageSize(*shown, rect.size) : Size{};
    const std::string text = title(current);
    std::optional<TextLayout> layout;
    Size titleSize;
    if (!text.empty()) {
        const double room = rect.width() - imageSize.width;
        if (room > 0) {
            layout.emplace(cr, AttributedString(text), titleStyle(m_titleFont, titleColor(current)), room);
            titleSize = layout->size();
        }
    }
    const double left = rect.midX() - (imageSize.width + titleSize.width) / 2;
    if (shown)
        drawImage(cr, *shown, {left, rect.midY() - imageSize.height / 2, imageSize.width, imageSize.height});
    if (layout)
        layout->draw(cr, {left + imageSize.width, rect.midY() - titleSize.height / 2}, titleSize.width);
}

// Touches -------------------------------------------------------------------

View* Button::hitTest(Point point, const Event* event)
{
    if (!m_enabled)
        return nullptr;
    return View::hitTest(point, event);
}

namespace {

bool anyInside(const View& view, const TouchSet& touches, const Event* event)
{
    return std::any_of(touches.begin(), touches.end(), [&](const std::shared_ptr<Touch>& touch) {
        return touch && view.pointInside(touch->locationInView(&view), event);
    });
}

} // namespace

void Button::touchesBegan(const TouchSet& touches, const Event* event)
{
    m_highlighted = m_enabled && anyInside(*this, touches, event);
}

void Button::touchesMoved(const TouchSet& touches, const Event* event)
{
    m_highlighted = m_enabled && anyInside(*this, touches, event);
}

void Button::touchesEnded(const TouchSet& touches, const Event* event)
{
    m_highlighted = false;
    if (m_enabled && anyInside(*this, touches, event))
        sendTouchUpInside();
}

void Button::touchesCancelled(const TouchSet&, const Event*)
{
    m_highlighted = false;
}

} // namespace ui
