#pragma once

#include "engine/render/vector/VectorDrawCommands.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ostrel {

class FontFace;
struct CanvasTextRequest;
struct GlyphBitmap;

// One fillText or strokeText call: the whole string is drawn at device scale
// into a texture of its own when the vector back end replays the command (or
// the texture of an earlier draw of the same line is taken) and drawn as one
// quad placed by the alignment and baseline codes.
//
// Thread: main thread. Made by the 2D context, owned by the vector canvas
// until drawn.
class CanvasTextDrawCommand final : public CanvasTextCommand {
public:
    // Whether fillText / strokeText draw anything for that size and text:
    // not for a size within the float epsilon of 0, nor for an empty text.
    [[nodiscard]] static bool isDrawable(float fontSize, const std::string& text);

    // The command for the request (CanvasRenderingContext2D.h), with its face from the font cache at the
    // device scale (the largest of the transform's a and d, at least 1). Null
    // when the request is not drawable.
    [[nodiscard]] static std::unique_ptr<CanvasTextDrawCommand> create(const CanvasTextRequest& request);

    // Draws the line's texture (CanvasTextDrawer::lineTexture) in its place
    // (placeQuad). The back end's text program is in use.
    void draw(int viewWidth, int viewHeight, int screen) override;

    // Draws the quad of a line placed as `placement` says with `texture`,
    // positions on attribute 0 and texture coordinates on attribute 1, from
    // client memory. Nothing for an empty line.
    void placeQuad(GLuint texture, const GlyphBitmap& placement);
    // The quad's four vertices (x, y, u, v) for the corners (left, bottom),
    // (left, top), (right, bottom), (right, top), placed in canvas units and
    // then taken through the command's transform; drawn as the triangles
    // (2, 1, 0) and (1, 2, 3). None for an empty bitmap.
    [[nodiscard]] std::optional<std::array<float, 16>> quad(const GlyphBitmap& bitmap) const;

    [[nodiscard]] const FontFace& face() const { return *m_face; }
    // 0xRRGGBB.
    [[nodiscard]] uint32_t colour() const { return m_colour; }
    [[nodiscard]] float scale() const { return m_scale; }
    [[nodiscard]] const std::string& text() const { return m_text; }

private:
    CanvasTextDrawCommand(const CanvasTextRequest& request, float scale, std::shared_ptr<const FontFace> face);
    // The top edge of the quad in canvas units before the transform.
    float quadTop(const GlyphBitmap& bitmap, float height) const;

    std::shared_ptr<const FontFace> m_face;
    uint32_t m_colour = 0;
    float m_x = 0;
    float m_y = 0;
    std::string m_text;
    bool m_stroke = false;
    std::array<float, 6> m_transform { 1, 0, 0, 1, 0, 0 };
    int32_t m_align = 0;
    int32_t m_baseline = 0;
    float m_scale = 1;
};

} // namespace ostrel
