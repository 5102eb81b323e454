/*
 * Keeps a placeholder label and an optional length limit in step with a text view's content. Both
 * constructors run initilize, which styles the view, builds the label and hooks the base view's
 * change report. Typing, setText, setMaxLength and the end of a composition lead to textDidChange,
 * which clears or cuts the text and then calls the owner's block. A correction there goes back
 * through setText, so the handling runs again on the corrected text.
 */
#include "platform/core/HVTextView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVUnicode.h"

#include <unicode/utf16.h>

#include <limits>

namespace {

// The text container's line padding the placeholder lines up with.
constexpr double kLinePadding = 4;

} // namespace

HVTextView::HVTextView()
{
    initilize();
}

HVTextView::HVTextView(const ui::Rect& frame)
    : ui::TextView(frame)
{
    initilize();
}

void HVTextView::initilize()
{
    setTintColor(hv_themeColor());
    // The field starts at 0, so a new view gets -1 here; textDidChange reads both as no limit.
    if (m_maxLength == 0 || m_maxLength == std::numeric_limits<int64_t>::max())
        m_maxLength = -1;
    setBackgroundColor(ui::Color::whiteColor());
    // Set before the label is made, because placeholderLabel takes over the view's current font.
    ui::TextView::setFont(ui::Font::systemFont(15));
    placeholderLabel();
    // The base view reports every change the keyboard makes.
    setTextDidChangeHandler([](ui::TextView& view) { static_cast<HVTextView&>(view).textDidChange(); });
}

ui::Label& HVTextView::placeholderLabel()
{
    if (!m_placeholderLabel) {
        m_placeholderLabel = std::make_shared<ui::Label>();
        m_placeholderLabel->setNumberOfLines(0);
        m_placeholderLabel->setFont(font());
        m_placeholderLabel->setText(m_placeholder);
        m_placeholderLabel->setTextColor(m_placeholderColor);
        m_placeholderLabel->setAccessibilityIdentifier("placeholderLabel");
        addSubview(m_placeholderLabel);
        setNeedsLayout();
    }
    return *m_placeholderLabel;
}

void HVTextView::setPlaceholder(const std::string& placeholder)
{
    m_placeholder = placeholder;
    placeholderLabel().setText(placeholder);
}

void HVTextView::setPlaceholderColor(const ui::Color& color)
{
    m_placeholderColor = color;
    placeholderLabel().setTextColor(color);
}

void HVTextView::setAttributedPlaceholder(const ui::AttributedString& placeholder)
{
    m_attributedPlaceholder = placeholder;
    placeholderLabel().setAttributedText(placeholder);
}

void HVTextView::setMaxLength(int64_t maxLength)
{
    // A negative value becomes 0, so -5 lifts the limit. Setting the text again cuts what already
    // exceeds a new one.
    m_maxLength = std::max<int64_t>(0, maxLength);
    setText(text());
}

void HVTextView::setText(const std::string& text)
{
    // The call is qualified because a plain setText would call this method without end.
    ui::TextView::setText(text);
    updatePlaceholderVisibility();
    textDidChange();
}

void HVTextView::setFont(const ui::Font& font)
{
    ui::TextView::setFont(font);
    placeholderLabel().setFont(font);
}

void HVTextView::setTextContainerInset(const ui::EdgeInsets& inset)
{
    ui::TextView::setTextContainerInset(inset);
    setNeedsLayout();
}

void HVTextView::unmarkText()
{
    // Read before the base call ends the composition. The limit is skipped while text is marked,
    // so an overlong composition is cut only now.
    const bool composing = hasMarkedText();
    ui::TextView::unmarkText();
    // Ending a composition is a change of the text like any other.
    if (composing)
        textDidChange();
}

void HVTextView::layoutSubviews()
{
    ui::TextView::layoutSubviews();
    const ui::EdgeInsets inset = textContainerInset();
    const ui::Rect b = bounds();
    const double left = inset.left + kLinePadding;
    // With a width of 200 and side insets of 8, the label starts at 12 and is 180 wide.
    placeholderLabel().setFrame(ui::Rect(left, inset.top, b.size.width - inset.right - left,
        b.size.height - inset.bottom - inset.top));
}

void HVTextView::updatePlaceholderVisibility()
{
    placeholderLabel().setHidden(!text().empty());
}

void HVTextView::textDidChange()
{
    // The handlers may drop the last reference to the view.
    const std::shared_ptr<ui::View> keep = weak_from_this().lock();
    updatePlaceholderVisibility();
    const std::string current = text();
    if (current == " " || current == "\n") {
        setText("");
    } else if (m_maxLength != -1 && m_maxLength != 0 && !current.empty() && !hasMarkedText()) {
        const std::u16string units = hvUtf16(current);
        if (units.size() > static_cast<uint64_t>(m_maxLength)) {
            if (m_textLengthDidMax)
                m_textLengthDidMax(*this);
            // The limit is at least 1 here, so cut - 1 is a valid index. With a maximum of 5, four
            // letters and an emoji make 6 units; unit 4 is the emoji's first half, so cut drops to
            // 4 and only the letters stay.
            size_t cut = static_cast<size_t>(m_maxLength);
            // Cutting between the halves of a pair would leave half a
            // character: the whole character goes.
            if (U16_IS_LEAD(units[cut - 1]))
                --cut;
            setText(hvUtf8(std::u16string_view(units).substr(0, cut)));
        }
    }
    if (m_textDidChange)
        m_textDidChange(*this);
}
