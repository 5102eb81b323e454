#pragma once

#include "os/ui/AttributedString.h"
#include "os/ui/EditableText.h"
#include "os/ui/Font.h"
#include "os/ui/TextInputClient.h"
#include "os/ui/TextLayout.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// A multi-line editable text that wraps at its width and scrolls vertically.
// The caret is always at the end of the text; Return inserts a line break.
// Marked text (input-method composition) is part of text() while it lasts,
// as in TextField.
//
// Geometry: the text is laid out in the bounds' width minus the text
// container's left and right insets and twice the line-fragment padding;
// contentSize is that layout's height plus the container's top and bottom
// insets (at least one line). contentInset moves the content within the
// bounds (negative insets pull it outward, as the platform allows);
// contentOffset is the scroll position, set freely by callers and by
// scrollToCaret, which makes the end of the text visible. Whenever the
// view's size or its text changes, the offset is brought back within the
// content (from -contentInset.top down to where the content's end, with the
// bottom inset, meets the bounds' bottom), and while editing the caret is
// then scrolled into sight: a view that grew, shrank or was emptied shows
// its text from the first line with no stale scroll left over.
//
// Becoming first responder shows the keyboard, begins editing and scrolls
// the caret into sight; resigning ends it. Starts with the system font of 12
// points, black text, left alignment, a white background, Return key
// Default, autocorrection on, a container inset of 8 points top and bottom,
// a line-fragment padding of 5 and scroll-to-top on.
//
// Callbacks (each optional): textDidChange after every change the keyboard
// makes (not after setText); didBeginEditing and didEndEditing.
//
// A view that is not editable never becomes first responder, so a tap does
// not begin editing. It may show attributed text whose links (the view
// layer's link ranges) draw in the link colour; a tap on a link asks the
// link handler, and when there is none or it answers true the URL is opened
// with Application::openURL. Main thread.
class TextView : public View, public TextInputClient {
public:
    TextView();
    explicit TextView(const Rect& frame);
    ~TextView() override;

    std::string text() const;
    // Plain text; drops any attributed text.
    void setText(const std::string& text);
    // Attributed text, shown and hit as such while the view is not editable;
    // the text becomes its string.
    void setAttributedText(const AttributedString& text);
    const AttributedString& attributedText() const { return m_attributedText; }

    bool isEditable() const { return m_editable; }
    // Turning editing off ends an editing in progress.
    void setEditable(bool editable);
    const Color& linkTextColor() const { return m_linkTextColor; }
    void setLinkTextColor(const Color& color) { m_linkTextColor = color; setNeedsDisplay(); }
    // Asked on a tap on a link with its URL and its byte range; answers
    // whether the default handling (opening the URL) goes ahead.
    using LinkHandler = std::function<bool(TextView&, const std::string& url, const TextRange& range)>;
    void setShouldInteractWithURLHandler(LinkHandler handler) { m_linkHandler = std::move(handler); }
    // The link under the point (view coordinates); null when none. Points
    // into attributedText().
    const TextLink* linkAtPoint(Point point) const;
    // Where the first character of the link to that URL is drawn (view
    // coordinates); none when the text has no such link or it lies out of
    // sight.
    std::optional<Point> pointOfLink(const std::string& url) const;

