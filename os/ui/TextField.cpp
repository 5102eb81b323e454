/*
 * Edits and draws a single line of text, with optional side views and a placeholder. Keyboard
 * calls go to m_text, which holds the committed text and the marked text an input method is still
 * composing; when it reports a change, notifyChanged asks for a redraw and calls the change
 * handler. Drawing and measuring build a fresh EditableTextLayout each time, so no layout has to
 * be kept in step with the text. Gaining or losing the first-responder role rearranges the side
 * views before the editing handlers run.
 */
#include "os/ui/TextField.h"

#include "os/ui/EditableTextLayout.h"
#include "os/ui/Keyboard.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

// The text keeps this far from the field's sides.
constexpr double kSideInset = 7;
// A secure field shows this dot (U+2022) for each character.
constexpr const char* kSecureDot = "\u2022";

Color placeholderColor()
{
    return Color::rgba(60.0 / 255, 60.0 / 255, 67.0 / 255, 0.3);
}

// The dot takes three bytes in UTF-8, so four characters give a string of 12 bytes; draw counts
// its underline offsets in those bytes.
std::string dots(size_t count)
{
    std::string result;
    for (size_t i = 0; i < count; ++i)
        result += kSecureDot;
    return result;
}

} // namespace

TextField::TextField()
    : TextField(Rect{})
{
}

TextField::TextField(const Rect& frame)
    : View(frame)
{
}

// View's destructor gives up the first-responder role; the editing handlers
// are not called for a field that is going away.
TextField::~TextField() = default;

std::string TextField::text() const
{
    return m_text.text();
}

void TextField::setText(const std::string& text)
{
    // Goes past notifyChanged, so text set from code does not call the change handler.
    m_text.setText(text);
    setNeedsDisplay();
}

void TextField::setKeyboardType(KeyboardType type)
{
    m_keyboardType = type;
    // The keyboard on screen changes to the new kind.
    if (isFirstResponder())
        Keyboard::shared().show(*this, type, m_inputAccessoryView);
}

void TextField::setInputAccessoryView(std::shared_ptr<View> view)
{
    m_inputAccessoryView = std::move(view);
    if (isFirstResponder())
        Keyboard::shared().show(*this, m_keyboardType, m_inputAccessoryView);
}

void TextField::setPlaceholder(std::string placeholder)
{
    m_placeholder = std::move(placeholder);
    // draw prefers the attributed placeholder, so a leftover one would hide the new plain text.
    m_attributedPlaceholder.reset();
    setNeedsDisplay();
}

void TextField::setAttributedPlaceholder(std::optional<AttributedString> placeholder)
{
    // The plain string is copied out before the next line moves the placeholder away. Passing
    // nullopt clears both.
    m_placeholder = placeholder ? placeholder->string() : std::string();
    m_attributedPlaceholder = std::move(placeholder);
    setNeedsDisplay();
}

Rect TextField::editingRectForBounds(const Rect& bounds) const
{
    // A side view that shows replaces the inset on its side. In a 200 point wide field with a 30
    // point left view and no right one, the text runs from 30 to 193, so it is 163 wide. Side
    // views that meet or overlap leave a width of 0, and draw then draws nothing.
    double left = bounds.minX() + kSideInset;
    double right = bounds.maxX() - kSideInset;
    if (showsSideView(m_leftView, m_leftViewMode))
        left = leftViewRectForBounds(bounds).maxX();
    if (showsSideView(m_rightView, m_rightViewMode))
        right = rightViewRectForBounds(bounds).minX();
    return {left, bounds.minY(), std::max(0.0, right - left), bounds.height()};
}

// Side views ----------------------------------------------------------------

Rect TextField::leftViewRectForBounds(const Rect& bounds) const
{
    if (!m_leftView)
        return {};
    const Size size = m_leftView->bounds().size;
    return {bounds.minX(), bounds.midY() - size.height / 2, size.width, size.height};
}

Rect TextField::rightViewRectForBounds(const Rect& bounds) const
{
    if (!m_rightView)
        return {};
    // The view keeps its own size, centred vertically; only its position comes from the field.
    const Size size = m_rightView->bounds().size;
    return {bounds.maxX() - size.width, bounds.midY() - size.height / 2, size.width, size.height};
}

bool TextField::showsSideView(const std::shared_ptr<View>& view, TextFieldViewMode mode) const
{
    if (!view)
        return false;
    switch (mode) {
    case TextFieldViewMode::Always:
        return true;
    case TextFieldViewMode::WhileEditing:
        return isEditing();
    case TextFieldViewMode::UnlessEditing:
        return !isEditing();
    case TextFieldViewMode::Never:
        break;
    }
    return false;
}

