// Clearing and drawing. A draw needs a program in use. Before it reaches GL,
// every attribute it reads is checked against the bytes recorded for its
// buffer, and indices against the element buffer's copy, so that no draw
// makes GL read past a buffer's end (or read an offset without a buffer as
// an address), whether or not the driver offers robust access.

#include "engine/render/webgl/WebGLRenderingContext.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/image/ImageCache.h"
#include "engine/render/webgl/WebGLBufferRecords.h"
#include "engine/render/webgl/WebGLError.h"

#include <algorithm>

namespace ostrel {

namespace {

uint64_t componentBytes(GLenum type)
{
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    default:
        return 4;
    }
}

// Whether reading vertex `last` of the attribute stays within its buffer:
// offset + last × stride + size × component bytes, in 64 bits (every term
// is below 2^63, and the sum is compared without overflowing).
bool attributeReaches(const VertexAttribRecord& record, uint64_t last)
{
    const uint64_t bufferSize = WebGLBufferRecords::byteSize(record.buffer);
    const uint64_t element = static_cast<uint64_t>(std::max(record.size, 0)) * componentBytes(record.type);
    const uint64_t stride = record.stride > 0 ? static_cast<uint64_t>(record.stride) : element;
    const uint64_t end = last * stride + element;
    return record.offset <= bufferSize && end <= bufferSize - record.offset;
}

} // namespace

template <typename Predicate>
bool WebGLRenderingContext::everyAttributeRead(Predicate holds) const
{
    const std::vector<VertexAttribRecord>& records = stateCache().vertexAttribs;
    const WebGLProgram* program = m_currentProgram.get();
    // The attributes of the program in use, when its link was seen; every
    // enabled one otherwise.
    if (program && program->name() == stateCache().program && program->activeAttributes()) {
        for (GLuint location : *program->activeAttributes()) {
            if (location < records.size() && records[location].enabled && !holds(records[location]))
                return false;
        }
        return true;
    }
    for (const VertexAttribRecord& record : records) {
        if (record.enabled && !holds(record))
            return false;
    }
    return true;
}

bool WebGLRenderingContext::checkProgramAndAttributeBuffers(const char* call)
{
    // GL's own record says what is in use: a program deleted while in use
    // stays in use until another replaces it, as in a standard context.
    if (stateCache().program == 0) {
        refuse(call, WebGLErrorCode::kInvalidOperation, "no program in use");
        return false;
    }
    if (everyAttributeRead([](const VertexAttribRecord& record) { return record.buffer != 0; }))
        return true;
    refuse(call, WebGLErrorCode::kInvalidOperation, "attribute without buffer");
    return false;
}

bool WebGLRenderingContext::checkDrawArrays(GLint first, GLsizei count)
{
    if (!checkProgramAndAttributeBuffers("drawArrays"))
        return false;
    // GL refuses negative values itself; nothing is read for none.
    if (first < 0 || count <= 0)
        return true;
    const uint64_t last = static_cast<uint64_t>(first) + static_cast<uint64_t>(count) - 1;
    if (everyAttributeRead([last](const VertexAttribRecord& record) { return attributeReaches(record, last); }))
        return true;
    refuse("drawArrays", WebGLErrorCode::kInvalidOperation, "vertex range out of buffer");
    return false;
}

bool WebGLRenderingContext::checkDrawElements(GLsizei count, GLenum type, int64_t offset)
{
    const GLuint elements = stateCache().elementArrayBuffer;
    if (elements == 0) {
        refuse("drawElements", WebGLErrorCode::kInvalidOperation, "no element array buffer bound");
        return false;
    }
    if (!checkProgramAndAttributeBuffers("drawElements"))
        return false;
    if (count <= 0 || (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT))
        return true;
    const std::optional<uint32_t> largest = WebGLBufferRecords::largestIndex(elements, type, offset, count);
    const bool inside = largest
        && everyAttributeRead([last = *largest](const VertexAttribRecord& record) { return attributeReaches(record, last); });
    if (!inside)
        refuse("drawElements", WebGLErrorCode::kInvalidOperation, "index range out of buffer");
    return inside;
}

void WebGLRenderingContext::clear(GLbitfield mask)
{
    if (!ready())
        return;
    noteDrawToDefaultFramebuffer();
    cachedClear(mask);
}

void WebGLRenderingContext::drawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (!ready() || !checkDrawArrays(first, count))
        return;
    noteDrawToDefaultFramebuffer();
    cachedDrawArrays(mode, first, count);
}

void WebGLRenderingContext::drawElements(GLenum mode, GLsizei count, GLenum type, int64_t offset)
{
    if (!ready() || !checkDrawElements(count, type, offset))
        return;
    if (ImageCache* cache = imageCache())
        cache->markDrawn();
    noteDrawToDefaultFramebuffer();
    cachedDrawElements(mode, count, type, reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
}

} // namespace ostrel
