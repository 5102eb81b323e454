#pragma once

#include "engine/render/gl/GLStateCache.h"
#include "engine/render/image/ImageDecoder.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/webgl/WebGLArrayView.h"
#include "engine/render/webgl/WebGLContextBase.h"
#include "engine/render/webgl/WebGLError.h"
#include "engine/render/webgl/WebGLExtensionObject.h"
#include "engine/render/webgl/WebGLResults.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel {

class CanvasRenderingContext2D;
class GLContext;
class HTMLCanvasElement;
class Image;
class ImageCache;

// The script class "WebGLRenderingContext": the WebGL 1 functions. Not
// constructible from script.
extern const ScriptClass kWebGLRenderingContextClass;

// WebGL 1 over GLES 2 (rendering context kind 1). Every call reaches GL
// through one GLContext: the screen's own for the display list's context,
// which draws straight to the screen; for a canvas's context (the screen
// canvas's too) a child context of its own whose picture lives in a colour
// texture of the canvas's size, which handOverPicture gives the screen to
// fit to the view. Scripts thus work in the canvas's own pixels throughout.
//
// The operations below have the names of the script functions; the bindings
// convert the script arguments and call them, and native callers call them
// with converted values. Each one that reaches GL first calls makeCurrent, so
// GL calls and the state-cache records go to this context's GL context.
// Checks the engine makes itself log "WebGL.<call>: Error(<GL error>):
// <message>" (WebGLError.h) and skip the GL call without touching GL's error
// flag.
//
// Lifetime: reference-counted (RenderingContext). A canvas's context is made
// without a GL context and attaches one at its first call; it keeps it for its whole life. A child GL context
// is owned and destroyed with the context; the screen context only loses its
// owner.
// Thread: main thread only.
class WebGLRenderingContext final : public WebGLContextBase {
public:
    // The WebGL pixel-store parameters, which GLES 2 does not define.
    static constexpr GLenum kUnpackFlipY = 0x9240;
    static constexpr GLenum kUnpackPremultiplyAlpha = 0x9241;
    static constexpr GLenum kUnpackColorspaceConversion = 0x9243;

    // Kind 1, size 1 × 1. Without a canvas (the display list's context) the
    // screen GL context is attached at once (taking it from any previous
    // owner); a canvas's context gets a child GL context at its first call,
    // and the canvas's size is applied with resize.
    WebGLRenderingContext(HTMLCanvasElement* canvas, int32_t attributes);
    ~WebGLRenderingContext() override;

    // Installs the canvas's kind-1 maker. The runtime calls it at start.
    static void installContextMaker();

    // RenderingContext.
    void createScriptObject(JSContextRef context) override;
    void resize(int32_t width, int32_t height) override;
    [[nodiscard]] std::string toDataURL() override;
    void makeCurrent() override;
    void copyToTexture(GLuint texture, GLenum target, GLint level, GLenum internalFormat) override;
    void copyToSubTexture(GLuint texture, GLenum target, GLint level, GLint xOffset, GLint yOffset) override;
    [[nodiscard]] ObjectRef<WebGLTexture> textureObject() override;

    // WebGLContextBase.
    [[nodiscard]] int32_t version() const override { return 1; }
    void attachGLContext(GLContext* context) override;

    // Size through the canvas when there is one (the batch stream's resize
    // commands), else of the context alone.
    void setWidth(int32_t width);
    void setHeight(int32_t height);

    // Presentation.
    void drawToDrawingBuffer();
    // Hands this canvas's picture (its colour texture) to the screen for the
    // next present, as the render pass does every frame for the screen
    // canvas once the page has drawn, so the screen shows the last picture
    // until a new one is drawn.
    // The next use of the drawing buffer starts from a cleared one. Nothing
    // for a context that draws straight on the screen.
    void handOverPicture();
    [[nodiscard]] int32_t getContextAttributes() const { return m_attributes; }
    [[nodiscard]] bool isContextLost() const { return false; }
    // The error an engine check recorded (see refuse) first, else GL's flag.
    [[nodiscard]] GLenum getError();
    // Refuses a call on a check the engine made itself: logs it as
    // logWebGLError does and records its error for getError, as a standard
    // context would have set it. Only the first such error is kept until
    // getError reads it. The caller skips its GL call.
    void refuse(const char* call, WebGLErrorCode code, const char* message);
    // Records the error alone, for refusals that log nothing.
    void noteRefusal(WebGLErrorCode code);