void TextField::replaceSideView(std::shared_ptr<View>& slot, std::shared_ptr<View> view)
{
    // Setting the same view again must not take it out, and a view that has since moved to another
    // parent is left there.
    if (slot && slot != view && slot->superview() == this)
        slot->removeFromSuperview();
    slot = std::move(view);
    updateSideViews();
}

void TextField::setLeftView(std::shared_ptr<View> view)
{
    replaceSideView(m_leftView, std::move(view));
}

void TextField::setLeftViewMode(TextFieldViewMode mode)
{
    m_leftViewMode = mode;
    updateSideViews();
}

void TextField::setRightView(std::shared_ptr<View> view)
{
    replaceSideView(m_rightView, std::move(view));
}

void TextField::setRightViewMode(TextFieldViewMode mode)
{
    m_rightViewMode = mode;
    updateSideViews();
}

void TextField::updateSideViews()
{
    // Run from the setters, from layout and on both first-responder changes, because the bounds,
    // the mode and the editing state each affect the result. A view already in the field is not
    // added again, only given its new frame.
    const Rect area = bounds();
    const auto update = [&](const std::shared_ptr<View>& view, TextFieldViewMode mode, const Rect& frame) {
        if (!view)
            return;
        if (!showsSideView(view, mode)) {
            if (view->superview() == this)
                view->removeFromSuperview();
            return;
        }
        if (view->superview() != this)
            addSubview(view);
        view->setFrame(frame);
    };
    update(m_leftView, m_leftViewMode, leftViewRectForBounds(area));
    update(m_rightView, m_rightViewMode, rightViewRectForBounds(area));
}

void TextField::layoutSubviews()
{
    updateSideViews();
}

std::string TextField::shownText() const
{
    // Counts graphemes rather than bytes, so a character of several bytes still shows as one dot.
    return m_secure ? dots(graphemeCount(text())) : text();
}

Size TextField::sizeThatFits(Size) const
{
    // Ignores the offered size and measures the shown text alone; the placeholder and side views
    // add nothing. A text 80.2 points wide gives 81 + 14 = 95.
    const std::string shown = shownText();
    EditableTextLayout::Options options;
    options.font = m_font;
    const EditableTextLayout layout(nullptr, shown, options);
    return {std::ceil(layout.size().width) + 2 * kSideInset, std::ceil(layout.lineHeight())};
}

// Keyboard input ------------------------------------------------------------

void TextField::insertText(const std::string& utf8)
{
    // A lone newline stands for the Return key and is never inserted as text.
    if (utf8 == "\n") {
        if (m_enablesReturnKeyAutomatically && text().empty())
            return;
        // Return ends a composition by keeping what was composed.
        if (hasMarkedText()) {
            unmarkText();
            notifyChanged();
        }
        // The handler may drop the last reference to the field or replace itself, so both the
        // field and a copy of the handler are held during the call. Its result is not used: once a
        // handler is set, giving up the first-responder role is left to it.
        const std::shared_ptr<View> keep = weak_from_this().lock();
        if (std::function<bool(TextField&)> shouldReturn = m_shouldReturn)
            shouldReturn(*this);
        else
            resignFirstResponder();
        return;
    }
    // What an input method commits replaces the text it was composing.
    if (m_text.insertText(utf8))
        notifyChanged();
}

void TextField::deleteBackward()
{
    // No handler call when m_text reports that nothing changed.
    if (m_text.deleteBackward())
        notifyChanged();
}

void TextField::setMarkedText(const std::string& utf8)
{
    if (m_text.setMarkedText(utf8))
        notifyChanged();
}

void TextField::unmarkText()
{
    // Only redraws; the Return branch of insertText calls notifyChanged itself after this.
    m_text.unmarkText();
    setNeedsDisplay();
}

void TextField::notifyChanged()
{
    setNeedsDisplay();
    // The handler may replace itself or drop the last reference to the field.
    const std::shared_ptr<View> keep = weak_from_this().lock();
    if (std::function<void(TextField&)> handler = m_textDidChange)
        handler(*this);
}

// First responder -----------------------------------------------------------

void TextField::didBecomeFirstResponder()
{
    // Views shown only while editing, or only otherwise, switch here, before the handler runs.
    updateSideViews();
    if (std::function<void(TextField&)> handler = m_didBeginEditing)
        handler(*this);
}

