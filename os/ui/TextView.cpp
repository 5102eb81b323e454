#include "os/ui/TextView.h"

#include "os/ui/Application.h"
#include "os/ui/EditableTextLayout.h"
#include "os/ui/Keyboard.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

Color caretColor()
{
    return Color::rgba(0, 122.0 / 255, 1);
}

} // namespace

TextView::TextView()
    : TextView(Rect{})
{
}

TextView::TextView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::whiteColor());
}

// View's destructor gives up the first-responder role; the editing handlers
// are not called for a view that is going away.
TextView::~TextView() = default;

std::string TextView::text() const
{
    return m_text.text();
}

void TextView::setText(const std::string& text)
{
    m_attributedText = {};
    m_text.setText(text);
    keepOffsetInContent();
}

void TextView::setAttributedText(const AttributedString& text)
{
    m_text.setText(text.string());
    m_attributedText = text;
    keepOffsetInContent();
}

void TextView::setFrame(const Rect& frame)
{
    const Size before = bounds().size;
    View::setFrame(frame);
    // Inside an animation's changes the frame is only recorded; each of its
    // steps comes back here with the size it reached.
    if (bounds().size != before)
        keepOffsetInContent();
}

void TextView::setBounds(const Rect& bounds)
{
    const Size before = this->bounds().size;
    View::setBounds(bounds);
    if (this->bounds().size != before)
        keepOffsetInContent();
}

Responder* TextView::nextResponder() const
{
    // The override is owned elsewhere (a cell of a table on screen); the
    // pointer handed out lives as long as that tree stays as it is.
    if (std::shared_ptr<Responder> override = m_overrideNextResponder.lock())
        return override.get();
    return View::nextResponder();
}

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    if (!editable && isFirstResponder())
        resignFirstResponder();
}

void TextView::setKeyboardType(KeyboardType type)
{
    m_keyboardType = type;
    if (isFirstResponder())
        Keyboard::shared().show(*this, type);
}

// Geometry ------------------------------------------------------------------

namespace {

EditableTextLayout::Options layoutOptions(const TextView& view)
{
    EditableTextLayout::Options options;
    options.font = view.font();
    options.alignment = view.textAlignment();
    const EdgeInsets& inset = view.textContainerInset();
    // A container with no room still lays out, a character a line.
    options.wrapWidth = std::max(1.0,
        view.bounds().width() - inset.left - inset.right - 2 * view.lineFragmentPadding());
    options.lineSpacing = view.lineSpacing();
    options.paragraphSpacing = view.paragraphSpacing();
    return options;
}

} // namespace

Size TextView::contentSize() const
{
    const EditableTextLayout layout(nullptr, text(), layoutOptions(*this));
    return {bounds().width(), layout.size().height + m_textContainerInset.top + m_textContainerInset.bottom};
}

void TextView::setContentOffset(Point offset)
{
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    m_contentOffset = offset;
    setNeedsDisplay();
}

void TextView::keepOffsetInContent()
{
    const double top = -m_contentInset.top;
    const double bottom = std::max(top, contentSize().height + m_contentInset.bottom - bounds().height());
    m_contentOffset.y = std::clamp(m_contentOffset.y, top, bottom);
    if (isFirstResponder())
        scrollToCaret();
    setNeedsDisplay();
}

void TextView::scrollToCaret()
{
    const EditableTextLayout layout(nullptr, text(), layoutOptions(*this));
    const Rect caret = layout.caretRect(kCaretWidth);
    // The caret's line in the view's coordinates at the current offset.
    const double top = m_contentInset.top + m_textContainerInset.top + caret.minY() - m_contentOffset.y;
    const double bottom = top + caret.height();
    const double height = bounds().height();
    if (bottom > height)
        m_contentOffset.y += bottom - height;
    else if (top < 0)
        m_contentOffset.y += top;
    setNeedsDisplay();
}

double TextView::lineHeight() const
{
    const TextLayout::Metrics metrics = TextLayout::fontMetrics(m_font);
    return metrics.ascent + metrics.descent + m_lineSpacing;
}

// Keyboard input ------------------------------------------------------------

void TextView::insertText(const std::string& utf8)
{
    if (utf8 == "\n" && m_enablesReturnKeyAutomatically && text().empty())
        return;
    if (m_shouldChangeText && !m_shouldChangeText(*this, { m_text.committed().size(), 0 }, utf8))
        return;
    // What an input method commits replaces the text it was composing.
    if (m_text.insertText(utf8))
        notifyChanged();
}

void TextView::deleteBackward()
{
    const std::string& committed = m_text.committed();
    if (m_shouldChangeText && !m_text.hasMarkedText() && !committed.empty()) {
        // The last character: back over UTF-8 continuation bytes.
        size_t start = committed.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(committed[start]) & 0xC0) == 0x80)
            --start;
        if (!m_shouldChangeText(*this, { start, committed.size() - start }, ""))
            return;
    }
    if (m_text.deleteBackward())
        notifyChanged();
}

void TextView::setMarkedText(const std::string& utf8)
{
    if (m_text.setMarkedText(utf8))
        notifyChanged();
}

void TextView::unmarkText()
{
    m_text.unmarkText();
    setNeedsDisplay();
}

