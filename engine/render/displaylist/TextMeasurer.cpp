/*
 * Holds one measurer pointer for the whole program and forwards text measuring and cutting to it.
 * The pointer starts null and is looked up afresh on each call, so an install or removal takes
 * effect at the next one.
 */
#include "engine/render/displaylist/TextMeasurer.h"

#include "engine/base/Log.h"

namespace ostrel {

namespace {

TextMeasurer*& current()
{
    static TextMeasurer* measurer = nullptr;
    return measurer;
}

} // namespace

void TextMeasurer::install(TextMeasurer* measurer)
{
    current() = measurer;
}

TextMeasurer* TextMeasurer::installed()
{
    return current();
}

float measureDisplayText(const std::string& text, const std::string& family, bool bold, bool italic, float size)
{
    if (TextMeasurer* measurer = current())
        return measurer->measure(text, family, bold, italic, size);
    logMessage(kLogError, "sys_measureTextWidth: renderer is null");
    return 10;
}

int32_t cutDisplayText(const std::string& text, const std::string& family, bool bold, bool italic, float size, float maxWidth)
{
    if (TextMeasurer* measurer = current())
        return measurer->cut(text, family, bold, italic, size, maxWidth);
    logMessage(kLogError, "sys_cutTextWithWidth: renderer is null");
    // One byte, so a layout that cuts a long piece still moves forward on each pass.
    return 1;
}

} // namespace ostrel
