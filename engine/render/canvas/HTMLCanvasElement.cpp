#include "engine/render/canvas/HTMLCanvasElement.h"

#include "engine/base/FileName.h"
#include "engine/base/Log.h"
#include "engine/base/StageMetrics.h"
#include "engine/dom/DomDocument.h"
#include "engine/dom/DomParser.h"
#include "engine/dom/DomWrapperFactory.h"
#include "engine/render/canvas/CanvasHost.h"
#include "engine/render/canvas/CanvasRenderTarget.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/image/ImageDataUrl.h"
#include "engine/render/image/ImagePixels.h"
#include "engine/script/ScriptValue.h"

#include <limits>
#include <optional>

namespace ostrel {

namespace {

// The 2D context takes no attributes.
RenderingContext* make2dContext(HTMLCanvasElement& canvas, int32_t)
{
    return new CanvasRenderingContext2D(&canvas);
}

// Makers by kind. WebGL has none until its module installs one.
constexpr size_t kKindCount = 2;
constexpr HTMLCanvasElement::ContextMaker kDefaultMakers[kKindCount] = { make2dContext, nullptr };
HTMLCanvasElement::ContextMaker gContextMakers[kKindCount] = { make2dContext, nullptr };

Node* makeCanvasElement(DomParser& parser, DomNode& node)
{
    return new HTMLCanvasElement(&parser, &node);
}

// HTML's rules for non-negative integers: leading white space, an optional
// sign ("-" only before zero), then digits up to the first other character.
// Nothing for anything else or a value past int32.
std::optional<int32_t> parseNonNegativeInteger(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\f' || text[at] == '\r'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at == text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

HTMLCanvasElement::HTMLCanvasElement(DomParser* parser, DomNode* node)
    : Node(parser, node, kHTMLCanvasElementClass)
{
    // A canvas of the page's markup has the size its attributes give.
    m_width = sizeAttribute("width", kDefaultWidth);
    m_height = sizeAttribute("height", kDefaultHeight);
}

int32_t HTMLCanvasElement::sizeAttribute(const char* name, int32_t fallback) const
{
    const std::string* value = node() ? node()->attribute(name) : nullptr;
    return value ? parseNonNegativeInteger(*value).value_or(fallback) : fallback;
}

void HTMLCanvasElement::onAttributeChanged(std::string_view name)
{
    const auto is = [name](std::string_view expected) {
        return name.size() == expected.size() && startsWithIgnoringCase(name, expected);
    };
    if (is("width"))
        setWidth(sizeAttribute("width", kDefaultWidth));
    else if (is("height"))
        setHeight(sizeAttribute("height", kDefaultHeight));
}

// A context protects its canvas, so a canvas cannot go while it has one.
HTMLCanvasElement::~HTMLCanvasElement() = default;

void HTMLCanvasElement::installElementFactory()
{
    DomWrapperFactory::setCanvasElementFactory(makeCanvasElement);
}

void HTMLCanvasElement::setContextMaker(RenderingContextKind kind, ContextMaker maker)
{
    const auto index = static_cast<size_t>(kind);
    if (index < kKindCount)
        gContextMakers[index] = maker ? maker : kDefaultMakers[index];
}

void HTMLCanvasElement::setWidth(int32_t width)
{
    if (width >= 0)
        setSize(width, m_height);
}

void HTMLCanvasElement::setHeight(int32_t height)
{
    if (height >= 0)
        setSize(m_width, height);
}

void HTMLCanvasElement::setSize(int32_t width, int32_t height)
{
    // Drawing that the batch stream still holds was asked for before the
    // size was set: it runs first, into the picture the reset then clears.
    flushBatchedDrawing();
    const bool widthChanged = width != m_width;
    const bool heightChanged = height != m_height;
    m_width = width;
    m_height = height;
    if (m_isScreenCanvas && widthChanged)
        setDesignWidth(width);
    if (m_isScreenCanvas && heightChanged)
        setDesignHeight(height);
    if (!m_renderingContext)
        return;
    // Kept alive: telling the script runs script, which may drop the context.
    ObjectRef<RenderingContext> context(m_renderingContext);
    // Setting either side, also to the value it has, starts the picture and
    // the drawing state afresh, as a browser does; a page's text or texture
    // canvas is sized and then drawn on from the defaults each time.
    context->resetToDefaults();
    if (widthChanged || heightChanged)
        context->resize(m_width, m_height);
    // The 2D API's script side keeps a copy of the state, which starts
    // afresh with the context's.
    if (context->kind() == RenderingContextKind::k2d)
        callMethod(ScriptValueType::Undefined, "onContextReset", 0, nullptr);
}

void HTMLCanvasElement::flushBatchedDrawing()
{
    if (!m_renderingContext)
        return;
    // Kept alive: the flush runs script, which may drop the context.
    ObjectRef<RenderingContext> context(m_renderingContext);
    context->batchTargetsWillResize();
}

std::string HTMLCanvasElement::toDataURL()
{
    if (m_renderingContext)
        return m_renderingContext->toDataURL();
    // The size comes from scripts: a picture over the canvas pixel limit, or
    // whose byte count does not fit the encoder's int arithmetic (or cannot
    // be allocated), gives the bare prefix, as any picture that cannot be
    // encoded does.
    const int64_t pixelLimit = CanvasRenderTarget::maxPixels();
    if (int64_t { m_width } * m_height > pixelLimit) {
        logMessage(kLogWarning, "toDataURL(%d, %d) refused: the pixels exceed the limit canvas.maxPixels (%lld).", m_width,
            m_height, static_cast<long long>(pixelLimit));
        return encodePngDataUrl(nullptr, 0, 0, false, 0, 0);
    }
    PixelBuffer pixels = allocatePixels(pixelByteCount(m_width, m_height, 4));
    if (!pixels)
        return encodePngDataUrl(nullptr, 0, 0, false, 0, 0);
    return encodePngDataUrl(pixels.get(), m_width, m_height, false, 0, 0);
}

bool HTMLCanvasElement::isInDocument() const
{
    return parser() && node() && parser()->isInDocument(*node());
}

bool HTMLCanvasElement::hasLeftDocument() const
{
    return parser() && node() && !parser()->document().isInDocument(*node());
}

ObjectRef<RenderingContext> HTMLCanvasElement::getContext(int32_t kind, int32_t attributes)
{
    if (!m_addedToDocument && isInDocument()) {
        if (CanvasHost* runtime = CanvasHost::current())
            (void)runtime->adoptScreenCanvas(this);
    }
    if (m_renderingContext) {
        if (static_cast<int32_t>(m_renderingContext->kind()) == kind)
            return ObjectRef<RenderingContext>(m_renderingContext);
        return {};
    }
    if (kind < 0 || static_cast<size_t>(kind) >= kKindCount || !gContextMakers[kind])
        return {};
    RenderingContext* context = gContextMakers[kind](*this, attributes);
    m_renderingContext = context;
    return ObjectRef<RenderingContext>::adopt(context);
}

void HTMLCanvasElement::onAddToDocument()
{
    callMethod(ScriptValueType::Undefined, "onAddToDocument", 0, nullptr);
    if (CanvasHost* runtime = CanvasHost::current())
        (void)runtime->adoptScreenCanvas(this);
    m_addedToDocument = true;
}

void HTMLCanvasElement::onInsertedByScript()
{
    if (!awaitsDocument())
        return;
    if (CanvasHost* runtime = CanvasHost::current())
        (void)runtime->adoptScreenCanvas(this);
    // The screen canvas is added at once rather than at the next render
    // pass: the page goes on to size and place it in the same task (a
    // library's scale manager does) and measures it right after.
    if (m_isScreenCanvas)
        onAddToDocument();
}

void HTMLCanvasElement::clearRenderingContext(const RenderingContext* context)
{
    if (m_renderingContext == context)
        m_renderingContext = nullptr;
}

} // namespace ostrel
