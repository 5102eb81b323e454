#pragma once

#include "engine/render/displaylist/BitmapDataRecord.h"
#include "engine/render/displaylist/DisplayNode.h"

#include <array>
#include <span>
#include <vector>

namespace ostrel {

// One quad of a batch: the bitmap data's id and ten floats as the command
// gave them (source rectangle, destination rectangle, source size).
struct BatchQuad {
    int32_t bitmapDataId = 0;
    std::array<float, 10> values {};
};

// Many quads cut from one bitmap data, drawn as one node.
class BitmapBatchNode : public DisplayNode {
public:
    BitmapBatchNode();

    // Command 171: replaces the quads and the bitmap data. Without live
    // bitmap data no quad is kept. `values` holds ten floats per quad.
    void setQuads(BitmapDataRecord* record, std::span<const float> values);
    BitmapDataRecord* bitmapData() const { return m_bitmapData.record(); }
    const std::vector<BatchQuad>& quads() const { return m_quads; }
    bool smoothing() const { return m_smoothing; }
    void setSmoothing(bool on) { m_smoothing = on; }

    // The last quad's destination corner and the stored size.
    NodeRect measureContentBounds() override;

private:
    BitmapDataRef m_bitmapData;
    std::vector<BatchQuad> m_quads;
    bool m_smoothing = true;
};

} // namespace ostrel
