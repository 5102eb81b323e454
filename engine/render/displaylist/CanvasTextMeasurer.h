#pragma once

#include "engine/render/displaylist/TextMeasurer.h"
#include "engine/script/ScriptRefs.h"

namespace ostrel {

class CanvasRenderingContext2D;

// Measures display-list text with a 2D context of its own that belongs to
// no canvas, through the canvas fonts: the family picks the font as a
// canvas font path does, then size, bold and italic are set before each
// measure. The context is made on first use, inside a started runtime.
// Main thread only.
class CanvasTextMeasurer final : public TextMeasurer {
public:
    CanvasTextMeasurer();
    ~CanvasTextMeasurer() override;

    float measure(const std::string& text, const std::string& family, bool bold, bool italic, float size) override;
    int32_t cut(const std::string& text, const std::string& family, bool bold, bool italic, float size, float maxWidth) override;

private:
    CanvasRenderingContext2D& context(const std::string& family, bool bold, bool italic, float size);

    ObjectRef<CanvasRenderingContext2D> m_context;
};

} // namespace ostrel
