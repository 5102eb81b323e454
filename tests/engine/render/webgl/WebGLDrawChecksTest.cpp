// Draws are checked against the program in use and what was uploaded into
// their buffers: a draw with no program, or one that would make GL read past
// a buffer's end or read an offset without a buffer as an address, is
// refused with its log line and draws nothing.

#include "WebGLTestSupport.h"

#include "engine/render/gl/GLCallSpy.h"

#include <functional>
#include <string>
#include <vector>

namespace ostrel::test {
namespace {

const Rgba kBlack { 0, 0, 0, 255 };
const Rgba kGreen { 0, 255, 0, 255 };

// A triangle that covers the whole screen: three vec2 vertices, 24 bytes.
const float kTriangle[] = { -1, -1, 3, -1, -1, 3 };

class WebGLDrawChecksTest : public WebGLFixture {
public:
    void SetUp() override
    {
        WebGLFixture::SetUp();
        if (HasFatalFailure())
            return;
        gl = &makeScreenContext();
        // The runtime applies the owner's rectangles at each frame's start.
        gl->viewport(0, 0, kWidth, kHeight);
        program = useColourProgram(*gl);
        gl->uniform4f(gl->getUniformLocationRaw(program.get(), "colour"), 0, 1, 0, 1);
        vertices = gl->createBuffer();
        gl->bindBuffer(GL_ARRAY_BUFFER, vertices.get());
        gl->bufferData(GL_ARRAY_BUFFER, viewOf(kTriangle, sizeof kTriangle), GL_STATIC_DRAW);
        gl->enableVertexAttribArray(0);
        gl->vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0);
    }

    // Clears to black, runs the draw and tells whether it reached the screen.
    bool drawReachesScreen(const std::function<void()>& draw)
    {
        gl->clearColor(0, 0, 0, 1);
        gl->clear(GL_COLOR_BUFFER_BIT);
        const uint32_t before = drawCallCount();
        draw();
        const bool counted = drawCallCount() != before;
        const Rgba pixel = screenPixel(kWidth / 4, kHeight / 4);
        EXPECT_EQ(counted, near(pixel, kGreen)) << text(pixel);
        return counted;
    }

    ObjectRef<WebGLBuffer> elementBuffer(const std::vector<uint16_t>& data)
    {
        ObjectRef<WebGLBuffer> buffer = gl->createBuffer();
        gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.get());
        gl->bufferData(GL_ELEMENT_ARRAY_BUFFER, viewOf(data.data(), data.size() * 2), GL_STATIC_DRAW);
        return buffer;
    }

    WebGLRenderingContext* gl = nullptr;
    ObjectRef<WebGLProgram> program;
    ObjectRef<WebGLBuffer> vertices;
    ObjectRef<WebGLBuffer> indices;
};

struct DrawCase {
    const char* name;
    std::function<void(WebGLDrawChecksTest&, WebGLRenderingContext&)> setUp;
    std::function<void(WebGLRenderingContext&)> draw;
    const char* message; // "" when the draw must reach the screen
};

