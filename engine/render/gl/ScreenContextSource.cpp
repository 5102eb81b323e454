/*
 * Keeps one shared, unowned pointer to the source of the screen context; while it is null,
 * currentScreenContext() gives null too.
 */
#include "engine/render/gl/ScreenContextSource.h"

namespace ostrel {
namespace {

ScreenContextSource* g_source = nullptr;

} // namespace

ScreenContextSource* ScreenContextSource::current()
{
    return g_source;
}

void ScreenContextSource::setCurrent(ScreenContextSource* source)
{
    g_source = source;
}

GLContext* currentScreenContext()
{
    return g_source ? g_source->screenContext() : nullptr;
}

} // namespace ostrel
