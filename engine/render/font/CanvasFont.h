#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// The font state of one 2D context (and of callers that measure text without
// one): the font text is measured and drawn in, which is a family name or the
// path of a font file. Size, bold and italic stay with the context.
//
// Thread: main thread only. Owned by its context, or a temporary of the
// caller.
class CanvasFont {
public:
    // Takes a font from a script: a value equal to the one given last changes
    // nothing. Otherwise, when the runtime's resource cache has a local file
    // for the value (a font file the game downloaded or ships), the font is
    // that file's path; else the value itself, a family name or a path.
    void setFontPath(const std::string& value);

    // The font a value given to setFontPath stands for: the local file of
    // the runtime's resource cache for it when that file exists, else the
    // value itself.
    [[nodiscard]] static std::string resolveFontPath(const std::string& value);

    // The font in use; empty (the default family) until the first
    // setFontPath.
    [[nodiscard]] const std::string& font() const { return m_font; }
    // The value last given to setFontPath.
    [[nodiscard]] const std::string& requestedFont() const { return m_requestedFont; }

    // The width of the text in this font: 0 when |size| is within the float
    // epsilon of 0 or the text is empty.
    [[nodiscard]] float measureTextWidth(std::string_view text, bool bold, bool italic, float size) const;
    // The line height (ascent plus descent) of this font at the size; the
    // text does not matter.
    [[nodiscard]] float measureTextHeight(std::string_view text, bool bold, bool italic, float size) const;
    // The UTF-8 byte length of the longest prefix of the text that fits in
    // the width (FontFace::fitTextToWidth); -1 when the whole text fits, when
    // |size| is below the float epsilon or when the text is empty.
    [[nodiscard]] int32_t cutTextWithWidth(std::string_view text, float width, bool bold, bool italic, float size) const;

private:
    std::string m_font;
    std::string m_requestedFont;
};

} // namespace ostrel
