#pragma once

#include "engine/render/displaylist/BitmapDataRecord.h"
#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/displaylist/TextureFrame.h"

#include <vector>

namespace ostrel {

// Fill modes of a bitmap node.
enum BitmapFillMode : int32_t { kFillScale = 0, kFillRepeat = 1, kFillClip = 2 };

// A node showing a region of one bitmap data, optionally cut into a
// nine-slice grid. While on stage its id is listed among its bitmap data's
// users.
class BitmapNode : public DisplayNode {
public:
    // Floats per nine-slice quad: source x, y, width, height, destination x,
    // y, width, height, source width, source height.
    static constexpr size_t kQuadFloats = 10;

    BitmapNode();

    void setWidth(float width) override;
    void setHeight(float height) override;
    // The stored size, or the frame's texture size while it is −1 (0 without
    // live bitmap data).
    float getWidth() const override;
    float getHeight() const override;
    NodeRect measureContentBounds() override { return { 0, 0, getWidth(), getHeight() }; }

    // Command 168: binds the record (null unbinds) and moves the users entry
    // when on stage.
    void bindBitmapData(BitmapDataRecord* record);
    BitmapDataRecord* bitmapData() const { return m_bitmapData.record(); }
    const TextureFrame& frame() const { return m_frame; }
    void setFrame(const TextureFrame& frame) { m_frame = frame; }
    // A negative width or height turns nine-slice off.
    void setScale9Grid(const NodeRect& grid);
    bool isNineSlice() const { return m_nineSlice; }
    int32_t fillMode() const { return m_fillMode; }
    void setFillMode(int32_t mode);
    bool smoothing() const { return m_smoothing; }
    void setSmoothing(bool on) { m_smoothing = on; }

    // Rebuilds the nine-slice quads from the frame, the grid and the size.
    // The renderer calls it while nine-slice is on and the quads are stale.
    void buildNineSliceQuads();
    bool quadsStale() const { return m_quadsStale; }
    const std::vector<float>& quads() const { return m_quads; }
    int32_t quadCount() const { return m_quadCount; }

protected:
    void enterStage() override;
    void leaveStage() override;
    void beforeDestroy() override;

private:
    void addQuad(float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh);

    BitmapDataRef m_bitmapData;
    TextureFrame m_frame;
    NodeRect m_grid;
    bool m_nineSlice = false;
    bool m_smoothing = true;
    std::vector<float> m_quads;
    bool m_quadsStale = true;
    int32_t m_quadCount = 0;
    int32_t m_fillMode = kFillScale;
};

} // namespace ostrel
