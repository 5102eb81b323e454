// The runtime's screen canvas: which canvas the render pass shows.

#include "engine/runtime/NativeContext.h"

#include "engine/base/StageMetrics.h"
#include "engine/dom/DomDocument.h"
#include "engine/dom/DomNode.h"
#include "engine/dom/DomParser.h"
#include "engine/dom/DomSearch.h"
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
    if (m_screenCanvas && !m_screenCanvas->hasLeftDocument())
        return false;
    releaseScreenCanvas();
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

void NativeContext::releaseScreenCanvas()
{
    if (!m_screenCanvas)
        return;
    // Put back into the page, it may take the screen again as any canvas
    // may.
    m_screenCanvas->setScreenCanvas(false);
    m_screenCanvas->setAddedToDocument(false);
    m_screenCanvas.reset();
}

void NativeContext::replaceDepartedScreenCanvas()
{
    if (!m_screenCanvas || !m_screenCanvas->hasLeftDocument() || !m_domParser)
        return;
    // A page that puts up its next canvas before it takes the old one down
    // (a game made again while the one it replaces is torn down) offered
    // that canvas while the old one held the screen: the first canvas of the
    // page that has a context takes it now.
    const auto isCanvas = [](const DomNode& element) { return element.tag() == GUMBO_TAG_CANVAS; };
    for (DomNode* node : DomSearch::findAll(m_domParser->document().rootElement(), isCanvas)) {
        Node* wrapper = node->wrapper();
        if (!wrapper || &wrapper->wrapperClass() != &kHTMLCanvasElementClass)
            continue;
        auto* canvas = static_cast<HTMLCanvasElement*>(wrapper);
        if (canvas->renderingContext()) {
            (void)adoptScreenCanvas(canvas);
            return;
        }
    }
}

} // namespace ostrel
