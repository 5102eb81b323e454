#pragma once

#include "os/ui/Color.h"
#include "os/ui/Font.h"
#include "os/ui/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

// A stretch of text with its own colour and font; a missing one takes the
// value of whoever draws the text (a label's text colour and font).
struct TextRun {
    std::string text;
    std::optional<Color> color;
    std::optional<Font> font;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// UTF-8 text made of runs with their own attributes. Offsets and lengths are
// in bytes. A value type; callable from any thread.
class AttributedString {
public:
    AttributedString() = default;
    explicit AttributedString(std::string text, std::optional<Color> color = std::nullopt,
        std::optional<Font> font = std::nullopt);

    void append(std::string text, std::optional<Color> color = std::nullopt,
        std::optional<Font> font = std::nullopt);
    void append(const AttributedString& other);
    // Removes count bytes from offset on (as far as the text goes); runs left
    // empty disappear. The caller keeps offsets on character boundaries;
    // broken characters show as replacement characters when drawn.
    void erase(size_t offset, size_t count);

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
    std::vector<TextRun> m_runs;
};

} // namespace ui
