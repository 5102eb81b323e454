#pragma once

#include "engine/render/canvas/RenderingContext.h"
#include "engine/script/ScriptBinding.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

class CanvasImageCommand;
class CanvasRenderTarget;
class CanvasTextCommand;
class HTMLCanvasElement;
class Image;
class VectorCanvas;
class WebGLTexture;

// The script class "CanvasRenderingContext2D": no properties, the drawing
// functions of the 2D canvas, and the refusing constructor (contexts come
// only from getContext).
extern const ScriptClass kCanvasRenderingContext2DClass;

// A 2x3 affine transform: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct CanvasTransform {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// Text baselines and alignments as the context stores them.
enum CanvasTextBaseline : int32_t {
    kBaselineAlphabetic = 0,
    kBaselineTop = 1,
    kBaselineHanging = 2,
    kBaselineMiddle = 3,
    kBaselineIdeographic = 4,
    kBaselineBottom = 5,
};
enum CanvasTextAlign : int32_t { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

// What the text renderer needs to lay out one fillText or strokeText call.
struct CanvasTextRequest {
    std::string font; // a family name or a font file path
    float fontSize = 0;
    bool bold = false;
    bool italic = false;
    float strokeWidth = 0;
    uint32_t color = 0; // 0xRRGGBBAA
    float x = 0;
    float y = 0;
    std::string text;
    bool stroke = false;
    CanvasTransform transform;
    int32_t align = kAlignLeft;
    int32_t baseline = kBaselineAlphabetic;
};

// A fill or stroke style as the context keeps it: a colour, or a gradient
// description (GradientDescription) of kind 0 linear or 1 radial.
struct CanvasPaintStyle {
    uint32_t color = 0; // 0xRRGGBBAA, when there is no gradient
    int32_t gradientKind = -1;
    std::vector<uint8_t> gradient;

    static CanvasPaintStyle solid(uint32_t rgba)
    {
        CanvasPaintStyle style;
        style.color = rgba;
        return style;
    }
};

// The canvas text renderer as the 2D context reaches it. The font module
// installs it; without one, text measures 0 and draws nothing.
struct CanvasTextRenderer {
    // The font to use for a value given to setFontPath (a cached font file,
    // a path or a family name).
    std::string (*resolveFont)(const std::string& value) = nullptr;
    float (*measureWidth)(const std::string& font, bool bold, bool italic, float size, const std::string& text) = nullptr;
    // -1 when the whole text fits, else the byte length of the longest
    // prefix that does.
    int32_t (*fitToWidth)(const std::string& font, bool bold, bool italic, float size, const std::string& text, float width) = nullptr;
    std::unique_ptr<CanvasTextCommand> (*makeCommand)(const CanvasTextRequest& request) = nullptr;
};

// The kind-0 rendering context of a canvas. It records every drawing call
// into its VectorCanvas, which renders the recorded frame into the context's
// CanvasRenderTarget when the frame is committed (on flush, reads, copies and
// resizes), so one script frame may span several vector frames and the
// other way round. The context therefore owns the drawing state (transform,
// global alpha, composite operation, fill and stroke styles, line width and
// cap, text settings, clip) and its save stack; each new vector frame is given
// the saved states and the current one, so save and restore act the same
// within a vector frame and across frames. A clip lasts until the restore
// that leaves the state it was set on.
//
// Thread: main thread only. Every GL call happens on the shared 2D GL
// context, which each operation makes current first.
class CanvasRenderingContext2D final : public RenderingContext {
public:
    // Base with kind 0; a 300 x 150 target (the canvas's size when a canvas
    // is given) made current on the shared 2D context, and a vector canvas on
    // its framebuffer. The caller owns the reference.
    explicit CanvasRenderingContext2D(HTMLCanvasElement* canvas);
    ~CanvasRenderingContext2D() override;

    void createScriptObject(JSContextRef context) override;

    // Installs (or with an empty record removes) the text renderer. Main
    // thread, before text is measured or drawn.
    static void setTextRenderer(const CanvasTextRenderer& renderer);

