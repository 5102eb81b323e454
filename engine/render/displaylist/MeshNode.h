#pragma once

#include "engine/render/displaylist/BitmapDataRecord.h"
#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/displaylist/TextureFrame.h"

#include <span>
#include <vector>

namespace ostrel {

// What the renderer draws of a mesh: the bitmap data's id and its frame
// scaled to the node's size.
struct MeshDrawRecord {
    int32_t bitmapDataId = 0;
    float bitmapX = 0;
    float bitmapY = 0;
    float bitmapWidth = 0;
    float bitmapHeight = 0;
    float offsetX = 0;
    float offsetY = 0;
    float width = 0;
    float height = 0;
    float sourceWidth = 0;
    float sourceHeight = 0;
};

// A textured triangle mesh: vertex (x, y pairs), texture-coordinate and index
// lists, copied word for word from the commands.
class MeshNode : public DisplayNode {
public:
    enum class List { kVertices, kUvs, kIndices };

    MeshNode();

    // Also marks a bounds-caching parent's bounds stale.
    void setMatrix(float a, float b, float c, float d, float tx, float ty) override;
    void setWidth(float width) override;
    void setHeight(float height) override;
    // The stored size, or the frame's bitmap size while it is −1 (0 without
    // live bitmap data).
    float getWidth() const override;
    float getHeight() const override;
    NodeRect measureContentBounds() override { return { 0, 0, getWidth(), getHeight() }; }

    // Commands 144 to 146.
    void setList(List list, std::span<const uint32_t> words);
    const std::vector<uint32_t>& list(List list) const;
    // The vertex list read as floats.
    std::vector<float> vertices() const;
    // Command 169 (null unbinds).
    void bindBitmapData(BitmapDataRecord* record);
    BitmapDataRecord* bitmapData() const { return m_bitmapData.record(); }
    const TextureFrame& frame() const { return m_frame; }
    void setFrame(const TextureFrame& frame) { m_frame = frame; }

    // Rebuilds the draw record; the renderer calls it while the mesh is stale.
    void buildDrawRecord();
    bool meshStale() const { return m_meshStale; }
    const std::vector<MeshDrawRecord>& drawRecords() const { return m_drawRecords; }

private:
    void markParentBoundsStale();

    std::vector<uint32_t> m_vertices;
    std::vector<uint32_t> m_uvs;
    std::vector<uint32_t> m_indices;
    BitmapDataRef m_bitmapData;
    TextureFrame m_frame;
    std::vector<MeshDrawRecord> m_drawRecords;
    bool m_meshStale = true;
};

} // namespace ostrel
