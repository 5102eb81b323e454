#pragma once

#include "engine/base/HandleTable.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptRefs.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ostrel {

class BatchObject;
class BatchTarget;
class RenderingContext;

// The script class "GLBatch": constructible with new and no arguments; its
// functions read command streams and answer the queries a stream cannot.
extern const ScriptClass kGLBatchClass;

// The reader of the batch command stream. Scripts append WebGL and 2D
// drawing calls to one buffer of 32-bit words (an opcode word, then its
// argument words) and hand the whole buffer over in one call; flushCmd
// performs each command, in order, through the same operations that the
// contexts' own script functions call, on the context that the stream last
// selected (4001).
//
// WebGL objects made through the stream are BatchObjects, named by the id
// of their slot in the object table; contexts are BatchTargets, named by
// the id of their slot in the target table.
//
// Lifetime: reference-counted; every BatchObject and BatchTarget holds a
// reference, so the GLBatch outlives them all. The tables do not own what
// they list: each object and target removes itself when destroyed.
// Thread: main thread only.
class GLBatch final : public ScriptObject {
public:
    // The stream's control opcodes.
    static constexpr uint32_t kSelectTarget = 4001;
    // The most objects one nativeCreateBatchObj call makes.
    static constexpr int32_t kMaxObjectsPerCall = 4096;

    GLBatch() = default;
    ~GLBatch() override;

    void createScriptObject(JSContextRef context) override;

    // Runs the stream in `bytes` (`byteLength` bytes, read as little-endian
    // words; the words beyond `count` are not read). The reader never reads
    // past the buffer: the count is cut to the buffer's words, and a command
    // that runs past the end ends the stream with a logged error.
    void flushCmd(const uint8_t* bytes, uint64_t byteLength, int64_t count);

    // Makes `count` BatchObjects of kind none, each registered; the caller
    // gets the one reference of each. Empty for a count below 1 or above
    // kMaxObjectsPerCall.
    [[nodiscard]] std::vector<ObjectRef<BatchObject>> createBatchObjects(int32_t count);
    // Registers a new target for the context (a WebGL or 2D context),
    // replacing (and destroying) the one this GLBatch had for it; targets of
    // other GLBatches for the same context stay. Its id, or -1 when the
    // context is of neither kind or the table is full.
    int32_t getContextBatchId(RenderingContext& context);
    // The script function bindBuffer: binds the buffer object (null, or not
    // of kind buffer: none) to `target` of the WebGL context of target `tid`.
    void bindBuffer(int32_t tid, GLenum target, BatchObject* buffer);

    // Calls the function that the stream's writer set as "onCanvasResize" on
    // this object's script object, so that the commands it holds run before
    // a canvas changes size. Nothing when there is none, or while a stream
    // runs (a resize command of the stream itself). Runs script.
    void flushWriter();

    // The live object or target of an id, or null.
    [[nodiscard]] BatchObject* findObject(uint32_t oid) const;
    [[nodiscard]] BatchTarget* findTarget(uint32_t tid) const;
    // The target that the last 4001 selected, or null.
    BatchTarget* currentTarget() const { return m_currentTarget; }
    void setCurrentTarget(BatchTarget* target) { m_currentTarget = target; }

    // The batch object that holds the WebGL object (a stream's create gave
    // it), or null; so that a query answering a WebGL object can give the
    // script the handle it made.
    [[nodiscard]] BatchObject* holderOf(const ScriptObject* webglObject) const;
    // Hooks of BatchObject: it holds `webglObject` now / holds it no more.
    void setHolder(const ScriptObject* webglObject, BatchObject* holder);
    void clearHolder(const ScriptObject* webglObject, const BatchObject* holder);

    // Table hooks of BatchObject and BatchTarget: add gives the id (0 when
    // the table refuses), remove frees it.
    int addObject(BatchObject* object) { return m_objects.add(object); }
    void removeObject(int id) { m_objects.remove(id); }
    int addTarget(BatchTarget* target) { return m_targets.add(target); }
    // Frees the id and forgets the target when it is the current one.
    void removeTarget(BatchTarget* target, int id);

private:
    void runStream(const uint8_t* bytes, uint64_t count);

    HandleTable m_objects;
    HandleTable m_targets;
    std::unordered_map<const ScriptObject*, BatchObject*> m_holders;
    BatchTarget* m_currentTarget = nullptr;
    bool m_running = false;
};

} // namespace ostrel
