// The GL back end beyond plain shapes: frames too large for 16-bit indices,
// textures, merging of equal calls, text and image commands.
#include "engine/render/vector/VectorGLTestTarget.h"

#include "engine/render/vector/VectorDrawCommands.h"
#include "engine/render/vector/VectorGLBackend.h"

namespace ostrel::test {
namespace {

using VectorGLBackendTest = VectorGLTestTarget;

// A rectangle outline cut into points 0.0125 apart: one path of over 25,000
// points, whose fill and fringe take more than 65,536 vertices.
void addDenseRectangle(VectorCanvas& canvas, float x0, float y0, float size)
{
    constexpr float kStep = 0.0125f;
    const int perSide = static_cast<int>(size / kStep);
    canvas.moveTo(x0, y0);
    for (int side = 0; side < 4; ++side) {
        for (int i = 1; i <= perSide; ++i) {
            const float t = static_cast<float>(i) * kStep;
            switch (side) {
            case 0: canvas.lineTo(x0 + t, y0); break;
            case 1: canvas.lineTo(x0 + size, y0 + t); break;
            case 2: canvas.lineTo(x0 + size - t, y0 + size); break;
            default: canvas.lineTo(x0, y0 + size - t); break;
            }
        }
    }
    canvas.closePath();
}

TEST_F(VectorGLBackendTest, PathOfMoreThan65536VerticesDrawsRight)
{
    struct Row {
        const char* name;
        bool allow32BitIndices;
    };
    const Row rows[] = { { "32-bit indices", true }, { "without the extension", false } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_canvas->backend().setAllow32BitIndices(row.allow32BitIndices);
        EXPECT_EQ(m_canvas->backend().uses32BitIndices(), row.allow32BitIndices);
        m_canvas->beginFrame(kWidth, kHeight);
        m_canvas->clearRect(0, 0, kWidth, kHeight);
        m_canvas->setFillColor(0xFF0000FF);
        m_canvas->beginPath();
        addDenseRectangle(*m_canvas, 10, 10, 80);
        m_canvas->fill();
        const VectorPath& path = m_canvas->context().pathCache().paths().at(0);
        ASSERT_GT(path.fillCount + path.strokeCount, 65536);
        render();
        EXPECT_TRUE(pixelNear(50, 50, kRed));
        EXPECT_TRUE(pixelNear(10, 10, kRed));
        EXPECT_TRUE(pixelNear(89, 89, kRed));
        EXPECT_TRUE(pixelNear(89, 10, kRed));
        EXPECT_TRUE(pixelNear(9, 50, kClear));
        EXPECT_TRUE(pixelNear(90, 50, kClear));
        EXPECT_TRUE(pixelNear(50, 90, kClear));
    }
}

TEST_F(VectorGLBackendTest, NonPowerOfTwoTextureDropsRepeatAndMipmapsWithAMessageEach)
{
    const std::vector<uint8_t> pixels(3 * 5 * 4, 255);
    testing::internal::CaptureStdout();
    const int32_t npot = m_canvas->backend().createTexture(
        VectorTextureType::Rgba, 3, 5, kVectorImageRepeatX | kVectorImageRepeatY | kVectorImageGenerateMipmaps, pixels.data());
    const int32_t pot = m_canvas->backend().createTexture(
        VectorTextureType::Rgba, 2, 2, kVectorImageRepeatX | kVectorImageGenerateMipmaps, pixels.data());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output,
        "Repeat X/Y is not supported for non power-of-two textures (3 x 5)\n"
        "Mip-maps is not support for non power-of-two textures (3 x 5)\n");
    EXPECT_NE(npot, 0);
    EXPECT_NE(pot, npot);
    EXPECT_NE(m_canvas->backend().textureName(npot), 0u);
    EXPECT_EQ(cachedGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(m_canvas->backend().deleteTexture(npot));
    EXPECT_FALSE(m_canvas->backend().deleteTexture(npot));
    EXPECT_EQ(m_canvas->backend().textureName(npot), 0u);
}

TEST_F(VectorGLBackendTest, EqualFillsMergeIntoOneCall)
{
    struct Row {
        const char* name;
        uint32_t secondColour;
        float offset;
        uint32_t expectedDraws;
    };
    // A convex fill is one triangle draw, and one fringe strip draw unless
    // its edges all lie between pixels (then it has no fringe). The second
    // fill is moved by the transform, which a plain colour does not see.
    const Row rows[] = {
        { "same paint", 0xFF0000FF, 0, 1 },
        { "different paint", 0x00FF00FF, 0, 2 },
        { "same paint, edges across pixels", 0xFF0000FF, 0.25f, 2 },
        { "different paint, edges across pixels", 0x00FF00FF, 0.25f, 4 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_canvas->beginFrame(kWidth, kHeight);
        m_canvas->setFillColor(0xFF0000FF);
        m_canvas->fillRect(10 + row.offset, 10, 20, 20);
        m_canvas->setFillColor(row.secondColour);
        m_canvas->save();
        m_canvas->translate(40, 40);
        m_canvas->fillRect(10 + row.offset, 10, 20, 20);
        m_canvas->restore();
        const uint32_t before = drawCallCount();
        render();
        EXPECT_EQ(drawCallCount() - before, row.expectedDraws);
        EXPECT_TRUE(pixelNear(20, 20, kRed));
        EXPECT_EQ(pixel(60, 60)[3], 255);
    }
}

// Plain colour rectangles on whole pixels draw with a program of their own;
// a frame of them, overlapping under every operation and alpha, must come
// out byte for byte as the paths program draws it.
TEST_F(VectorGLBackendTest, PlainFillsOnWholePixelsGiveThePathsProgramsPixels)
{
    auto drawScene = [this]() {
        m_canvas->beginFrame(kWidth, kHeight);
        m_canvas->clearRect(0, 0, kWidth, kHeight);
        m_canvas->setFillColor(0x336699FF);
        m_canvas->fillRect(0, 0, 60, 60);
        const uint32_t colours[] = { 0xFF000080, 0x00FF0033, 0x0000FFFF, 0xFFFFFF01, 0x80402011 };
        // Every operation, numbered from 1 (source-over) to 11 (xor).
        for (int op = 1; op <= 11; ++op) {
            m_canvas->save();
            m_canvas->setGlobalCompositeOperation(op);
            m_canvas->setGlobalAlpha(op % 3 == 0 ? 0.7f : 1.0f);
            m_canvas->setFillColor(colours[op % 5]);
            // Moved and scaled by whole pixels: still on pixel edges.
            m_canvas->translate(static_cast<float>(op * 7), static_cast<float>(op * 3));
            m_canvas->scale(2, 1);
            m_canvas->fillRect(0, 0, 15, 31);
            m_canvas->restore();
        }
        // Edges across pixels keep the fringe and the paths program.
        m_canvas->setFillColor(0xC0C000C0);
        m_canvas->fillRect(40.5f, 70.25f, 30, 20);
        m_canvas->setFillColor(0x00C0C0A0);
        m_canvas->fillRect(50, 60, 40, 30);
        render();
    };
    drawScene();
    const std::vector<uint8_t> withSolidProgram = m_pixels;
    VectorGLBackend::setSolidFillAllowed(false);
    drawScene();
    VectorGLBackend::setSolidFillAllowed(true);
    EXPECT_TRUE(pixelNear(55, 65, { 0, 120, 120, 160 }));
    EXPECT_TRUE(withSolidProgram == m_pixels) << "the frames differ";
}

// A gradient as the canvas writes it: the coordinates, then each stop's
// offset and colour word.
std::vector<uint8_t> gradientBytes(std::initializer_list<float> coordinates, std::initializer_list<std::pair<float, uint32_t>> stops)
{
    std::vector<uint8_t> bytes;
    auto add = [&bytes](const void* value) {
        const auto* b = static_cast<const uint8_t*>(value);
        bytes.insert(bytes.end(), b, b + 4);
    };
    for (float c : coordinates)
        add(&c);
    for (const auto& [offset, colour] : stops) {
        add(&offset);
        add(&colour);
    }
    return bytes;
}

// Gradient fills on whole pixels draw with a program of their own; a frame
// of linear and radial ones, straight and under a transform, alpha and
// composite operations, must come out as the paths program draws it, but
// for the last bit of the ramp position at a few pixels.
TEST_F(VectorGLBackendTest, GradientFillsOnWholePixelsGiveThePathsProgramsPixels)
{
    const std::vector<uint8_t> sky = gradientBytes({ 0, 0, 0, kHeight }, { { 0, 0x1E3C8CFF }, { 0.6f, 0x64B4F0FF }, { 1, 0xFFD28CFF } });
    const std::vector<uint8_t> slant = gradientBytes({ 10, 5, 70, 60 }, { { 0.2f, 0xFF000080 }, { 0.9f, 0x00FF00FF } });
    const std::vector<uint8_t> sun = gradientBytes({ 60, 60, 2, 60, 60, 30 }, { { 0, 0xFFFAC8FF }, { 1, 0xFFB45000 } });
    auto drawScene = [&]() {
        m_canvas->beginFrame(kWidth, kHeight);
        m_canvas->clearRect(0, 0, kWidth, kHeight);
        m_canvas->setFillGradient(VectorGradientKind::Linear, sky.data(), sky.size());
        m_canvas->fillRect(0, 0, kWidth, kHeight);
        m_canvas->setFillGradient(VectorGradientKind::Radial, sun.data(), sun.size());
        m_canvas->fillRect(30, 30, 60, 60);
        for (int op = 1; op <= 11; op += 2) {
            m_canvas->save();
            m_canvas->setGlobalCompositeOperation(op);
            m_canvas->setGlobalAlpha(op % 3 == 0 ? 0.6f : 1.0f);
            m_canvas->setFillGradient(VectorGradientKind::Linear, slant.data(), slant.size());
            m_canvas->translate(static_cast<float>(op * 4), static_cast<float>(op * 2));
            m_canvas->scale(2, 1);
            m_canvas->fillRect(0, 0, 12, 30);
            m_canvas->restore();
        }
        // Edges across pixels keep the fringe and the paths program.
        m_canvas->setFillGradient(VectorGradientKind::Radial, sun.data(), sun.size());
        m_canvas->fillRect(10.5f, 60.25f, 30, 20);
        render();
    };
    drawScene();
    const std::vector<uint8_t> withGradientProgram = m_pixels;
    VectorGLBackend::setSolidFillAllowed(false);
    drawScene();
    VectorGLBackend::setSolidFillAllowed(true);
    // The sky's top row is its first stop's colour.
    EXPECT_TRUE(pixelNear(kWidth - 1, 0, { 0x1E, 0x3C, 0x8C, 0xFF }));
    // The programs may pick neighbouring texels of the ramp at a few
    // pixels: one step of a channel, never more.
    ASSERT_EQ(withGradientProgram.size(), m_pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < m_pixels.size(); ++i) {
        const int difference = std::abs(static_cast<int>(m_pixels[i]) - static_cast<int>(withGradientProgram[i]));
        EXPECT_LE(difference, 1) << "byte " << i;
        differing += difference != 0;
    }
    EXPECT_LT(differing, m_pixels.size() / 100);
}

// Strokes of one colour and different widths each keep the edges of their
// own width.
TEST_F(VectorGLBackendTest, StrokesOfOneColourKeepTheEdgesOfTheirOwnWidths)
{
    m_canvas->beginFrame(kWidth, kHeight);
    m_canvas->clearRect(0, 0, kWidth, kHeight);
    m_canvas->setStrokeColor(0xFF0000FF);
    const float widths[] = { 2, 20 };
    for (int i = 0; i < 2; ++i) {
        const float y = 20.0f + 50.0f * static_cast<float>(i);
        m_canvas->setLineWidth(widths[i]);
        m_canvas->beginPath();
        m_canvas->moveTo(10, y);
        m_canvas->lineTo(90, y);
        m_canvas->stroke();
    }
    render();
    // The wide line is solid a quarter of its width from its middle.
    EXPECT_TRUE(pixelNear(50, 65, kRed));
    EXPECT_TRUE(pixelNear(50, 70, kRed));
    EXPECT_TRUE(pixelNear(50, 75, kRed));
    EXPECT_TRUE(pixelNear(50, 20, kRed));
}

TEST_F(VectorGLBackendTest, FrameWithoutCallsDrawsNothing)
{
    const uint32_t before = drawCallCount();
    m_canvas->moveTo(10, 10);
    m_canvas->lineTo(50, 50);
    render();
    EXPECT_EQ(drawCallCount(), before);
    EXPECT_TRUE(pixelNear(30, 30, kClear));
}

class RecordingTextCommand final : public CanvasTextCommand {
public:
    struct Seen {
        int width = -1;
        int height = -1;
        int screen = -1;
        bool deleted = false;
    };
    explicit RecordingTextCommand(Seen& seen)
        : m_seen(seen)
    {
    }
    ~RecordingTextCommand() override { m_seen.deleted = true; }
    void draw(int width, int height, int screen) override
    {
        m_seen.width = width;
        m_seen.height = height;
        m_seen.screen = screen;
    }

private:
    Seen& m_seen;
};

class TextureQuadCommand final : public CanvasImageCommand {
public:
    TextureQuadCommand(GLuint texture, float x0, float y0, float x1, float y1, bool& deleted)
        : m_texture(texture)
        , m_vertices { x0, y0, 0, 0, x1, y0, 1, 0, x0, y1, 0, 1, x1, y1, 1, 1 }
        , m_deleted(deleted)
    {
    }
    ~TextureQuadCommand() override { m_deleted = true; }
    GLuint resolveTexture() override { return m_texture; }
    const std::array<float, 16>& vertices() const override { return m_vertices; }

private:
    GLuint m_texture;
    std::array<float, 16> m_vertices;
    bool& m_deleted;
};

TEST_F(VectorGLBackendTest, CommandsAreDrawnInOrderAndDeleted)
{
    const uint8_t green[4] = { 0, 255, 0, 255 };
    const int32_t id = m_canvas->backend().createTexture(VectorTextureType::Rgba, 1, 1, kVectorImagePremultiplied, green);
    const GLuint texture = m_canvas->backend().textureName(id);
    RecordingTextCommand::Seen seen;
    bool imageDeleted = false;

    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, 50, 50);
    m_canvas->drawImage(std::make_unique<TextureQuadCommand>(texture, 20, 20, 70, 70, imageDeleted));
    m_canvas->drawText(std::make_unique<RecordingTextCommand>(seen));
    m_canvas->setFillColor(0x0000FFFF);
    m_canvas->fillRect(60, 60, 20, 20);
    EXPECT_FALSE(imageDeleted);
    render();
    EXPECT_TRUE(imageDeleted);
    EXPECT_TRUE(seen.deleted);
    EXPECT_EQ(seen.width, kWidth);
    EXPECT_EQ(seen.height, kHeight);
    EXPECT_EQ(seen.screen, 0);
    EXPECT_TRUE(pixelNear(10, 10, kRed));
    EXPECT_TRUE(pixelNear(30, 30, kGreen)) << "the image covers the earlier fill";
    EXPECT_TRUE(pixelNear(65, 40, kGreen));
    EXPECT_TRUE(pixelNear(65, 65, kBlue)) << "and the later fill covers the image";
}

// A sprite: a quad from x0 to x1 and y0 to y1 sampling the texture from u0
// to u1 across and all of it down. x0 > x1 mirrors it.
class SpriteCommand final : public CanvasImageCommand {
public:
    SpriteCommand(GLuint texture, float x0, float y0, float x1, float y1, float u0 = 0, float u1 = 1)
        : m_texture(texture)
        , m_vertices { x0, y0, u0, 0, x1, y0, u1, 0, x0, y1, u0, 1, x1, y1, u1, 1 }
    {
    }
    GLuint resolveTexture() override { return m_texture; }
    const std::array<float, 16>& vertices() const override { return m_vertices; }

private:
    GLuint m_texture;
    std::array<float, 16> m_vertices;
};

class VectorImageBatchTest : public VectorGLBackendTest {
protected:
    // A texture of `texels` RGBA texels in a row, sampled nearest.
    GLuint texture(std::vector<uint8_t> texels)
    {
        const int32_t id = m_canvas->backend().createTexture(VectorTextureType::Rgba, static_cast<int>(texels.size() / 4), 1,
            kVectorImagePremultiplied | kVectorImageNearest, texels.data());
        return m_canvas->backend().textureName(id);
    }
    void sprite(GLuint texture, float x0, float y0, float x1, float y1, float u0 = 0, float u1 = 1)
    {
        m_canvas->drawImage(std::make_unique<SpriteCommand>(texture, x0, y0, x1, y1, u0, u1));
    }
    // Ends the frame; the draw calls it took.
    uint32_t renderCountingDraws()
    {
        const uint32_t before = drawCallCount();
        render();
        return drawCallCount() - before;
    }
};

// Five sprites in a row; what comes between them decides how many draws they
// take, and each keeps its own look.
TEST_F(VectorImageBatchTest, RunsOfImagesWithOneTextureBlendAndAlphaAreOneDraw)
{
    struct Row {
        const char* name;
        // Called before sprite i (0..4).
        void (*between)(VectorCanvas& canvas, int i);
        bool alternateTextures;
        uint32_t expectedDraws;
        // Pixel in the middle of sprites 0 and 1.
        std::array<int, 4> first;
        std::array<int, 4> second;
    };
    const Row rows[] = {
        { "nothing between", [](VectorCanvas&, int) { }, false, 1, kRed, kRed },
        { "textures alternate", [](VectorCanvas&, int) { }, true, 5, kRed, kGreen },
        { "alpha alternates",
            [](VectorCanvas& canvas, int i) { canvas.setGlobalAlpha(i % 2 ? 0.5f : 1.0f); }, false, 5, kRed,
            { 128, 0, 0, 128 } },
        // A fill on whole pixels is one draw of its own.
        { "a fill after the first",
            [](VectorCanvas& canvas, int i) {
                if (i == 1)
                    canvas.fillRect(0, 80, 10, 10);
            },
            false, 3, kRed, kRed },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GLuint red = texture({ 255, 0, 0, 255 });
        const GLuint green = texture({ 0, 255, 0, 255 });
        m_canvas->beginFrame(kWidth, kHeight);
        m_canvas->clearRect(0, 0, kWidth, kHeight);
        render();
        m_canvas->beginFrame(kWidth, kHeight);
        for (int i = 0; i < 5; ++i) {
            row.between(*m_canvas, i);
            const float x = static_cast<float>(i) * 20;
            sprite(row.alternateTextures && i % 2 ? green : red, x, 10, x + 10, 20);
        }
        EXPECT_EQ(renderCountingDraws(), row.expectedDraws);
        EXPECT_TRUE(pixelNear(5, 15, row.first));
        EXPECT_TRUE(pixelNear(25, 15, row.second));
        EXPECT_TRUE(pixelNear(45, 15, row.first));
        EXPECT_TRUE(pixelNear(15, 15, kClear));
    }
}

// A composite operation takes part in the merge: a sprite drawn as "copy"
// replaces the half-transparent sprite under it instead of blending.
TEST_F(VectorImageBatchTest, ACompositeChangeStartsANewDraw)
{
    const GLuint halfRed = texture({ 128, 0, 0, 128 });
    const GLuint halfBlue = texture({ 0, 0, 128, 128 });
    sprite(halfRed, 0, 0, 40, 40);
    m_canvas->setGlobalCompositeOperation(10);
    sprite(halfBlue, 20, 20, 60, 60);
    m_canvas->setGlobalCompositeOperation(1);
    sprite(halfBlue, 40, 40, 80, 80);
    EXPECT_EQ(renderCountingDraws(), 3u);
    EXPECT_TRUE(pixelNear(10, 10, { 128, 0, 0, 128 }));
    EXPECT_TRUE(pixelNear(30, 30, { 0, 0, 128, 128 })) << "copied over the red";
    EXPECT_TRUE(pixelNear(50, 50, { 0, 0, 191, 191 })) << "blended over the copied blue";
}

// Sprites merged into one draw keep their order, their own corners and
// texture coordinates, and a mirrored one still shows.
TEST_F(VectorImageBatchTest, MergedImagesKeepTheirOrderCornersAndMirroring)
{
    const GLuint redGreen = texture({ 255, 0, 0, 255, 0, 255, 0, 255 });
    sprite(redGreen, 10, 40, 60, 60, 0, 0.5f);
    sprite(redGreen, 30, 40, 80, 60, 0.5f, 1);
    sprite(redGreen, 50, 40, 90, 60, 0, 0.5f);
    // Mirrored: x runs from 20 down to 0, so green shows on the left.
    sprite(redGreen, 20, 70, 0, 90);
    EXPECT_EQ(renderCountingDraws(), 1u);
    EXPECT_TRUE(pixelNear(20, 50, kRed));
    EXPECT_TRUE(pixelNear(40, 50, kGreen)) << "the second sprite covers the first";
    EXPECT_TRUE(pixelNear(55, 50, kRed)) << "the third covers the second";
    EXPECT_TRUE(pixelNear(85, 50, kRed));
    EXPECT_TRUE(pixelNear(5, 80, kGreen));
    EXPECT_TRUE(pixelNear(15, 80, kRed));
    EXPECT_TRUE(pixelNear(25, 80, kClear));
}

// Submitting part of a frame draws it at once; the rest follows at the
// frame's end as if the frame had been drawn in one go.
class VectorSubmitTest : public VectorImageBatchTest {
protected:
    bool submit()
    {
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        cachedEnable(GL_BLEND);
        cachedBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        return m_canvas->backend().submit(0);
    }
    void clearTarget()
    {
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        cachedClearColor(0, 0, 0, 0);
        cachedClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(VectorSubmitTest, CallsAfterASubmitAreDrawnAfterTheSubmittedOnes)
{
    const GLuint green = texture({ 0, 255, 0, 255 });
    int textDraws = 0;
    class CountingText final : public CanvasTextCommand {
    public:
        explicit CountingText(int& draws)
            : m_draws(draws)
        {
        }
        void draw(int, int, int) override { ++m_draws; }

    private:
        int& m_draws;
    };
    m_canvas->drawText(std::make_unique<CountingText>(textDraws));
    // Two sprites that merge into one run.
    sprite(green, 20, 20, 60, 60);
    sprite(green, 20, 20, 60, 60);
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, 40, 40);
    ASSERT_TRUE(submit());
    EXPECT_EQ(textDraws, 1);
    EXPECT_FALSE(submit()) << "nothing new to draw";
    // The same paint as the submitted fill: it must not join that call.
    m_canvas->fillRect(50, 50, 30, 30);
    sprite(green, 70, 70, 90, 90);
    m_canvas->save();
    m_canvas->rect(0, 80, 10, 10);
    m_canvas->clip();
    EXPECT_FALSE(submit()) << "a clip is in force";
    m_canvas->restore();
    render();
    EXPECT_EQ(textDraws, 1) << "a submitted text is not drawn again";
    EXPECT_TRUE(pixelNear(30, 30, kRed));
    EXPECT_TRUE(pixelNear(50, 30, kGreen));
    EXPECT_TRUE(pixelNear(55, 55, kRed)) << "the fill recorded after the submit";
    EXPECT_TRUE(pixelNear(75, 75, kGreen)) << "covers the fill recorded before it";
    EXPECT_TRUE(pixelNear(45, 10, kClear));
}

// A target emptied after a submit (a canvas resized or given a new texture
// mid-frame) gets the whole frame again from redrawFrame, once.
TEST_F(VectorSubmitTest, RedrawFrameDrawsTheSubmittedCallsAgain)
{
    const GLuint red = texture({ 255, 0, 0, 255 });
    const GLuint green = texture({ 0, 255, 0, 255 });
    for (int i = 0; i < 3; ++i) {
        const float x = static_cast<float>(i) * 20;
        sprite(red, x, 0, x + 10, 10);
        ASSERT_TRUE(submit());
    }
    clearTarget();
    m_canvas->backend().redrawFrame();
    sprite(green, 0, 50, 10, 60);
    const uint32_t draws = renderCountingDraws();
    EXPECT_EQ(draws, 4u) << "each submitted sprite once, then the new one";
    EXPECT_TRUE(pixelNear(5, 5, kRed));
    EXPECT_TRUE(pixelNear(45, 5, kRed));
    EXPECT_TRUE(pixelNear(5, 55, kGreen));
}

// A sprite of an image whose picture (texture) can change during the frame.
class ImageSpriteCommand final : public CanvasImageCommand {
public:
    ImageSpriteCommand(const GLuint& picture, float x0, float y0, float x1, float y1)
        : m_picture(picture)
        , m_vertices { x0, y0, 0, 0, x1, y0, 1, 0, x0, y1, 0, 1, x1, y1, 1, 1 }
    {
    }
    GLuint resolveTexture() override { return m_picture; }
    const std::array<float, 16>& vertices() const override { return m_vertices; }

private:
    const GLuint& m_picture;
    std::array<float, 16> m_vertices;
};

// Two images showing one texture make one run; when one of them gets a new
// picture before the frame is redrawn, the redraw shows each image's picture
// of that moment, as a frame drawn only at its end would.
TEST_F(VectorSubmitTest, RedrawnRunsShowTheirImagesNewPictures)
{
    const GLuint red = texture({ 255, 0, 0, 255 });
    const GLuint green = texture({ 0, 255, 0, 255 });
    GLuint first = red;
    GLuint second = red;
    m_canvas->drawImage(std::make_unique<ImageSpriteCommand>(first, 0, 0, 10, 10));
    m_canvas->drawImage(std::make_unique<ImageSpriteCommand>(second, 20, 0, 30, 10));
    m_canvas->drawImage(std::make_unique<ImageSpriteCommand>(first, 40, 0, 50, 10));
    ASSERT_TRUE(submit());
    first = green;
    clearTarget();
    m_canvas->backend().redrawFrame();
    render();
    EXPECT_TRUE(pixelNear(5, 5, kGreen));
    EXPECT_TRUE(pixelNear(25, 5, kRed));
    EXPECT_TRUE(pixelNear(45, 5, kGreen));
}

// On a BGRA target the back end draws runs of sprites shown one texel to a
// pixel with the stencil buffer detached; the target has it again for later
// clips.
TEST_F(VectorImageBatchTest, SpritesDrawnWithoutTheStencilGiveItBack)
{
    class PixelSprite final : public CanvasImageCommand {
    public:
        PixelSprite(GLuint texture, float x, float y)
            : m_texture(texture)
            , m_vertices { x, y, 0, 0, x + 1, y, 1, 0, x, y + 1, 0, 1, x + 1, y + 1, 1, 1 }
        {
        }
        GLuint resolveTexture() override { return m_texture; }
        const std::array<float, 16>& vertices() const override { return m_vertices; }
        bool texelsOnPixels() const override { return true; }

    private:
        GLuint m_texture;
        std::array<float, 16> m_vertices;
    };
    m_canvas->backend().setBgraTarget(true);
    const GLuint green = texture({ 0, 255, 0, 255 });
    m_canvas->drawImage(std::make_unique<PixelSprite>(green, 5, 5));
    m_canvas->drawImage(std::make_unique<PixelSprite>(green, 25, 5));
    render();
    EXPECT_TRUE(pixelNear(5, 5, kGreen));
    EXPECT_TRUE(pixelNear(25, 5, kGreen));
    m_canvas->beginFrame(kWidth, kHeight);
    m_canvas->save();
    m_canvas->rect(40, 40, 20, 20);
    m_canvas->clip();
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, kWidth, kHeight);
    m_canvas->restore();
    render();
    EXPECT_TRUE(pixelNear(50, 50, kRed));
    EXPECT_TRUE(pixelNear(80, 80, kClear)) << "the clip cuts the fill";
    EXPECT_TRUE(pixelNear(5, 5, kGreen));
}

// A clear of all of the view is a clear of the target; anything less, a
// turned rectangle or a clip makes it the fill it stands for.
TEST_F(VectorGLBackendTest, ClearRectOfTheWholeViewClearsOnlyWhatTheFillWould)
{
    struct Row {
        const char* name;
        void (*clear)(VectorCanvas& canvas);
        bool clearsWithoutDrawing;
        // Pixels expected cleared and kept red.
        std::array<int, 2> cleared;
        std::array<int, 2> kept;
    };
    const Row rows[] = {
        { "the view exactly", [](VectorCanvas& c) { c.clearRect(0, 0, kWidth, kHeight); }, true, { 99, 99 }, { -1, -1 } },
        { "beyond the view, scaled and moved",
            [](VectorCanvas& c) {
                c.translate(-10, -5);
                c.scale(2, 2);
                c.clearRect(0, 0, 60, 60);
            },
            true, { 0, 99 }, { -1, -1 } },
        { "mirrored", [](VectorCanvas& c) { c.transform(-1, 0, 0, 1, kWidth, 0); c.clearRect(0, 0, kWidth, kHeight); }, true,
            { 0, 0 }, { -1, -1 } },
        { "one column short", [](VectorCanvas& c) { c.clearRect(0, 0, kWidth - 1, kHeight); }, false, { 50, 50 }, { 99, 50 } },
        { "a quarter turn", [](VectorCanvas& c) {
              c.translate(50, 50);
              c.rotate(1.5707964f);
              c.clearRect(-20, -20, 40, 40);
          },
            false, { 50, 50 }, { 10, 10 } },
        { "inside a clip",
            [](VectorCanvas& c) {
                c.rect(10, 10, 20, 20);
                c.clip();
                c.clearRect(0, 0, kWidth, kHeight);
            },
            false, { 20, 20 }, { 50, 50 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_canvas->beginFrame(kWidth, kHeight);
        m_canvas->setFillColor(0xFF0000FF);
        m_canvas->fillRect(0, 0, kWidth, kHeight);
        render();
        m_canvas->beginFrame(kWidth, kHeight);
        row.clear(*m_canvas);
        const uint32_t before = drawCallCount();
        render();
        EXPECT_EQ(drawCallCount() == before, row.clearsWithoutDrawing);
        EXPECT_TRUE(pixelNear(row.cleared[0], row.cleared[1], kClear));
        if (row.kept[0] >= 0) {
            EXPECT_TRUE(pixelNear(row.kept[0], row.kept[1], kRed));
        }
    }
}

TEST_F(VectorGLBackendTest, CommandsOfADroppedFrameAreDeleted)
{
    RecordingTextCommand::Seen seen;
    m_canvas->drawText(std::make_unique<RecordingTextCommand>(seen));
    m_canvas.reset();
    EXPECT_TRUE(seen.deleted);
    EXPECT_EQ(seen.width, -1);
}

} // namespace
} // namespace ostrel::test
