#include "engine/render/webgl/GLBatch.h"

#include "engine/base/Log.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/webgl/BatchObject.h"
#include "engine/render/webgl/BatchTarget.h"
#include "engine/render/webgl/GLBatchStream.h"
#include "engine/render/webgl/WebGLRenderingContext.h"
#include "engine/script/ScriptValue.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace ostrel {

namespace {

using glbatch::Stream;

// Runs one command whose words lie inside the stream.
void runCommand(Stream& stream, uint32_t opcode)
{
    if (opcode == GLBatch::kSelectTarget) {
        // A tid that names no live target leaves none selected, so later
        // streams without a selection are refused rather than run on a
        // context that may be gone.
        BatchTarget* target = stream.batch.findTarget(stream.word(1));
        stream.batch.setCurrentTarget(target);
        stream.select(target);
        return;
    }
    // 4002 and the two copies to the current texture (3009, 3010) have no
    // effect in this engine; they are read and passed over.
    if (opcode == 4002 || opcode == 3009 || opcode == 3010)
        return;
    if (glbatch::isWebGLCommand(opcode)) {
        if (stream.webgl)
            glbatch::runWebGLCommand(stream, opcode);
        else
            stream.reportLost();
    } else if (stream.context2d) {
        glbatch::run2dCommand(stream, opcode);
    } else {
        stream.reportLost();
    }
}

} // namespace

GLBatch::~GLBatch() = default;

void GLBatch::flushCmd(const uint8_t* bytes, uint64_t byteLength, int64_t count)
{
    const uint64_t bufferWords = bytes ? byteLength / 4 : 0;
    // Nothing to read at all: not even the first word that decides below.
    if (bufferWords == 0)
        return;
    uint32_t first;
    std::memcpy(&first, bytes, sizeof first);
    if (!m_currentTarget && first != kSelectTarget) {
        logMessage(kLogError, "glbatch: gl context is lost");
        return;
    }
    if (count < 1)
        return;
    // A resize command may ask the writer to flush from inside the stream;
    // the writer's words then wait for the next flush (see flushWriter).
    const bool wasRunning = std::exchange(m_running, true);
    runStream(bytes, std::min(static_cast<uint64_t>(count), bufferWords));
    m_running = wasRunning;
}

void GLBatch::runStream(const uint8_t* bytes, uint64_t count)
{
    Stream stream(*this);
    stream.bytes = bytes;
    stream.count = count;
    stream.select(m_currentTarget);
    while (stream.position < stream.count) {
        const uint32_t opcode = stream.word(0);
        const uint64_t words = glbatch::commandWords(stream, opcode);
        if (words == glbatch::kUnknown) {
            logMessage(kLogDebug, "glbatch unknown command: %u", opcode);
            return;
        }
        if (words == glbatch::kTruncated || words > stream.count - stream.position) {
            logMessage(kLogError, "glbatch: truncated command %u", opcode);
            return;
        }
        runCommand(stream, opcode);
        stream.position += words;
    }
}

std::vector<ObjectRef<BatchObject>> GLBatch::createBatchObjects(int32_t count)
{
    std::vector<ObjectRef<BatchObject>> objects;
    if (count < 1 || count > kMaxObjectsPerCall)
        return objects;
    objects.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto object = ObjectRef<BatchObject>::adopt(new BatchObject(*this));
        if (!object->registerId())
            logMessage(kLogError, "glbatch: batch object table is full");
        objects.push_back(std::move(object));
    }
    return objects;
}

int32_t GLBatch::getContextBatchId(RenderingContext& context)
{
    WebGLRenderingContext* webgl = nullptr;
    CanvasRenderingContext2D* context2d = nullptr;
    if (context.kind() == RenderingContextKind::kWebGL)
        webgl = static_cast<WebGLRenderingContext*>(&context);
    else
        context2d = static_cast<CanvasRenderingContext2D*>(&context);
    // This GLBatch's previous target for the context goes first: it points
    // at this context, and the stream must not find it once the context is
    // gone. Targets of other GLBatches stay: the context serves each of them.
    context.setBatchTarget(this, nullptr);
    auto target = std::make_unique<BatchTarget>(*this, webgl, context2d);
    if (!target->registerId())
        return -1;
    const int32_t id = target->id();
    context.setBatchTarget(this, std::move(target));
    return id;
}

void GLBatch::bindBuffer(int32_t tid, GLenum target, BatchObject* buffer)
{
    BatchTarget* batchTarget = findTarget(static_cast<uint32_t>(tid));
    if (!batchTarget || !batchTarget->webgl()) {
        logMessage(kLogError, "get context failed: context lost");
        return;
    }
    // The WebGL operation makes its context current (attaching a GL context
    // when it has none) before it binds.
    WebGLBuffer* object = buffer ? buffer->webglObjectAs<WebGLBuffer>(BatchObjectKind::kBuffer) : nullptr;
    batchTarget->webgl()->bindBuffer(target, object);
}

BatchObject* GLBatch::holderOf(const ScriptObject* webglObject) const
{
    const auto found = m_holders.find(webglObject);
    return found != m_holders.end() ? found->second : nullptr;
}

void GLBatch::setHolder(const ScriptObject* webglObject, BatchObject* holder)
{
    if (webglObject)
        m_holders[webglObject] = holder;
}

void GLBatch::clearHolder(const ScriptObject* webglObject, const BatchObject* holder)
{
    const auto found = m_holders.find(webglObject);
    if (found != m_holders.end() && found->second == holder)
        m_holders.erase(found);
}

void GLBatch::flushWriter()
{
    if (!scriptObject() || m_running)
        return;
    // Kept alive across the script call.
    ObjectRef<GLBatch> self(this);
    (void)callMethod(ScriptValueType::Undefined, "onCanvasResize", 0, nullptr);
}

BatchObject* GLBatch::findObject(uint32_t oid) const
{
    if (oid == 0 || oid > INT32_MAX)
        return nullptr;
    return static_cast<BatchObject*>(m_objects.lookup(static_cast<int>(oid)));
}

BatchTarget* GLBatch::findTarget(uint32_t tid) const
{
    if (tid == 0 || tid > INT32_MAX)
        return nullptr;
    return static_cast<BatchTarget*>(m_targets.lookup(static_cast<int>(tid)));
}

void GLBatch::removeTarget(BatchTarget* target, int id)
{
    if (m_currentTarget == target)
        m_currentTarget = nullptr;
    m_targets.remove(id);
}

} // namespace ostrel