TEST_F(WebGLDrawChecksTest, DrawsThatReadPastTheirBuffersAreRefused)
{
    auto arrays = [](GLint first, GLsizei count) {
        return [=](WebGLRenderingContext& c) { c.drawArrays(GL_TRIANGLES, first, count); };
    };
    auto elements = [](GLsizei count, int64_t offset) {
        return [=](WebGLRenderingContext& c) { c.drawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset); };
    };
    auto pointer = [](GLsizei stride, int64_t offset) {
        return [=](WebGLDrawChecksTest&, WebGLRenderingContext& c) {
            c.vertexAttribPointer(0, 2, GL_FLOAT, false, stride, offset);
        };
    };
    auto indexed = [](std::vector<uint16_t> list) {
        return [list](WebGLDrawChecksTest& t, WebGLRenderingContext&) { t.indices = t.elementBuffer(list); };
    };
    auto nothing = [](WebGLDrawChecksTest&, WebGLRenderingContext&) {};
    const DrawCase cases[] = {
        { "one vertex past the end", nothing, arrays(0, 4), "WebGL.drawArrays: Error(GL_INVALID_OPERATION): vertex range out of buffer" },
        { "first moves past the end", nothing, arrays(1, 3), "vertex range out of buffer" },
        { "offset moves past the end", pointer(0, 8), arrays(0, 3), "vertex range out of buffer" },
        { "stride moves past the end", pointer(12, 0), arrays(0, 3), "vertex range out of buffer" },
        { "huge offset does not wrap", pointer(0, INT64_MAX), arrays(0, 1), "vertex range out of buffer" },
        { "no element buffer", nothing, elements(3, 0), "WebGL.drawElements: Error(GL_INVALID_OPERATION): no element array buffer bound" },
        { "an index one past the vertices", indexed({ 0, 1, 3 }), elements(3, 0), "WebGL.drawElements: Error(GL_INVALID_OPERATION): index range out of buffer" },
        { "one index past the element buffer", indexed({ 0, 1, 2 }), elements(4, 0), "index range out of buffer" },
        { "offset past the element buffer", indexed({ 0, 1, 2 }), elements(3, 2), "index range out of buffer" },
        { "last valid arrays draw", nothing, arrays(0, 3), "" },
        { "last valid elements draw", indexed({ 2, 1, 0, 7 }), elements(3, 0), "" },
    };
    for (const DrawCase& row : cases) {
        SCOPED_TRACE(row.name);
        gl->vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0);
        row.setUp(*this, *gl);
        foundation::SystemLogCapture log;
        const bool drawn = drawReachesScreen([&] { row.draw(*gl); });
        EXPECT_EQ(drawn, std::string(row.message).empty());
        if (*row.message) {
            EXPECT_TRUE(log.contains(row.message)) << (log.lines().empty() ? "" : log.lines().back());
        }
        // A refused draw reads as the error a standard context reports.
        EXPECT_EQ(gl->getError(), static_cast<GLenum>(*row.message ? GL_INVALID_OPERATION : GL_NO_ERROR));
        if (indices) {
            gl->deleteBuffer(indices.get());
            indices.reset();
        }
    }
}

TEST_F(WebGLDrawChecksTest, AttributesWithoutABufferAreRefused)
{
    // A pointer call with no array buffer would hand GL an address; offset
    // 0 leaves the attribute without a buffer.
    gl->bindBuffer(GL_ARRAY_BUFFER, vertices.get());
    gl->deleteBuffer(vertices.get());
    foundation::SystemLogCapture log;
    gl->vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 8);
    EXPECT_TRUE(log.contains("WebGL.vertexAttribPointer: Error(GL_INVALID_OPERATION): no array buffer bound"));
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    gl->vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0);
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
    // Neither the deleted buffer nor a pointer without one feeds attribute 0.
    EXPECT_FALSE(drawReachesScreen([&] { gl->drawArrays(GL_TRIANGLES, 0, 3); }));
    EXPECT_TRUE(log.contains("WebGL.drawArrays: Error(GL_INVALID_OPERATION): attribute without buffer"));
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    // An attribute the program does not read does not matter once disabled.
    gl->disableVertexAttribArray(0);
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WebGLDrawChecksTest, DrawsWithNoProgramInUseAreRefused)
{
    indices = elementBuffer({ 0, 1, 2 });
    const struct {
        const char* name;
        std::function<void()> leaveNoProgram;
    } cases[] = {
        { "useProgram(null)", [&] { gl->useProgram(nullptr); } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        gl->useProgram(program.get());
        row.leaveNoProgram();
        foundation::SystemLogCapture log;
        EXPECT_FALSE(drawReachesScreen([&] { gl->drawArrays(GL_TRIANGLES, 0, 3); }));
        EXPECT_TRUE(log.contains("WebGL.drawArrays: Error(GL_INVALID_OPERATION): no program in use"));
        EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_INVALID_OPERATION));
        EXPECT_FALSE(drawReachesScreen([&] { gl->drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0); }));
        EXPECT_TRUE(log.contains("WebGL.drawElements: Error(GL_INVALID_OPERATION): no program in use"));
        EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    }
}