    const Font& font() const { return m_font; }
    void setFont(const Font& font) { m_font = font; setNeedsDisplay(); }
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment; setNeedsDisplay(); }
    // Extra space between lines and after each paragraph, in points; negative
    // values tighten the text.
    double lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(double spacing) { m_lineSpacing = spacing; setNeedsDisplay(); }
    double paragraphSpacing() const { return m_paragraphSpacing; }
    void setParagraphSpacing(double spacing) { m_paragraphSpacing = spacing; setNeedsDisplay(); }

    KeyboardType keyboardType() const override { return m_keyboardType; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    bool enablesReturnKeyAutomatically() const { return m_enablesReturnKeyAutomatically; }
    void setEnablesReturnKeyAutomatically(bool enables) { m_enablesReturnKeyAutomatically = enables; }
    bool autocorrectionEnabled() const { return m_autocorrection; }
    void setAutocorrectionEnabled(bool enabled) { m_autocorrection = enabled; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    // Kept for callers that tune the layout; layout is always whole here.
    bool allowsNonContiguousLayout() const { return m_allowsNonContiguousLayout; }
    void setAllowsNonContiguousLayout(bool allows) { m_allowsNonContiguousLayout = allows; }
    // Kept for callers that tune scroll insets; no automatic adjustment is
    // ever made here.
    bool automaticallyAdjustsContentInset() const { return m_automaticallyAdjustsContentInset; }
    void setAutomaticallyAdjustsContentInset(bool adjusts) { m_automaticallyAdjustsContentInset = adjusts; }

    const EdgeInsets& contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& inset) { m_contentInset = inset; setNeedsDisplay(); }
    const EdgeInsets& textContainerInset() const { return m_textContainerInset; }
    void setTextContainerInset(const EdgeInsets& inset) { m_textContainerInset = inset; setNeedsDisplay(); }
    double lineFragmentPadding() const { return m_lineFragmentPadding; }
    void setLineFragmentPadding(double padding) { m_lineFragmentPadding = padding; setNeedsDisplay(); }

    // The size of the laid-out text as described above (width: the bounds').
    Size contentSize() const;
    Point contentOffset() const { return m_contentOffset; }
    void setContentOffset(Point offset);
    // Scrolls the least that shows the end of the text (the caret).
    void scrollToCaret();
    // The height of one line of the font, with the line spacing.
    double lineHeight() const;

    bool isEditing() const { return isFirstResponder(); }

    // A responder that comes next in the chain instead of the superview (a
    // message cell whose menu shows while the keyboard stays), held weakly;
    // null, or its end, gives the superview back.
    void setOverrideNextResponder(const std::shared_ptr<Responder>& responder) { m_overrideNextResponder = responder; }
    std::shared_ptr<Responder> overrideNextResponder() const { return m_overrideNextResponder.lock(); }
    Responder* nextResponder() const override;

    // Asked before typing changes the committed text, with the byte range of
    // the committed text the change replaces and the replacement ("" for a
    // deletion of the last character, "\n" for Return); false refuses the
    // change, which the handler may then make its own way. An input
    // method's composing is not asked; what it commits is.
    using ShouldChangeTextHandler
        = std::function<bool(TextView&, const TextRange& range, const std::string& replacement)>;
    void setShouldChangeTextHandler(ShouldChangeTextHandler handler) { m_shouldChangeText = std::move(handler); }
    void setTextDidChangeHandler(std::function<void(TextView&)> handler) { m_textDidChange = std::move(handler); }
    void setDidBeginEditingHandler(std::function<void(TextView&)> handler) { m_didBeginEditing = std::move(handler); }
    void setDidEndEditingHandler(std::function<void(TextView&)> handler) { m_didEndEditing = std::move(handler); }

    // TextInputClient.
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& utf8) override;
    void unmarkText() override;
    bool hasMarkedText() const override { return m_text.hasMarkedText(); }

    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;

    bool canBecomeFirstResponder() const override { return m_editable; }
    void draw(cairo_t* cr, const Rect& rect) override;
    // A tap that ends inside the view begins editing it; in a view that is
    // not editable, a tap on a link follows it.
    void touchesEnded(const TouchSet& touches, const Event* event) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void notifyChanged();
    // After the size or the text changed: the offset back within the
    // content, then, while editing, the caret in sight.
    void keepOffsetInContent();
    // Where the text's top-left lies in the view's coordinates.
    Point textOrigin(const Rect& bounds) const;
    void followLink(const TextLink& link);
    void drawAttributed(cairo_t* cr, Point origin) const;

    EditableText m_text;
    AttributedString m_attributedText;
    bool m_editable = true;
    Color m_linkTextColor = Color::rgba(0, 122.0 / 255, 1);
    LinkHandler m_linkHandler;
    Font m_font = Font::systemFont(12);
    Color m_textColor = Color::blackColor();
    TextAlignment m_alignment = TextAlignment::Left;
    double m_lineSpacing = 0;
    double m_paragraphSpacing = 0;
    KeyboardType m_keyboardType = KeyboardType::Default;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    bool m_enablesReturnKeyAutomatically = false;
    bool m_autocorrection = true;
    bool m_scrollsToTop = true;
    bool m_allowsNonContiguousLayout = true;
    bool m_automaticallyAdjustsContentInset = true;
    EdgeInsets m_contentInset;
    EdgeInsets m_textContainerInset { 8, 0, 8, 0 };
    double m_lineFragmentPadding = 5;
    Point m_contentOffset;
    std::weak_ptr<Responder> m_overrideNextResponder;
    ShouldChangeTextHandler m_shouldChangeText;
    std::function<void(TextView&)> m_textDidChange;
    std::function<void(TextView&)> m_didBeginEditing;
    std::function<void(TextView&)> m_didEndEditing;
};

} // namespace ui
