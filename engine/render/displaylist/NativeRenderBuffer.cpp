/*
 * Gives scripts a handle to a render-buffer record made in the renderer's WebGL context. The
 * constructor needs a current renderer whose context is set up; otherwise the object stays without
 * a record and reports −1. The destructor hands the record over to the display list, or deletes it
 * itself when there is no list.
 */
#include "engine/render/displaylist/NativeRenderBuffer.h"

#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/OpenGLRenderer.h"
#include "engine/render/displaylist/RenderBufferRecord.h"
#include "engine/script/ScriptBinding.h"

namespace ostrel {

NativeRenderBuffer::NativeRenderBuffer()
{
    // Without a renderer there is no GL context to make the buffer in.
    OpenGLRenderer* renderer = OpenGLRenderer::current();
    // A renderer can exist before its context does, so both are checked.
    if (!renderer || !renderer->webGL())
        return;
    m_record = new RenderBufferRecord(renderer->webGL());
    m_record->setScriptObject(this);
}

NativeRenderBuffer::~NativeRenderBuffer()
{
    RenderBufferRecord* record = m_record;
    if (!record)
        return;
    record->setScriptObject(nullptr);
    // The mark has to be set before queueing: the renderer's deleter skips a record that is not
    // marked released, which protects a new buffer that has taken over the id.
    record->markReleased();
    if (DisplayList* list = DisplayList::current())
        list->queueRenderBufferRelease(record->id());
    else
        RenderBufferRecord::deleteRecord(record->id());
}

int32_t NativeRenderBuffer::nativeId() const
{
    return m_record ? m_record->id() : -1;
}

namespace {

JSValueRef renderBufferNativeId(NativeRenderBuffer& self, JSContextRef context)
{
    return scriptNumber(context, self.nativeId());
}

ScriptObject* newNativeRenderBuffer(const ScriptArguments&)
{
    return new NativeRenderBuffer();
}

const ScriptPropertyEntry kNativeRenderBufferProperties[] = {
    { "nativeId", ScriptBinding::getter<NativeRenderBuffer, kNativeRenderBufferClass, &renderBufferNativeId>, nullptr },
};

} // namespace

constinit const ScriptClass kNativeRenderBufferClass { "NativeRenderBuffer", nullptr, {}, kNativeRenderBufferProperties,
    ScriptBinding::constructor<kNativeRenderBufferClass, &newNativeRenderBuffer> };

} // namespace ostrel
