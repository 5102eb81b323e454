#pragma once

#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptRefs.h"

#include <cstdint>

namespace ostrel {

class GLBatch;

// The script class "BatchObject": no functions, and the refusing
// constructor (only GLBatch::nativeCreateBatchObj makes them).
extern const ScriptClass kBatchObjectClass;

// What a BatchObject holds. The numbers are part of the stream's interface.
enum class BatchObjectKind : int32_t {
    kBuffer = 0,
    kFramebuffer = 1,
    kProgram = 2,
    kRenderbuffer = 3,
    kShader = 4,
    kTexture = 5,
    kNone = 6,
};

// A WebGL object named by a small integer id in the batch stream, so that a
// script can create the object without waiting for an answer: the id is
// handed out first, the stream's create command fills in the object later.
//
// Lifetime: reference-counted; after creation its only reference is its
// script wrapper's, so the WebGL object lives as long as the script keeps
// the handle. Holds a counted reference on its GLBatch; the destructor
// releases the WebGL object, frees the id and releases the GLBatch.
// Thread: main thread only.
class BatchObject final : public ScriptObject {
public:
    explicit BatchObject(GLBatch& owner);
    ~BatchObject() override;

    void createScriptObject(JSContextRef context) override;

    // Registers the object in its owner's table; false when the table is
    // full (the id stays -1).
    [[nodiscard]] bool registerId();

    int32_t id() const { return m_id; }
    BatchObjectKind kind() const { return m_kind; }
    // The WebGL object: a WebGLBuffer, WebGLFramebuffer, WebGLProgram,
    // WebGLRenderbuffer, WebGLShader or WebGLTexture as the kind says, or
    // null.
    ScriptObject* webglObject() const { return m_object.get(); }
    template <class T>
    T* webglObjectAs(BatchObjectKind kind) const
    {
        return m_kind == kind ? static_cast<T*>(m_object.get()) : nullptr;
    }
    // Takes a new WebGL object of the kind, releasing the one held before.
    void setObject(BatchObjectKind kind, ObjectRef<ScriptObject> object);

private:
    ObjectRef<GLBatch> m_owner;
    ObjectRef<ScriptObject> m_object;
    BatchObjectKind m_kind = BatchObjectKind::kNone;
    int32_t m_id = -1;
};

} // namespace ostrel
