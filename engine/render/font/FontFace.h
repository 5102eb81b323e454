#pragma once

#include "engine/render/font/FontKey.h"
#include "os/ui/TextRasterizer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

class FontFile;

// One font of the canvas text: a family or a game font file at a size, bold
// or not, upright or slanted by the synthetic-italic shear, with the outline
// width its strokes use. Made by FontCache from a key and shared by the
// cache and the text commands that draw with it.
//
// Thread: main thread only.
class FontFace {
public:
    // The tangent of the 10° slant of synthetic italics.
    static constexpr double kItalicShear = 0.17632697522640228;

    // A key whose name is a usable game font file takes the file's family; a
    // file that cannot be read as a font, or that lies outside the app's
    // folders, gives the default family. Any other name is a family, and a
    // family the system lacks gives its fallback font.
    explicit FontFace(const FontKey& key);
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    [[nodiscard]] float size() const { return m_size; }
    [[nodiscard]] float outline() const { return m_outline; }
    [[nodiscard]] bool bold() const { return m_bold; }
    [[nodiscard]] bool italic() const { return m_italic; }
    // The family of the font actually used.
    [[nodiscard]] const std::string& familyName() const { return m_rasterizer.familyName(); }
    [[nodiscard]] float ascent() const { return m_ascent; }
    [[nodiscard]] float descent() const { return m_descent; }
    [[nodiscard]] float lineHeight() const { return m_ascent + m_descent; }
    // The game font file the face uses, or null.
    [[nodiscard]] const std::shared_ptr<FontFile>& fontFile() const { return m_fontFile; }
    [[nodiscard]] const ui::TextRasterizer& rasterizer() const { return m_rasterizer; }

    // The advance width of the text drawn in this face.
    [[nodiscard]] float textWidth(std::string_view text) const;
    // The UTF-8 byte length of the longest prefix of the text that fits in
    // maxWidth, cut only between whole characters (a base character with its
    // combining marks, a surrogate pair), or -1 when the whole text fits.
    // A text of one UTF-16 unit that does not fit gives 0. Text that is not
    // valid UTF-8 is measured, and the length counted, after repair
    // (ui::TextRasterizer::validUtf8).
    [[nodiscard]] int32_t fitTextToWidth(std::string_view text, float maxWidth) const;

private:
    static std::string familyOf(const FontKey& key, std::shared_ptr<FontFile>& fontFile);

    float m_size = 0;
    float m_outline = 0;
    bool m_bold = false;
    bool m_italic = false;
    std::shared_ptr<FontFile> m_fontFile;
    ui::TextRasterizer m_rasterizer;
    float m_ascent = 0;
    float m_descent = 0;
};

} // namespace ostrel