    // RenderingContext.
    void resize(int32_t width, int32_t height) override;
    // Drops the picture (the target is cleared at its next use), the save
    // stack, the clip, the path's pending move and the copy for other
    // canvases, and gives every state field its default.
    void resetToDefaults() override;
    [[nodiscard]] std::string toDataURL() override;
    void makeCurrent() override;
    void copyToTexture(GLuint texture, GLenum target, GLint level, GLenum internalFormat) override;
    void copyToSubTexture(GLuint texture, GLenum target, GLint level, GLint xOffset, GLint yOffset) override;
    [[nodiscard]] ObjectRef<WebGLTexture> textureObject() override;

    // Engine-side operations (render pass, batch stream, display list).
    void setTargetWidth(int32_t width);
    void setTargetHeight(int32_t height);
    int32_t maxTextureSize() const;
    // Renders the open frame (or allocates a dirty target); nothing when
    // neither is pending.
    void flush();
    // Whether the page set the canvas's size (resetToDefaults) and has drawn
    // nothing into it since: its picture is the cleared one.
    bool awaitsDrawingAfterReset() const { return m_awaitsDrawingAfterReset; }
    // The cleared picture stands as the page left it; it counts as drawn.
    void acceptClearedPicture() { m_awaitsDrawingAfterReset = false; }
    GLuint textureId() const;
    // Renders the open frame into `texture`'s texture (or a new one) and
    // hands that texture over; the target allocates a new one when next used.
    // Null without GL.
    [[nodiscard]] ObjectRef<WebGLTexture> takeTexture(WebGLTexture* texture);

    // Transform.
    void scale(float x, float y);
    void rotate(float angle);
    void translate(float x, float y);
    void transform(float a, float b, float c, float d, float e, float f);
    void setTransform(float a, float b, float c, float d, float e, float f);
    // save keeps the whole drawing state; restore brings the last one saved
    // back. With nothing saved, restore keeps the state and only ends a clip
    // set on it.
    void save();
    void restore();

    // Styles.
    void setGlobalAlpha(float alpha);
    // 1 source-over … 11 xor; other codes draw as copy.
    void setGlobalCompositeOperation(int32_t code);
    void setFillColor(uint32_t rgba);
    void setStrokeColor(uint32_t rgba);
    // Gradient descriptions (GradientDescription): kind 0 linear, 1 radial.
    // Other kinds and short descriptions are ignored.
    void setFillPaint(int32_t kind, const void* description, size_t byteLength);
    void setStrokePaint(int32_t kind, const void* description, size_t byteLength);
    void setFillPaintFromData(int32_t kind, const void* description, size_t byteLength) { setFillPaint(kind, description, byteLength); }
    void setLineWidth(float width);
    void setLineCap(int32_t cap);
    void setFontInfo(float size, bool bold, bool italic);
    void setTextBaseline(const std::string& name);
    void setTextAlign(const std::string& name);

    // Paths.
    void beginPath();
    void closePath();
    void clip();
    void fill();
    void stroke();
    void rect(float x, float y, float w, float h);
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadraticCurveTo(float cx, float cy, float x, float y);
    void bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void arc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise);

    // Rectangles, images and canvases. Draws whose transformed bounds miss
    // the target record nothing.
    void fillRect(float x, float y, float w, float h);
    void clearRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void drawImage(Image* image, float dx, float dy);
    void drawImageScaled(Image* image, float dx, float dy, float dw, float dh);
    void drawImageRect(Image* image, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh);
    void drawCanvas(HTMLCanvasElement* canvas, float dx, float dy);
    void drawCanvasScaled(HTMLCanvasElement* canvas, float dx, float dy, float dw, float dh);
    void drawCanvasRect(HTMLCanvasElement* canvas, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh);

