#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

// The style of a text run. −1 in size, stroke, bold or italic means the
// field's own value; a colour of 0 stands for the field's colour.
struct TextFormat {
    int32_t color = 0; // 0xRRGGBBAA
    int32_t strokeColor = 0; // 0xRRGGBBAA
    float size = -1;
    float stroke = -1;
    int32_t bold = -1;
    int32_t italic = -1;
    int32_t underline = 0;
    std::string family;
};

// A piece of text with its own style, or the field's style when it has none.
struct TextRun {
    std::string text;
    std::optional<TextFormat> format;
};

// A measured piece of one line.
struct TextSegment {
    std::string text;
    TextFormat format;
    float width = 0;
};

struct TextLine {
    float width = 0;
    // The largest font size on the line.
    float height = 0;
    // Bytes of text on the line.
    int32_t characterCount = 0;
    std::vector<TextSegment> segments;
};

// A segment placed for drawing: y is the middle of its glyphs.
struct TextDrawItem {
    float x = 0;
    float y = 0;
    TextSegment segment;
};

// An underline: a line from (x, y) to (x + width, y) in the colour.
struct TextUnderline {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t color = 0;
};

} // namespace ostrel
