#pragma once

#include <cstddef>
#include <optional>

namespace ui {

// Natural is left to right, as the layer lays out no right-to-left text yet.
enum class TextAlignment { Natural, Left, Center, Right, Justified };

// How lines break and what happens to text that does not fit.
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// The paragraph attributes of a stretch of attributed text; a missing one
// keeps the value of whoever draws the text.
struct ParagraphStyle {
    std::optional<TextAlignment> alignment;
    std::optional<LineBreakMode> lineBreakMode;
    // Points added between lines.
    std::optional<double> lineSpacing;
    // Points added after the paragraph and before it; the space between two
    // paragraphs is the first one's spacing after plus the second one's
    // spacing before. Nothing is added above the first paragraph or below
    // the last.
    std::optional<double> paragraphSpacing;
    std::optional<double> paragraphSpacingBefore;
    // Points from the text's left edge to the start of the paragraph's first
    // line (firstLineHeadIndent) and of its other lines (headIndent).
    std::optional<double> firstLineHeadIndent;
    std::optional<double> headIndent;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// A stretch of UTF-8 text in bytes.
struct TextRange {
    size_t offset = 0;
    size_t length = 0;

    size_t end() const { return offset + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

} // namespace ui