// A program deleted while in use stays in use until another replaces it.
TEST_F(WebGLDrawChecksTest, AProgramDeletedWhileInUseStillDraws)
{
    gl->useProgram(program.get());
    gl->deleteProgram(program.get());
    EXPECT_TRUE(drawReachesScreen([&] { gl->drawArrays(GL_TRIANGLES, 0, 3); }));
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WebGLDrawChecksTest, AnEnabledAttributeTheProgramDoesNotReadIsNotChecked)
{
    // Attribute 3 was left enabled with a one-vertex buffer by an earlier
    // program; this one reads only attribute 0.
    ObjectRef<WebGLBuffer> small = gl->createBuffer();
    gl->bindBuffer(GL_ARRAY_BUFFER, small.get());
    gl->bufferData(GL_ARRAY_BUFFER, 8, GL_STATIC_DRAW);
    gl->enableVertexAttribArray(3);
    gl->vertexAttribPointer(3, 2, GL_FLOAT, false, 0, 0);
    EXPECT_TRUE(drawReachesScreen([&] { gl->drawArrays(GL_TRIANGLES, 0, 3); }));
}

TEST_F(WebGLDrawChecksTest, IndicesFromARawUploadDrawAndChangedIndicesAreCheckedAgain)
{
    // A short range is read at each draw; the largest index of a long one
    // is cached until the data change.
    for (const GLsizei count : { 3, 99 }) {
        SCOPED_TRACE(count);
        std::vector<uint16_t> data;
        for (GLsizei i = 0; i < count; ++i)
            data.push_back(static_cast<uint16_t>(i % 3));
        indices = gl->createBuffer();
        gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.get());
        gl->bufferDataRaw(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * 2), data.data(), GL_STATIC_DRAW);
        EXPECT_TRUE(drawReachesScreen([&] { gl->drawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, 0); }));

        const uint16_t past = 3;
        gl->bufferSubData(GL_ELEMENT_ARRAY_BUFFER, 2 * (count - 1), viewOf(&past, 2));
        foundation::SystemLogCapture log;
        EXPECT_FALSE(drawReachesScreen([&] { gl->drawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, 0); }));
        EXPECT_TRUE(log.contains("index range out of buffer"));
    }
}

TEST_F(WebGLDrawChecksTest, AFrameOfCallsQueriesNoStateTheEngineSet)
{
    ObjectRef<WebGLTexture> texture = gl->createTexture();
    indices = elementBuffer({ 0, 1, 2 });
    GLCallSpy spy;
    gl->viewport(0, 0, kWidth, kHeight);
    gl->scissor(0, 0, kWidth, kHeight);
    gl->enable(GL_BLEND);
    gl->blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl->activeTexture(GL_TEXTURE1);
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    gl->activeTexture(GL_TEXTURE0);
    gl->useProgram(program.get());
    gl->bindBuffer(GL_ARRAY_BUFFER, vertices.get());
    gl->bufferSubData(GL_ARRAY_BUFFER, 0, viewOf(kTriangle, sizeof kTriangle));
    gl->vertexAttribPointer(0, 2, GL_FLOAT, false, 8, 0);
    gl->pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->bindFramebuffer(GL_FRAMEBUFFER, nullptr);
    gl->clear(GL_COLOR_BUFFER_BIT);
    gl->drawArrays(GL_TRIANGLES, 0, 3);
    gl->drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0);
    (void)gl->getVertexAttribOffset(0, GL_VERTEX_ATTRIB_ARRAY_POINTER);
    gl->finish();
    EXPECT_TRUE(spy.queries().empty()) << spy.describe();
    EXPECT_EQ(spy.finishCount(), 0);
}

} // namespace
} // namespace ostrel::test
