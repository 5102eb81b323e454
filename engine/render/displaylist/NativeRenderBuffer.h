#pragma once

#include "engine/script/ScriptObject.h"

#include <cstdint>

namespace ostrel {

class RenderBufferRecord;
class ScriptClass;

// The script class "NativeRenderBuffer": `new NativeRenderBuffer()` makes a
// render-buffer record through the renderer's WebGL context; "nativeId" is
// its id, −1 when there is none (made before nrInit or after nrShutdown, or
// deleted since). Main thread only.
extern const ScriptClass kNativeRenderBufferClass;

// The native side of a NativeRenderBuffer. The record is not owned: the
// renderer's shutdown may delete it first. When this object goes, the record
// is queued for the display list's next flush (after the frame that may
// still draw it), or deleted at once when no list exists.
class NativeRenderBuffer : public ScriptObject {
public:
    NativeRenderBuffer();
    ~NativeRenderBuffer() override;

    RenderBufferRecord* record() const { return m_record; }
    int32_t nativeId() const;
    // The record was deleted before this object.
    void detachRecord() { m_record = nullptr; }

private:
    RenderBufferRecord* m_record = nullptr;
};

} // namespace ostrel