void TextField::didResignFirstResponder()
{
    // Leaving the field keeps what an input method was composing.
    unmarkText();
    // By now the composition is settled, so the handler finds the final text and the side views
    // already switched.
    updateSideViews();
    if (std::function<void(TextField&)> handler = m_didEndEditing)
        handler(*this);
}

// Drawing -------------------------------------------------------------------

void TextField::draw(cairo_t* cr, const Rect& rect)
{
    // The same rectangle bounds the text, the caret and the clip, so none of them runs under a
    // shown side view.
    const Rect area = editingRectForBounds(rect);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const bool editing = isFirstResponder();
    const bool empty = m_text.empty();
    EditableTextLayout::Options options;
    options.font = m_font;
    std::string shown;
    if (empty) {
        // An attributed placeholder draws itself; the caret then types at
        // the start of an empty line.
        if (!m_attributedPlaceholder)
            shown = m_placeholder;
    } else if (m_secure) {
        shown = dots(graphemeCount(text()));
        // The marked text is at the end, so its dots are the last ones. With five characters, two
        // of them marked, shown has 15 bytes and the underline covers bytes 9 to 15.
        const size_t markedDots = std::string(kSecureDot).size() * graphemeCount(m_text.marked());
        options.underlineStart = shown.size() - markedDots;
        options.underlineEnd = shown.size();
    } else {
        shown = text();
        // Marked text follows the committed text; with nothing marked the range is empty.
        options.underlineStart = m_text.committed().size();
        options.underlineEnd = shown.size();
    }
    const EditableTextLayout layout(cr, shown, options);
    const double width = layout.size().width;
    const double caretSpace = editing ? kCaretWidth : 0;
    // Text that fits takes its alignment; longer text scrolls so that its
    // end (where the caret types) stays in view.
    double x = 0;
    // In an area 186 wide and without a caret, text 250 wide starts at -64, so its end meets the
    // right edge. Text 100 wide starts at 43 when centred and at 86 when right aligned; the other
    // alignments stay at 0. While editing, the caret's width is kept free after long or
    // right-aligned text.
    if (width + caretSpace > area.width())
        x = area.width() - width - caretSpace;
    else if (m_alignment == TextAlignment::Center)
        x = (area.width() - width) / 2;
    else if (m_alignment == TextAlignment::Right)
        x = area.width() - width - caretSpace;
    const Point origin{area.minX() + x, area.minY() + (area.height() - layout.lineHeight()) / 2};

    CairoStateScope state(cr);
    // Scrolled text starts left of the area, so without the clip it would paint over the left side
    // view or the inset.
    cairo_rectangle(cr, area.minX(), area.minY(), area.width(), area.height());
    cairo_clip(cr);
    if (empty && m_attributedPlaceholder)
        drawPlaceholder(cr, area);
    if (!shown.empty())
        layout.draw(cr, origin, empty ? placeholderColor() : m_textColor);
    if (editing) {
        // An empty field types at its placeholder's start.
        Rect caret = empty ? Rect(0, 0, kCaretWidth, layout.lineHeight()) : layout.caretRect(kCaretWidth);
        // The caret rectangle is relative to the text, so it moves by the same origin and follows
        // the scrolling.
        caret = caret.offsetBy(origin.x, origin.y);
        const Color color = tintColor();
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_rectangle(cr, caret.minX(), caret.minY(), caret.width(), caret.height());
        cairo_fill(cr);
    }
}

void TextField::drawPlaceholder(cairo_t* cr, const Rect& area) const
{
    // These values stand in for attributes the placeholder does not set itself. It is kept to one
    // clipped line and centred vertically by its own height, which may differ from that of the
    // field's font.
    TextStyle style;
    style.font = m_font;
    style.color = placeholderColor();
    style.alignment = m_alignment;
    style.numberOfLines = 1;
    style.lineBreakMode = LineBreakMode::Clip;
    const TextLayout layout(cr, *m_attributedPlaceholder, style, area.width());
    layout.draw(cr, {area.minX(), area.minY() + (area.height() - layout.size().height) / 2}, area.width());
}

void TextField::touchesEnded(const TouchSet& touches, const Event*)
{
    // One touch lifted inside the field is enough to start editing; a finger that slid out before
    // lifting does nothing.
    for (const auto& touch : touches) {
        if (touch && pointInside(touch->locationInView(this), nullptr)) {
            becomeFirstResponder();
            return;
        }
    }
}

} // namespace ui