void TextView::notifyChanged()
{
    // Typing keeps the caret in view, as the platform's text view does; a
    // deletion that shortened the text takes back scroll it no longer needs.
    keepOffsetInContent();
    scrollToCaret();
    // The handler may replace itself or drop the last reference to the view.
    const std::shared_ptr<View> keep = weak_from_this().lock();
    if (std::function<void(TextView&)> handler = m_textDidChange)
        handler(*this);
}

// First responder -----------------------------------------------------------

void TextView::didBecomeFirstResponder()
{
    // Editing begins at the caret, at the end of a text that may have been
    // set while the view was idle.
    scrollToCaret();
    if (std::function<void(TextView&)> handler = m_didBeginEditing)
        handler(*this);
}

void TextView::didResignFirstResponder()
{
    unmarkText();
    if (std::function<void(TextView&)> handler = m_didEndEditing)
        handler(*this);
}

// Drawing -------------------------------------------------------------------

void TextView::draw(cairo_t* cr, const Rect& rect)
{
    EditableTextLayout::Options options = layoutOptions(*this);
    const std::string shown = text();
    options.underlineStart = m_text.committed().size();
    options.underlineEnd = shown.size();
    const EditableTextLayout layout(cr, shown, options);
    // The content's origin within the bounds: moved by the content inset,
    // scrolled by the offset; the text sits inside the container's insets
    // and the line-fragment padding.
    const Point origin = textOrigin(rect);

    CairoStateScope state(cr);
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(cr);
    if (!m_editable && !m_attributedText.empty())
        drawAttributed(cr, origin);
    else if (!shown.empty())
        layout.draw(cr, origin, m_textColor);
    if (isFirstResponder()) {
        const Rect caret = layout.caretRect(kCaretWidth).offsetBy(origin.x, origin.y);
        const Color color = caretColor();
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_rectangle(cr, caret.minX(), caret.minY(), caret.width(), caret.height());
        cairo_fill(cr);
    }
}

void TextView::touchesEnded(const TouchSet& touches, const Event*)
{
    for (const auto& touch : touches) {
        if (!touch || !pointInside(touch->locationInView(this), nullptr))
            continue;
        if (m_editable) {
            becomeFirstResponder();
        } else if (const TextLink* link = linkAtPoint(touch->locationInView(this))) {
            followLink(*link);
        }
        return;
    }
}

// Links ---------------------------------------------------------------------

namespace {

TextStyle attributedStyle(const TextView& view)
{
    TextStyle style;
    style.font = view.font();
    style.color = view.textColor();
    style.alignment = view.textAlignment();
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    style.lineSpacing = view.lineSpacing();
    return style;
}

// The text with the bytes under its links in the link colour; its paragraph
// styles, links and attachments stay.
AttributedString withLinkColor(const AttributedString& text, const Color& color)
{
    AttributedString shown = text;
    for (const TextLink& link : text.links())
        shown.setColor(color, link.range);
    return shown;
}

} // namespace

Point TextView::textOrigin(const Rect& bounds) const
{
    return {bounds.minX() + m_contentInset.left - m_contentOffset.x + m_textContainerInset.left + m_lineFragmentPadding,
        bounds.minY() + m_contentInset.top - m_contentOffset.y + m_textContainerInset.top};
}

void TextView::drawAttributed(cairo_t* cr, Point origin) const
{
    const double width = layoutOptions(*this).wrapWidth;
    const TextLayout layout(cr, withLinkColor(m_attributedText, m_linkTextColor), attributedStyle(*this), width);
    layout.draw(cr, origin, width);
}

const TextLink* TextView::linkAtPoint(Point point) const
{
    if (m_attributedText.links().empty())
        return nullptr;
    const double width = layoutOptions(*this).wrapWidth;
    const TextLayout layout(nullptr, m_attributedText, attributedStyle(*this), width);
    const Point origin = textOrigin(Rect(0, 0, bounds().width(), bounds().height()));
    const std::optional<size_t> index = layout.indexAtPoint(Point{point.x - origin.x, point.y - origin.y}, width);
    return index ? m_attributedText.linkAt(*index) : nullptr;
}

std::optional<Point> TextView::pointOfLink(const std::string& url) const
{
    const auto link = std::find_if(m_attributedText.links().begin(), m_attributedText.links().end(),
        [&](const TextLink& candidate) { return candidate.url == url; });
    if (link == m_attributedText.links().end())
        return std::nullopt;
    const double width = layoutOptions(*this).wrapWidth;
    const TextLayout layout(nullptr, m_attributedText, attributedStyle(*this), width);
    const std::optional<Rect> box = layout.rectForIndex(link->range.offset, width);
    if (!box)
        return std::nullopt;
    const Point origin = textOrigin(Rect(0, 0, bounds().width(), bounds().height()));
    const Point middle { origin.x + box->midX(), origin.y + box->midY() };
    if (!bounds().containsPoint(middle))
        return std::nullopt;
    return middle;
}

void TextView::followLink(const TextLink& link)
{
    // The handler may change the text, so the link is copied first.
    const TextLink followed = link;
    const std::shared_ptr<View> keep = weak_from_this().lock();
    bool openURL = true;
    if (LinkHandler handler = m_linkHandler)
        openURL = handler(*this, followed.url, followed.range);
    if (openURL)
        Application::shared().openURL(followed.url);
}

} // namespace ui
