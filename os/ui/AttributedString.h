#pragma once

#include "os/ui/Color.h"
#include "os/ui/Font.h"
#include "os/ui/Geometry.h"
#include "os/ui/Image.h"
#include "os/ui/TextAttributes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// An image inline in text, standing for one character. The bounds place it
// on the line: the origin's x is added before the image and its y lifts the
// image's bottom above the baseline (negative lowers it); a zero size takes
// the image's own size in points. The line grows to hold it.
struct TextAttachment {
    std::shared_ptr<const Image> image;
    Rect bounds;

    // The size the attachment takes on its line.
    Size size() const;
    friend bool operator==(const TextAttachment&, const TextAttachment&) = default;
};

// A stretch of text with its own colour and font; a missing one takes the
// value of whoever draws the text (a label's text colour and font). A run
// with an attachment holds only the attachment character.
struct TextRun {
    std::string text;
    std::optional<Color> color;
    std::optional<Font> font;
    std::optional<TextAttachment> attachment = std::nullopt;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// A link over a stretch of the text.
struct TextLink {
    TextRange range;
    std::string url;

    friend bool operator==(const TextLink&, const TextLink&) = default;
};

// A paragraph style over a stretch of the text.
struct ParagraphRange {
    TextRange range;
    ParagraphStyle style;

    friend bool operator==(const ParagraphRange&, const ParagraphRange&) = default;
};

// UTF-8 text made of runs with their own attributes, paragraph styles and
// links over stretches of it. Offsets and lengths are in bytes, except where
// a function says it takes UTF-16 units (as callers count characters). A
// value type; callable from any thread.
class AttributedString {
public:
    // The character an attachment stands on (U+FFFC, object replacement).
    static constexpr const char* kAttachmentCharacter = "\xEF\xBF\xBC";

    AttributedString() = default;
    explicit AttributedString(std::string text, std::optional<Color> color = std::nullopt,
        std::optional<Font> font = std::nullopt);

    void append(std::string text, std::optional<Color> color = std::nullopt,
        std::optional<Font> font = std::nullopt);
    void append(const AttributedString& other);
    // Appends the attachment as one character of its own.
    void appendAttachment(TextAttachment attachment);
    static AttributedString withAttachment(TextAttachment attachment);
    // Gives the bytes of range (cut at the end of the text) the colour;
    // attachments keep theirs.
    void setColor(const Color& color, TextRange range);
    // Removes count bytes from offset on (as far as the text goes); runs left
    // empty disappear. The caller keeps offsets on character boundaries;
    // broken characters show as replacement characters when drawn.
    void erase(size_t offset, size_t count);

    // Paragraph styles and links over a range given in UTF-16 units: it is
    // converted to bytes and cut at the end of the text (a range that
    // starts inside a character starts after it). A range that starts at or
    // past the end, or is empty, is refused (false). A later style over the
    // same place wins.
    bool setParagraphStyle(const ParagraphStyle& style, size_t utf16Location, size_t utf16Length);
    // Over the whole text as it is now.
    void setParagraphStyle(const ParagraphStyle& style);
    bool addLink(std::string url, size_t utf16Location, size_t utf16Length);
    const std::vector<TextLink>& links() const { return m_links; }
    const std::vector<ParagraphRange>& paragraphStyles() const { return m_paragraphs; }
    // The link over the byte at offset; null when none. Points into this.
    const TextLink* linkAt(size_t offset) const;
    // The paragraph style over the byte at offset (empty when none).
    ParagraphStyle paragraphStyleAt(size_t offset) const;
    // The bytes of text that the UTF-16 range covers, cut at the end of the
    // text; none when it starts at or past the end.
    static std::optional<TextRange> byteRange(const std::string& text, size_t utf16Location, size_t utf16Length);

    const std::vector<TextRun>& runs() const { return m_runs; }
    // The whole text, without attributes.
    std::string string() const;
    size_t length() const;
    bool empty() const { return m_runs.empty(); }

    // The size the text takes when laid out in lines no wider than
    // maxSize.width (wrapping at words), runs without a font in defaultFont;
    // the height is limited to maxSize.height. A limit of 0 or less means
    // none. Rounded up to whole points. Main thread (it uses the text engine).
    Size boundingSize(Size maxSize, const Font& defaultFont = Font::systemFont(12)) const;

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    // Appends the run, joined to the last one when their attributes match.
    void appendRun(TextRun run);

    std::vector<TextRun> m_runs;
    std::vector<ParagraphRange> m_paragraphs;
    std::vector<TextLink> m_links;
};

} // namespace ui
