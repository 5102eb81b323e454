// The 2D commands of the batch stream: each one calls the
// CanvasRenderingContext2D operation that the script function of its name
// calls.

#include "engine/render/image/ImageSystem.h"
#include "engine/render/webgl/GLBatchStream.h"

namespace ostrel::glbatch {

namespace {

using Context2d = CanvasRenderingContext2D;

// nativeDrawImage: K (3, 5 or 9), the image, then K - 1 numbers. Any other K
// draws nothing; the reader passes over its words all the same.
void drawImage(Stream& s)
{
    const uint32_t k = s.word(1);
    if (k != 3 && k != 5 && k != 9)
        return;
    ImageSystem* images = currentImageSystem();
    Image* image = images ? images->find(s.word(2)) : nullptr;
    Context2d& c = *s.context2d;
    if (k == 3)
        c.drawImage(image, s.real(3), s.real(4));
    else if (k == 5)
        c.drawImageScaled(image, s.real(3), s.real(4), s.real(5), s.real(6));
    else
        c.drawImageRect(image, s.real(3), s.real(4), s.real(5), s.real(6), s.real(7), s.real(8), s.real(9), s.real(10));
}

// Transform, state and path commands.
bool run2dStateCommand(Stream& s, uint32_t opcode)
{
    Context2d& c = *s.context2d;
    switch (opcode) {
    case 3001: c.rotate(s.real(1)); return true;
    case 3002: c.scale(s.real(1), s.real(2)); return true;
    case 3003: c.translate(s.real(1), s.real(2)); return true;
    case 3004: c.transform(s.real(1), s.real(2), s.real(3), s.real(4), s.real(5), s.real(6)); return true;
    case 3005: c.setTransform(s.real(1), s.real(2), s.real(3), s.real(4), s.real(5), s.real(6)); return true;
    case 3006: c.save(); return true;
    case 3007: c.restore(); return true;
    case 3011: c.beginPath(); return true;
    case 3012: c.closePath(); return true;
    case 3013: c.moveTo(s.real(1), s.real(2)); return true;
    case 3014: c.lineTo(s.real(1), s.real(2)); return true;
    case 3018: c.bezierCurveTo(s.real(1), s.real(2), s.real(3), s.real(4), s.real(5), s.real(6)); return true;
    case 3019: c.quadraticCurveTo(s.real(1), s.real(2), s.real(3), s.real(4)); return true;
    case 3020: c.arc(s.real(1), s.real(2), s.real(3), s.real(4), s.real(5), s.isOne(6)); return true;
    case 3028: c.setGlobalAlpha(s.real(1)); return true;
    case 3029: c.setFillColor(s.word(1)); return true;
    // COMPAT: the width travels as an unsigned integer, not as float bits;
    // streams written that way must keep working.
    case 3030: c.setLineWidth(static_cast<float>(s.word(1))); return true;
    case 3031: c.setLineCap(s.integer(1)); return true;
    case 3032: c.setStrokeColor(s.word(1)); return true;
    case 3033: c.setFontInfo(s.real(1), s.isOne(2), s.isOne(3)); return true;
    case 3037: c.rect(s.real(1), s.real(2), s.real(3), s.real(4)); return true;
    default: return false;
    }
}

// Drawing, texts and the target's size.
bool run2dDrawCommand(Stream& s, uint32_t opcode)
{
    Context2d& c = *s.context2d;
    switch (opcode) {
    case 3015: c.fill(); return true;
    case 3017: c.stroke(); return true;
    case 3022: c.setFontPath(s.text(1)); return true;
    case 3024: c.setTextBaseline(s.text(1)); return true;
    case 3025: c.setTextAlign(s.text(1)); return true;
    case 3027: drawImage(s); return true;
    case 3034: c.clearRect(s.integer(1), s.integer(2), s.integer(3), s.integer(4)); return true;
    case 3035: c.clip(); return true;
    case 3036: c.fillRect(s.real(1), s.real(2), s.real(3), s.real(4)); return true;
    case 3038: c.strokeText(s.text(3), s.real(1), s.real(2)); return true;
    case 3039: c.fillText(s.text(3), s.real(1), s.real(2)); return true;
    case 3041: c.setTargetWidth(s.integer(1)); return true;
    case 3042: c.setTargetHeight(s.integer(1)); return true;
    default: return false;
    }
}

} // namespace

void run2dCommand(Stream& stream, uint32_t opcode)
{
    if (!run2dStateCommand(stream, opcode))
        (void)run2dDrawCommand(stream, opcode);
}

} // namespace ostrel::glbatch
