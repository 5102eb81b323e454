#pragma once

#include "engine/render/displaylist/BitmapDataRecord.h"
#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/displaylist/TextureFrame.h"

#include <cstdint>
#include <span>

namespace ostrel {

// A particle emitter drawn with one bitmap data.
class ParticleSystemNode : public DisplayNode {
public:
    ParticleSystemNode();

    const TextureFrame& frame() const { return m_frame; }
    void setFrame(const TextureFrame& frame) { m_frame = frame; }
    // Command 170 (null unbinds); no invalidation.
    void bindBitmapData(BitmapDataRecord* record) { m_bitmapData = record ? record->ref() : BitmapDataRef {}; }
    BitmapDataRecord* bitmapData() const { return m_bitmapData.record(); }

    // A particle command (901, 903, 904) with its argument words after the
    // node id; the reader has checked its length. The simulation that takes
    // them is not built yet, so nothing is stored.
    void handleCommand(int32_t command, std::span<const uint32_t> arguments);

private:
    TextureFrame m_frame;
    BitmapDataRef m_bitmapData;
};

} // namespace ostrel