    // Objects. The create calls hand over the new object's one reference.
    [[nodiscard]] ObjectRef<WebGLBuffer> createBuffer();
    [[nodiscard]] ObjectRef<WebGLFramebuffer> createFramebuffer();
    [[nodiscard]] ObjectRef<WebGLProgram> createProgram();
    [[nodiscard]] ObjectRef<WebGLRenderbuffer> createRenderbuffer();
    [[nodiscard]] ObjectRef<WebGLShader> createShader(GLenum type);
    [[nodiscard]] ObjectRef<WebGLTexture> createTexture();
    void deleteBuffer(WebGLBuffer* buffer);
    void deleteFramebuffer(WebGLFramebuffer* framebuffer);
    void deleteProgram(WebGLProgram* program);
    void deleteRenderbuffer(WebGLRenderbuffer* renderbuffer);
    void deleteShader(WebGLShader* shader);
    void deleteTexture(WebGLTexture* texture);
    [[nodiscard]] bool isBuffer(WebGLBuffer* buffer);
    [[nodiscard]] bool isFramebuffer(WebGLFramebuffer* framebuffer);
    [[nodiscard]] bool isProgram(WebGLProgram* program);
    [[nodiscard]] bool isRenderbuffer(WebGLRenderbuffer* renderbuffer);
    [[nodiscard]] bool isShader(WebGLShader* shader);
    [[nodiscard]] bool isTexture(WebGLTexture* texture);

    // Bindings.
    void activeTexture(GLenum texture);
    void bindBuffer(GLenum target, WebGLBuffer* buffer);
    void bindFramebuffer(GLenum target, WebGLFramebuffer* framebuffer);
    void bindRenderbuffer(GLenum target, WebGLRenderbuffer* renderbuffer);
    void bindTexture(GLenum target, WebGLTexture* texture);
    void useProgram(WebGLProgram* program);

