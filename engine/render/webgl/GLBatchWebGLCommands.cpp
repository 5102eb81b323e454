// The WebGL commands of the batch stream: each one calls the
// WebGLRenderingContext operation of its name, as the script function of that
// name does, with the batch objects looked up by the stream's rules.

#include "engine/base/Log.h"
#include "engine/render/image/ImageSystem.h"
#include "engine/render/webgl/BatchObject.h"
#include "engine/render/webgl/GLBatchStream.h"

#include <array>

namespace ostrel::glbatch {

namespace {

using Kind = BatchObjectKind;
using Context = WebGLRenderingContext;

// "need": the object of the id must exist and hold a WebGL object of the
// kind; otherwise the command is skipped with a logged reason.
template <class T>
T* need(Stream& s, uint64_t k, Kind kind)
{
    // Word k holds a batch id, not a GL name. Null comes back for both failures and the log text
    // tells them apart, so callers only test the pointer and must not log again.
    BatchObject* object = s.batch.findObject(s.word(k));
    if (!object) {
        logMessage(kLogError, "glbatch: batch object is lost");
        return nullptr;
    }
    T* webglObject = object->webglObjectAs<T>(kind);
    if (!webglObject)
        logMessage(kLogError, "glbatch: webgl object is lost");
    return webglObject;
}

// "bind": as need, but id 0 binds nothing.
template <class T>
void bind(Stream& s, Kind kind, void (Context::*op)(GLenum, T*))
{
    // Tested before the lookup, so that unbinding neither searches for a batch object nor logs one
    // as lost. Word 1 is the bind target in both calls.
    if (s.word(2) == 0) {
        (s.webgl->*op)(s.word(1), nullptr);
        // Without this return the id 0 would go on to need and be looked up like any other.
        return;
    }
    if (T* object = need<T>(s, 2, kind))
        (s.webgl->*op)(s.word(1), object);
}

// "delete": a missing object or one of another kind is passed over quietly;
// the WebGL object stays attached to its batch object after the delete.
template <class T>
void remove(Stream& s, Kind kind, void (Context::*op)(T*))
{
    // Looked up directly and not through need, because need would log the misses that a delete
    // passes over.
    BatchObject* object = s.batch.findObject(s.word(1));
    // As the object stays attached, a second delete of the same id finds it again and hands it to
    // the context once more.
    if (T* webglObject = object ? object->webglObjectAs<T>(kind) : nullptr)
        (s.webgl->*op)(webglObject);
}

// "create": the batch object takes the new WebGL object and the kind.
template <class T, class Make>
void createWith(Stream& s, Kind kind, Make make)
{
    // The batch object is found before make runs, so a lost id creates no WebGL object that
    // nothing would own.
    BatchObject* object = s.batch.findObject(s.word(1));
    if (!object) {
        logMessage(kLogError, "glbatch: batch object is lost");
        return;
    }
    // Holds the new object until setObject has been given a reference of its own; the raw pointer
    // from get() alone would not keep it alive.
    ObjectRef<T> made = make();
    object->setObject(kind, ObjectRef<ScriptObject>(made.get()));
}

// Serves the create operations that take no argument. The lambda captures s by reference, which
// holds because createWith calls it before returning.
template <class T>
void create(Stream& s, Kind kind, ObjectRef<T> (Context::*op)())
{
    createWith<T>(s, kind, [&s, op] { return (s.webgl->*op)(); });
}

// Has its own function because createShader needs an argument: word 1 is the batch id and word 2
// the shader type, which is why this command has 3 words and the other creates have 2.
void createShader(Stream& s)
{
    createWith<WebGLShader>(s, Kind::kShader, [&s] { return s.webgl->createShader(s.word(2)); });
}

// "use": a missing object is lost; one of another kind unbinds the program.
void useProgram(Stream& s)
{
    // Does not use need, since the two failures differ here: a missing batch object leaves the
    // current program in place, while an object of another kind leads to a call with null.
    BatchObject* object = s.batch.findObject(s.word(1));
    if (!object) {
        logMessage(kLogError, "glbatch: batch object is lost");
        return;
    }
    s.webgl->useProgram(object->webglObjectAs<WebGLProgram>(Kind::kProgram));
}

// The operation is a template argument, so one body serves linkProgram and validateProgram. A
// program that cannot be found has been logged by need, and the call is skipped.
template <void (Context::*op)(WebGLProgram*)>
void withProgram(Stream& s)
{
    if (WebGLProgram* program = need<WebGLProgram>(s, 1, Kind::kProgram))
        (s.webgl->*op)(program);
}

// Serves attachShader and detachShader. The program is resolved first and a failure returns at
// once, so a command with both ids lost logs one reason, not two.
template <void (Context::*op)(WebGLProgram*, WebGLShader*)>
void withProgramAndShader(Stream& s)
{
    WebGLProgram* program = need<WebGLProgram>(s, 1, Kind::kProgram);
    if (!program)
        return;
    if (WebGLShader* shader = need<WebGLShader>(s, 2, Kind::kShader))
        (s.webgl->*op)(program, shader);
}

// Written out and not made a template like withProgram, as it is the one command here that takes a
// shader alone.
void compileShader(Stream& s)
{
    if (WebGLShader* shader = need<WebGLShader>(s, 1, Kind::kShader))
        s.webgl->compileShader(shader);
}

// The name starts at word 3 and runs to its NUL. commandWords measures this command with the same
// fixed part of 3 words, so the two numbers must change together.
void bindAttribLocation(Stream& s)
{
    if (WebGLProgram* program = need<WebGLProgram>(s, 1, Kind::kProgram))
        s.webgl->bindAttribLocation(program, s.word(2), s.text(3));
}

// Word 4 is a batch id while words 1 to 3 are GL enums passed on as they are. If the id yields no
// renderbuffer the call is skipped, which leaves the attachment as it was.
void framebufferRenderbuffer(Stream& s)
{
    if (auto* renderbuffer = need<WebGLRenderbuffer>(s, 4, Kind::kRenderbuffer))
        s.webgl->framebufferRenderbuffer(s.word(1), s.word(2), s.word(3), renderbuffer);
}

// Skips the call in the same way when word 4 yields no texture. Word 5, the mip level, is read as
// signed.
void framebufferTexture2D(Stream& s)
{
    if (auto* texture = need<WebGLTexture>(s, 4, Kind::kTexture))
        s.webgl->framebufferTexture2D(s.word(1), s.word(2), s.word(3), texture, s.integer(5));
}

// Image ids are looked up in the image system and not among the batch objects. Null stands both
// for no current system and for an unknown id; nothing is logged, and the callers pass the null on
// to the context.
Image* imageAt(const Stream& s, uint64_t k)
{
    ImageSystem* images = currentImageSystem();
    return images ? images->find(s.word(k)) : nullptr;
}

// uniform{N}{f,fv,i,iv}: opcode 59 + 4 (N - 1) + variant.
void uniform(Stream& s, uint32_t opcode)
{
    // Opcode 69 is 10 past the base: 10 / 4 + 1 gives n = 3 and 10 % 4 gives variant 2, which is
    // uniform3i.
    const uint32_t n = (opcode - 59) / 4 + 1;
    const uint32_t variant = (opcode - 59) % 4;
    // Read as signed because GL uses -1 for a uniform that the program does not have.
    const GLint location = s.integer(1);
    std::array<GLfloat, 4> f {};
    std::array<GLint, 4> i {};
    // The same words are read both as float bits and as integers, and the switch uses only the
    // array that fits the variant. The bound n matters: the command has 2 + n words, so reading
    // four values each time could run past its end.
    for (uint32_t c = 0; c < n; ++c) {
        f[c] = s.real(2 + c);
        i[c] = s.integer(2 + c);
    }
    Context& gl = *s.webgl;
    // Variants 0 to 3 start at 1, 5, 9 and 13, so each pair has its own number. For opcode 69 this
    // is 2 * 4 + 3 = 11. The default is reached by 16 alone, the four-value iv form.
    switch (variant * 4 + n) {
    case 1: gl.uniform1f(location, f[0]); break;
    case 2: gl.uniform2f(location, f[0], f[1]); break;
    case 3: gl.uniform3f(location, f[0], f[1], f[2]); break;
    case 4: gl.uniform4f(location, f[0], f[1], f[2], f[3]); break;
    case 5: gl.uniform1fv(location, std::span(f.data(), 1)); break;
    case 6: gl.uniform2fv(location, std::span(f.data(), 2)); break;
    case 7: gl.uniform3fv(location, std::span(f.data(), 3)); break;
    case 8: gl.uniform4fv(location, std::span(f.data(), 4)); break;
    case 9: gl.uniform1i(location, i[0]); break;
    case 10: gl.uniform2i(location, i[0], i[1]); break;
    case 11: gl.uniform3i(location, i[0], i[1], i[2]); break;
    case 12: gl.uniform4i(location, i[0], i[1], i[2], i[3]); break;
    case 13: gl.uniform1iv(location, std::span(i.data(), 1)); break;
    case 14: gl.uniform2iv(location, std::span(i.data(), 2)); break;
    case 15: gl.uniform3iv(location, std::span(i.data(), 3)); break;
    default: gl.uniform4iv(location, std::span(i.data(), 4)); break;
    }
}

// Word 1 is the location, word 2 the transpose flag, and the values start at word 3. That gives 3
// + 4 = 7, 3 + 9 = 12 and 3 + 16 = 19 words, the lengths the table holds for 75, 76 and 77.
void uniformMatrix(Stream& s, uint32_t opcode)
{
    std::array<GLfloat, 16> values {};
    const uint32_t count = opcode == 75 ? 4 : opcode == 76 ? 9 : 16;
    for (uint32_t c = 0; c < count; ++c)
        values[c] = s.real(3 + c);
    // Cut to count, so the context sees exactly one matrix and not the unused zeros at the end of
    // the array.
    const std::span<const GLfloat> span(values.data(), count);
    if (opcode == 75)
        s.webgl->uniformMatrix2fv(s.integer(1), s.flag(2), span);
    else if (opcode == 76)
        s.webgl->uniformMatrix3fv(s.integer(1), s.flag(2), span);
    else
        s.webgl->uniformMatrix4fv(s.integer(1), s.flag(2), span);
}

// vertexAttrib{N}{f,fv}: opcode 80 + 2 (N - 1) + variant.
void vertexAttrib(Stream& s, uint32_t opcode)
{
    // Opcode 85 is 5 past the base: 5 / 2 + 1 gives n = 3, and the odd remainder picks the array
    // form, vertexAttrib3fv.
    const uint32_t n = (opcode - 80) / 2 + 1;
    const bool array = (opcode - 80) % 2 == 1;
    const GLuint index = s.word(1);
    std::array<GLfloat, 4> v {};
    for (uint32_t c = 0; c < n; ++c)
        v[c] = s.real(2 + c);
    Context& gl = *s.webgl;
    // The array forms share one signature and can be picked from a table by n - 1. The scalar
    // forms differ in their number of arguments, so they need the branches below.
    if (array) {
        void (Context::*ops[])(GLuint, std::span<const GLfloat>)
            = { &Context::vertexAttrib1fv, &Context::vertexAttrib2fv, &Context::vertexAttrib3fv, &Context::vertexAttrib4fv };
        (gl.*ops[n - 1])(index, std::span<const GLfloat>(v.data(), n));
    } else if (n == 1) {
        gl.vertexAttrib1f(index, v[0]);
    } else if (n == 2) {
        gl.vertexAttrib2f(index, v[0], v[1]);
    } else if (n == 3) {
        gl.vertexAttrib3f(index, v[0], v[1], v[2]);
    } else {
        gl.vertexAttrib4f(index, v[0], v[1], v[2], v[3]);
    }
}

// The objects: binds, deletes, creates and the shader and program calls.
bool runObjectCommand(Stream& s, uint32_t opcode)
{
    // True means that the opcode belongs to this group, not that the call was made: a command
    // skipped for a lost object returns true as well. The return value only stops runWebGLCommand
    // from trying the next group.
    switch (opcode) {
    case 2: withProgramAndShader<&Context::attachShader>(s); return true;
    case 3: bind<WebGLBuffer>(s, Kind::kBuffer, &Context::bindBuffer); return true;
    case 4: bind<WebGLFramebuffer>(s, Kind::kFramebuffer, &Context::bindFramebuffer); return true;
    case 5: bind<WebGLRenderbuffer>(s, Kind::kRenderbuffer, &Context::bindRenderbuffer); return true;
    case 6: bind<WebGLTexture>(s, Kind::kTexture, &Context::bindTexture); return true;
    case 17: compileShader(s); return true;
    case 21: remove<WebGLBuffer>(s, Kind::kBuffer, &Context::deleteBuffer); return true;
    case 22: remove<WebGLFramebuffer>(s, Kind::kFramebuffer, &Context::deleteFramebuffer); return true;
    case 23: remove<WebGLProgram>(s, Kind::kProgram, &Context::deleteProgram); return true;
    case 24: remove<WebGLRenderbuffer>(s, Kind::kRenderbuffer, &Context::deleteRenderbuffer); return true;
    case 25: remove<WebGLShader>(s, Kind::kShader, &Context::deleteShader); return true;
    case 26: remove<WebGLTexture>(s, Kind::kTexture, &Context::deleteTexture); return true;
    case 30: withProgramAndShader<&Context::detachShader>(s); return true;
    case 39: framebufferRenderbuffer(s); return true;
    case 40: framebufferTexture2D(s); return true;
    case 45: withProgram<&Context::linkProgram>(s); return true;
    case 78: useProgram(s); return true;
    case 79: withProgram<&Context::validateProgram>(s); return true;
    // The kind stored by a create is the one that later binds, uses and deletes ask for. The type
    // and the kind in these cases must therefore agree with those in the cases above, or the
    // object would not be found again.
    case 90: create<WebGLBuffer>(s, Kind::kBuffer, &Context::createBuffer); return true;
    case 91: create<WebGLFramebuffer>(s, Kind::kFramebuffer, &Context::createFramebuffer); return true;
    case 92: create<WebGLProgram>(s, Kind::kProgram, &Context::createProgram); return true;
    case 93: create<WebGLRenderbuffer>(s, Kind::kRenderbuffer, &Context::createRenderbuffer); return true;
    case 94: createShader(s); return true;
    case 95: create<WebGLTexture>(s, Kind::kTexture, &Context::createTexture); return true;
    case 98: bindAttribLocation(s); return true;
    default: return false;
    }
}

// Fixed-function state.
bool runStateCommand(Stream& s, uint32_t opcode)
{
    // The dispatcher requires stream.webgl to be set, so it is dereferenced without a test.
    Context& gl = *s.webgl;
    // The accessor chosen for each argument carries its meaning: word for enums and bit masks,
    // integer for values that may be negative, real for floats. Changing one alters how the same
    // 32 bits are read.
    switch (opcode) {
    case 1: gl.activeTexture(s.word(1)); return true;
    case 7: gl.blendColor(s.real(1), s.real(2), s.real(3), s.real(4)); return true;
    case 8: gl.blendEquation(s.word(1)); return true;
    case 9: gl.blendEquationSeparate(s.word(1), s.word(2)); return true;
    case 10: gl.blendFunc(s.word(1), s.word(2)); return true;
    case 11: gl.blendFuncSeparate(s.word(1), s.word(2), s.word(3), s.word(4)); return true;
    case 13: gl.clearColor(s.real(1), s.real(2), s.real(3), s.real(4)); return true;
    case 14: gl.clearDepth(s.real(1)); return true;
    case 15: gl.clearStencil(s.integer(1)); return true;
    case 16: gl.colorMask(s.word(1) != 0, s.word(2) != 0, s.word(3) != 0, s.word(4) != 0); return true;
    case 20: gl.cullFace(s.word(1)); return true;
    case 27: gl.depthFunc(s.word(1)); return true;
    // Only the lowest byte counts, so a word of 0x100 turns depth writes off.
    case 28: gl.depthMask(s.flag(1)); return true;
    case 29: gl.depthRange(s.real(1), s.real(2)); return true;
    case 31: gl.disable(s.word(1)); return true;
    case 35: gl.enable(s.word(1)); return true;
    case 41: gl.frontFace(s.word(1)); return true;
    case 43: gl.hint(s.word(1), s.word(2)); return true;
    case 44: gl.lineWidth(s.real(1)); return true;
    case 46: gl.pixelStorei(s.word(1), s.integer(2)); return true;
    case 47: gl.polygonOffset(s.real(1), s.real(2)); return true;
    case 49: gl.sampleCoverage(s.real(1), s.flag(2)); return true;
    case 50: gl.scissor(s.integer(1), s.integer(2), s.integer(3), s.integer(4)); return true;
    // The reference value is signed, while the mask after it is read unsigned to keep all 32 bits.
    case 51: gl.stencilFunc(s.word(1), s.integer(2), s.word(3)); return true;
    case 52: gl.stencilFuncSeparate(s.word(1), s.word(2), s.integer(3), s.word(4)); return true;
    case 53: gl.stencilMask(s.word(1)); return true;
    case 54: gl.stencilMaskSeparate(s.word(1), s.word(2)); return true;
    case 55: gl.stencilOp(s.word(1), s.word(2), s.word(3)); return true;
    case 56: gl.stencilOpSeparate(s.word(1), s.word(2), s.word(3), s.word(4)); return true;
    case 89: gl.viewport(s.integer(1), s.integer(2), s.integer(3), s.integer(4)); return true;
    default: return false;
    }
}

// Drawing, vertex arrays, textures and the context's own size and screen.
bool runDrawCommand(Stream& s, uint32_t opcode)
{
    Context& gl = *s.webgl;
    switch (opcode) {
    case 12: gl.clear(s.word(1)); return true;
    case 18:
        // Word 3 is the internal format, an enum between signed arguments; in command 19 the same
        // position is an x offset and is read as signed.
        gl.copyTexImage2D(s.word(1), s.integer(2), s.word(3), s.integer(4), s.integer(5), s.integer(6), s.integer(7),
            s.integer(8));
        return true;
    case 19:
        gl.copyTexSubImage2D(s.word(1), s.integer(2), s.integer(3), s.integer(4), s.integer(5), s.integer(6),
            s.integer(7), s.integer(8));
        return true;
    case 32: gl.disableVertexAttribArray(s.word(1)); return true;
    case 33: gl.drawArrays(s.word(1), s.integer(2), s.integer(3)); return true;
    // Word 4 is a byte offset into the bound element buffer, read as unsigned.
    case 34: gl.drawElements(s.word(1), s.integer(2), s.word(3), s.word(4)); return true;
    case 36: gl.enableVertexAttribArray(s.word(1)); return true;
    case 42: gl.generateMipmap(s.word(1)); return true;
    case 48:
        // Only RENDERBUFFER has storage; any other target is read and ignored.
        if (s.word(1) == GL_RENDERBUFFER)
            gl.renderbufferStorage(s.word(1), s.word(2), s.integer(3), s.integer(4));
        return true;
    case 57: gl.texParameterf(s.word(1), s.word(2), s.real(3)); return true;
    case 58: gl.texParameteri(s.word(1), s.word(2), s.integer(3)); return true;
    case 88: gl.vertexAttribPointer(s.word(1), s.integer(2), s.word(3), s.flag(4), s.integer(5), s.word(6)); return true;
    // The last word is an image id, not pixel data, so the command keeps its fixed length whatever
    // the size of the image.
    case 96: gl.texImage2DImage(s.word(1), s.integer(2), s.integer(3), s.word(4), s.word(5), imageAt(s, 6)); return true;
    case 97:
        gl.texSubImage2DImage(s.word(1), s.integer(2), s.integer(3), s.integer(4), s.word(5), s.word(6), imageAt(s, 7));
        return true;
    // The 4000 commands act on the context's own drawing buffer; this one has no argument words.
    case 4003: gl.drawToDrawingBuffer(); return true;
    case 4004: gl.setWidth(s.integer(1)); return true;
    case 4005: gl.setHeight(s.integer(1)); return true;
    default: return false;
    }
}

} // namespace

void runWebGLCommand(Stream& stream, uint32_t opcode)
{
    // The ranges whose opcode encodes the variant are taken first, as their functions do
    // arithmetic on it and rely on these bounds. The remaining groups are tried in turn until one
    // claims the opcode. One that none claims, such as 37, has no effect.
    if (opcode >= 59 && opcode <= 74)
        uniform(stream, opcode);
    else if (opcode >= 75 && opcode <= 77)
        uniformMatrix(stream, opcode);
    else if (opcode >= 80 && opcode <= 87)
        vertexAttrib(stream, opcode);
    else if (!runObjectCommand(stream, opcode) && !runStateCommand(stream, opcode))
        (void)runDrawCommand(stream, opcode);
}

} // namespace ostrel::glbatch
