#pragma once

#include "engine/dom/DomNodeWrapper.h"
#include "engine/render/canvas/RenderingContext.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptRefs.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

class DomNode;
class DomParser;

// The script class "HTMLCanvasElement" (parent HTMLElement): "width" and
// "height" properties and the "toDataURL" function.
extern const ScriptClass kHTMLCanvasElementClass;

// A canvas element of the entry page, or a canvas made by the runtime
// (its createCanvas) with no node in the page. It owns a size and
// at most one rendering context.
//
// The canvas does not own its context: the context's script wrapper (or
// another holder) keeps the context alive, the context protects the canvas,
// and the context clears the canvas's pointer when it is destroyed.
//
// Thread: main thread only.
class HTMLCanvasElement final : public Node {
public:
    static constexpr int32_t kDefaultWidth = 300;
    static constexpr int32_t kDefaultHeight = 150;

    // Reference count 1 for the caller. `parser` and `node` are null for a
    // canvas that is not part of the page.
    HTMLCanvasElement(DomParser* parser, DomNode* node);
    ~HTMLCanvasElement() override;

    // Installs the DOM's canvas factory, so page and script-made canvas
    // elements get this class. Idempotent; the runtime calls it at start.
    static void installElementFactory();

    // Ignore a negative value; otherwise store it, set the stage's design
    // width (height) when this is the screen canvas and the value changed,
    // and reset the context to its defaults (a 2D context clears its picture
    // and drawing state, also for the current value) and resize it to a
    // changed size. The script method "onContextReset" of the canvas's
    // wrapper is then called for a 2D context. May run script.
    void setWidth(int32_t width);
    void setHeight(int32_t height);
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

    // The context's picture as a PNG data URL; without a context, the PNG of
    // a fully transparent width × height picture.
    [[nodiscard]] std::string toDataURL();

    // The canvas's context of `kind` (0 2D, 1 WebGL), made on first call
    // with the attribute word (GLContextAttribute bits). Null for an unknown
    // kind or one that differs from the existing context's. The caller owns
    // the returned reference. A canvas that sits in the document and has not
    // been added yet is offered to the runtime as the screen canvas first.
    [[nodiscard]] ObjectRef<RenderingContext> getContext(int32_t kind, int32_t attributes);

    // Run by the render pass on the screen canvas while it is not yet marked
    // added: calls the wrapper's script method "onAddToDocument", offers the
    // canvas to the runtime as the screen canvas and marks it added.
    void onAddToDocument() override;
    // A canvas whose context was made before it joined the document becomes
    // the screen canvas now, as getContext would have made it in the
    // document: the first such canvas takes the screen.
    bool awaitsDocument() const override { return !m_addedToDocument && !m_isScreenCanvas && m_renderingContext; }
    void onInsertedByScript() override;
    // The "width" and "height" attributes set the size, as in the page's
    // markup: a value that is no non-negative integer, or none, gives the
    // default size.
    void onAttributeChanged(std::string_view name) override;

    RenderingContext* renderingContext() const { return m_renderingContext; }
    // The runtime's screen-canvas bookkeeping (its createCanvas and
    // CanvasHost::adoptScreenCanvas) writes these.
    bool isScreenCanvas() const { return m_isScreenCanvas; }
    void setScreenCanvas(bool on) { m_isScreenCanvas = on; }
    bool isAddedToDocument() const { return m_addedToDocument; }
    // True for a canvas of the page that a script took out of the document
    // (or never put in); false for one made outside the page. Runs no page
    // script (text that scripts wrote and that is not parsed yet is not
    // looked at).
    bool hasLeftDocument() const;
    void setAddedToDocument(bool on) { m_addedToDocument = on; }

    // Makes a context of one kind for a canvas (reference count 1) with the
    // attribute word, or null. Kind 0 makes a CanvasRenderingContext2D by
    // default; kind 1 has no maker until WebGL installs one, so getContext
    // answers null for it. A null maker restores the default. Main thread.
    using ContextMaker = RenderingContext* (*)(HTMLCanvasElement& canvas, int32_t attributes);
    static void setContextMaker(RenderingContextKind kind, ContextMaker maker);

private:
    void setSize(int32_t width, int32_t height);
    // Lets the batch stream run what it holds for the context before the
    // canvas changes size.
    void flushBatchedDrawing();

    friend class RenderingContext;
    // Called by the context's destructor.
    void clearRenderingContext(const RenderingContext* context);
    bool isInDocument() const;
    // The size the node's attribute gives, or `fallback`.
    int32_t sizeAttribute(const char* name, int32_t fallback) const;

    bool m_isScreenCanvas = false;
    bool m_addedToDocument = false;
    int32_t m_width = kDefaultWidth;
    int32_t m_height = kDefaultHeight;
    RenderingContext* m_renderingContext = nullptr;
};

} // namespace ostrel