    // Buffers. The byte size of every upload is recorded per GL buffer name,
    // and element buffers keep a copy of their indices, for the draw checks.
    void bufferData(GLenum target, int64_t size, GLenum usage);
    void bufferData(GLenum target, const WebGLArrayView& data, GLenum usage);
    void bufferSubData(GLenum target, int64_t offset, const WebGLArrayView& data);
    void bufferDataRaw(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
    [[nodiscard]] GLint getBufferParameter(GLenum target, GLenum pname);

    // Framebuffers and renderbuffers.
    [[nodiscard]] GLenum checkFramebufferStatus(GLenum target);
    void framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget, WebGLRenderbuffer* renderbuffer);
    void framebufferRenderbufferName(GLenum target, GLenum attachment, GLenum renderbufferTarget, GLuint renderbuffer);
    void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, WebGLTexture* texture, GLint level);
    [[nodiscard]] GLint getRenderbufferParameter(GLenum target, GLenum pname);
    void renderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height);

    // Fixed-function state.
    void blendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    void blendEquation(GLenum mode);
    void blendEquationSeparate(GLenum modeRGB, GLenum modeAlpha);
    void blendFunc(GLenum sfactor, GLenum dfactor);
    void blendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha);
    void clearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    void clearDepth(GLfloat depth);
    void clearStencil(GLint stencil);
    void colorMask(bool red, bool green, bool blue, bool alpha);
    void cullFace(GLenum mode);
    void depthFunc(GLenum func);
    void depthMask(bool flag);
    void depthRange(GLfloat zNear, GLfloat zFar);
    void disable(GLenum cap);
    void enable(GLenum cap);
    void frontFace(GLenum mode);
    void hint(GLenum target, GLenum mode);
    [[nodiscard]] bool isEnabled(GLenum cap);
    void lineWidth(GLfloat width);
    void pixelStorei(GLenum pname, GLint param);
    void polygonOffset(GLfloat factor, GLfloat units);
    void sampleCoverage(GLfloat value, bool invert);
    void scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void stencilFunc(GLenum func, GLint ref, GLuint mask);
    void stencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask);
    void stencilMask(GLuint mask);
    void stencilMaskSeparate(GLenum face, GLuint mask);
    void stencilOp(GLenum fail, GLenum zfail, GLenum zpass);
    void stencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass);
    void viewport(GLint x, GLint y, GLsizei width, GLsizei height);

    // Drawing. The draws are checked against the program in use and the
    // recorded buffers first.
    void clear(GLbitfield mask);
    void drawArrays(GLenum mode, GLint first, GLsizei count);
    void drawElements(GLenum mode, GLsizei count, GLenum type, int64_t offset);
    void finish();
    void flush();

    // Shaders and programs.
    void attachShader(WebGLProgram* program, WebGLShader* shader);
    void bindAttribLocation(WebGLProgram* program, GLuint index, const std::string& name);
    void compileShader(WebGLShader* shader);
    void detachShader(WebGLProgram* program, WebGLShader* shader);
    [[nodiscard]] WebGLActiveInfo getActiveAttrib(WebGLProgram* program, GLuint index);
    [[nodiscard]] WebGLActiveInfo getActiveUniform(WebGLProgram* program, GLuint index);
    [[nodiscard]] GLint getAttribLocation(WebGLProgram* program, const std::string& name);
    [[nodiscard]] std::string getProgramInfoLog(WebGLProgram* program);
    [[nodiscard]] GLint getProgramParameter(WebGLProgram* program, GLenum pname);
    [[nodiscard]] std::string getShaderInfoLog(WebGLShader* shader);
    [[nodiscard]] GLint getShaderParameter(WebGLShader* shader, GLenum pname);
    [[nodiscard]] WebGLShaderPrecisionFormat getShaderPrecisionFormat(GLenum shaderType, GLenum precisionType);
    [[nodiscard]] std::string getShaderSource(WebGLShader* shader) const;
    // The raw GL location (-1 when absent); the script function adds 1.
    [[nodiscard]] GLint getUniformLocationRaw(WebGLProgram* program, const std::string& name);
    void linkProgram(WebGLProgram* program);
    void shaderSource(WebGLShader* shader, const std::string& source);
    void validateProgram(WebGLProgram* program);

    // Uniforms, at raw GL locations. The array forms pass count = values / N
    // (rounded down).
    void uniform1f(GLint location, GLfloat x);
    void uniform2f(GLint location, GLfloat x, GLfloat y);
    void uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z);
    void uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
    void uniform1i(GLint location, GLint x);
    void uniform2i(GLint location, GLint x, GLint y);
    void uniform3i(GLint location, GLint x, GLint y, GLint z);
    void uniform4i(GLint location, GLint x, GLint y, GLint z, GLint w);
    void uniform1fv(GLint location, std::span<const GLfloat> values);
    void uniform2fv(GLint location, std::span<const GLfloat> values);
    void uniform3fv(GLint location, std::span<const GLfloat> values);
    void uniform4fv(GLint location, std::span<const GLfloat> values);
    void uniform1iv(GLint location, std::span<const GLint> values);
    void uniform2iv(GLint location, std::span<const GLint> values);
    void uniform3iv(GLint location, std::span<const GLint> values);
    void uniform4iv(GLint location, std::span<const GLint> values);
    void uniformMatrix2fv(GLint location, bool transpose, std::span<const GLfloat> values);
    void uniformMatrix3fv(GLint location, bool transpose, std::span<const GLfloat> values);
    void uniformMatrix4fv(GLint location, bool transpose, std::span<const GLfloat> values);

    // Vertex attributes. The array forms do nothing with fewer than N values.
    void disableVertexAttribArray(GLuint index);
    void enableVertexAttribArray(GLuint index);
    [[nodiscard]] int64_t getVertexAttribOffset(GLuint index, GLenum pname);
    void vertexAttrib1f(GLuint index, GLfloat x);
    void vertexAttrib2f(GLuint index, GLfloat x, GLfloat y);
    void vertexAttrib3f(GLuint index, GLfloat x, GLfloat y, GLfloat z);
    void vertexAttrib4f(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
    void vertexAttrib1fv(GLuint index, std::span<const GLfloat> values);
    void vertexAttrib2fv(GLuint index, std::span<const GLfloat> values);
    void vertexAttrib3fv(GLuint index, std::span<const GLfloat> values);
    void vertexAttrib4fv(GLuint index, std::span<const GLfloat> values);
    void vertexAttribPointer(GLuint index, GLint size, GLenum type, bool normalized, GLsizei stride, int64_t offset);

    // Textures.
    void copyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
        GLsizei height, GLint border);
    void copyTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei width,
        GLsizei height);
    void generateMipmap(GLenum target);
    [[nodiscard]] GLint getTexParameter(GLenum target, GLenum pname);
    void texParameterf(GLenum target, GLenum pname, GLfloat param);
    void texParameteri(GLenum target, GLenum pname, GLint param);

    // Pixel transfers (WebGLRenderingContextPixels.cpp). The texImage2D and
    // texSubImage2D script functions reach the forms by their argument count.
    void texImage2DPixels(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
        GLenum format, GLenum type, const WebGLArrayView& pixels);
    void texSubImage2DPixels(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLsizei width, GLsizei height,
        GLenum format, GLenum type, const WebGLArrayView& pixels);
    void texImage2DImage(GLenum target, GLint level, GLint internalFormat, GLenum format, GLenum type, Image* image);
    void texSubImage2DImage(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLenum format, GLenum type,
        Image* image);
    void texImage2DCanvas(GLenum target, GLint level, GLint internalFormat, GLenum format, GLenum type,
        HTMLCanvasElement* canvas);
    void texSubImage2DCanvas(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLenum format, GLenum type,
        HTMLCanvasElement* canvas);
    // glTexImage2D with the texture-size warning; `data` may be null.
    void texImage2DRaw(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
        GLenum format, GLenum type, const void* data);
    void compressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height,
        GLint border, const WebGLArrayView& data);
    void compressedTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLsizei width,
        GLsizei height, GLenum format, const WebGLArrayView& data);
    // Reads into the view after checking its element kind and size.
    void readPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
        const WebGLArrayView& destination);
    // The display-list renderer's read-back: `destination` holds `byteLength`
    // bytes of elements of `elementSize` bytes; null is refused.
    void readPixelsChecked(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
        void* destination, uint64_t byteLength, int32_t elementSize);
    // The extension object of the name (a new one per call), or null (logged).
    [[nodiscard]] ObjectRef<WebGLExtensionObject> getExtension(const std::string& name);
    // The supported WebGL names in detection order.
    [[nodiscard]] std::vector<std::string> getSupportedExtensions();
    // Writes the rectangle to a new temporary PNG or JPEG (quality 1..100)
    // scaled to destWidth × destHeight; the scripts' path, or "" when refused.
    [[nodiscard]] std::string toTempFilePathSync(GLint x, GLint y, GLsizei width, GLsizei height, GLsizei destWidth,
        GLsizei destHeight, bool jpeg, int32_t jpegQuality);

    // Queries.
    [[nodiscard]] WebGLParameter getParameter(GLenum pname);

    // State for the pixel transfers and the tests.
    GLContext* glContext() const { return m_glContext; }
    bool isOnRootGLContext() const;
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t maxTextureSize() const { return m_maxTextureSize; }
    bool unpackFlipY() const { return m_unpackFlipY; }
    bool unpackPremultiplyAlpha() const { return m_unpackPremultiplyAlpha; }
    WebGLTexture* colorTexture() const { return m_colorTexture.get(); }
    // The runtime's texture cache, or null.
    ImageCache* imageCache() const;
    // Whether the bound framebuffer is the screen's: a root GL context with
    // its default framebuffer bound in the state cache.
    bool drawsToScreen() const;
    // A rectangle in design pixels in view pixels when drawsToScreen(),
    // else unchanged.
    GLRect mapToTarget(const GLRect& rect) const;