    // Pixels. `out` must hold w·h·4 bytes; a shorter buffer (or a negative
    // size) reads nothing and gives false. Rows come top first. Any part of
    // the rectangle outside the target reads as transparent black, wherever
    // in the 32-bit range it lies.
    // readPixels gives the target's bytes as they are: colours premultiplied
    // by alpha, as the canvas blends them.
    bool readPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out, uint64_t outLength);
    // What scripts and image files see: the same pixels with straight alpha.
    bool getImageData(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out, uint64_t outLength);
    // Writes the dirty rectangle (dirtyX, dirtyY, dirtyWidth, dirtyHeight) of
    // the `width` x `height` RGBA picture (straight alpha, as scripts hold
    // it) into the canvas at (dx + dirtyX, dy + dirtyY) in canvas pixels; the
    // rectangle is first limited to the picture and to the canvas. The pixels
    // replace the canvas's own: the transform, global alpha, composite
    // operation and clip do not apply. Drawing recorded before is rendered
    // first. Nothing unless `pixels` (`length` bytes) holds the whole picture.
    void putImageData(const uint8_t* pixels, uint64_t length, int32_t width, int32_t height, int32_t dx, int32_t dy,
        int32_t dirtyX, int32_t dirtyY, int32_t dirtyWidth, int32_t dirtyHeight);
    // The most bytes that one read-back of image data may take: the option
    // "canvas.maxImageDataBytes" when it is a positive number, else
    // kDefaultMaxImageDataBytes. Any thread.
    static constexpr uint64_t kDefaultMaxImageDataBytes = uint64_t { 256 } * 1024 * 1024;
    static constexpr const char* kMaxImageDataBytesOption = "canvas.maxImageDataBytes";
    [[nodiscard]] static uint64_t maxImageDataBytes();
    // Writes the rectangle to a new temporary PNG (straight alpha) or JPEG
    // (at `jpegQuality`, 1..100; composited onto black) file scaled to
    // destWidth x destHeight and returns its script path ("user://tmp/…").
    // Empty, with no file, for an empty or negative rectangle, one with a
    // side above the device's texture limit, a rectangle or destination of
    // more pixel bytes than maxImageDataBytes() (logged, naming the option),
    // or while the script
    // file system has no temporary root. A file that cannot be written is not
    // reported.
    [[nodiscard]] std::string toTempFilePathSync(int32_t x, int32_t y, int32_t w, int32_t h, int32_t destWidth,
        int32_t destHeight, bool isJpeg, int32_t jpegQuality);

    // Text.
    void setFontPath(const std::string& value);
    float measureTextWidth(const std::string& text);
    int32_t cutTextWithWidth(const std::string& text, float width);
    void fillText(const std::string& text, float x, float y);
    void strokeText(const std::string& text, float x, float y);

    // State, for the engine and tests.
    const CanvasTransform& currentTransform() const { return m_transform; }
    size_t saveDepth() const { return m_saveStack.size(); }
    float globalAlpha() const { return m_globalAlpha; }
    int32_t compositeOperation() const { return m_compositeOperation; }
    int32_t textBaseline() const { return m_textBaseline; }
    int32_t textAlign() const { return m_textAlign; }
    uint32_t fillColor() const { return m_fillColor; }
    uint32_t strokeColor() const { return m_strokeColor; }
    float fontSize() const { return m_fontSize; }
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    float lineWidth() const { return m_lineWidth; }
    const std::string& font() const { return m_font; }
    bool isFrameOpen() const { return m_frameOpen; }
    CanvasRenderTarget& renderTarget() const { return *m_renderTarget; }
    VectorCanvas* vectorCanvas() const { return m_vectorCanvas.get(); }

