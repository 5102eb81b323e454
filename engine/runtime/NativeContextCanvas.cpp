// The runtime's screen canvas: which canvas the render pass shows.

#include "engine/runtime/NativeContext.h"

#include "engine/base/StageMetrics.h"
#include "engine/render/canvas/HTMLCanvasElement.h"

namespace ostrel {

ObjectRef<HTMLCanvasElement> NativeContext::createCanvas(CanvasRole role)
{
    auto canvas = ObjectRef<HTMLCanvasElement>::adopt(new HTMLCanvasElement(nullptr, nullptr));
    if (role == CanvasRole::kMakeScreen) {
        if (m_screenCanvas)
            m_screenCanvas->setScreenCanvas(false);
        m_screenCanvas = canvas;
        canvas->setScreenCanvas(true);
        canvas->setAddedToDocument(true);
        // The design size follows the screen canvas from the start, not only
        // from its first resize: a game that keeps the default size, or sets
        // the size it already has, still fills the view.
        setDesignWidth(canvas->width());
        setDesignHeight(canvas->height());
    }
    return canvas;
}

bool NativeContext::adoptScreenCanvas(HTMLCanvasElement* canvas)
{
    if (m_screenCanvas)
        return false;
    // The native display list draws the screen itself; no canvas takes it.
    if (canvas && !m_nativeRenderActive) {
        canvas->setScreenCanvas(true);
        m_screenCanvas.reset(canvas);
        // Pages usually size a canvas before it joins the document; the
        // stage takes that size as a later resize would give it, or WebGL's
        // rectangles would map to nothing on the screen.
        setDesignWidth(canvas->width());
        setDesignHeight(canvas->height());
    }
    return true;
}

} // namespace ostrel
