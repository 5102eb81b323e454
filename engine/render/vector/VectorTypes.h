#pragma once

#include <array>
#include <cstdint>

namespace ostrel {

// Plain records shared by the vector rasteriser and its back ends.
// Thread: main thread, like every user of the rasteriser.

// A 2x3 affine transform [a, b, c, d, e, f] mapping (x, y) to
// (a*x + c*y + e, b*x + d*y + f).
using VectorTransform = std::array<float, 6>;

// Straight (not premultiplied) colour, channels in 0..1.
struct VectorColor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};

// Blend-factor codes of a composite state.
enum VectorBlendFactor : int32_t {
    kVectorZero = 1,
    kVectorOne = 2,
    kVectorSrcColor = 4,
    kVectorOneMinusSrcColor = 8,
    kVectorDstColor = 16,
    kVectorOneMinusDstColor = 32,
    kVectorSrcAlpha = 64,
    kVectorOneMinusSrcAlpha = 128,
    kVectorDstAlpha = 256,
    kVectorOneMinusDstAlpha = 512,
    kVectorSrcAlphaSaturate = 1024,
};

struct VectorCompositeState {
    int32_t srcRGB = kVectorOne;
    int32_t dstRGB = kVectorOneMinusSrcAlpha;
    int32_t srcAlpha = kVectorOne;
    int32_t dstAlpha = kVectorOneMinusSrcAlpha;
};

enum class VectorPaintKind : int32_t {
    Plain = 0,
    Radial = 1,
};

// A colour, a box gradient, or a texture drawn through a transform (image
// pattern or radial gradient texture).
struct VectorPaint {
    VectorTransform transform { 1, 0, 0, 1, 0, 0 };
    std::array<float, 2> extent { 0, 0 };
    float radius = 0;
    float feather = 1;
    VectorColor innerColor;
    VectorColor outerColor;
    // Texture id of the back end; 0 for none.
    int32_t image = 0;
    VectorPaintKind kind = VectorPaintKind::Plain;
};

// The rasteriser never sets a scissor: the extent stays (-1, -1), meaning none.
struct VectorScissor {
    VectorTransform transform { 1, 0, 0, 1, 0, 0 };
    std::array<float, 2> extent { -1, -1 };
};

enum VectorPointFlag : uint8_t {
    kVectorPointCorner = 1,
    kVectorPointLeft = 2,
    kVectorPointBevel = 4,
    kVectorPointInnerBevel = 8,
};

struct VectorPoint {
    float x = 0;
    float y = 0;
    // Unit direction to the next point and the length of that segment.
    float dx = 0;
    float dy = 0;
    float len = 0;
    // Extrusion vector of the join at this point.
    float dmx = 0;
    float dmy = 0;
    uint8_t flags = 0;
};

// u runs across a stroke or fringe (0 one side, 1 the other, 0.5 on a fill
// edge); v is 1 except at the outer end of a cap fringe.
struct VectorVertex {
    float x = 0;
    float y = 0;
    float u = 0;
    float v = 0;
};

// One flattened sub-path and the vertex ranges its last expansion produced.
// The vertex pointers point into the path cache's vertex array and stay
// valid only until the next expansion; back ends copy what they need.
struct VectorPath {
    int32_t first = 0;
    int32_t count = 0;
    uint8_t closed = 0;
    int32_t nbevel = 0;
    VectorVertex* fill = nullptr;
    int32_t fillCount = 0;
    VectorVertex* stroke = nullptr;
    VectorVertex* clip = nullptr;
    int32_t clipCount = 0;
    int32_t strokeCount = 0;
    int32_t winding = 1;
    int32_t convex = 0;
};

// minX, minY, maxX, maxY.
using VectorBounds = std::array<float, 4>;

enum class VectorLineCap : int32_t {
    Butt = 0,
    Round = 1,
    Square = 2,
};

enum class VectorLineJoin : int32_t {
    Miter = 0,
};

enum class VectorTextureType : int32_t {
    Alpha = 1,
    Rgba = 2,
};

enum VectorImageFlag : int32_t {
    kVectorImageGenerateMipmaps = 1,
    kVectorImageRepeatX = 2,
    kVectorImageRepeatY = 4,
    kVectorImagePremultiplied = 16,
    kVectorImageNearest = 32,
};

// Splits a packed 0xRRGGBBAA word into a colour.
inline VectorColor vectorColorFromWord(uint32_t rgba)
{
    return VectorColor { static_cast<float>((rgba >> 24) & 0xFF) / 255.0f, static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
        static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f };
}

} // namespace ostrel
