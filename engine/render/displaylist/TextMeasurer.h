#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// How display-list text is measured and cut: the renderer's text context
// implements it. Main thread only.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    // The width of `text` in the font; 0 for empty text or a size of about 0.
    virtual float measure(const std::string& text, const std::string& family, bool bold, bool italic, float size) = 0;
    // The byte length of the longest prefix, ending on a character boundary,
    // whose width is within `maxWidth`; −1 when the whole text fits, the
    // text is empty or the size is about 0.
    virtual int32_t cut(const std::string& text, const std::string& family, bool bold, bool italic, float size,
        float maxWidth) = 0;

    // The installed measurer, or null. The caller keeps ownership and
    // removes it (null) before it goes.
    static void install(TextMeasurer* measurer);
    static TextMeasurer* installed();
};

// Measure and cut through the installed measurer. Without one they log an
// ERROR line and answer a fixed 10 and 1, so text still lays out.
float measureDisplayText(const std::string& text, const std::string& family, bool bold, bool italic, float size);
int32_t cutDisplayText(const std::string& text, const std::string& family, bool bold, bool italic, float size, float maxWidth);

} // namespace ostrel
