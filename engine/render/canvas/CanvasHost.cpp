/*
 * Holds the current host in a non-owning global, null until setCurrent is called.
 */
#include "engine/render/canvas/CanvasHost.h"

namespace ostrel {
namespace {

CanvasHost* g_host = nullptr;

} // namespace

CanvasHost* CanvasHost::current()
{
    return g_host;
}

void CanvasHost::setCurrent(CanvasHost* host)
{
    g_host = host;
}

} // namespace ostrel