private:
    // makeCurrent, then whether there is a GL context to call.
    [[nodiscard]] bool ready();
    // Whether a sub-image rectangle lies inside the level of the texture
    // bound to `target` (see TextureLevelSizes); otherwise refuses the call
    // with INVALID_VALUE, logged under `call`.
    [[nodiscard]] bool checkSubImageRect(const char* call, GLenum target, GLint level, GLint xOffset, GLint yOffset,
        int64_t width, int64_t height);
    // Whether a copy's source rectangle, as it reaches GL, can be clipped
    // without overflow; otherwise refuses the call with INVALID_VALUE.
    [[nodiscard]] bool checkCopySource(const char* call, const GLRect& source);
    void initForGLContext();
    void createColorTexture();
    void allocateColorTexture();
    void detachGLContext();
    // Hands the colour texture to the screen for the next present and marks
    // the drawing buffer to be cleared before its next use.
    void giveScreenPicture();
    // Gives the child GL context depth and stencil storage of the drawing
    // size, as the attributes ask for them.
    void allocateDepthStencil();
    // Marks a frame to present when the draw goes to a default framebuffer
    // that reaches the screen; clears a handed-over picture first.
    void noteDrawToDefaultFramebuffer();
    // Where the default framebuffer is bound and its picture was handed
    // over since it was last used, clears its colour, depth and stencil,
    // keeping every clear value, mask and the scissor test as the page set
    // them. Called before anything draws into or reads the drawing buffer.
    void clearHandedOverPicture();
    GLStateCache& stateCache() const;
    // The name the state cache records for ARRAY_BUFFER or
    // ELEMENT_ARRAY_BUFFER; 0 for other targets.
    GLuint boundBufferName(GLenum target) const;
    void recordBufferData(GLenum target, int64_t size, const void* data, GLenum usage);
    // Whether the bound framebuffer is one of the script's.
    bool framebufferTakesAttachments() const;
    // Reads which attribute locations a just linked program uses.
    void recordActiveAttributes(WebGLProgram& program);
    WebGLActiveInfo readActiveInfo(GLuint program, GLuint index, GLenum maxLengthName);
    // Whether `holds` is true of every enabled attribute the next draw
    // reads. Asked at every draw: nothing is allocated.
    template <typename Predicate>
    bool everyAttributeRead(Predicate holds) const;
    // Refuses a draw with no program in use, or one that reads an enabled
    // attribute that has no buffer.
    bool checkProgramAndAttributeBuffers(const char* call);
    bool checkDrawArrays(GLint first, GLsizei count);
    bool checkDrawElements(GLsizei count, GLenum type, int64_t offset);
    // Refuses (logged, recorded) a 2D-canvas upload whose format, internal
    // format and type do not go together.
    bool checkCanvasUpload(const char* call, GLenum internalFormat, GLenum format, GLenum type);
    // The 2D canvas's picture as the unpack flags ask for it, in `format`
    // and `type`; nothing when it cannot be read.
    std::optional<DecodedImage> readCanvas2d(CanvasRenderingContext2D& source, const HTMLCanvasElement& canvas,
        GLenum format, GLenum type);

    std::array<GLint, 2> m_maxViewportDims {};
    int32_t m_maxTextureSize = 0;
    bool m_unpackPremultiplyAlpha = false;
    GLContext* m_glContext = nullptr;
    // Set when m_glContext is a child made for this context.
    std::unique_ptr<GLContext> m_ownedGLContext;
    int32_t m_attributes = 0;
    GLuint m_defaultFramebuffer = 0;
    bool m_unpackFlipY = false;
    int32_t m_width = 1;
    int32_t m_height = 1;
    ObjectRef<WebGLTexture> m_colorTexture;
    // Set by handOverPicture: the drawing buffer's picture is the screen's
    // now, and the next use starts from a cleared buffer.
    bool m_clearBeforeUse = false;
    // Whether anything was drawn into the drawing buffer yet.
    bool m_hasPicture = false;
    // The last copy textureObject made of the drawing buffer, valid until
    // the drawing buffer changes (a draw or clear into it, a handed-over
    // picture cleared, new storage).
    ObjectRef<WebGLTexture> m_pictureCopy;
    bool m_pictureCopyValid = false;
    // The error of the first refused call not yet read by getError.
    GLenum m_refusedError = GL_NO_ERROR;
};

} // namespace ostrel