private:
    struct Bounds {
        float minX, minY, maxX, maxY;
    };

    // What fills and strokes paint with until a style is set.
    static constexpr uint32_t kDefaultFill = 0xFFFFFFFF;
    static constexpr uint32_t kDefaultStroke = 0x000000FF;

    // What save() keeps and restore() brings back; its defaults are a new
    // context's.
    struct SavedState {
        CanvasTransform transform;
        float globalAlpha = 1;
        int32_t compositeOperation = 1;
        CanvasPaintStyle fillStyle = CanvasPaintStyle::solid(kDefaultFill);
        CanvasPaintStyle strokeStyle = CanvasPaintStyle::solid(kDefaultStroke);
        uint32_t fillColor = 0;
        uint32_t strokeColor = 0;
        float lineWidth = 1;
        int32_t lineCap = 0;
        int32_t textBaseline = kBaselineAlphabetic;
        int32_t textAlign = kAlignLeft;
        float fontSize = 10;
        bool bold = false;
        bool italic = false;
        std::string font;
        std::string requestedFont;
        // The path of the last clip set on this state, in device space; empty
        // for none. Only the innermost clip cuts, so the earlier ones of the
        // same state need not be kept.
        std::vector<float> clipPath;
    };

    // Opens a vector frame when none is open; false without a vector canvas.
    bool ensureFrame();
    void beginFrame();
    SavedState currentState() const;
    void restoreState(SavedState&& state);
    // Gives the open vector frame the saved states, each with its clip and
    // followed by a vector save, then the current state with its clip.
    void replayStateIntoFrame();
    void replayClip(const std::vector<float>& path);
    // Sets the vector canvas's top state to `state`.
    void applyToVectorCanvas(const SavedState& state);
    void applyStyle(const CanvasPaintStyle& style, bool fill);
    void commitFrame(bool force);
    // Binds the target and sets the state the vector canvas draws with; a
    // target re-made since part of the open frame was drawn into it gets the
    // whole frame at the next draw.
    void bindTargetForFrame();
    // Draws the open frame's calls recorded so far once there are a batch of
    // them (see kSubmitBatch).
    void submitAtBatchSize();
    // Commits (force) and, when a frame was open, opens the next one with the
    // same current path and pending move.
    void commitFrameKeepingPath();
    void emitPendingMove();
    Bounds transformedBounds(float x, float y, float w, float h) const;
    bool isVisible(float x, float y, float w, float h) const;
    // The destination rectangle's corners through the transform, with their
    // texture coordinates, as an image command draws them.
    std::array<float, 16> quadVertices(float dx, float dy, float dw, float dh, float uMin, float vMin, float uMax,
        float vMax) const;
    void setPaint(bool fill, int32_t kind, const void* description, size_t byteLength);
    void drawText(const std::string& text, float x, float y, bool stroke);

    CanvasTransform m_transform;
    std::vector<SavedState> m_saveStack;
    std::unique_ptr<CanvasRenderTarget> m_renderTarget;
    std::unique_ptr<VectorCanvas> m_vectorCanvas;
    float m_globalAlpha = 1;
    int32_t m_compositeOperation = 1;
    float m_pendingMoveX = 0;
    float m_pendingMoveY = 0;
    bool m_hasPendingMove = false;
    bool m_frameOpen = false;
    // Set by resetToDefaults, cleared when the next frame opens.
    bool m_awaitsDrawingAfterReset = false;
    // Part of the open frame was drawn into the target already.
    bool m_frameSubmitted = false;
    int32_t m_textBaseline = kBaselineAlphabetic;
    int32_t m_textAlign = kAlignLeft;
    uint32_t m_fillColor = 0;
    uint32_t m_strokeColor = 0;
    float m_fontSize = 10;
    bool m_bold = false;
    bool m_italic = false;
    float m_lineWidth = 1;
    int32_t m_lineCap = 0;
    // What fills and strokes paint with; white and black until set.
    CanvasPaintStyle m_fillStyle = CanvasPaintStyle::solid(kDefaultFill);
    CanvasPaintStyle m_strokeStyle = CanvasPaintStyle::solid(kDefaultStroke);
    // The font state: the font in use and the value last asked for.
    std::string m_font;
    std::string m_requestedFont;
    // The clip set on the current state (see SavedState::clipPath).
    std::vector<float> m_clipPath;
    bool m_textureCopyValid = false;
    ObjectRef<WebGLTexture> m_textureCopy;
};

} // namespace ostrel
